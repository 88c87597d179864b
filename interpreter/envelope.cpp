// The envelope-curve monitor: its executors (682-702), the capture in the
// control cycle, the display traces, the CSV export and the system operands
// that show its results.
#include "interpreter/envelope.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "axes/axis_services.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/process_image.h"
#include "interpreter/executors.h"
#include "interpreter/extended_bits.h"
#include "interpreter/file_cmds.h"
#include "interpreter/operands.h"
#include "interpreter/slots.h"
#include "interpreter/system_operands.h"
#include "platform/shared.h"
#include "programs/opcodes.h"

// One record per channel, read and written by the executors in the program slots and by
// HuellkurveZyklus in the control cycle, which is why every field is accessed through load and
// store.
tHuellkurve atHuellkurve[ANZAHL_HUELLKURVEN];

namespace {

// 500 × 10 ms = 5 s for the file task to take one CSV chunk.
constexpr int32_t CSV_TIMEOUT_10MS = 500;
// Reset and init clear only this many leading points, and init resets this many segments.
constexpr int NULL_PUNKTE = 20;
constexpr int NULL_SEGMENTE = 5;
// A full value range maps onto display units 5 to 215, which stays inside the 0..255 of a trace
// byte.
constexpr float ANZEIGE_HOEHE = 210.0f;
constexpr float ANZEIGE_OFFSET = 5.0f;

int32_t Laenge(const uint16_t* b) { return b[1]; }
int32_t Sprungweite(const uint16_t* b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[4]) | (static_cast<uint32_t>(b[5]) << 16));
}

// The channel of word 3; null after raising 532 for another number.
tHuellkurve* Kanal(const uint16_t* b) {
    if (b[3] >= ANZAHL_HUELLKURVEN) {
        SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
        return nullptr;
    }
    return &atHuellkurve[b[3]];
}

void PunktLoeschen(tMesswert& p) {
    p.X = 0.0f;
    p.Ymax = 0.0f;
    p.Y = 0.0f;
    p.Ymin = 0.0f;
    p.OK = 0;
}

void ErgebnisLoeschen(tHuellkurve& h) {
    h.bErgebnisOK = 0;
    h.bErgebnisMinUnterschritten = 0;
    h.bErgebnisMaxUeberschritten = 0;
    // An index of −1 makes the 1-based results (index + 1) read 0 when no point has broken a
    // limit.
    h.lIndexMinGroessteAbweichung = -1;
    h.lIndexMaxGroessteAbweichung = -1;
    h.fYMinGroessteAbweichung = 0.0f;
    h.fYMaxGroessteAbweichung = 0.0f;
}

void AnzeigeLoeschen(tHuellkurve& h) {
    for (auto& kurve : h.acAnzeigeKurve) {
        for (int i = 0; i < HUELLKURVE_ANZEIGE_SPALTEN; ++i) kurve[i] = 0;
    }
}

// Out-of-range numbers give 0.0 instead of an error because these readers also run in the cycle,
// where no slot can take an error.
float AchsPosition(int32_t nummer) {
    if (nummer < 0 || nummer >= ANZAHL_ACHSEN) return 0.0f;
    return AchseHoleIstPosition(nummer);
}

float Analog(int32_t nummer) {
    if (nummer < 0 || nummer >= ANZAHL_ANALOG_WORTE) return 0.0f;
    return static_cast<float>(AnalogEingaenge[nummer].load());
}

float RDirekt(int32_t nummer) {
    if (nummer < 0 || nummer >= ANZAHL_R_REGISTER) return 0.0f;
    return Lade(RRegister[nummer]);
}

// An R operand code resolved without raising an error (the capture runs in
// the cycle, outside any slot): a direct register, or one whose number an
// R-Register holds; anything else 0.
bool ROperandLesen(int32_t code, float* wert) {
    if (code >= 0 && code < ANZAHL_R_REGISTER) {
        *wert = RDirekt(code);
        return true;
    }
    // Code 0x2000 + k reads R register k, whose value is a 1-based register number, e.g. code
    // 0x2003 with R[3] = 5.7 reads R[4]; a NaN value fails the range test because both comparisons
    // are false.
    if (code >= 0x2000 && code < 0x2000 + ANZAHL_R_REGISTER) {
        const float n = RDirekt(code - 0x2000);
        if (!(n >= 1.0f && n <= static_cast<float>(ANZAHL_R_REGISTER))) return false;
        *wert = RDirekt(static_cast<int32_t>(n) - 1);
        return true;
    }
    return false;
}

