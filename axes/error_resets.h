// The axis and node resets of an acknowledged error.
#pragma once

// Registers them with the error state (start-up).
void RegistriereAchsQuittierung();
