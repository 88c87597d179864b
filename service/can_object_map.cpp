// The objects a remote console reaches through the CAN object server: the
// operating state and its requests, the process image, markers, registers,
// STRING variables, system operands, error texts, the key buffer, the ZNX
// program list and axis values.
//
// Every index into a process array, register file, text or axis table is
// checked: an access that would reach past its end answers result 2 (or 0 for
// a missing second word), and the program list's first row never goes below 0.
#include "service/can_object_map.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "axes/axis_services.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/operating_state.h"
#include "core/process_image.h"
#include "devices/devices.h"
#include "devices/object_server.h"
#include "interpreter/operands.h"
#include "interpreter/sequence_control.h"
#include "interpreter/slots.h"
#include "interpreter/system_operands.h"
#include "platform/mutex.h"
#include "platform/shared.h"
#include "programs/store.h"

namespace {

constexpr int32_t ANZAHL_BITS = 8192;
constexpr int32_t ANZAHL_SYSTEM_MERKER = 676;
constexpr int32_t ANZAHL_SYSTEM_REGISTER = 650;
constexpr int32_t TEXT_LAENGE = 80;
constexpr int32_t NAMEN_ZEICHEN = 20;
constexpr int32_t ZEILEN = 10;
constexpr int32_t SUCH_ZEICHEN = 18;
constexpr int32_t SUCH_OFFSET_GRENZE = 22;
constexpr int32_t TASTEN_SUB_GRENZE = 5;
constexpr int32_t ACHSEN_MAX = 16;
constexpr char KEINE_LISTE_DEUTSCH[] = "Keine ZNX-Programm-Liste";
constexpr char KEINE_LISTE_ENGLISCH[] = "No list of ZNX-Programs";
constexpr char ZEILE_HINTER_LISTE[] = " . ? .";
constexpr char ZEILE_AUSSERHALB[] = " - ? -";

using K = tCanServerKontext;

// The three accessors of the request context: Ergebnis sets the result code that goes back with
// the answer, Schreiben tells a write access from a read, and Sub gives the request's subindex,
// which the objects below use as a word index, a text offset, an axis index or a command number.
void Ergebnis(K& k, int32_t e) { k.lErgebnis = e; }
bool Schreiben(const K& k) { return k.bSchreibZugriff != 0; }
uint8_t Sub(const K& k) { return k.cAnfrageSubIndex; }

// ---- process data ---------------------------------------------------------------------------------

uint16_t MerkerWort(int32_t w) {
    // Out-of-range marker words read as 0 and are not written. This is how the second word of a
    // pair at the last index answers 0 instead of reaching past the array.
    return w >= 0 && w < ANZAHL_MERKER_WORTE ? Lade(Merker[w]) : uint16_t{0};
}
void MerkerWortSetzen(int32_t w, uint16_t wert) {
    if (w >= 0 && w < ANZAHL_MERKER_WORTE) Speichere(Merker[w], wert);
}
// Input and output words get the same bound: an index at or beyond ANZAHL_EA_WORTE reads 0.
uint16_t EaWort(const std::atomic<uint16_t>* feld, int32_t w) {
    return w >= 0 && w < ANZAHL_EA_WORTE ? feld[w].load() : uint16_t{0};
}
int32_t NWert(int32_t r) { return r >= 0 && r < ANZAHL_N_REGISTER ? Lade(NRegister[r]) : 0; }

// A bit selection: data 1..8192 selects, anything else is result 3 and keeps it.
void BitAuswahl(K& k, tCanServerBitAuswahl& a) {
    if (Schreiben(k)) {
        const int32_t d = CanServerAnfrageWert(k);
        if (d >= 1 && d <= ANZAHL_BITS) {
            a.lBitNummer = d;
            a.lWort = (d - 1) / 16;
            a.lBit = (d - 1) % 16;
            a.wMaske = static_cast<uint16_t>(1u << a.lBit);
        } else {
            Ergebnis(k, CAN_SERVER_WERT_AUSSERHALB);
        }
    }
    CanServerAntwortWert(k, a.lBitNummer);
}

// A selection 1..grenze stored as number - versatz.
void ZahlAuswahl(K& k, int32_t& auswahl, int32_t grenze, int32_t versatz) {
    if (Schreiben(k)) {
        const int32_t d = CanServerAnfrageWert(k);
        if (d >= 1 && d <= grenze) {
            auswahl = d - versatz;
        } else {
            Ergebnis(k, CAN_SERVER_WERT_AUSSERHALB);
        }
    }
    CanServerAntwortWert(k, auswahl + versatz);
}

// ---- texts ------------------------------------------------------------------------------------------

// The context's text buffer: `text` (at most 80 characters), padded with
// blanks to 80 characters when `auffuellen`, else NUL-filled.
void TextSetzen(K& k, const char* text, size_t laenge, bool auffuellen) {
    // Longer texts are cut at 80. The byte at index 80 always terminates the buffer, which
    // TextSegment reads as the end of the text.
    laenge = std::min<size_t>(laenge, TEXT_LAENGE);
    std::memcpy(k.acServerText, text, laenge);
    std::memset(k.acServerText + laenge, auffuellen ? ' ' : 0, TEXT_LAENGE - laenge);
    k.acServerText[TEXT_LAENGE] = 0;
}
void TextSetzen(K& k, const char* text) { TextSetzen(k, text, std::strlen(text), true); }

// len characters of the text buffer from offset o into the answer data, the
// remaining bytes 0; len 0 and 5..7 leave the answer data.
void TextSegment(K& k, int32_t o) {
    const int32_t len = CanServerLaenge(k);
    if (len < 1 || len > 4) return;
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t p = o + i;
        k.acAntwortDaten[i] = i < len && p <= TEXT_LAENGE ? static_cast<uint8_t>(k.acServerText[p]) : 0;
    }
}

