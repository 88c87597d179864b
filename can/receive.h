// Receive ring and dispatch of received frames.
#pragma once

// Dispatches up to 20 received frames.
void CanEmpfangBearbeiten();
