// End of the program: the message loop of the main window waits here until the
// quit message is posted.
#pragma once

using BeendenRueckruf = void (*)();
// Installs SIGINT/SIGTERM as the confirmed exit: the message loop (not the
// signal handler) then calls `bestaetigt` in the waiting thread, once per
// signal it notices, and goes on waiting for the quit message.
void BeendenSignaleInstallieren(BeendenRueckruf bestaetigt);
// The program ends: a further SIGINT or SIGTERM takes its default action and
// ends the process at once, whatever the end still waits for.
void BeendenSignaleZuruecksetzen();
// Waits until the quit message is posted; returns its code. The message stays
// posted (QuitGepostet) until QuitZuruecksetzen.
int NachrichtenschleifeWarten();
// Any thread; the first code posted is the one returned.
void PostQuitMessage(int code);
bool QuitGepostet();
// Tests: forget a posted quit message.
void QuitZuruecksetzen();