// Error texts of 0x2020 / 0x2021: the snapshot at offset 0 in either direction.
void FehlerText(K& k, bool ablauf) {
    // The subindex is the text offset. Only offset 0 takes a fresh snapshot of the error text into
    // the buffer, and offsets 1..79 read from that snapshot. A console therefore reads offset 0
    // first to get a consistent text.
    const int32_t o = Sub(k);
    if (o >= TEXT_LAENGE) return Ergebnis(k, CAN_SERVER_SUBINDEX_UNBEKANNT);
    if (o == 0) {
        char text[256];
        if (ablauf) {
            HoleAblaufFehlerText(text, sizeof text);
        } else {
            HoleFehlermeldungstext(text, sizeof text);
        }
        // Forces a terminator even when the getter fills all 256 bytes, so strlen stays inside the
        // buffer.
        text[sizeof text - 1] = 0;
        TextSetzen(k, text, std::strlen(text), true);
    }
    TextSegment(k, o);
}

// Segment access to STRING variable v (0..63), offset = subindex.
void StringSegment(K& k, int32_t v) {
    // A write puts up to four data bytes at offset o and a terminator right after them. This cuts
    // off the rest of the variable. Example: offset 10 with 3 bytes writes s[10..12] and s[13] =
    // 0. p stops at 80, so the terminator lands at most at index 80.
    const int32_t o = Sub(k);
    if (o >= TEXT_LAENGE) return Ergebnis(k, CAN_SERVER_SUBINDEX_UNBEKANNT);
    if (v < 0 || v >= ANZAHL_STRINGVARIABLEN) return Ergebnis(k, CAN_SERVER_WERT_AUSSERHALB);
    char* s = StringVariablen[v];
    const int32_t len = CanServerLaenge(k);
    if (Schreiben(k)) {
        if (len < 1 || len > 4) return;
        // The characters end at 80; the variable ends behind the segment.
        int32_t p = o;
        for (int32_t i = 0; i < len && p < TEXT_LAENGE; ++i, ++p) Speichere(s[p], static_cast<char>(k.acAnfrageDaten[i]));
        Speichere(s[p], '\0');
        return;
    }
    if (o == 0) {
        char text[TEXT_LAENGE];
        size_t n = 0;
        while (n < static_cast<size_t>(TEXT_LAENGE) && (text[n] = Lade(s[n])) != 0) ++n;
        TextSetzen(k, text, n, true);
    }
    TextSegment(k, o);
}

// Key bytes and search letters: up to two characters from data byte 1 downwards.
int32_t UmgekehrteZeichen(const K& k, char* ziel) {
    // Example: data bytes 'A','B' give the characters "BA". A length of 1 takes only data byte 1,
    // and a length of 0 takes nothing.
    const int32_t len = std::min<int32_t>(CanServerLaenge(k), 2);
    for (int32_t i = 0; i < len; ++i) ziel[i] = static_cast<char>(k.acAnfrageDaten[1 - i]);
    return len;
}

// ---- objects ----------------------------------------------------------------------------------------

void Betriebszustand(K& k) {
    // The mode is read before any request is raised, so every subindex 1..5 answers the mode as it
    // was when the request arrived. Subindex 0 answers 5, the highest subindex.
    const uint32_t b = Betriebsart.load();
    switch (Sub(k)) {
        case 0: CanServerAntwortWert(k, 5); return;
        case 1: break;
        case 2:
            // A console start is accepted only without a pending error and in mode 1 or 11..19.
            // Otherwise the request answers the mode and changes nothing.
            if (Fehlernummer.load() == 0 && (b == 1 || (b >= 11 && b <= 19))) {
                cAutomatikStartAnforderung = 5;
                MaschinenSteuerblock.abStopMerker[STOPMERKER_KONSOLE_START] = 1;
            }
            break;
        case 3: MaschinenSteuerblock.abStopUrsache[STOPURSACHE_KONSOLE] = 1; break;
        case 4: MaschinenSteuerblock.abStopUrsache[STOPURSACHE_PC_QUITT] = 1; break;
        case 5: bCanServerAnforderung5 = 1; break;
        default: return Ergebnis(k, CAN_SERVER_SUBINDEX_UNBEKANNT);
    }
    CanServerAntwortWert(k, static_cast<int32_t>(b));
}

