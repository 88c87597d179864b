// The controller's executable: it only starts the system.
#include "core/startup.h"

int main() { return WinMain(); }
