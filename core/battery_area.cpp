// The battery-backed area: the carve that checks the platform's share and sets
// every view into it, the DATA table descriptors and the per-axis blocks of the
// configuration block.
#include "core/battery_area.h"

#include <cstdio>

#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "platform/cp3api.h"
#include "platform/display.h"
#include "platform/shared.h"

tDatenTabelle DatenTabellen[ANZAHL_DATENTABELLEN + 1];
tRemanentBereich* RemanentBereich;
int32_t* NRegister;
float* RRegister;
uint16_t* Merker;
char (*StringVariablen)[STRINGVARIABLE_LAENGE];
uint32_t* pBetriebssekundenGespeichert;
int32_t* pFehlerHistorieIndex;
FehlerHistorieEintrag* FehlerHistorie;
int32_t* pMeldungsHistorieIndex;
MeldungsHistorieEintrag* MeldungsHistorie;

namespace {

constexpr const char* MELDUNG_ZUTEILUNG = "falsche RAM-PLC/Visu Zuteilung\nwrong RAM PLC/Visu";
constexpr const char* MELDUNG_ZU_WENIG = "zu wenig batteriegepuffertes RAM\nnot enough RAM with battery";
constexpr const char* MELDUNG_TITEL = "TORVEX - Fehler / Error";

// Rows and columns of the four DATA tables: rows, then integer, float, byte,
// 82-byte-text and 22-byte-text columns.
struct tTabellenMass {
    uint32_t zeilen;
    uint32_t spalten[5];
};
constexpr tTabellenMass TABELLEN_MASSE[ANZAHL_DATENTABELLEN] = {
    {2, {4, 4, 4, 4, 4}},
    {3, {5, 5, 4, 4, 4}},
    {100, {1, 1, 1, 1, 1}},
    {5, {7, 7, 4, 1, 100}},
};
constexpr uint32_t ZELLEN_GROESSE[5] = {4, 4, 1, 82, 22};
constexpr uint32_t BEREICH_ANFANG[5] = {DATEN_INT_ANFANG, DATEN_FLOAT_ANFANG, DATEN_BYTE_ANFANG,
                                        DATEN_TEXT82_ANFANG, DATEN_TEXT22_ANFANG};

// Start offset of table t's cells of type k in the battery-backed area; t = 4
// gives the end of the area.
constexpr uint32_t TabellenAnfang(int t, int k) {
    uint32_t versatz = BEREICH_ANFANG[k];
    for (int i = 0; i < t; ++i) {
        versatz += TABELLEN_MASSE[i].zeilen * TABELLEN_MASSE[i].spalten[k] * ZELLEN_GROESSE[k];
    }
    return versatz;
}

// The areas follow each other without gaps and end where the cells end.
static_assert(TabellenAnfang(ANZAHL_DATENTABELLEN, 0) == DATEN_FLOAT_ANFANG);
static_assert(TabellenAnfang(ANZAHL_DATENTABELLEN, 1) == DATEN_BYTE_ANFANG);
static_assert(TabellenAnfang(ANZAHL_DATENTABELLEN, 2) == DATEN_TEXT82_ANFANG);
static_assert(TabellenAnfang(ANZAHL_DATENTABELLEN, 3) == DATEN_TEXT22_ANFANG);
static_assert(TabellenAnfang(ANZAHL_DATENTABELLEN, 4) == DATEN_ENDE);
static_assert(DATEN_ENDE - DATEN_INT_ANFANG == sizeof(tRemanentBereich::DatenZellen));
static_assert(TabellenAnfang(3, 4) == 90902 && TabellenAnfang(1, 3) == 78668);

void DatenTabellenSetzen(uint8_t* basis) {
    for (int t = 0; t <= ANZAHL_DATENTABELLEN; ++t) {
        tDatenTabelle& tabelle = DatenTabellen[t];
        if (t < ANZAHL_DATENTABELLEN) {
            tabelle.lZeilen = TABELLEN_MASSE[t].zeilen;
            tabelle.lSpaltenInt = TABELLEN_MASSE[t].spalten[0];
            tabelle.lSpaltenFloat = TABELLEN_MASSE[t].spalten[1];
            tabelle.lSpaltenByte = TABELLEN_MASSE[t].spalten[2];
            tabelle.lSpaltenText82 = TABELLEN_MASSE[t].spalten[3];
            tabelle.lSpaltenText22 = TABELLEN_MASSE[t].spalten[4];
        } else {
            // End record: no cells, pointers at the end of each area.
            tabelle.lZeilen = 0;
            tabelle.lSpaltenInt = 0;
            tabelle.lSpaltenFloat = 0;
            tabelle.lSpaltenByte = 0;
            tabelle.lSpaltenText82 = 0;
            tabelle.lSpaltenText22 = 0;
        }
        tabelle.pInt = reinterpret_cast<int32_t*>(basis + TabellenAnfang(t, 0));
        tabelle.pFloat = reinterpret_cast<float*>(basis + TabellenAnfang(t, 1));
        tabelle.pByte = basis + TabellenAnfang(t, 2);
        tabelle.pText82 = reinterpret_cast<char(*)[82]>(basis + TabellenAnfang(t, 3));
        tabelle.pText22 = reinterpret_cast<char(*)[22]>(basis + TabellenAnfang(t, 4));
    }
}

}  // namespace