// A console parameter as an element index (number - 1), -1 for none.
int32_t KonsolenParameter(const K& k, int rolle, int32_t grenze) {
    // A console with CAN id 62 uses general parameters 25..27, and every other console uses
    // 22..24. Example: AllgParameter[22] = 3 selects marker word 2. A parameter of 0 or one above
    // grenze gives -1, and the object then answers zeros.
    const int basis = k.wCanId == 62 ? 25 : 22;
    const int32_t n = AllgParameter[basis + rolle];
    return n >= 1 && n <= grenze ? n - 1 : -1;
}

// Subindex 0 answers marker word k1 and the low 16 bits of N register k2. Subindex 1 answers that
// register and marker word k3. Subindices 2..5 address k3 + s - 2 and its successor. Higher
// subindices give neither an answer nor a result.
void Anzeige(K& k) {
    const int32_t k1 = KonsolenParameter(k, 0, ANZAHL_MERKER_WORTE);
    const int32_t k2 = KonsolenParameter(k, 1, ANZAHL_N_REGISTER);
    const int32_t k3 = KonsolenParameter(k, 2, ANZAHL_MERKER_WORTE);
    const int32_t s = Sub(k);
    auto nLow = [&] { return k2 >= 0 ? static_cast<uint16_t>(NWert(k2)) : uint16_t{0}; };
    if (s == 0) {
        if (Schreiben(k) && k1 >= 0) {
            // Only the low byte comes from data byte 0; the high byte of the marker word is kept.
            MerkerWortSetzen(k1, static_cast<uint16_t>((MerkerWort(k1) & 0xFF00) | k.acAnfrageDaten[0]));
        }
        CanServerAntwortWorte(k, k1 >= 0 ? MerkerWort(k1) : uint16_t{0}, nLow());
    } else if (s == 1) {
        if (Schreiben(k) && k2 >= 0) Speichere(NRegister[k2], static_cast<int32_t>(CanServerAnfrageLow(k)));
        CanServerAntwortWorte(k, nLow(), k3 >= 0 ? MerkerWort(k3) : uint16_t{0});
    } else if (s <= 5) {
        if (k3 < 0) return CanServerAntwortWorte(k, 0, 0);
        const int32_t w = k3 + s - 2;
        if (w >= ANZAHL_MERKER_WORTE) return Ergebnis(k, CAN_SERVER_SUBINDEX_UNBEKANNT);
        if (Schreiben(k)) MerkerWortSetzen(w, CanServerAnfrageLow(k));
        CanServerAntwortWorte(k, MerkerWort(w), MerkerWort(w + 1));
    }
}

// Subindex s is where the characters start, and a terminator follows them, so s = 4 with two
// characters writes up to index 6. The new-keys flag is raised on reads as well as on writes.
void Tasten(K& k) {
    const int32_t s = Sub(k);
    if (s >= TASTEN_SUB_GRENZE) return Ergebnis(k, CAN_SERVER_SUBINDEX_UNBEKANNT);
    if (Schreiben(k)) {
        char z[2];
        const int32_t n = UmgekehrteZeichen(k, z);
        for (int32_t i = 0; i < n; ++i) acCanServerTasten[s + i] = static_cast<uint8_t>(z[i]);
        acCanServerTasten[s + n] = 0;
    }
    bCanServerTastenNeu = 1;
}

// Subindex 1 selects a bit and subindex 3 reads the selected one. Subindex 2 and all others are
// result 2.
void Eingangsbits(K& k) {
    switch (Sub(k)) {
        case 0: return CanServerAntwortWert(k, ANZAHL_BITS);
        case 1: return BitAuswahl(k, k.tEingangsBit);
        case 3: {
            const tCanServerBitAuswahl& a = k.tEingangsBit;
            return CanServerAntwortWert(k, (EaWort(Eingaenge, a.lWort) & a.wMaske) != 0 ? 1 : 0);
        }
        default: return Ergebnis(k, CAN_SERVER_SUBINDEX_UNBEKANNT);
    }
}

void Ausgangsbits(K& k) {
    switch (Sub(k)) {
        case 0: return CanServerAntwortWert(k, ANZAHL_BITS);
        case 1: return BitAuswahl(k, k.tAusgangsBit);
        case 3: {
            const tCanServerBitAuswahl& a = k.tAusgangsBit;
            // High word nonzero sets the bit and zero clears it. The change flag covers groups of
            // four output words, so word 9 flags group 2.
            if (Schreiben(k)) {
                if (CanServerAnfrageHigh(k) != 0) {
                    SetzeBitInWort(&Ausgaenge[a.lWort], a.lBit);
                } else {
                    LoescheBitInWort(&Ausgaenge[a.lWort], a.lBit);
                }
                AusgangGeaendert[a.lWort / 4] = 1;
            }
            return CanServerAntwortWert(k, (EaWort(Ausgaenge, a.lWort) & a.wMaske) != 0 ? 1 : 0);
        }
        default: return Ergebnis(k, CAN_SERVER_SUBINDEX_UNBEKANNT);
    }
}

