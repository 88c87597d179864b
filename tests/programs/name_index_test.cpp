// The name index of the directory: after every kind of change, look-ups by
// name find exactly the row a plain scan over the directory finds.
#include <set>

#include "axes/parameter_sets.h"
#include "programs_fixture.h"

namespace {

using NamensIndexTest = ProgrammSpeicherTest;

// The plain scan: the first row of the name that is not being registered
// (for the text: whose cStatus is also below 2).
int32_t Scan(const std::string& name, bool nurText) {
    if (name.size() >= sizeof(TVXProgramme[0].Name)) return -1;
    for (int32_t i = 0; i < lAnzahlProgramme.load(); ++i) {
        if (i == lZeileInAnmeldung.load()) continue;
        if (nurText && TVXProgramme[i].cStatus >= 2) continue;
        if (std::strncmp(TVXProgramme[i].Name, name.c_str(), sizeof(TVXProgramme[0].Name)) == 0) return i;
    }
    return -1;
}

// Every name in the directory, the extra names and a few that were never
// stored give the same row through every look-up as through the scan.
void VergleicheMitScan(const std::string& schritt, const std::vector<std::string>& extra = {}) {
    SCOPED_TRACE(schritt);
    std::set<std::string> namen(extra.begin(), extra.end());
    for (int32_t i = 0; i < lAnzahlProgramme.load(); ++i) {
        namen.insert(std::string(TVXProgramme[i].Name, strnlen(TVXProgramme[i].Name, sizeof TVXProgramme[i].Name)));
    }
    for (const char* fremd : {"", "NIE", "ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}) namen.insert(fremd);
    for (const std::string& name : namen) {
        SCOPED_TRACE(name);
        const int32_t erwartet = Scan(name, false);
        EXPECT_EQ(SucheProgrammIndex(name.c_str()), erwartet);
        int32_t typ = -7;
        int32_t zeile = -7;
        const uint8_t* code = SucheProgrammCode(name.c_str(), &typ, &zeile);
        if (erwartet < 0) {
            EXPECT_EQ(code, nullptr);
            EXPECT_EQ(zeile, -7);
            EXPECT_EQ(typ, -7);
        } else {
            EXPECT_EQ(zeile, erwartet);
            EXPECT_EQ(typ, static_cast<int32_t>(TVXProgramme[erwartet].lTypIndex));
            EXPECT_EQ(code, TVXProgramme[erwartet].bCode ? ProgrammSpeicherAdresse(TVXProgramme[erwartet].pCodeA)
                                                         : nullptr);
        }
        const int32_t textZeile = Scan(name, true);
        EXPECT_EQ(SucheProgrammText(name.c_str()),
                  textZeile < 0 ? nullptr
                                : reinterpret_cast<const char*>(ProgrammSpeicherAdresse(TVXProgramme[textZeile].pAsciiA)));
    }
}

// Two names that start probing in the same slot of the index.
std::pair<std::string, std::string> GleicherSlot() {
    std::vector<int32_t> erster(PROGRAMM_NAMENSINDEX_GROESSE, -1);
    for (int32_t i = 0;; ++i) {
        const std::string name = "K" + std::to_string(i);
        const uint32_t slot = ProgrammNameHash(name.c_str()) % PROGRAMM_NAMENSINDEX_GROESSE;
        if (erster[slot] >= 0) return {"K" + std::to_string(erster[slot]), name};
        erster[slot] = i;
    }
}

// A sequence of changes of every kind, compared with the scan after each.
TEST_F(NamensIndexTest, LookUpsMatchTheScanAfterEveryChange) {
    const auto [kollisionA, kollisionB] = GleicherSlot();
    ASSERT_EQ(ProgrammNameHash(kollisionA.c_str()) % PROGRAMM_NAMENSINDEX_GROESSE,
              ProgrammNameHash(kollisionB.c_str()) % PROGRAMM_NAMENSINDEX_GROESSE);
    const std::string zwanzig = "ABCDEFGHIJKLMNOPQRST";
    VergleicheMitScan("empty");

    for (const std::string& name : {std::string("EINS"), std::string("ZWEI"), kollisionA, std::string("DREI"),
                                    kollisionB, zwanzig, std::string("VIER")}) {
        ASSERT_EQ(Anmelden(name.c_str(), "ZNC", "END\r"), 0) << name;
        VergleicheMitScan("registration of " + name);
    }
    ASSERT_EQ(Anmelden("TEXT", "ZTX", "nur Text\r"), 0);
    VergleicheMitScan("registration of a text");

    // The first of the colliding names goes: the second stays reachable.
    ASSERT_EQ(LoescheProgramm(kollisionA.c_str()), 0);
    EXPECT_EQ(SucheProgrammIndex(kollisionA.c_str()), -1);
    EXPECT_GE(SucheProgrammIndex(kollisionB.c_str()), 0);
    VergleicheMitScan("delete in the middle", {kollisionA});

    ASSERT_EQ(BenenneProgrammUm("ZWEI", "NEU2"), 0);
    EXPECT_EQ(SucheProgrammIndex("ZWEI"), -1);
    VergleicheMitScan("rename", {"ZWEI"});
    ASSERT_EQ(BenenneProgrammUm(zwanzig.c_str(), kollisionA.c_str()), 0);
    VergleicheMitScan("rename onto a colliding name", {zwanzig});

    ASSERT_EQ(KopiereProgramm("EINS", "KOPIE"), 0);
    VergleicheMitScan("copy");
    // A copy under a name already stored: the first row keeps answering.
    ASSERT_EQ(KopiereProgramm("TEXT", "EINS"), 0);
    EXPECT_EQ(SucheProgrammIndex("EINS"), 0);
    VergleicheMitScan("copy onto an existing name");

    ASSERT_EQ(LoescheProgrammMitZeitstempel("DREI"), 0);
    EXPECT_EQ(SucheProgrammIndex("DREI"), -1);
    VergleicheMitScan("soft delete", {"DREI"});

    // The first of two rows of a name is being registered, or its text is
    // withheld: the second answers.
    lZeileInAnmeldung = 0;
    VergleicheMitScan("first duplicate being registered");
    EXPECT_EQ(SucheProgrammIndex("EINS"), lAnzahlProgramme.load() - 1);
    lZeileInAnmeldung = -1;
    TVXProgramme[0].cStatus = 2;
    VergleicheMitScan("first duplicate's text withheld");
    TVXProgramme[0].cStatus = 0;

    // The first of the duplicates goes: the second takes over.
    ASSERT_EQ(LoescheProgramm("EINS"), 0);
    VergleicheMitScan("first duplicate deleted");

    const std::vector<std::string> vorher = {"EINS", "NEU2", kollisionA, kollisionB, "VIER", "TEXT", "KOPIE"};
    const int32_t anzahl = lAnzahlProgramme.load();
    LoescheProgrammAnzahl();
    VergleicheMitScan("count reset", vorher);
    EXPECT_EQ(SucheProgrammIndex("VIER"), -1);

    // As many rows as before, other names: nothing of the old index survives.
    for (int32_t i = 0; i < anzahl; ++i) {
        ASSERT_EQ(Anmelden(("N" + std::to_string(i)).c_str(), "ZNC", "END\r"), 0);
    }
    VergleicheMitScan("registrations after the reset", vorher);
}

// A full directory written row by row like the take-over does it, with
// duplicates spread over it, then shrunk from the middle.
TEST_F(NamensIndexTest, FullDirectoryWithDuplicates) {
    auto Name = [](int32_t i) { return "P" + std::to_string(i % 7000); };
    for (int32_t i = 0; i < MAX_PROGRAMME; ++i) {
        tTVXProgramm& z = TVXProgramme[i];
        TextFeldSetzen(z.Name, sizeof z.Name, Name(i).c_str());
        TextFeldSetzen(z.Typ, sizeof z.Typ, "ZTX");
        z.lTypIndex = PROGRAMMTYP_ZTX;
        z.bText = 1;
        z.pAsciiA = static_cast<uint32_t>(i) * 4;
        z.pAsciiE = z.pAsciiA + 3;
        lAnzahlProgramme = i + 1;
    }
    EXPECT_EQ(SucheProgrammIndex("P6999"), 6999);
    EXPECT_EQ(SucheProgrammIndex("P10"), 10);
    VergleicheMitScan("full directory");
    for (int32_t i = 0; i < 5; ++i) EntferneProgrammZeile(1000 + 500 * i);
    VergleicheMitScan("rows removed");
    EXPECT_EQ(lAnzahlProgramme.load(), MAX_PROGRAMME - 5);
}

// A name changed in place and announced is found under the new name only.
TEST_F(NamensIndexTest, AnnouncedInPlaceRename) {
    ASSERT_EQ(Anmelden("ALT", "ZNC", "END\r"), 0);
    ASSERT_EQ(SucheProgrammIndex("ALT"), 0);
    TextFeldSetzen(TVXProgramme[0].Name, sizeof TVXProgramme[0].Name, "NEU");
    ProgrammVerzeichnisGeaendert();
    EXPECT_EQ(SucheProgrammIndex("NEU"), 0);
    EXPECT_EQ(SucheProgrammIndex("ALT"), -1);
}

}  // namespace
