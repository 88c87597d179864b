// The serial port layer over pseudo-terminals: names through TVX_COMn, line
// settings, writes and reads.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/serial.h"

namespace {

TEST(SeriellPlattform, EveryComNameMapsToItsVariable) {
    struct Fall {
        const char* name;
        const char* variable;
    } faelle[] = {{"COM0:", "TVX_COM0"}, {"COM3:", "TVX_COM3"}, {"COM6:", "TVX_COM6"}, {"COM12:", "TVX_COM12"}};
    for (const Fall& f : faelle) {
        unsetenv(f.variable);
        EXPECT_EQ(SeriellGeraetAusName(f.name), nullptr) << f.name;
        setenv(f.variable, "/dev/null", 1);
        ASSERT_NE(SeriellGeraetAusName(f.name), nullptr) << f.name;
        EXPECT_STREQ(SeriellGeraetAusName(f.name), "/dev/null");
        unsetenv(f.variable);
    }
    for (const char* falsch : {"COM:", "COM1", "LPT1:", "COMx:", ""}) EXPECT_EQ(SeriellGeraetAusName(falsch), nullptr);
    // Without its variable a port cannot be opened; a device that is no
    // terminal neither.
    tTermiosBackend b;
    unsetenv("TVX_COM7");
    EXPECT_EQ(b.Oeffnen("COM7:"), SERIELL_UNGUELTIG);
    setenv("TVX_COM7", "/dev/null", 1);
    EXPECT_EQ(b.Oeffnen("COM7:"), SERIELL_UNGUELTIG);
    unsetenv("TVX_COM7");
}

TEST(SeriellPlattform, APseudoTerminalCarriesBytesBothWays) {
    char geraet[128];
    int32_t peer = -1;
    ASSERT_TRUE(SeriellPtyOeffnen(geraet, sizeof geraet, &peer));
    setenv("TVX_COM5", geraet, 1);
    tTermiosBackend b;
    const tSeriellHandle h = b.Oeffnen("COM5:");
    unsetenv("TVX_COM5");
    ASSERT_GE(h, 0);
    tSeriellEinstellung e;
    e.lBaud = 19200;
    ASSERT_TRUE(b.Einstellen(h, e));
    tSeriellEinstellung gelesen;
    ASSERT_TRUE(SeriellEinstellungLesen(h, &gelesen));
    EXPECT_EQ(gelesen.lBaud, 19200u);
    EXPECT_EQ(gelesen.cDatenbits, 8);
    // A long write arrives whole.
    std::string lang(3000, 'q');
    lang += "\r\n";
    ASSERT_EQ(b.Schreiben(h, lang.data(), static_cast<uint32_t>(lang.size())), static_cast<int32_t>(lang.size()));
    std::string an;
    char puffer[512];
    while (an.size() < lang.size()) {
        const int32_t n = SeriellPtyLesen(peer, puffer, sizeof puffer, 2000);
        if (n <= 0) break;
        an.append(puffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(an, lang);
    // Bytes from the peer are an event, then waiting and readable.
    ASSERT_TRUE(SeriellPtySchreiben(peer, "AB\r", 3));
    EXPECT_EQ(b.WarteEreignis(h, 2000), SER_EV_RXCHAR);
    uint32_t rx = 0, tx = 0;
    EXPECT_EQ(b.FehlerHolen(h, &rx, &tx), 0u);
    EXPECT_EQ(rx, 3u);
    char gelesenText[8] = {};
    EXPECT_EQ(b.Lesen(h, gelesenText, 8), 3);
    EXPECT_STREQ(gelesenText, "AB\r");
    EXPECT_EQ(b.Lesen(h, gelesenText, 8), 0);  // nothing waiting: no wait
    b.Schliessen(h);
    SeriellPtySchliessen(peer);
}

}  // namespace