// A write computes (old & low word) | high word. Example: old 0x1234, low 0xFF00 and high 0x0056
// give 0x1256. The answer is the written word and the next one.
void Ausgangsworte(K& k) {
    const int32_t s = Sub(k);
    if (Schreiben(k)) {
        Ausgaenge[s] = static_cast<uint16_t>((Ausgaenge[s].load() & CanServerAnfrageLow(k)) | CanServerAnfrageHigh(k));
        AusgangGeaendert[s / 4] = 1;
    }
    CanServerAntwortWorte(k, EaWort(Ausgaenge, s), EaWort(Ausgaenge, s + 1));
}

// Subindex 16 selects a whole marker word by a bit number. Example: data 33 selects word 2.
// Subindex 18 then reads or writes that word as a whole.
void Merkerbits(K& k) {
    switch (Sub(k)) {
        case 0: return CanServerAntwortWert(k, ANZAHL_MERKER_WORTE);
        case 1: return BitAuswahl(k, k.tMerkerBit);
        case 3: {
            const tCanServerBitAuswahl& a = k.tMerkerBit;
            if (Schreiben(k)) {
                uint16_t w = MerkerWort(a.lWort);
                if (CanServerAnfrageHigh(k) != 0) {
                    SetzeBitInWort(&w, a.lBit);
                } else {
                    LoescheBitInWort(&w, a.lBit);
                }
                MerkerWortSetzen(a.lWort, w);
            }
            return CanServerAntwortWert(k, (MerkerWort(a.lWort) & a.wMaske) != 0 ? 1 : 0);
        }
        case 16:
            if (Schreiben(k)) {
                const int32_t d = CanServerAnfrageWert(k);
                if (d >= 1 && d <= ANZAHL_BITS) {
                    k.lMerkerWortBit = d;
                    k.lMerkerWort = (d - 1) / 16;
                } else {
                    Ergebnis(k, CAN_SERVER_WERT_AUSSERHALB);
                }
            }
            return CanServerAntwortWert(k, k.lMerkerWortBit);
        case 18:
            if (Schreiben(k)) MerkerWortSetzen(k.lMerkerWort, CanServerAnfrageLow(k));
            return CanServerAntwortWert(k, MerkerWort(k.lMerkerWort));
        default: return Ergebnis(k, CAN_SERVER_SUBINDEX_UNBEKANNT);
    }
}

// Uses the same AND-then-OR rule as the output words, applied to marker words. Object 0x2801
// reaches words 0..255 and 0x2802 reaches 256 upwards.
void MerkerMaske(K& k, int32_t w) {
    if (Schreiben(k)) {
        MerkerWortSetzen(w, static_cast<uint16_t>((MerkerWort(w) & CanServerAnfrageLow(k)) | CanServerAnfrageHigh(k)));
    }
    CanServerAntwortWorte(k, MerkerWort(w), MerkerWort(w + 1));
}

void MerkerWorte(K& k, int32_t w) {
    if (Schreiben(k)) {
        MerkerWortSetzen(w, CanServerAnfrageLow(k));
        // The second word is written only when the request carries more than two data bytes. A
        // two-byte write changes one word.
        if (CanServerLaenge(k) > 2) MerkerWortSetzen(w + 1, CanServerAnfrageHigh(k));
    }
    CanServerAntwortWorte(k, MerkerWort(w), MerkerWort(w + 1));
}

// The selection is stored zero-based through ZahlAuswahl with versatz 1. Subindex 2 reads or
// writes the selected register.
void NAuswahl(K& k) {
    switch (Sub(k)) {
        case 0: return CanServerAntwortWert(k, ANZAHL_N_REGISTER);
        case 1: return ZahlAuswahl(k, k.lNRegisterAuswahl, ANZAHL_N_REGISTER, 1);
        case 2:
            if (Schreiben(k)) Speichere(NRegister[k.lNRegisterAuswahl], CanServerAnfrageWert(k));
            return CanServerAntwortWert(k, NWert(k.lNRegisterAuswahl));
        default: return Ergebnis(k, CAN_SERVER_SUBINDEX_UNBEKANNT);
    }
}

void NRegister32(K& k, int32_t r) {
    if (Schreiben(k)) {
        Speichere(NRegister[r], CanServerAnfrageWert(k));
        // A write answers the request value as sent, not a read-back of the register.
        return CanServerAntwortWert(k, CanServerAnfrageWert(k));
    }
    CanServerAntwortWert(k, NWert(r));
}

