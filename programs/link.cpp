// Label numbers and the link pass.
//
// Both searches of the plain algorithm start from the beginning each time (the
// label number at the text's start, the label record at the code's start),
// which makes compiling a long program quadratic. Here each is answered from an
// index built once per text or code, keeping the numbering and matching rules:
// the first "$" followed by the name gives the number, and the first label
// record (within the first 99,999 records) whose word 3, read as a signed
// 16-bit value, equals the field is the target.
#include "programs/link.h"

#include <atomic>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "checker/checker.h"
#include "platform/platform.h"
#include "programs/compiler.h"
#include "programs/opcodes.h"
#include "programs/registration.h"
#include "programs/store.h"

namespace {

std::atomic<bool> bIndexVerwenden{true};

// A label search examines at most this many records; the last of them can no
// longer match.
constexpr int32_t MAX_SUCH_BEFEHLE = 100000;

// Characters that end a label name behind its "$".
bool IstMarkenEnde(char c) { return c == ' ' || c == ';' || c == '\r' || c == '\n' || c == '\t' || c == 0; }
// Characters that end a label name where a statement names it.
bool IstVerweisEnde(char c) { return IstMarkenEnde(c) || c == ')'; }

struct tNamenIndex {
    const char* anfang = nullptr;
    const char* ende = nullptr;
    bool gueltig = false;
    std::unordered_map<std::string_view, int32_t> nummern;
};
tNamenIndex namenIndex;

struct tZielIndex {
    const uint16_t* code = nullptr;
    bool gueltig = false;
    // word 3 of a label record -> the word behind that record
    std::unordered_map<int32_t, const uint16_t*> ziele;
};
tZielIndex zielIndex;

// Name behind a "$" at `p` (exclusive), up to its end or the text's end.
std::string_view MarkenName(const char* p, const char* ende) {
    const char* q = p + 1;
    while (q <= ende && !IstMarkenEnde(*q)) ++q;
    return std::string_view(p + 1, static_cast<size_t>(q - (p + 1)));
}

void NamenIndexAufbauen() {
    namenIndex.nummern.clear();
    namenIndex.anfang = pQuelltextAnfang;
    namenIndex.ende = pQuelltextEnde;
    namenIndex.gueltig = true;
    if (pQuelltextAnfang == nullptr || pQuelltextEnde == nullptr) return;
    int32_t nummer = 0;
    for (const char* p = pQuelltextAnfang; p <= pQuelltextEnde; ++p) {
        p = static_cast<const char*>(std::memchr(p, '$', static_cast<size_t>(pQuelltextEnde - p) + 1));
        if (p == nullptr) break;
        ++nummer;
        namenIndex.nummern.try_emplace(MarkenName(p, pQuelltextEnde), nummer);
    }
}

int32_t LeseLang(const uint16_t* feld) {
    return static_cast<int32_t>(static_cast<uint32_t>(feld[0]) | (static_cast<uint32_t>(feld[1]) << 16));
}

void SchreibeLang(uint16_t* feld, int32_t wert) {
    const auto u = static_cast<uint32_t>(wert);
    feld[0] = static_cast<uint16_t>(u & 0xFFFFu);
    feld[1] = static_cast<uint16_t>(u >> 16);
}

const uint16_t* SpeicherEndeWorte() { return reinterpret_cast<const uint16_t*>(pProgrammSpeicherEnde) - 1; }

// The word behind the label record of `nummer`, searched from the code's start.
const uint16_t* ZielDurchSuche(int32_t nummer, const uint16_t* codeAnfang) {
    const uint16_t* grenze = SpeicherEndeWorte();
    const uint16_t* pos = codeAnfang;
    for (int32_t gezaehlt = 1; gezaehlt < MAX_SUCH_BEFEHLE; ++gezaehlt) {
        if (pos + 1 >= grenze || pos[0] == 0 || pos[1] == 0) return nullptr;
        if (pos[0] == OP_SPRUNGMARKE && pos[1] >= 4 && static_cast<int16_t>(pos[3]) == nummer) return pos + pos[1];
        pos += pos[1];
    }
    return nullptr;
}

void ZielIndexAufbauen(const uint16_t* code, const uint16_t* ende) {
    zielIndex.ziele.clear();
    zielIndex.code = code;
    zielIndex.gueltig = true;
    const uint16_t* pos = code;
    for (int32_t gezaehlt = 1; gezaehlt < MAX_SUCH_BEFEHLE && pos < ende && pos[1] != 0; ++gezaehlt) {
        if (pos[0] == OP_SPRUNGMARKE && pos[1] >= 4) {
            zielIndex.ziele.try_emplace(static_cast<int16_t>(pos[3]), pos + pos[1]);
        }
        pos += pos[1];
    }
}

// Links one field of the record `befehl`: 1, or 0 with lKompilerFehler set.
int32_t FeldVerlinken(uint16_t* feld, const uint16_t* befehl, const uint16_t* codeAnfang) {
    const int32_t nummer = LeseLang(feld);
    const uint16_t* ziel = nullptr;
    if (bIndexVerwenden.load() && zielIndex.gueltig && zielIndex.code == codeAnfang) {
        const auto it = zielIndex.ziele.find(nummer);
        if (it != zielIndex.ziele.end()) ziel = it->second;
    } else {
        ziel = ZielDurchSuche(nummer, codeAnfang);
    }
    if (ziel == nullptr) {
        lKompilerFehler = KF_SPRUNGZIEL_FEHLT;
        return 0;
    }
    const int64_t entfernung = ziel - befehl;
    // A record whose executor takes 16 bits would jump elsewhere with a cut distance.
    if (!IstLangerSprungOpcode(befehl[0]) && (entfernung < -32768 || entfernung > 32767)) {
        lKompilerFehler = KF_SPRUNGENTFERNUNG;
        return 0;
    }
    SchreibeLang(feld, static_cast<int32_t>(entfernung));
    return 1;
}

bool FeldInWorten4und5(uint16_t opcode) {
    switch (opcode) {
        case OP_SPRUNG:
        case OP_G21_EINGANG_0: case OP_G21_EINGANG_1: case OP_G21_AUSGANG_0: case OP_G21_AUSGANG_1:
        case OP_G21_MERKER_0: case OP_G21_MERKER_1: case OP_G21_SYSTEMMERKER_0: case OP_G21_SYSTEMMERKER_1:
        case OP_DEC: case OP_INC_LITERAL: case OP_INC_REGISTER:
        case OP_G211_ALLE: case OP_G211_ACHSE: case OP_G221_R: case OP_G221_KONST:
        case OP_G531_EMPFANG_LESEN: case OP_SER_EMPFANG_N: case OP_SER_EMPFANG_R:
        case OP_SER_BIT_AUS_STRING: case OP_SER_BIT_AUS_STRING2: case OP_S_FILE_ZEILE:
        case OP_G730_SDO_WARTEN: case OP_G731_SDO_WARTEN: case OP_G721_SPRINGE_WENN_EMPFANGEN:
        case OP_G711_NODE_GUARD_WARTEN:
        case OP_SCREENPW_SPRINGE_WENN_NICHT_BILD: case OP_G300_ANTWORT_PRUEFEN:
        case OP_G301_AUFTRAG: case OP_G311_AUFTRAG: case OP_G302_AUFTRAG: case OP_G312_AUFTRAG:
        case OP_G303_AUFTRAG: case OP_G313_AUFTRAG: case OP_G304_AUFTRAG: case OP_G314_AUFTRAG:
        case OP_RFID_WARTE_GESCHRIEBEN: case OP_G21_RFID_TAG: case OP_G21_RFID_KEIN_TAG:
        case OP_TCPL_CLIENT_VERBINDEN: case OP_TCPL_SENDEN: case OP_TCPL_EMPFANG_STARTEN:
        case OP_TCPL_WARTE_VERBUNDEN: case OP_TCPL_WARTE_GESENDET: case OP_TCPL_WARTE_EMPFANGEN:
        case OP_FILEUSB_ERSTELLEN: case OP_FILEUSB_WARTE_ERSTELLT: case OP_FILEUSB_ANHAENGEN:
        case OP_FILEUSB_WARTE_ANHAENGEN: case OP_FILEUSB_STRING_SCHREIBEN: case OP_FILEUSB_WARTE_GESCHRIEBEN:
        case OP_FILEUSB_ZEILE_SCHREIBEN: case OP_FILEUSB_WARTE_ZEILE_GESCHRIEBEN:
        case OP_FILEUSB_PROGRAMM_KOPIEREN: case OP_FILEUSB_WARTE_KOPIERT:
        case OP_TCPL_SERVER_STARTEN: case OP_TCPL_WARTE_SERVER_VERBUNDEN:
        case OP_FILEUSB_OEFFNEN: case OP_FILEUSB_WARTE_GEOEFFNET:
        case OP_FILEUSB_ENVELOPE_SCHREIBEN: case OP_FILEUSB_WARTE_ENVELOPE_GESCHRIEBEN:
            return true;
        default:
            return false;
    }
}

bool FeldInWorten6und7(uint16_t opcode) {
    return opcode == OP_CASE_SUB || opcode == OP_CASE_RUN || opcode == OP_CASE_SLEEP || opcode == OP_CASE_CANCEL ||
           opcode == OP_CASE_STORE;
}

// The accumulator outputs OUT, NOT, SET and RES of one bit.
bool IstAusgangsZuweisung(uint16_t opcode) { return opcode >= OP_OUT_O && opcode <= OP_RES_M; }

int32_t FehlerZeile(const uint16_t* befehl) { return befehl[2] != 0 ? befehl[2] : 1; }

}  // namespace