float HuellkurveHoleX(const tHuellkurve& h) {
    const int32_t n = h.lEventNummer.load();
    // Type 1 is an axis actual position, 2 an analog input word, 3 the cycle ticks since
    // lStartZeit (set by HuellkurveLoeschen), and 4 a direct R register.
    switch (h.lEventType.load()) {
        case 1: return AchsPosition(n);
        case 2: return Analog(n);
        case 3: return static_cast<float>(ZyklusZaehler.lZyklusTick.load() - h.lStartZeit.load());
        case 4: return RDirekt(n);
        default: return 0.0f;
    }
}

float HuellkurveHoleMesswert(const tHuellkurve& h) {
    const int32_t n = h.lMesswertNummer.load();
    float y = 0.0f;
    switch (h.lMesswertType.load()) {
        case 1: y = AchsPosition(n); break;
        case 2: y = Analog(n); break;
        // System R registers are numbered from 1, so measurement number n reads register n + 1.
        case 3: LeseSystemRRegister(static_cast<uint32_t>(n + 1), &y); break;
        case 4:
            if (!ROperandLesen(n, &y)) return 0.0f;
            break;
        default: return 0.0f;
    }
    const int32_t faktor = h.lSkalierungsRegister.load();
    // A non-negative register index follows that R register live at every capture; −1 uses the
    // constant captured by 685, which init sets to 1.0.
    return y * (faktor >= 0 ? RDirekt(faktor) : h.fSkalierungsKonstante.load());
}

const tHuellkurvenSegment& Segment(const tHuellkurve& h) {
    // The segment number is 1-based and is clamped, so 0 or below gives the first segment and
    // anything past the table gives the last.
    int32_t s = h.lAktuelleSegmentNummer.load() - 1;
    if (s < 0) s = 0;
    if (s >= HUELLKURVE_MAX_SEGMENTE) s = HUELLKURVE_MAX_SEGMENTE - 1;
    return h.atSegment[s];
}

void HuellkurvePunktSpeichern(tHuellkurve& h) {
    const int32_t index = h.lAnzahlMesswertpunkte.load();
    // The point goes to index lAnzahlMesswertpunkte; a full table stores nothing and leaves the
    // count as it is.
    if (index < 0 || index >= HUELLKURVE_MAX_PUNKTE) return;
    tMesswert& p = h.Messwert[index];
    const float x = h.fEventXWert.load();
    p.X = x;
    const float delta = h.fEventDelta.load();
    const float naechste = h.fEventXWertNaechsteErfassung.load();
    // Moves the next capture position one delta further in the curve's direction, e.g. 10.0 + 0.5
    // = 10.5 when rising.
    h.fEventXWertNaechsteErfassung = h.bPositiveEventRichtung.load() != 0 ? naechste + delta : naechste - delta;
    const float y = HuellkurveHoleMesswert(h);
    const tHuellkurvenSegment& s = Segment(h);
    // Each segment bounds Y by two straight lines; with slope 2 and shift 1, X = 3 gives a limit
    // of 7.
    const float ymax = s.Max.fSteigung * x + s.Max.fVerschiebung;
    const float ymin = s.Min.fSteigung * x + s.Min.fVerschiebung;
    p.Y = y;
    p.Ymax = ymax;
    p.Ymin = ymin;
    // The limits are inclusive, and a NaN Y also counts as within them because every comparison
    // with NaN is false.
    if (!(y > ymax) && !(y < ymin)) {
        p.OK = 1;
    } else {
        p.OK = 0;
        h.bErgebnisOK = 0;
        if (y > ymax) {
            h.bErgebnisMaxUeberschritten = 1;
            // Only a strictly larger excess replaces the stored one, so among equal excesses the
            // first point's index is kept.
            if (y - ymax > h.fYMaxGroessteAbweichung.load()) {
                h.fYMaxGroessteAbweichung = y - ymax;
                h.lIndexMaxGroessteAbweichung = index;
            }
        }
        if (y < ymin) {
            h.bErgebnisMinUnterschritten = 1;
            if (ymin - y > h.fYMinGroessteAbweichung.load()) {
                h.fYMinGroessteAbweichung = ymin - y;
                h.lIndexMinGroessteAbweichung = index;
            }
        }
    }
    h.lAnzahlMesswertpunkte = index + 1;
}

// X has passed `grenze` in the curve's direction.
bool Jenseits(const tHuellkurve& h, float x, float grenze) {
    // The comparison is strict, so an X exactly at the boundary has not passed it.
    return h.bPositiveEventRichtung.load() != 0 ? x > grenze : x < grenze;
}

// ---- display traces ---------------------------------------------------------------------------