void NRegister16(K& k, int32_t r) {
    if (Schreiben(k)) {
        // Only the low word is stored and zero-extended, so 0xFFFF stores 65535. A read answers
        // the low halves of registers r and r+1.
        Speichere(NRegister[r], static_cast<int32_t>(CanServerAnfrageLow(k)));
        return CanServerAntwortWert(k, CanServerAnfrageWert(k));
    }
    CanServerAntwortWorte(k, static_cast<uint16_t>(NWert(r)), static_cast<uint16_t>(NWert(r + 1)));
}

void RAuswahl(K& k) {
    switch (Sub(k)) {
        case 0: return CanServerAntwortWert(k, ANZAHL_R_REGISTER);
        case 1: return ZahlAuswahl(k, k.lRRegisterAuswahl, ANZAHL_R_REGISTER, 1);
        case 2:
            if (Schreiben(k)) Speichere(RRegister[k.lRRegisterAuswahl], CanServerAnfrageReal(k));
            return CanServerAntwortReal(k, Lade(RRegister[k.lRRegisterAuswahl]));
        default: return Ergebnis(k, CAN_SERVER_SUBINDEX_UNBEKANNT);
    }
}

void RRegister32(K& k, int32_t r) {
    if (Schreiben(k)) {
        Speichere(RRegister[r], CanServerAnfrageReal(k));
        return CanServerAntwortWert(k, CanServerAnfrageWert(k));
    }
    CanServerAntwortReal(k, Lade(RRegister[r]));
}

// Subindex 254 selects the variable and 255 answers the count. Every other subindex is a segment
// offset into the selected variable, and offsets 80..253 become result 2 in StringSegment.
void StringAuswahl(K& k) {
    switch (Sub(k)) {
        case 254: return ZahlAuswahl(k, k.lStringAuswahl, ANZAHL_STRINGVARIABLEN, 1);
        case 255: return CanServerAntwortWert(k, ANZAHL_STRINGVARIABLEN);
        default: return StringSegment(k, k.lStringAuswahl);
    }
}

// A system marker into answer byte 4; an unknown number is result 2.
void SystemMerkerAntwort(K& k, int32_t nummer) {
    uint8_t wert = 0;
    // System markers are numbered from 1, so number 0 is rejected before the read.
    if (nummer < 1 || LeseSystemMerker(0, static_cast<uint32_t>(nummer), &wert) != 0) {
        return Ergebnis(k, CAN_SERVER_SUBINDEX_UNBEKANNT);
    }
    CanServerAntwortWert(k, wert);
}

// The selection is stored as the number itself (versatz 0). Subindices other than 0, 1 and 3 give
// neither an answer nor a result.
void SystemMerker(K& k) {
    switch (Sub(k)) {
        case 0: return CanServerAntwortWert(k, ANZAHL_SYSTEM_MERKER);
        case 1: return ZahlAuswahl(k, k.lSystemMerkerAuswahl, ANZAHL_SYSTEM_MERKER, 0);
        case 3: return SystemMerkerAntwort(k, k.lSystemMerkerAuswahl);
        default: return;
    }
}

void SystemN(K& k) {
    switch (Sub(k)) {
        case 0: return CanServerAntwortWert(k, ANZAHL_SYSTEM_REGISTER);
        case 1: return ZahlAuswahl(k, k.lSystemNRegisterAuswahl, ANZAHL_SYSTEM_REGISTER, 0);
        case 2: {
            uint32_t wert = 0;
            // The stored number minus 1 is the register index. A failing read answers 0 here,
            // while object 0x3401 answers result 2.
            if (LeseSystemNRegister(static_cast<uint32_t>(k.lSystemNRegisterAuswahl - 1), &wert) != 0) wert = 0;
            return CanServerAntwortWert(k, static_cast<int32_t>(wert));
        }
        default: return;
    }
}

void SystemR(K& k) {
    switch (Sub(k)) {
        case 0: return CanServerAntwortWert(k, ANZAHL_SYSTEM_REGISTER);
        case 1: return ZahlAuswahl(k, k.lSystemRRegisterAuswahl, ANZAHL_SYSTEM_REGISTER, 0);
        case 2: {
            float wert = 0.0f;
            if (LeseSystemRRegister(static_cast<uint32_t>(k.lSystemRRegisterAuswahl - 1), &wert) != 0) wert = 0.0f;
            return CanServerAntwortReal(k, wert);
        }
        default: return;
    }
}

// ---- axes ------------------------------------------------------------------------------------------

int32_t AchsAnzahl() { return static_cast<int32_t>(Lade(Systemkonfiguration.lAnzahlAchsen)); }
// Axis index s of the axis objects: above the axis count (or beyond the 16
// axis records) there is none.
bool AchseDa(int32_t s) { return s <= AchsAnzahl() && s < ACHSEN_MAX; }