void SprungmarkenIndexVerwenden(bool verwenden) { bIndexVerwenden = verwenden; }

void SprungmarkenIndexVerwerfen() {
    namenIndex.gueltig = false;
    namenIndex.nummern.clear();
    zielIndex.gueltig = false;
    zielIndex.ziele.clear();
}

int32_t SprungmarkenNummerDurchSuche(const char* name, size_t laenge) {
    if (pQuelltextAnfang == nullptr || pQuelltextEnde == nullptr) return 0;
    const std::string_view gesucht(name, laenge);
    int32_t nummer = 0;
    for (const char* p = pQuelltextAnfang; p <= pQuelltextEnde; ++p) {
        if (*p != '$') continue;
        ++nummer;
        if (MarkenName(p, pQuelltextEnde) == gesucht) return nummer;
    }
    return 0;
}

int32_t HoleSprungmarkenNummer() {
    const char* anfang = pcKompilerQuelle;
    while (!IstVerweisEnde(*pcKompilerQuelle)) ++pcKompilerQuelle;
    const size_t laenge = static_cast<size_t>(pcKompilerQuelle - anfang);
    if (!bIndexVerwenden.load()) return SprungmarkenNummerDurchSuche(anfang, laenge);
    if (!namenIndex.gueltig || namenIndex.anfang != pQuelltextAnfang || namenIndex.ende != pQuelltextEnde) {
        NamenIndexAufbauen();
    }
    const auto it = namenIndex.nummern.find(std::string_view(anfang, laenge));
    return it != namenIndex.nummern.end() ? it->second : 0;
}

