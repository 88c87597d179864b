// MSG.HISTORY.ADD. and .CLEAR end to end: a ZXM table registered through the
// store, the statements through check, compile and the interpreter, and the
// entry read back in the language of general parameter 0.
#include <gtest/gtest.h>

#include "core/history.h"
#include "interpreter_fixture.h"

namespace {

class MeldungsHistorieEintragen : public InterpreterTest {};

TEST_F(MeldungsHistorieEintragen, AddStoresTheUpperCaseNameAndReadsTheText) {
    ASSERT_EQ(Anmelden("TEXTE", "ZXM", "3\x1F" "Deutscher Text\x1F" "English text\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "MSG.HISTORY.CLEAR\rMSG.HISTORY.ADD.3.texte\rN10:=1\rEND\r"), 0)
        << acKompilerFehlerText;
    Starten(0, "MAIN");
    for (int i = 0; i < 10 && NRegister[9] == 0; ++i) AblaufInterpreterSchritt();
    ASSERT_EQ(NRegister[9], 1);
    const MeldungsHistorieEintrag e = HoleMeldungsEintrag(1);
    EXPECT_EQ(e.lMeldungsnummer, 3);
    EXPECT_STREQ(e.acProgramm, "TEXTE");
    EXPECT_EQ(HoleMeldungsEintrag(2).lMeldungsnummer, 0);  // cleared before
    char text[MELDUNGSTEXT_GROESSE];
    FormatiereMeldung(text, e);
    EXPECT_NE(std::string(text).find("Deutscher Text"), std::string::npos) << text;
    Speichere(AllgParameter[0], 2);
    FormatiereMeldung(text, e);
    EXPECT_NE(std::string(text).find("English text"), std::string::npos) << text;
}

}  // namespace