// The subindex is the axis index, and an axis that is not there answers 0 without calling the
// function.
void AchsWert(K& k, int32_t (*funktion)(int)) {
    const int32_t s = Sub(k);
    CanServerAntwortWert(k, AchseDa(s) ? funktion(s) : 0);
}

// ---- program list -------------------------------------------------------------------------------

tZNXListenZustand& L() { return ZNXListenZustand; }
bool ListeGueltig() { return bZNXListeGueltig.load() != 0; }
int32_t Anzahl() { return static_cast<int32_t>(L().lZNXListeAnzahl.load()); }
int32_t ErsteZeile() { return static_cast<int32_t>(L().lZNXListeErsteZeile.load()); }
int32_t Fenster() { return static_cast<int32_t>(L().lZNXListeFensterZeilen.load()); }
// Negative rows are raised to 0; the upper bound is left to the callers.
void ErsteZeileSetzen(int32_t z) { L().lZNXListeErsteZeile = static_cast<uint32_t>(std::max(z, 0)); }

// The window: the marks set from line 0 up to the first clear one.
void FensterZaehlen() {
    // Rows are marked when ListenZeile serves offset 0 of them. Subindex 0 of 0x3900 clears the
    // marks. Example: marks 1,1,1,0,1 give a window of 3.
    int32_t n = 0;
    while (n < ZEILEN && L().abZNXListeZeileGelesen[n] != 0) ++n;
    L().lZNXListeFensterZeilen = static_cast<uint32_t>(n);
}

// First row within 0 .. count - window (0 when the count is not above it).
int32_t Begrenzt(int32_t z) {
    // Example: 25 programs with a window of 10 allow first rows 0..15.
    const int32_t oben = std::max(Anzahl() - Fenster(), 0);
    return std::clamp(z, 0, oben);
}

// The name at list position r; only under the memory lock (ListenObjekt).
const char* ProgrammName(int32_t r) {
    // The list position goes through ProgrammIndexListe to the program record. Any position
    // outside the count or outside the table gives nullptr.
    if (r < 0 || r >= Anzahl() || r >= MAX_PROGRAMME) return nullptr;
    const uint32_t zeile = ProgrammIndexListe[r];
    if (zeile >= static_cast<uint32_t>(MAX_PROGRAMME)) return nullptr;
    return TVXProgramme[zeile].Name;
}

// General parameter 0 = 2 selects the English text; any other value selects the German one.
const char* KeineListe() { return AllgParameter[0] == 2 ? KEINE_LISTE_ENGLISCH : KEINE_LISTE_DEUTSCH; }

// Subindex 0 resets the window, 1 answers the count, and 2 reads or sets the first row. Writes to
// 3..6 scroll up by d, down by d, home or end, with no answer. Writes to 17..26 copy window row s
// - 17 into a STRING variable.
void ListenSteuerung(K& k) {
    const int32_t s = Sub(k);
    if (s == 0) {
        std::memset(L().abZNXListeZeileGelesen, 0, sizeof L().abZNXListeZeileGelesen);
        L().lZNXListeFensterZeilen = 0;
        return CanServerAntwortWert(k, 0);
    }
    if (s == 1) return CanServerAntwortWert(k, ListeGueltig() ? Anzahl() : 0);
    if (s == 2) {
        if (!ListeGueltig()) return CanServerAntwortWert(k, 0);
        FensterZaehlen();
        if (Schreiben(k)) ErsteZeileSetzen(Begrenzt(CanServerAnfrageWert(k)));
        return CanServerAntwortWert(k, ErsteZeile());
    }
    if (s >= 3 && s <= 6) {
        if (!ListeGueltig()) return;
        FensterZaehlen();
        if (!Schreiben(k)) return;
        // Scrolling up, down and to the end happens only when the list has more rows than the
        // window; home always works.
        const bool mehr = Anzahl() > Fenster();
        const int32_t d = CanServerAnfrageWert(k);
        if (s == 3 && mehr) ErsteZeileSetzen(Begrenzt(ErsteZeile() - d));
        if (s == 4 && mehr) ErsteZeileSetzen(std::min(ErsteZeile() + d, Anzahl() - Fenster()));
        if (s == 5) ErsteZeileSetzen(0);
        if (s == 6 && mehr) ErsteZeileSetzen(Anzahl() - Fenster());
        return;
    }
    if (s >= 17 && s <= 26) {
        if (!ListeGueltig()) return;
        // The data is the variable number plus one, so data 5 fills variable 4. Variable 0 and
        // numbers above 63 are result 3.
        const int32_t v = CanServerAnfrageWert(k) - 1;
        if (v < 1 || v > 63) return Ergebnis(k, CAN_SERVER_WERT_AUSSERHALB);
        const char* name = ProgrammName(s - 17 + ErsteZeile());
        if (name == nullptr) return;
        char* ziel = StringVariablen[v];
        size_t i = 0;
        for (; i < sizeof TVXProgramme[0].Name - 1 && name[i] != 0; ++i) Speichere(ziel[i], name[i]);
        Speichere(ziel[i], '\0');
    }
}

