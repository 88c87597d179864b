// The registrations by which the higher layers hand their handlers to the
// lower ones (error resets, look-ups, receive routes, module tables,
// listeners). Run once at start-up before any thread; every test program runs
// it too, so tests see the production wiring.
#pragma once

void ModuleVerdrahten();
