// Placeholder until this Part is built.
#include "platform/process.h"

void BeendenSignaleInstallieren(BeendenRueckruf) {}
int NachrichtenschleifeWarten() { return 0; }
void PostQuitMessage(int) {}
bool QuitGepostet() { return false; }
void QuitZuruecksetzen() {}
