// The symbol tables; filled by later work.
#include "core/symbols.h"

void InitSymboltabellen() {}