uint8_t AnzeigeWert(const tHuellkurve& h, float v) {
    // With min 10, scaling 210 / 20 = 10.5 and offset 5, the value 12 gives 2 × 10.5 + 5 = 26;
    // non-finite or non-positive results give 0, 255 and above give 255, and fractions are cut.
    const float w = (v - h.fAnzeigeMin) * h.fAnzeigeSkalierung + h.fAnzeigeOffset;
    if (!std::isfinite(w) || w <= 0.0f) return 0;
    if (w >= 255.0f) return 255;
    return static_cast<uint8_t>(w);
}

void Spalte(tHuellkurve& h, int32_t spalte, uint8_t ymax, uint8_t y, uint8_t ymin) {
    h.acAnzeigeKurve[0][spalte] = ymax;
    h.acAnzeigeKurve[1][spalte] = y;
    h.acAnzeigeKurve[2][spalte] = ymin;
    // The fourth trace is Y + 1, and the cast makes 255 wrap to 0.
    h.acAnzeigeKurve[3][spalte] = static_cast<uint8_t>(y + 1);
}

// ---- executors -----------------------------------------------------------------------------------

int32_t Exec682_ENVELOPE_Segmente(const uint16_t* b) {
    tHuellkurve* h = Kanal(b);
    if (h == nullptr) return 0;
    const int32_t n = b[4];
    // The table holds 100 segments, and the record must hold them all.
    if (n > HUELLKURVE_MAX_SEGMENTE || Laenge(b) != 8 + 12 * n) {
        SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
        return 0;
    }
    // Each slot is copied raw as sizeof(tHuellkurvenSegment) bytes.
    for (int32_t i = 0; i < n; ++i) std::memcpy(&h->atSegment[i], b + 8 + 12 * i, sizeof(tHuellkurvenSegment));
    for (int32_t i = n; i < HUELLKURVE_MAX_SEGMENTE; ++i) {
        // Only the start and end positions of the unused segments are zeroed; their limit lines
        // keep earlier values.
        h->atSegment[i].fXEventPositionAnfang = 0.0f;
        h->atSegment[i].fXEventPositionEnde = 0.0f;
    }
    h->lAnzahlHuellkurvenSegmente = n;
    h->bPositiveEventRichtung = static_cast<uint8_t>(b[5] != 0 ? 1 : 0);
    return Laenge(b);
}

int32_t Exec683_ENVELOPE_XQuelle(const uint16_t* b) {
    tHuellkurve* h = Kanal(b);
    if (h == nullptr) return 0;
    const uint16_t typ = b[4];
    float delta = 0.0f;
    // Types 1 and 4 take the step from an R register, types 2 and 3 from an N register converted
    // to float; any other type leaves the channel unchanged but still advances.
    if (typ == 1 || typ == 4) {
        const float* r = HoleRRegister(static_cast<int16_t>(b[6]));
        if (r == nullptr) return 0;
        delta = *r;
    } else if (typ == 2 || typ == 3) {
        const int32_t* n = HoleNRegister(static_cast<int16_t>(b[6]));
        if (n == nullptr) return 0;
        delta = static_cast<float>(*n);
    } else {
        return Laenge(b);
    }
    h->lEventType = typ;
    h->lEventNummer = b[5];
    h->fEventDelta = delta;
    return Laenge(b);
}

// Copies the R register of word 4 once into the field named by the member pointer, so later
// changes to the register are not followed.
int32_t RWert(const uint16_t* b, std::atomic<float> tHuellkurve::*feld) {
    tHuellkurve* h = Kanal(b);
    if (h == nullptr) return 0;
    const float* r = HoleRRegister(static_cast<int16_t>(b[4]));
    if (r == nullptr) return 0;
    (h->*feld) = *r;
    return Laenge(b);
}

int32_t Exec684_ENVELOPE_ParameterA(const uint16_t* b) { return RWert(b, &tHuellkurve::fEventOffset); }
int32_t Exec686_ENVELOPE_ParameterB(const uint16_t* b) { return RWert(b, &tHuellkurve::fMesswertOffset); }

int32_t Exec685_ENVELOPE_YQuelle(const uint16_t* b) {
    tHuellkurve* h = Kanal(b);
    if (h == nullptr) return 0;
    const uint16_t typ = b[4];
    // A type outside 1..4 is ignored without an error, and the statement advances.
    if (typ < 1 || typ > 4) return Laenge(b);
    const float* faktor = HoleRRegister(static_cast<int16_t>(b[6]));
    if (faktor == nullptr) return 0;
    h->lMesswertType = typ;
    h->lMesswertNummer = b[5];
    // A register of the R-Registers is followed at every capture; a program's
    // local value is taken as it stands now.
    const float* erstes = &RRegister[0];
    if (faktor >= erstes && faktor < erstes + ANZAHL_R_REGISTER) {
        // The index is the pointer's offset into RRegister, e.g. the address of RRegister[7]
        // stores 7.
        h->lSkalierungsRegister = static_cast<int32_t>(faktor - erstes);
    } else {
        h->fSkalierungsKonstante = *faktor;
        h->lSkalierungsRegister = -1;
    }
    return Laenge(b);
}