int InitSpeicher() {
    const uint32_t gesamtGroesse = CP3GetRemMemorySize();  // asked as the platform expects; not used
    (void)gesamtGroesse;
    REM_RAM_SEL auswahl{};
    CP3GetRamSelection(&auswahl);
    const uint32_t plcAnteil = auswahl.lWort[2];
    const uint32_t visuAnteil = auswahl.lWort[4];

    if (plcAnteil == 0 || visuAnteil == 0) {
        MeldungsfensterZeigen(MELDUNG_ZUTEILUNG, MELDUNG_TITEL);
        return 0;
    }

    uint32_t reserviert = 0;
    uint8_t* basis = CP3GetPLCDataPointer(&reserviert);

    // No area at all counts as too little battery-backed RAM.
    if (plcAnteil < REMANENT_GROESSE || basis == nullptr) {
        MeldungsfensterZeigen(MELDUNG_ZU_WENIG, MELDUNG_TITEL);
        return 0;
    }

    // The views into the configuration block are references bound to the
    // block itself (core/config.cpp), so they stand before this point.

    RemanentBereich = reinterpret_cast<tRemanentBereich*>(basis);
    NRegister = RemanentBereich->NRegister;
    RRegister = RemanentBereich->RRegister;
    Merker = RemanentBereich->Merker;
    StringVariablen = RemanentBereich->StringVariablen;
    pBetriebssekundenGespeichert = &RemanentBereich->lBetriebssekunden;
    pFehlerHistorieIndex = &RemanentBereich->lFehlerHistorieIndex;
    FehlerHistorie = RemanentBereich->FehlerHistorie;
    pMeldungsHistorieIndex = &RemanentBereich->lMeldungsHistorieIndex;
    MeldungsHistorie = RemanentBereich->MeldungsHistorie;

    ZyklusZaehler.Betriebssekunden.store(Lade(*pBetriebssekundenGespeichert));

    DatenTabellenSetzen(basis);
    return 1;
}

AntriebsParameterBlock* HoleAntriebsParameterBlock(int achse) {
    if (achse < 1 || achse >= ANZAHL_ACHSEN) achse = 0;
    return &Konfiguration.AntriebsParameter[achse];
}

// The kinoTAR S2 module builds the axis's CommObj list inside this block; the
// list's place is kept as an offset within the block (word 3 of the axis's
// AntriebsparamterInfoData), never as an address, so a new process that reads
// the configuration file back finds the same list.
AchsDatenblock* HoleAchsDatenblock(int achse) {
    if (achse < 1 || achse >= ANZAHL_ACHSEN) achse = 0;
    return &Konfiguration.AchsDaten[achse];
}

std::atomic<uint8_t> bBatterieKopieFehler{0};

void BatterieKopieGemeldet(int fehler) {
    if (fehler == 0) {
        bBatterieKopieFehler.store(0);
        return;
    }
    // The operator learns once that the power-loss protection has stopped.
    if (bBatterieKopieFehler.exchange(1) == 0) {
        lFehlerAblauf.store(-1);
        FehlerMitWertNummer(FEHLER_BATTERIE_RAM_NICHT_GESICHERT, fehler);
    }
}