// Reading offset 0 marks row n as read and fills the buffer. An invalid list gives the no-list
// text. A row behind the count gives ZEILE_HINTER_LISTE, and a position with no program gives
// ZEILE_AUSSERHALB. Writes are ignored without a result.
void ListenZeile(K& k, int32_t n) {
    const int32_t o = Sub(k);
    if (o >= TEXT_LAENGE) return Ergebnis(k, CAN_SERVER_SUBINDEX_UNBEKANNT);
    if (Schreiben(k)) return;
    if (o == 0) {
        if (!ListeGueltig()) {
            TextSetzen(k, KeineListe());
        } else {
            L().abZNXListeZeileGelesen[n] = 1;
            if (Anzahl() < 1 || n >= Anzahl()) {
                TextSetzen(k, ZEILE_HINTER_LISTE);
            } else if (const char* name = ProgrammName(n + ErsteZeile())) {
                // The name cut to 20 characters and padded with blanks to 20.
                char text[NAMEN_ZEICHEN];
                size_t i = 0;
                for (; i < static_cast<size_t>(NAMEN_ZEICHEN) && name[i] != 0; ++i) text[i] = name[i];
                std::memset(text + i, ' ', NAMEN_ZEICHEN - i);
                // Without padding, the 80-byte buffer holds the 20 name characters followed by
                // zeros.
                TextSetzen(k, text, NAMEN_ZEICHEN, false);
            } else {
                TextSetzen(k, ZEILE_AUSSERHALB);
            }
        }
    }
    TextSegment(k, o);
}

// Each search letter continues from the row the previous letter found, so rows are only scanned
// forward. The comparison is against the upper-case letter, case-sensitive on the names. Example:
// "AB" over ALPHA, ABC, BETA finds row 0 for A, then row 1 for B. A letter that finds nothing
// leaves the hit at the last found row.
void Suchen() {
    int32_t zeile = 0;
    int32_t treffer = -1;
    const int32_t anzahl = Anzahl();
    for (int32_t i = 0; i < SUCH_ZEICHEN; ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(L().acZNXListeSuchtext[i])));
        if (c == ' ' || c == 0) break;
        int32_t r = zeile;
        while (r < anzahl) {
            const char* name = ProgrammName(r);
            if (name != nullptr && static_cast<int32_t>(std::strlen(name)) > i && name[i] == c) break;
            ++r;
        }
        zeile = r;
        if (r < anzahl) treffer = r;
    }
    if (treffer < 0) return;
    FensterZaehlen();
    // The hit becomes the first row, limited so that a full window stays filled. Nothing moves
    // when the whole list fits in the window.
    if (anzahl > Fenster()) ErsteZeileSetzen(std::min(treffer, anzahl - Fenster()));
}

void Suchtext(K& k) {
    const int32_t o = Sub(k);
    if (o >= SUCH_OFFSET_GRENZE) return Ergebnis(k, CAN_SERVER_SUBINDEX_UNBEKANNT);
    if (Schreiben(k)) {
        char z[2];
        const int32_t n = UmgekehrteZeichen(k, z);
        for (int32_t i = 0; i < n; ++i) L().acZNXListeSuchtext[o + i] = z[i];
        L().acZNXListeSuchtext[o + n] = 0;
        // The search runs only when a write reaches past position 16. Example: offset 16 with two
        // characters gives 18 and runs the search, while offset 14 gives 16 and does not.
        if (o + n > 16) Suchen();
        return;
    }
    if (o == 0) {
        const uint32_t b = Betriebsart.load();
        // Outside modes 11..19 a read of the search text shows the no-list text instead. Inside
        // them it shows the stored letters, up to 20 and padded with blanks.
        if (b < 11 || b > 19) {
            TextSetzen(k, KeineListe());
        } else {
            const size_t n = strnlen(L().acZNXListeSuchtext, NAMEN_ZEICHEN);
            TextSetzen(k, L().acZNXListeSuchtext, n, true);
        }
    }
    TextSegment(k, o);
}

// A program-list object is served under the store's memory lock, under which
// the list is rebuilt after every change of the directory and its rows move.
// This runs in the control cycle, which does not wait for a lock another
// thread holds: while it is busy, the request is served in a later pass.
bool ListenObjekt(K& k, void (*objekt)(K&)) {
    // try_to_lock keeps the control cycle from blocking. A busy lock only sets
    // bNaechsterDurchlauf, and the return is true in both cases, so the index still counts as
    // known.
    std::unique_lock<PrioMutexRekursiv> sperre(mtxProgrammSpeicher, std::try_to_lock);
    if (!sperre.owns_lock()) {
        k.bNaechsterDurchlauf = 1;
        return true;
    }
    objekt(k);
    return true;
}

}  // namespace

