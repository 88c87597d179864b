// The node cycle: one step of each node's module per control cycle.
#pragma once

void CanZyklusAntriebsknoten();
void CanZyklusIoKnoten();
