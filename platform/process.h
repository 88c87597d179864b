// End of the program: the message loop of the main window waits here until the
// quit message is posted.
#pragma once

using BeendenRueckruf = void (*)();
// Installs SIGINT/SIGTERM as the confirmed exit: the message loop (not the
// signal handler) then calls `bestaetigt` in the waiting thread.
void BeendenSignaleInstallieren(BeendenRueckruf bestaetigt);
// Waits until the quit message is posted; returns its code.
int NachrichtenschleifeWarten();
void PostQuitMessage(int code);
bool QuitGepostet();
// Tests: forget a posted quit message.
void QuitZuruecksetzen();
