// Executors of the TCP link statements.
#include "interpreter/system_operands.h"

uint8_t SysOpTcpLinkVerbunden(int32_t) { return 0; }
