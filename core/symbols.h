// The symbol tables: a symbol and comments for every operand.
#pragma once

void InitSymboltabellen();
