// The serial report channel: the status frame of MeldekanalData, its check
// part and its sending on the channel's port (see serial.h).
#include <cstdio>
#include <cstring>

#include "channels/serial.h"
#include "core/errors.h"
#include "core/formatting.h"
#include "core/operating_state.h"

tMeldekanalData MeldekanalData;

void MeldekanalPruefsumme() {
    char* t = MeldekanalData.acMeldeTelegramm;
    const size_t laenge = std::strlen(t);
    // XOR of every byte before the ETX that ends the data.
    uint8_t x = 0;
    for (size_t i = 0; i + 1 < laenge; ++i) x ^= static_cast<uint8_t>(t[i]);
    std::snprintf(t + laenge, sizeof MeldekanalData.acMeldeTelegramm - laenge, "%d\x04",
                  static_cast<int>(static_cast<int8_t>(x)));
}

void MeldekanalTelegrammBilden() {
    tMeldekanalData& m = MeldekanalData;
    char art = m.cMeldeArt.load();
    const float* r = m.pMeldeRWert.load();
    // A kind without a float behind it reports its integer value as kind "0".
    if (art == 0 || (art != '0' && r == nullptr)) art = '0';
    char* t = m.acMeldeTelegramm;
    const size_t groesse = sizeof m.acMeldeTelegramm;
    int n = std::snprintf(t, groesse, "\x01\x02%d;%d;%d;%d;%c;", static_cast<int>(m.sMeldeNummer.load()),
                          static_cast<int>(m.bMeldung.load()), static_cast<int>(Betriebsart.load()),
                          static_cast<int>(Fehlernummer.load()), art);
    if (n < 0) n = 0;
    if (art == '0') {
        std::snprintf(t + n, groesse - static_cast<size_t>(n), "%d\x03", static_cast<int>(m.lMeldeWert.load()));
    } else {
        char wert[FLOAT_TEXT_LAENGE];
        FloatZuText(*r, wert);
        std::snprintf(t + n, groesse - static_cast<size_t>(n), "%s\x03", wert);
    }
    MeldekanalPruefsumme();
}

void MeldekanalStatusSenden() {
    MeldekanalData.bMeldeAntwort.store(0);
    MeldekanalData.bMeldung.store(1);
    MeldekanalTelegrammBilden();
    const uint32_t p = MeldekanalData.lMeldekanalPort.load();
    const int port = p < SER_PORTS ? static_cast<int>(p) : 0;
    (void)SerielleEmpfangLoeschen(port);
    (void)SerielleEndeKennungSetzen(port, 2, 0, 0x04);
    (void)SerielleTextSenden(port, MeldekanalData.acMeldeTelegramm);
}