int32_t Exec687_ENVELOPE_Reset(const uint16_t* b) {
    // The number is checked here because HuellkurveLoeschen returns silently on a bad number.
    if (b[3] >= ANZAHL_HUELLKURVEN) {
        SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
        return 0;
    }
    HuellkurveLoeschen(b[3]);
    return Laenge(b);
}

int32_t Exec688_ENVELOPE_Start(const uint16_t* b) {
    tHuellkurve* h = Kanal(b);
    if (h == nullptr) return 0;
    // Starting changes only the status and the cycle flag; points and results from before stay
    // unless 687 ran first.
    h->lStatus = HUELLKURVE_BEREIT;
    h->bErfasseUndBearbeite = 1;
    return Laenge(b);
}

int32_t Exec689_ENVELOPE_Stop(const uint16_t* b) {
    tHuellkurve* h = Kanal(b);
    if (h == nullptr) return 0;
    h->lStatus = HUELLKURVE_GESTOPPT;
    h->bErfasseUndBearbeite = 0;
    return Laenge(b);
}

int32_t NWert(const uint16_t* b, int32_t wert) {
    int32_t* n = HoleNRegister(static_cast<int16_t>(b[4]));
    if (n == nullptr) return 0;
    *n = wert;
    return Laenge(b);
}

int32_t Exec690_N_EnvelopeAnzahlPunkte(const uint16_t* b) {
    const tHuellkurve* h = Kanal(b);
    return h == nullptr ? 0 : NWert(b, h->lAnzahlMesswertpunkte.load());
}
int32_t Exec692_N_EnvelopeErgebnis1(const uint16_t* b) {
    const tHuellkurve* h = Kanal(b);
    // The stored indices are 0-based, and adding 1 gives the program a point number, or 0 when no
    // point broke a limit.
    return h == nullptr ? 0 : NWert(b, h->lIndexMaxGroessteAbweichung.load() + 1);
}
int32_t Exec693_N_EnvelopeErgebnis2(const uint16_t* b) {
    const tHuellkurve* h = Kanal(b);
    return h == nullptr ? 0 : NWert(b, h->lIndexMinGroessteAbweichung.load() + 1);
}

int32_t Exec691_M_EnvelopeErgebnis(const uint16_t* b) {
    const tHuellkurve* h = Kanal(b);
    if (h == nullptr) return 0;
    BitSetzenIndirekt(b[4], h->bErgebnisOK.load());
    return Laenge(b);
}

int32_t Punkt(const uint16_t* b, std::atomic<float> tMesswert::*feld) {
    const tHuellkurve* h = Kanal(b);
    if (h == nullptr) return 0;
    float* r = HoleRRegister(static_cast<int16_t>(b[4]));
    const int32_t* n = HoleNRegister(static_cast<int16_t>(b[5]));
    if (r == nullptr || n == nullptr) return 0;
    *r = (*n >= 1 && *n <= HUELLKURVE_MAX_PUNKTE) ? (h->Messwert[*n - 1].*feld).load() : 0.0f;
    return Laenge(b);
}

int32_t Exec694_R_EnvelopePunkt1(const uint16_t* b) { return Punkt(b, &tMesswert::X); }
int32_t Exec695_R_EnvelopePunkt2(const uint16_t* b) { return Punkt(b, &tMesswert::Y); }
int32_t Exec696_R_EnvelopePunkt3(const uint16_t* b) { return Punkt(b, &tMesswert::Ymax); }
int32_t Exec697_R_EnvelopePunkt4(const uint16_t* b) { return Punkt(b, &tMesswert::Ymin); }

int32_t Exec700_ENVELOPE_AnzeigeLoeschen(const uint16_t* b) {
    tHuellkurve* h = Kanal(b);
    if (h == nullptr) return 0;
    // Only the range and the progress are reset here; the traces keep their bytes until 702
    // rewrites them.
    h->fAnzeigeMax = 0.0f;
    h->fAnzeigeMin = 0.0f;
    h->lAnzeigePunkt = 0;
    h->lAnzeigeSpalte = 0;
    return Laenge(b);
}

