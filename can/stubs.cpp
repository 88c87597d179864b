// Services of the CAN master that later work fills in; until then they do
// nothing and report success.
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "can/receive.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "can/user_channels.h"
