// End of the program: the message loop of the main window waits here until the
// quit message is posted (the exit confirmed by SIGINT/SIGTERM, or a programmatic
// end).
#pragma once

// Installs SIGINT/SIGTERM as the confirmed exit request.
void BeendenSignaleInstallieren();
// Waits until the quit message is posted; returns its code.
int NachrichtenschleifeWarten();
void PostQuitMessage(int code);
bool QuitGepostet();
// Tests: forget a posted quit message.
void QuitZuruecksetzen();