int32_t Exec701_ENVELOPE_AnzeigeSkalieren(const uint16_t* b) {
    tHuellkurve* h = Kanal(b);
    if (h == nullptr) return 0;
    int32_t n = h->lAnzahlMesswertpunkte.load();
    if (n > HUELLKURVE_MAX_PUNKTE) n = HUELLKURVE_MAX_PUNKTE;
    // With no points, min and max keep their earlier values, which are both 0 after 700, so the
    // scaling becomes 0.
    if (n > 0) {
        float max = h->Messwert[0].Ymax.load();
        float min = h->Messwert[0].Ymin.load();
        for (int32_t i = 0; i < n; ++i) {
            for (float v : {h->Messwert[i].Ymax.load(), h->Messwert[i].Y.load(), h->Messwert[i].Ymin.load()}) {
                if (v > max) max = v;
                if (v < min) min = v;
            }
        }
        h->fAnzeigeMax = max;
        h->fAnzeigeMin = min;
    }
    // All values equal: flat traces at the offset instead of a division by zero.
    const float spanne = h->fAnzeigeMax - h->fAnzeigeMin;
    h->fAnzeigeSkalierung = spanne > 0.0f && std::isfinite(spanne) ? ANZEIGE_HOEHE / spanne : 0.0f;
    h->fAnzeigeOffset = ANZEIGE_OFFSET;
    // Mode 1 compresses, using ceil(n / columns) points per column, e.g. one more point than twice
    // the column count gives 3; mode 2 stretches, repeating each point (columns − 1) / n times; n
    // equal to the column count or 0 gives mode 0, one point per column.
    if (n > HUELLKURVE_ANZEIGE_SPALTEN) {
        h->lAnzeigeModus = 1;
        h->lAnzeigeFaktor = (n + HUELLKURVE_ANZEIGE_SPALTEN - 1) / HUELLKURVE_ANZEIGE_SPALTEN;
    } else if (n >= 1 && n < HUELLKURVE_ANZEIGE_SPALTEN) {
        h->lAnzeigeModus = 2;
        h->lAnzeigeFaktor = (HUELLKURVE_ANZEIGE_SPALTEN - 1) / n;
    } else {
        h->lAnzeigeModus = 0;
        h->lAnzeigeFaktor = 1;
    }
    return Laenge(b);
}

int32_t Exec702_ENVELOPE_AnzeigeVerdichten(const uint16_t* b) {
    tHuellkurve* h = Kanal(b);
    if (h == nullptr) return 0;
    int32_t n = h->lAnzahlMesswertpunkte.load();
    if (n > HUELLKURVE_MAX_PUNKTE) n = HUELLKURVE_MAX_PUNKTE;
    // A factor of 0 or below falls back to 1, which also keeps the divisions below away from zero.
    const int32_t faktor = h->lAnzeigeFaktor > 0 ? h->lAnzeigeFaktor : 1;
    int32_t spalte = 0;
    int32_t punkt = 0;
    while (spalte < HUELLKURVE_ANZEIGE_SPALTEN && punkt < n) {
        if (h->lAnzeigeModus == 1) {
            int32_t sMax = 0, sY = 0, sMin = 0;
            // In mode 1 the points are first converted to display bytes, then averaged per column.
            for (int32_t i = 0; i < faktor && punkt < n; ++i, ++punkt) {
                sMax += AnzeigeWert(*h, h->Messwert[punkt].Ymax.load());
                sY += AnzeigeWert(*h, h->Messwert[punkt].Y.load());
                sMin += AnzeigeWert(*h, h->Messwert[punkt].Ymin.load());
            }
            Spalte(*h, spalte++, static_cast<uint8_t>(sMax / faktor), static_cast<uint8_t>(sY / faktor),
                   static_cast<uint8_t>(sMin / faktor));
        } else {
            const tMesswert& p = h->Messwert[punkt++];
            const uint8_t ymax = AnzeigeWert(*h, p.Ymax.load());
            const uint8_t y = AnzeigeWert(*h, p.Y.load());
            const uint8_t ymin = AnzeigeWert(*h, p.Ymin.load());
            const int32_t wiederholung = h->lAnzeigeModus == 2 ? faktor : 1;
            for (int32_t i = 0; i < wiederholung && spalte < HUELLKURVE_ANZEIGE_SPALTEN; ++i) {
                Spalte(*h, spalte++, ymax, y, ymin);
            }
        }
    }
    // Records how far points and columns were consumed, and the columns left after that are
    // zeroed.
    h->lAnzeigePunkt = punkt;
    h->lAnzeigeSpalte = spalte;
    for (; spalte < HUELLKURVE_ANZEIGE_SPALTEN; ++spalte) {
        for (auto& kurve : h->acAnzeigeKurve) kurve[spalte] = 0;
    }
    return Laenge(b);
}

int32_t Exec698_FILEUSB_HuellkurveCsvLeeren(const uint16_t* b) {
    tHuellkurve* h = Kanal(b);
    if (h == nullptr) return 0;
    h->lCsvPunkt = 0;
    h->lCsvStatus = 0;
    return Laenge(b);
}

