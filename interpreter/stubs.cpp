// Services of the sequence interpreter that later work fills in.
#include "interpreter/executors.h"
#include "interpreter/sequence.h"
#include "interpreter/sequence_control.h"
#include "platform/platform.h"

// Command families whose executors are not built yet: their opcodes end with
// sequence error 514 until the family's own file registers them.