// Dispatches a request by its object index. True means the index belongs to the map, even when the
// object left the answer unchanged. False ends in result 1 at the object server.
bool CanServerObjekt(tCanServerKontext& k) {
    const uint16_t index = k.wAnfrageIndex;
    const int32_t s = Sub(k);
    switch (index) {
        case 0x2000: Betriebszustand(k); return true;
        case 0x2010: Anzeige(k); return true;
        case 0x2011: Tasten(k); return true;
        case 0x2020: FehlerText(k, false); return true;
        case 0x2021: FehlerText(k, true); return true;
        case 0x2100: Eingangsbits(k); return true;
        // Input words are read-only: the answer is word s and word s + 1, with 0 past the last
        // word.
        case 0x2101: CanServerAntwortWorte(k, EaWort(Eingaenge, s), EaWort(Eingaenge, s + 1)); return true;
        case 0x2200: Ausgangsbits(k); return true;
        case 0x2201: Ausgangsworte(k); return true;
        case 0x2800: Merkerbits(k); return true;
        case 0x2801: MerkerMaske(k, s); return true;
        case 0x2802: MerkerMaske(k, 256 + s); return true;
        case 0x2810: MerkerWorte(k, s); return true;
        case 0x2811: MerkerWorte(k, 256 + s); return true;
        case 0x3000: NAuswahl(k); return true;
        case 0x3100: RAuswahl(k); return true;
        case 0x3200: StringAuswahl(k); return true;
        case 0x3300: SystemMerker(k); return true;
        // Subindex s reaches marker s + 1 here, that is markers 1..256. Object 0x3302 reaches
        // markers 257..512.
        case 0x3301: SystemMerkerAntwort(k, s + 1); return true;
        case 0x3302: SystemMerkerAntwort(k, s + 257); return true;
        case 0x3400: SystemN(k); return true;
        case 0x3401: {
            uint32_t wert = 0;
            // The subindex is passed as the register index itself, and a failing read is result 2.
            if (LeseSystemNRegister(static_cast<uint32_t>(s), &wert) != 0) {
                Ergebnis(k, CAN_SERVER_SUBINDEX_UNBEKANNT);
            } else {
                CanServerAntwortWert(k, static_cast<int32_t>(wert));
            }
            return true;
        }
        case 0x3500: SystemR(k); return true;
        case 0x3501: {
            float wert = 0.0f;
            // Subindex 0 has no register, since the index used is s - 1.
            if (s == 0 || LeseSystemRRegister(static_cast<uint32_t>(s - 1), &wert) != 0) {
                Ergebnis(k, CAN_SERVER_SUBINDEX_UNBEKANNT);
            } else {
                CanServerAntwortReal(k, wert);
            }
            return true;
        }
        case 0x3900: return ListenObjekt(k, ListenSteuerung);
        case 0x3910: return ListenObjekt(k, Suchtext);
        case 0x4000: CanServerAntwortWert(k, AchsAnzahl()); return true;
        case 0x4001: CanServerAntwortReal(k, AchseDa(s) ? AchseHoleIstPosition(s) : 0.0f); return true;
        case 0x4002: AchsWert(k, AchseOhneStoerung); return true;
        case 0x4004: AchsWert(k, AchseNegEndschalterFrei); return true;
        case 0x4005: AchsWert(k, AchsePosEndschalterFrei); return true;
        default: break;
    }
    if (index >= 0x3001 && index <= 0x3020) {
        // 32 objects of 256 subindices each give indices 0..8191. Example: index 0x3003 with
        // subindex 5 gives register 2 * 256 + 5 = 517.
        NRegister32(k, (index - 0x3001) * 256 + s);
        return true;
    }
    if (index >= 0x3081 && index <= 0x30A0) {
        NRegister16(k, (index - 0x3081) * 256 + s);
        return true;
    }
    if (index >= 0x3101 && index <= 0x3120) {
        RRegister32(k, (index - 0x3101) * 256 + s);
        return true;
    }
    if (index >= 0x3201 && index <= 0x3210) {
        // The object index selects STRING variables 0..15 directly, and the subindex is the
        // segment offset.
        StringSegment(k, index - 0x3201);
        return true;
    }
    // These six indices are accepted without an answer or a result.
    if (index >= 0x3801 && index <= 0x3806) return true;
    if (index >= 0x3901 && index <= 0x390A) {
        // Objects 0x3901..0x390A are window rows 0..9, and they are served under the same lock as
        // 0x3900.
        return ListenObjekt(k, [](K& kontext) { ListenZeile(kontext, kontext.wAnfrageIndex - 0x3901); });
    }
    return false;  // 0x4003 and every index not in the map: result 1
}

// Hands the dispatcher to the object server. ModuleVerdrahten calls this at start-up.
void RegistriereCanServerObjekte() { CanServerObjekteRegistrieren(CanServerObjekt); }