// The next chunk of CSV lines into the buffer: the number of bytes. A line is
// formatted on its own first and goes in only when it fits, so no line ever
// runs past the buffer, whatever the values.
int32_t CsvFuellen(tHuellkurve& h) {
    int32_t laenge = 0;
    int32_t punkt = h.lCsvPunkt.load();
    const int32_t anzahl = h.lAnzahlMesswertpunkte.load();
    // The chunk limit is checked before each line, so a chunk can pass HUELLKURVE_CSV_STUECK by up
    // to one line; the next call continues at lCsvPunkt.
    while (laenge < HUELLKURVE_CSV_STUECK && punkt < anzahl && punkt < HUELLKURVE_MAX_PUNKTE) {
        const tMesswert& p = h.Messwert[punkt];
        char zeile[400];
        // Columns are X, lower limit, Y, a fixed 0, upper limit and the OK flag.
        const int n = std::snprintf(zeile, sizeof zeile, "%f;%f;%f;%f;%f;%d\r\n", static_cast<double>(p.X.load()),
                                    static_cast<double>(p.Ymin.load()), static_cast<double>(p.Y.load()), 0.0,
                                    static_cast<double>(p.Ymax.load()), static_cast<int>(p.OK.load()));
        if (n <= 0 || n >= static_cast<int>(sizeof zeile)) break;
        // Using >= keeps one byte free for the terminating NUL written after the loop.
        if (laenge + n >= HUELLKURVE_CSV_PUFFER) break;
        std::memcpy(h.acCsvPuffer + laenge, zeile, static_cast<size_t>(n));
        laenge += n;
        ++punkt;
    }
    h.acCsvPuffer[laenge] = 0;
    for (int32_t i = 0; i < laenge; ++i) {
        // Every decimal point becomes a comma, e.g. 1.500000 becomes 1,500000.
        if (h.acCsvPuffer[i] == '.') h.acCsvPuffer[i] = ',';
    }
    h.lCsvPunkt = punkt;
    return laenge;
}

int32_t Exec699_ENVELOPE_CsvAnhaengen(const uint16_t* b) {
    tHuellkurve* h = Kanal(b);
    if (h == nullptr) return 0;
    // The statement runs as a small state machine: status 0 fills a chunk, raises the request
    // flag, wakes the slot's file task and returns 0; status 1 waits for the task to finish, then
    // drops back to 0 for the next chunk; once every point is written, status 0 advances past the
    // statement.
    tAblauf& slot = atAblauf[lAktuellerAblauf.load()];
    tAutomatikFile& d = slot.Datei;
    // Channel 0 uses the first request flag and every other channel the second.
    std::atomic<uint8_t>& anforderung = b[3] == 0 ? d.bSchreibeHuellkurve1 : d.bSchreibeHuellkurve2;
    switch (h->lCsvStatus.load()) {
        case 0:
            if (h->lCsvPunkt.load() >= h->lAnzahlMesswertpunkte.load()) return Laenge(b);
            h->lCsvLaenge = CsvFuellen(*h);
            // Clearing the error number before the request means a non-zero number afterwards
            // belongs to this chunk.
            d.lFehler.Nr = 0;
            anforderung = 1;
            AutomatikFileWecken(lAktuellerAblauf.load());
            slot.lZaehler10ms = CSV_TIMEOUT_10MS;
            h->lCsvStatus = 1;
            return 0;
        case 1:
            if (slot.lZaehler10ms.load() <= 0) {
                AutomatikFileFehlerSetzen(d, DATEI_FEHLER_TIMEOUT);
                return Sprungweite(b);
            }
            // The statement keeps waiting while either request flag or a file action is still
            // pending.
            if (d.bSchreibeHuellkurve1.load() != 0 || d.bSchreibeHuellkurve2.load() != 0 ||
                d.bAktionInBearbeitung.load() != 0) {
                return 0;
            }
            if (d.lFehler.Nr.load() != 0) return Sprungweite(b);
            h->lCsvStatus = 0;
            return 0;
        default:
            AutomatikFileFehlerSetzen(d, DATEI_FEHLER_ENVELOPE_STATUS);
            return Sprungweite(b);
    }
}

}  // namespace

// Does not touch bErfasseUndBearbeite; a channel that stays enabled just idles in the cycle until
// 688 sets it ready again, and the start time here is the zero point for X type 3.
void HuellkurveLoeschen(int32_t kanal) {
    if (kanal < 0 || kanal >= ANZAHL_HUELLKURVEN) return;
    tHuellkurve& h = atHuellkurve[kanal];
    h.lStatus = HUELLKURVE_GELOESCHT;
    h.lAktuelleSegmentNummer = 1;
    h.lAnzahlMesswertpunkte = 0;
    ErgebnisLoeschen(h);
    for (int i = 0; i < NULL_PUNKTE; ++i) PunktLoeschen(h.Messwert[i]);
    AnzeigeLoeschen(h);
    h.lStartZeit = ZyklusZaehler.lZyklusTick.load();
}

