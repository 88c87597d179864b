// Common set-up of the checker tests: a known configuration (axes 1..3 with
// drive types 11, 17 and 30), the language, a program row named "TEST" and a
// program text in memory laid out as the program store lays it out.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "checker/checker.h"
#include "checker/readers.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "programs/store.h"

// A line for PruefeZeilen and PruefeSprungziele: its text, the error it must raise (0 = it passes)
// and the column of the marker when it fails.
struct tZeilenFall {
    std::string text;
    int32_t fehler;
    long spalte;
};

class CheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gemerkteKonfiguration_ = Systemkonfiguration;
        gemerkteSprache_ = AllgParameter[0];
        gemerkteAnzahl_ = lAnzahlProgramme.load();
        std::memcpy(gemerkterName_, TVXProgramme[0].Name, sizeof gemerkterName_);

        Systemkonfiguration.lKonfigurationsVersion = KONFIGURATIONS_VERSION;
        for (auto& typ : Systemkonfiguration.AntriebsTypInKonfiguration) typ = 0;
        Systemkonfiguration.AntriebsTypInKonfiguration[0] = 11;
        Systemkonfiguration.AntriebsTypInKonfiguration[1] = 17;
        Systemkonfiguration.AntriebsTypInKonfiguration[2] = 30;
        AllgParameter[0] = 0;  // English

        lAnzahlProgramme = 1;
        std::memset(TVXProgramme[0].Name, 0, sizeof TVXProgramme[0].Name);
        std::strcpy(TVXProgramme[0].Name, "TEST");
        lAktuellesProgramm = 0;
        lAktuellerProgrammTyp = TYP_ZNC;
        bSyntaxPruefen = 1;
        lKompilerFehler = 0;
        bSprungzielPruefen = 0;
        bProgrammPruefungLaeuft = 0;
        bEndGefunden = 0;
        lSyntaxZeile = 1;
        acKompilerFehlerText[0] = 0;
    }

    void TearDown() override {
        Systemkonfiguration = gemerkteKonfiguration_;
        AllgParameter[0] = gemerkteSprache_;
        lAnzahlProgramme = gemerkteAnzahl_;
        std::memcpy(TVXProgramme[0].Name, gemerkterName_, sizeof gemerkterName_);
        pQuelltextAnfang = nullptr;
        pQuelltextEnde = nullptr;
        pQuellPosition = nullptr;
        pcKompilerQuelle = nullptr;
        pcZeilenEnde = nullptr;
        pcBefehlsEnde = nullptr;
        lKompilerFehler = 0;
        lAktuellerProgrammTyp = 0;
        bSyntaxPruefen = 0;
        bSprungzielPruefen = 0;
        bProgrammPruefungLaeuft = 0;
    }

