// The envelope-curve monitor: two channels, each with a band of straight
// segments between an upper and a lower limit line over an X quantity, a
// point captured per control cycle whenever X has advanced by a set distance,
// the results, four display traces for the panel and the CSV export through
// the slot's file worker.
//
// The capture runs in the control cycle, the executors in the interpreter's
// thread; the Modbus servers and the file worker read the records at any time
// without a lock, so every field they read is atomic (a reply may mix values
// from before and after a captured point).
#pragma once
#include <atomic>
#include <cstdint>

constexpr int ANZAHL_HUELLKURVEN = 2;
constexpr int HUELLKURVE_MAX_SEGMENTE = 100;
constexpr int32_t HUELLKURVE_MAX_PUNKTE = 10000;
constexpr int HUELLKURVE_ANZEIGE_BYTES = 200;
constexpr int HUELLKURVE_ANZEIGE_SPALTEN = 190;
constexpr int HUELLKURVE_CSV_PUFFER = 4100;
// A CSV chunk is filled while fewer bytes are in it.
constexpr int32_t HUELLKURVE_CSV_STUECK = 3896;

// Capture states.
constexpr int32_t HUELLKURVE_GELOESCHT = 0;
constexpr int32_t HUELLKURVE_BEREIT = 1;
constexpr int32_t HUELLKURVE_ERFASSEN = 2;
constexpr int32_t HUELLKURVE_FERTIG = 3;
constexpr int32_t HUELLKURVE_GESTOPPT = 4;

struct tHuellkurvenGerade {
    float fSteigung;
    float fVerschiebung;
};

struct tHuellkurvenSegment {
    float fXEventPositionAnfang;
    float fXEventPositionEnde;
    tHuellkurvenGerade Max;
    tHuellkurvenGerade Min;
};
static_assert(sizeof(tHuellkurvenSegment) == 24);

struct tMesswert {
    std::atomic<float> X;
    std::atomic<float> Ymax;
    std::atomic<float> Y;
    std::atomic<float> Ymin;
    std::atomic<uint8_t> OK;
};

struct tHuellkurve {
    std::atomic<uint8_t> bErfasseUndBearbeite;
    std::atomic<int32_t> lStatus;
    std::atomic<int32_t> lEventType;      // 1 axis, 2 analogue input, 3 time, 4 R-Register
    std::atomic<int32_t> lEventNummer;
    std::atomic<float> fEventDelta;
    std::atomic<float> fEventOffset;
    std::atomic<int32_t> lMesswertType;   // 1 axis, 2 analogue input, 3 System-R-Register, 4 R-Register
    std::atomic<int32_t> lMesswertNummer;
    // The factor Y is multiplied by: R-Register lSkalierungsRegister (0-based),
    // or fSkalierungsKonstante while that is -1. A register index, not a
    // reference, so no program-local value that goes with its program is kept.
    std::atomic<int32_t> lSkalierungsRegister;
    std::atomic<float> fSkalierungsKonstante;
    std::atomic<float> fMesswertOffset;
    std::atomic<float> fEventXWert;
    std::atomic<float> fEventXWertNaechsteErfassung;
    std::atomic<uint32_t> lStartZeit;
    std::atomic<int32_t> lAktuelleSegmentNummer;  // from 1
    std::atomic<int32_t> lAnzahlHuellkurvenSegmente;
    std::atomic<uint8_t> bPositiveEventRichtung;
    tHuellkurvenSegment atSegment[HUELLKURVE_MAX_SEGMENTE];
    std::atomic<int32_t> lAnzahlMesswertpunkte;
    tMesswert Messwert[HUELLKURVE_MAX_PUNKTE];
    std::atomic<uint8_t> bErgebnisOK;
    std::atomic<uint8_t> bErgebnisMinUnterschritten;
    std::atomic<uint8_t> bErgebnisMaxUeberschritten;
    std::atomic<int32_t> lIndexMinGroessteAbweichung;
    std::atomic<int32_t> lIndexMaxGroessteAbweichung;
    std::atomic<float> fYMinGroessteAbweichung;
    std::atomic<float> fYMaxGroessteAbweichung;
    std::atomic<uint8_t> acAnzeigeKurve[4][HUELLKURVE_ANZEIGE_BYTES];
    float fAnzeigeMax, fAnzeigeMin;
    float fAnzeigeSkalierung, fAnzeigeOffset;
    int32_t lAnzeigePunkt, lAnzeigeSpalte;
    int32_t lAnzeigeModus, lAnzeigeFaktor;
    char acCsvPuffer[HUELLKURVE_CSV_PUFFER];
    std::atomic<int32_t> lCsvPunkt;
    std::atomic<int32_t> lCsvStatus;      // 0 fill the next chunk, 1 waiting for the file worker
    std::atomic<int32_t> lCsvLaenge;
};

extern tHuellkurve atHuellkurve[ANZAHL_HUELLKURVEN];

// Both channels into their initial state (start-up and each start of the automatic).
void InitHuellkurven();
// One capture step of a channel (0 or 1).
void HuellkurveZyklus(int32_t kanal);
// The capture of every channel that captures; the sequence control calls it in
// every cycle of the automatic after the interpreter step.
void HuellkurvenZyklus();
// The clear of CURVE.CLEAR.
void HuellkurveLoeschen(int32_t kanal);