void InitHuellkurven() {
    for (tHuellkurve& h : atHuellkurve) {
        h.bErfasseUndBearbeite = 0;
        h.lStatus = HUELLKURVE_GELOESCHT;
        ErgebnisLoeschen(h);
        h.lAnzahlHuellkurvenSegmente = 0;
        h.lAktuelleSegmentNummer = 1;
        h.lAnzahlMesswertpunkte = 0;
        // Defaults are a rising direction and an unscaled Y, since register −1 selects the
        // constant 1.0.
        h.bPositiveEventRichtung = 1;
        h.lEventType = 0;
        h.lEventNummer = 0;
        h.lMesswertType = 0;
        h.lMesswertNummer = 0;
        h.fEventDelta = 0.0f;
        h.fEventOffset = 0.0f;
        h.fMesswertOffset = 0.0f;
        h.lSkalierungsRegister = -1;
        h.fSkalierungsKonstante = 1.0f;
        h.fEventXWert = 0.0f;
        h.fEventXWertNaechsteErfassung = 0.0f;
        for (int i = 0; i < NULL_SEGMENTE; ++i) h.atSegment[i] = tHuellkurvenSegment{};
        for (int i = 0; i < NULL_PUNKTE; ++i) PunktLoeschen(h.Messwert[i]);
        AnzeigeLoeschen(h);
        h.lCsvPunkt = 0;
        h.lCsvStatus = 0;
        h.lCsvLaenge = 0;
    }
}

// Runs once per cycle for each enabled channel: it waits for the first segment's start, then
// captures a point each time X reaches the next capture position, moving through the segments
// until the last one ends or the table is full.
void HuellkurveZyklus(int32_t kanal) {
    if (kanal < 0 || kanal >= ANZAHL_HUELLKURVEN) return;
    tHuellkurve& h = atHuellkurve[kanal];
    switch (h.lStatus.load()) {
        case HUELLKURVE_BEREIT: {
            const float x = HuellkurveHoleX(h);
            h.fEventXWert = x;
            // The result is set to OK on each ready cycle, and only captured points that break a
            // limit clear it.
            h.bErgebnisOK = 1;
            const float anfang = Segment(h).fXEventPositionAnfang;
            if (Jenseits(h, x, anfang)) {
                // With a start of 10, a step of 0.5 and rising X, a first X of 10.3 stores a point
                // at 10.3 and sets the next capture to 10.5.
                h.fEventXWertNaechsteErfassung = anfang;
                HuellkurvePunktSpeichern(h);
                h.lStatus = HUELLKURVE_ERFASSEN;
            }
            return;
        }
        case HUELLKURVE_ERFASSEN: {
            if (h.lAnzahlMesswertpunkte.load() >= HUELLKURVE_MAX_PUNKTE) {
                h.lStatus = HUELLKURVE_FERTIG;
                return;
            }
            const float x = HuellkurveHoleX(h);
            h.fEventXWert = x;
            const bool steigend = h.bPositiveEventRichtung.load() != 0;
            const float naechste = h.fEventXWertNaechsteErfassung.load();
            // The next capture position is inclusive, and a NaN X never reaches it.
            if (steigend ? !(x >= naechste) : !(x <= naechste)) return;
            if (Jenseits(h, x, Segment(h).fXEventPositionEnde)) {
                const int32_t nummer = h.lAktuelleSegmentNummer.load();
                if (nummer < h.lAnzahlHuellkurvenSegmente.load() && nummer < HUELLKURVE_MAX_SEGMENTE) {
                    h.lAktuelleSegmentNummer = nummer + 1;
                    const float ende = Segment(h).fXEventPositionEnde;
                    // After switching segments, the point is stored only if X is still before the
                    // new segment's end; otherwise the next capture position stays where it is for
                    // the next cycle.
                    if (steigend ? x < ende : x > ende) HuellkurvePunktSpeichern(h);
                } else {
                    h.lStatus = HUELLKURVE_FERTIG;
                }
                return;
            }
            HuellkurvePunktSpeichern(h);
            return;
        }
        default:
            return;
    }
}

void HuellkurvenZyklus() {
    for (int32_t k = 0; k < ANZAHL_HUELLKURVEN; ++k) {
        if (atHuellkurve[k].bErfasseUndBearbeite.load() != 0) HuellkurveZyklus(k);
    }
}