public:
    // The program text as the store keeps it: lines ended by CR (a final CR is
    // added when missing), a NUL, and zero bytes up to the last byte before a
    // multiple of 4, where pQuelltextEnde points.
    void SetzeText(const std::string& text) {
        std::string t = text;
        if (t.empty() || t.back() != '\r') t += '\r';
        text_.assign(t.begin(), t.end());
        text_.push_back(0);
        while (text_.size() % 4 != 0) text_.push_back(0);
        pQuelltextAnfang = text_.data();
        pQuelltextEnde = text_.data() + text_.size() - 1;
        pQuellPosition = pQuelltextAnfang;
    }

    // Checks the program text as a whole.
    int32_t Programm(const std::string& text) {
        SetzeText(text);
        return SyntaxPruefungProgramm();
    }

    // Checks one line on its own (outside the program check).
    int32_t Zeile(const std::string& zeile) {
        SetzeText(zeile);
        lSyntaxZeile = 1;
        return SyntaxPruefungZeile(0);
    }

    // Puts a line (with its CR) under the cursor, for the recogniser and the readers.
    void Cursor(const std::string& zeile) {
        zeile_ = zeile + "\r";
        zeile_.push_back(0);
        pcKompilerQuelle = zeile_.data();
        pcZeilenEnde = zeile_.data() + zeile.size() + 1;
        pcBefehlsEnde = nullptr;
        lKompilerFehler = 0;
    }
    const char* ZeilenAnfang() const { return zeile_.data(); }
    long Spalte() const { return pcKompilerQuelle - zeile_.data(); }
    long EndeSpalte() const { return pcBefehlsEnde - zeile_.data(); }

    std::string Meldung() const { return acKompilerFehlerText; }

    // Checks each line as the line after the label $LOOP in a program of its
    // own; a failing one must name its error with the marker at its column.
    void PruefeSprungziele(const std::vector<tZeilenFall>& faelle) {
        for (const tZeilenFall& f : faelle) {
            SCOPED_TRACE(f.text);
            const std::string text = "$LOOP\r" + f.text + "\rEND\r";
            const int32_t ok = Programm(text);
            if (f.fehler == 0) {
                EXPECT_EQ(ok, 1) << Meldung();
                continue;
            }
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(lKompilerFehler, f.fehler);
            EXPECT_NE(Meldung().find("\n" + std::string(f.spalte, '-') + "+\n"), std::string::npos) << Meldung();
        }
    }

    std::vector<char> text_;
    std::string zeile_;

private:
    tSystemkonfiguration gemerkteKonfiguration_{};
    int32_t gemerkteSprache_ = 0;
    int32_t gemerkteAnzahl_ = 0;
    char gemerkterName_[22] = {};
};

// The checker set-up with the DATA tables as the start-up shapes them and
// RFID unit 1 configured, unit 2 not; lines are checked one by one.
class DatenTabellenPruefung : public CheckerTest {
protected:
    void SetUp() override {
        CheckerTest::SetUp();
        std::memcpy(gemerkteTabellen_, DatenTabellen, sizeof gemerkteTabellen_);
        std::memset(DatenTabellen, 0, sizeof DatenTabellen);
        SetzeTabelle(0, 2, 4, 4, 4, 4, 4);
        SetzeTabelle(1, 3, 5, 5, 4, 4, 4);
        SetzeTabelle(2, 100, 1, 1, 1, 1, 1);
        SetzeTabelle(3, 5, 7, 7, 4, 1, 100);
        for (auto& rfid : Systemkonfiguration.RfidTypInKonfiguration) rfid = 0;
        Systemkonfiguration.RfidTypInKonfiguration[0] = 1;
    }
    void TearDown() override {
        std::memcpy(DatenTabellen, gemerkteTabellen_, sizeof gemerkteTabellen_);
        CheckerTest::TearDown();
    }

    static void SetzeTabelle(int i, uint32_t zeilen, uint32_t n, uint32_t r, uint32_t m, uint32_t s, uint32_t cs) {
        DatenTabellen[i].lZeilen = zeilen;
        DatenTabellen[i].lSpaltenInt = n;
        DatenTabellen[i].lSpaltenFloat = r;
        DatenTabellen[i].lSpaltenByte = m;
        DatenTabellen[i].lSpaltenText82 = s;
        DatenTabellen[i].lSpaltenText22 = cs;
    }

    // Checks each line on its own and compares error and marker column.
    void PruefeZeilen(const std::vector<tZeilenFall>& faelle) {
        for (const tZeilenFall& f : faelle) {
            SCOPED_TRACE(f.text);
            const int32_t ok = Zeile(f.text);
            EXPECT_EQ(lKompilerFehler, f.fehler) << Meldung();
            EXPECT_EQ(ok, f.fehler == 0 ? 1 : 0);
            if (f.fehler != 0) {
                EXPECT_EQ(pcKompilerQuelle - acZeilenPuffer, f.spalte) << Meldung();
            }
        }
    }

private:
    tDatenTabelle gemerkteTabellen_[ANZAHL_DATENTABELLEN + 1]{};
};