int32_t SucheSprungziel(uint16_t* feld, const uint16_t* befehl, const uint16_t* codeAnfang) {
    return FeldVerlinken(feld, befehl, codeAnfang);
}

int32_t KompilerEntfernungsberechnung(int32_t zeile) {
    if (zeile < 0 || zeile >= MAX_PROGRAMME) return 0;
    const tTVXProgramm& z = TVXProgramme[zeile];
    auto* code = reinterpret_cast<uint16_t*>(ProgrammSpeicherAdresse(z.pCodeA));
    auto* ende = reinterpret_cast<uint16_t*>(ProgrammSpeicherAdresse(z.pCodeE));
    if (bIndexVerwenden.load()) {
        ZielIndexAufbauen(code, ende);
    } else {
        zielIndex.gueltig = false;
    }

    int32_t ergebnis = 0;
    for (uint16_t* pos = code; pos < ende;) {
        GrundstellungsStarterHalten();
        Sleep(0);
        const uint16_t laenge = pos[1];
        if (laenge < 3 || pos + laenge > ende) {
            lKompilerFehler = KF_MISALIGNMENT;
            ergebnis = FehlerZeile(pos);
            break;
        }
        const uint16_t opcode = pos[0];
        bool ok = true;
        if (FeldInWorten4und5(opcode)) {
            ok = laenge >= 6 && FeldVerlinken(pos + 4, pos, code);
        } else if (FeldInWorten6und7(opcode)) {
            ok = laenge >= 8 && FeldVerlinken(pos + 6, pos, code);
        } else if (opcode == OP_CASE_JMP) {
            // CASE.JMP.: n entries and the default, fields from word 6 on.
            const uint32_t felder = laenge >= 5 ? static_cast<uint32_t>(pos[4]) + 1 : 0;
            for (uint32_t i = 0; ok && i < felder; ++i) {
                const uint32_t wort = 6 + 2 * i;
                ok = wort + 1 < laenge && FeldVerlinken(pos + wort, pos, code);
            }
        } else if (IstAusgangsZuweisung(opcode)) {
            const uint16_t* naechster = pos + laenge;
            if (laenge > 5 && naechster < ende && IstAusgangsZuweisung(naechster[0])) pos[5] = 1;
        }
        if (!ok) {
            if (lKompilerFehler == 0) lKompilerFehler = KF_SPRUNGZIEL_FEHLT;
            ergebnis = FehlerZeile(pos);
            break;
        }
        pos += laenge;
    }
    zielIndex.gueltig = false;
    zielIndex.ziele.clear();
    return ergebnis;
}