// Flag 0 is the overall OK, 1 the upper limit exceeded, and 2 the lower limit undercut.
uint8_t SysOpHuellkurvenErgebnis(int32_t kanal, int32_t flag) {
    if (kanal < 0 || kanal >= ANZAHL_HUELLKURVEN) return 0;
    const tHuellkurve& h = atHuellkurve[kanal];
    switch (flag) {
        case 0: return h.bErgebnisOK.load();
        case 1: return h.bErgebnisMaxUeberschritten.load();
        case 2: return h.bErgebnisMinUnterschritten.load();
        default: return 0;
    }
}

uint32_t SysOpHuellkurvenNWert(int32_t kanal, int32_t wert) {
    if (kanal < 0 || kanal >= ANZAHL_HUELLKURVEN) return 0;
    const tHuellkurve& h = atHuellkurve[kanal];
    switch (wert) {
        case 0: return static_cast<uint32_t>(h.lAnzahlMesswertpunkte.load());
        case 1: return static_cast<uint32_t>(h.lIndexMaxGroessteAbweichung.load() + 1);
        case 2: return static_cast<uint32_t>(h.lIndexMinGroessteAbweichung.load() + 1);
        default: return 0;
    }
}

// Value 0 is the largest excess above the upper limit and 1 the largest shortfall below the lower
// limit.
float SysOpHuellkurvenRWert(int32_t kanal, int32_t wert) {
    if (kanal < 0 || kanal >= ANZAHL_HUELLKURVEN) return 0.0f;
    const tHuellkurve& h = atHuellkurve[kanal];
    return wert == 0 ? h.fYMaxGroessteAbweichung.load() : wert == 1 ? h.fYMinGroessteAbweichung.load() : 0.0f;
}

void RegistriereHuellkurvenBefehle() {
    BefehlRegistrieren(OP_ENVELOPE_SEGMENTE, Exec682_ENVELOPE_Segmente);
    BefehlRegistrieren(OP_ENVELOPE_X_QUELLE, Exec683_ENVELOPE_XQuelle);
    BefehlRegistrieren(OP_ENVELOPE_EVENT_OFFSET, Exec684_ENVELOPE_ParameterA);
    BefehlRegistrieren(OP_ENVELOPE_Y_QUELLE, Exec685_ENVELOPE_YQuelle);
    BefehlRegistrieren(OP_ENVELOPE_VALUE_OFFSET, Exec686_ENVELOPE_ParameterB);
    BefehlRegistrieren(OP_ENVELOPE_LOESCHEN, Exec687_ENVELOPE_Reset);
    BefehlRegistrieren(OP_ENVELOPE_START, Exec688_ENVELOPE_Start);
    BefehlRegistrieren(OP_ENVELOPE_STOP, Exec689_ENVELOPE_Stop);
    BefehlRegistrieren(OP_N_ENVELOPE_ANZAHL_PUNKTE, Exec690_N_EnvelopeAnzahlPunkte);
    BefehlRegistrieren(OP_M_ENVELOPE_ERGEBNIS, Exec691_M_EnvelopeErgebnis);
    BefehlRegistrieren(OP_N_ENVELOPE_ERGEBNIS1, Exec692_N_EnvelopeErgebnis1);
    BefehlRegistrieren(OP_N_ENVELOPE_ERGEBNIS2, Exec693_N_EnvelopeErgebnis2);
    BefehlRegistrieren(OP_R_ENVELOPE_PUNKT1, Exec694_R_EnvelopePunkt1);
    BefehlRegistrieren(OP_R_ENVELOPE_PUNKT2, Exec695_R_EnvelopePunkt2);
    BefehlRegistrieren(OP_R_ENVELOPE_PUNKT3, Exec696_R_EnvelopePunkt3);
    BefehlRegistrieren(OP_R_ENVELOPE_PUNKT4, Exec697_R_EnvelopePunkt4);
    BefehlRegistrieren(OP_FILEUSB_ENVELOPE_SCHREIBEN, Exec698_FILEUSB_HuellkurveCsvLeeren);
    BefehlRegistrieren(OP_FILEUSB_WARTE_ENVELOPE_GESCHRIEBEN, Exec699_ENVELOPE_CsvAnhaengen);
    BefehlRegistrieren(OP_ENVELOPE_ANZEIGE_LOESCHEN, Exec700_ENVELOPE_AnzeigeLoeschen);
    BefehlRegistrieren(OP_ENVELOPE_ANZEIGE_SKALIEREN, Exec701_ENVELOPE_AnzeigeSkalieren);
    BefehlRegistrieren(OP_ENVELOPE_ANZEIGE_VERDICHTEN, Exec702_ENVELOPE_AnzeigeVerdichten);
}
