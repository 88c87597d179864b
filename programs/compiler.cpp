// The compiler driver, the dispatch of keywords to their compile handlers, the
// readers the handlers share and the compile error message.
#include "programs/compiler.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/texts.h"
#include "platform/platform.h"
#include "programs/compile_handlers.h"
#include "programs/link.h"
#include "programs/opcodes.h"
#include "programs/registration.h"
#include "programs/store.h"

// Write cursor into program memory; KompiliereProgramm points it at the next free address, and
// every SchreibeWort stores one word there and advances it.
uint16_t* pwKompilerCode = nullptr;
// Source line number, written as the third word of every record header; the driver starts it at 1
// and adds one each time the recogniser returns 0 and the rest of the line is skipped.
uint16_t wKompilerZeile = 0;
// KompilerFehlerMeldung draws this many dashes before the '+' of the message; the driver resets it
// to 0 before each compile.
uint32_t lKompilerFehlerSpalte = 0;
// Bit number that SchreibeBitOperand encodes; this file reads it but never sets it.
uint16_t wBitNummer = 0;
// Once the write cursor reaches this limit after a statement, the driver stops with
// KF_ZU_WENIG_SPEICHER; Kompiliere_G01 receives it as well.
const uint8_t* pKompilerGrenze = nullptr;

namespace {

// The driver yields the processor once every this many passes and one.
constexpr int32_t KOMPILER_DURCHLAEUFE_PRO_PAUSE = 1000;
// Room the driver keeps free at the end of program memory.
constexpr uint32_t KOMPILER_RESERVE = 1000;

bool IstZiffer(char c) { return c >= '0' && c <= '9'; }
// Only upper-case A to F count, so 16#ff reads no digits and gives 0.
bool IstHexZiffer(char c) { return IstZiffer(c) || (c >= 'A' && c <= 'F'); }

// Characters that end a name in a record's name field.
bool IstNamensEnde(char c) { return c == ' ' || c == ';' || c == '\r' || c == '\n' || c == '\t' || c == ')' || c == 0; }

// Appends text to the message, cutting at the buffer's end.
struct tMeldung {
    // Target buffer, its size including the terminating NUL, and the characters written so far;
    // the test laenge + 1 < groesse always keeps one byte for the NUL.
    char* ziel;
    size_t groesse;
    size_t laenge = 0;
    void Text(const char* t) {
        // A null text adds nothing but still rewrites the terminator.
        for (; t != nullptr && *t != 0 && laenge + 1 < groesse; ++t) ziel[laenge++] = *t;
        ziel[laenge] = 0;
    }
    void Zeichen(char c) {
        if (laenge + 1 < groesse) ziel[laenge++] = c;
        ziel[laenge] = 0;
    }
    void Zahl(int64_t z) {
        char puffer[24];
        TextFormatieren(puffer, sizeof puffer, "%d", {z});
        Text(puffer);
    }
};

// Calls the handler of a keyword code; false when the code has none.
bool RufeHandler(int32_t code) {
    // Each handler reads its operands from pcKompilerQuelle and writes its records through
    // SchreibeKopf and SchreibeWort; several keywords share one handler, which receives either the
    // keyword code or the opcode to write.
    switch (code) {
        // flow
        case BEFEHL_JMP: Kompiliere_JMP(); return true;
        case BEFEHL_SUB: Kompiliere_SUB(); return true;
        case BEFEHL_SPRUNGMARKE: Kompiliere_Sprungmarke(); return true;
        case BEFEHL_END: Kompiliere_END(); return true;
        case BEFEHL_DEC: Kompiliere_DEC(); return true;
        case BEFEHL_INC: Kompiliere_INC(); return true;
        case BEFEHL_CASE_JMP: Kompiliere_CASE_JMP(); return true;
        // The five CASE forms differ only in the opcode handed to the shared handler.
        case BEFEHL_CASE_SUB: Kompiliere_CASE_Programmaufruf(OP_CASE_SUB); return true;
        case BEFEHL_CASE_STORE: Kompiliere_CASE_Programmaufruf(OP_CASE_STORE); return true;
        case BEFEHL_CASE_RUN: Kompiliere_CASE_Programmaufruf(OP_CASE_RUN); return true;
        case BEFEHL_CASE_SLEEP: Kompiliere_CASE_Programmaufruf(OP_CASE_SLEEP); return true;
        case BEFEHL_CASE_CANCEL: Kompiliere_CASE_Programmaufruf(OP_CASE_CANCEL); return true;
        case BEFEHL_RUN:
        case BEFEHL_SLEEP:
        // RUN, SLEEP and CANCEL pass their keyword code so the shared handler can tell them apart.
        case BEFEHL_CANCEL: Kompiliere_RUN_SLEEP_CANCEL(code); return true;
        case BEFEHL_STORE: Kompiliere_STORE(); return true;
        case BEFEHL_BREAK: Kompiliere_EinfachBefehl(OP_BREAK_MASCHINE); return true;
        case BEFEHL_STORESTART: Kompiliere_EinfachBefehl(OP_STORESTART); return true;
        case BEFEHL_STOREEND: Kompiliere_EinfachBefehl(OP_STOREEND); return true;
        case BEFEHL_G21: Kompiliere_G21(); return true;
        case BEFEHL_G22: Kompiliere_G22(); return true;
        case BEFEHL_G401_1: Kompiliere_G401_1(); return true;
        case BEFEHL_G421_1: Kompiliere_G421_1(); return true;
        // G422 and G423 share a handler and differ only in the pair of opcodes passed, a _KONST
        // and an _N variant.
        case BEFEHL_G422_1:
            Kompiliere_G422_G423(OP_G422_UNTERPROGRAMM_ZEIT_KONST, OP_G422_UNTERPROGRAMM_ZEIT_N);
            return true;
        case BEFEHL_G423_1:
            Kompiliere_G422_G423(OP_G423_UNTERPROGRAMM_ZEIT_KONST, OP_G423_UNTERPROGRAMM_ZEIT_N);
            return true;
        // axis moves
        case BEFEHL_A: Kompiliere_A(); return true;
        case BEFEHL_FA: Kompiliere_FA(); return true;
        case BEFEHL_G25_A: Kompiliere_G25_A(); return true;
        case BEFEHL_G26_A: Kompiliere_G26_A(); return true;
        case BEFEHL_G29_A: Kompiliere_G29_A(); return true;
        case BEFEHL_G90_A: Kompiliere_G90_A(); return true;
        case BEFEHL_G91_A: Kompiliere_G91_A(); return true;
        case BEFEHL_G100: Kompiliere_G100(); return true;
        case BEFEHL_G110: Kompiliere_G110(); return true;
        case BEFEHL_G111: Kompiliere_G111(); return true;
        // axis switching, stopping and rest
        case BEFEHL_START: Kompiliere_START(); return true;
        case BEFEHL_STOP: Kompiliere_STOP(); return true;
        case BEFEHL_SSI: Kompiliere_SSI(); return true;
        case BEFEHL_ON: Kompiliere_ON(); return true;
        case BEFEHL_OFF: Kompiliere_OFF(); return true;
        case BEFEHL_ABORT: Kompiliere_ABORT(); return true;
        case BEFEHL_G140_A: Kompiliere_G140_A(); return true;
        case BEFEHL_G141_A: Kompiliere_G141_A(); return true;
        case BEFEHL_G142_A: Kompiliere_G142_A(); return true;
        case BEFEHL_G143_A: Kompiliere_G143_A(); return true;
        case BEFEHL_G210_A: Kompiliere_G210_A(); return true;
        case BEFEHL_G213_A: Kompiliere_G213_A(); return true;
        // axis rest and position conditions
        case BEFEHL_G211_A: Kompiliere_G211_A(); return true;
        case BEFEHL_G212_A: Kompiliere_G212_A(); return true;
        case BEFEHL_G221: Kompiliere_G221(); return true;
        case BEFEHL_G222: Kompiliere_G222(); return true;
        case BEFEHL_G230: Kompiliere_G230(); return true;
        case BEFEHL_G231_A: Kompiliere_G231_A(); return true;
        // start conditions, interpolation, bus terminals
        case BEFEHL_FB: Kompiliere_FB(); return true;
        case BEFEHL_IPOEND: Kompiliere_IPOEND(); return true;
        case BEFEHL_G11: Kompiliere_G11(); return true;
        case BEFEHL_G123_A:
        case BEFEHL_G123Q_A: Kompiliere_G123(code); return true;
        // G01 is the only handler given the memory limit.
        case BEFEHL_G01: Kompiliere_G01(pKompilerGrenze); return true;
        case BEFEHL_G160:
        case BEFEHL_G161:
        case BEFEHL_G162: Kompiliere_G16x(code); return true;
        case BEFEHL_G182: Kompiliere_G182(); return true;
        case BEFEHL_G183: Kompiliere_G183(); return true;
        case BEFEHL_G144: Kompiliere_G144(); return true;
        case BEFEHL_G145: Kompiliere_G145(); return true;
        case BEFEHL_G190: Kompiliere_G190(); return true;
        case BEFEHL_G191: Kompiliere_G191(); return true;
        case BEFEHL_G192: Kompiliere_G192(); return true;
        // drive and axis parameters
        case BEFEHL_RA: Kompiliere_RA(); return true;
        case BEFEHL_PARAMETER_LT: Kompiliere_PARAMETER_LT(); return true;
        case BEFEHL_PARAMETER_S2: Kompiliere_PARAMETER_S2(); return true;
        case BEFEHL_G101: Kompiliere_G101(); return true;
        // N, R, S
        case BEFEHL_N: Kompiliere_N(); return true;
        case BEFEHL_R: Kompiliere_R(); return true;
        case BEFEHL_S: Kompiliere_S(); return true;
        // PUT., PUTI., G600. to G604.
        case BEFEHL_PUT: Kompiliere_PUT(); return true;
        case BEFEHL_PUTI: Kompiliere_PUTI(); return true;
        case BEFEHL_G600: Kompiliere_G600(); return true;
        case BEFEHL_G601: Kompiliere_G601(); return true;
        case BEFEHL_G602: Kompiliere_G602(); return true;
        case BEFEHL_G603: Kompiliere_G603(); return true;
        case BEFEHL_G604: Kompiliere_G604(); return true;
        // text files
        case BEFEHL_G170:
        case BEFEHL_G171: Kompiliere_G170_G171(code); return true;
        case BEFEHL_G172:
        case BEFEHL_G173: Kompiliere_G172_G173(code); return true;
        // DATA cells (the recogniser gives DA for them)
        case BEFEHL_DATA: Kompiliere_DATA(); return true;
        // logic chain
        case BEFEHL_LD: Kompiliere_LD(); return true;
        case BEFEHL_AND: Kompiliere_AND(); return true;
        case BEFEHL_OR: Kompiliere_OR(); return true;
        case BEFEHL_OUT: Kompiliere_OUT(); return true;
        case BEFEHL_NOT: Kompiliere_NOT(); return true;
        case BEFEHL_SET: Kompiliere_SET(); return true;
        case BEFEHL_RES: Kompiliere_RES(); return true;
        case BEFEHL_XOR: Kompiliere_XOR(); return true;
        // inputs, outputs, markers
        case BEFEHL_I: Kompiliere_I(); return true;
        case BEFEHL_O: Kompiliere_O(); return true;
        case BEFEHL_M: Kompiliere_M(); return true;
        case BEFEHL_SM: Kompiliere_SM(); return true;
        // timer, counters, analog outputs
        case BEFEHL_T: Kompiliere_T(); return true;
        case BEFEHL_CNT: Kompiliere_CNT(); return true;
        case BEFEHL_DA: Kompiliere_DA(); return true;
        // CAN channels
        case BEFEHL_G701: Kompiliere_G70x(OP_G701_NMT_START); return true;
        case BEFEHL_G702: Kompiliere_G70x(OP_G702_NMT_STOP); return true;
        case BEFEHL_G703: Kompiliere_G70x(OP_G703_NMT_RESET_KNOTEN); return true;
        case BEFEHL_G704: Kompiliere_G70x(OP_G704_NMT_PRE_OPERATIONAL); return true;
        case BEFEHL_G705: Kompiliere_G70x(OP_G705_NMT_RESET_KOMMUNIKATION); return true;
        case BEFEHL_G711: Kompiliere_G711(); return true;
        case BEFEHL_G721: Kompiliere_G721(); return true;
        case BEFEHL_G722: Kompiliere_G722(); return true;
        case BEFEHL_G730: Kompiliere_G730(); return true;
        case BEFEHL_G731: Kompiliere_G731(); return true;
        case BEFEHL_G741: Kompiliere_G74x(OP_G741_DATEN_IN_STRING1); return true;
        case BEFEHL_G742: Kompiliere_G74x(OP_G742_DATEN_IN_STRING2); return true;
        case BEFEHL_G743: Kompiliere_G74x(OP_G743_DATEN_IN_STRING3); return true;
        case BEFEHL_G744: Kompiliere_G74x(OP_G744_DATEN_IN_STRING4); return true;
        case BEFEHL_G751: Kompiliere_G75x(OP_G751_RX_PDO1_SENDEN); return true;
        case BEFEHL_G752: Kompiliere_G75x(OP_G752_RX_PDO2_SENDEN); return true;
        case BEFEHL_G753: Kompiliere_G75x(OP_G753_RX_PDO3_SENDEN); return true;
        case BEFEHL_G754: Kompiliere_G75x(OP_G754_RX_PDO4_SENDEN); return true;
        // serial ports
        case BEFEHL_G500: Kompiliere_G500(); return true;
        case BEFEHL_G501: Kompiliere_G501(); return true;
        case BEFEHL_G502: Kompiliere_G502(); return true;
        case BEFEHL_G503: Kompiliere_G503(); return true;
        case BEFEHL_G504: Kompiliere_G504(); return true;
        // G510 and G511, like G520 and G521 below, pass 0 or 1 to a shared handler.
        case BEFEHL_G510: Kompiliere_G510_G511(0); return true;
        case BEFEHL_G511: Kompiliere_G510_G511(1); return true;
        case BEFEHL_G512: Kompiliere_G512(); return true;
        case BEFEHL_G515: Kompiliere_G515(); return true;
        case BEFEHL_G520: Kompiliere_G520_G521(0); return true;
        case BEFEHL_G521: Kompiliere_G520_G521(1); return true;
        case BEFEHL_G531: Kompiliere_G531(); return true;
        case BEFEHL_G532: Kompiliere_G532(); return true;
        case BEFEHL_G533: Kompiliere_G533(); return true;
        case BEFEHL_G534: Kompiliere_G534(); return true;
        case BEFEHL_G535: Kompiliere_G535(); return true;
        case BEFEHL_G540: Kompiliere_G540(); return true;
        case BEFEHL_G541: Kompiliere_G541(); return true;
        case BEFEHL_G542: Kompiliere_G542(); return true;
        // Modbus client
        case BEFEHL_G301: Kompiliere_G301(); return true;
        case BEFEHL_G302: Kompiliere_G302(); return true;
        case BEFEHL_G303: Kompiliere_G303(); return true;
        case BEFEHL_G304: Kompiliere_G304(); return true;
        case BEFEHL_G311: Kompiliere_G311(); return true;
        case BEFEHL_G312: Kompiliere_G312(); return true;
        case BEFEHL_G313: Kompiliere_G313(); return true;
        case BEFEHL_G314: Kompiliere_G314(); return true;
        case BEFEHL_G321: Kompiliere_G321(); return true;
        case BEFEHL_G322: Kompiliere_G322(); return true;
        case BEFEHL_G323: Kompiliere_G323(); return true;
        case BEFEHL_G324: Kompiliere_G324(); return true;
        case BEFEHL_G331: Kompiliere_G331(); return true;
        case BEFEHL_G332: Kompiliere_G332(); return true;
        case BEFEHL_G333: Kompiliere_G333(); return true;
        case BEFEHL_G334: Kompiliere_G334(); return true;
        case BEFEHL_G390: Kompiliere_G390(); return true;
        case BEFEHL_G300_ERROR: Kompiliere_G300_ERROR(); return true;
        // RFID
        case BEFEHL_RFID: Kompiliere_RFID(); return true;
        // screen, messages, files
        case BEFEHL_SCREEN: Kompiliere_SCREEN(); return true;
        case BEFEHL_MESSAGE: Kompiliere_MESSAGE(); return true;
        case BEFEHL_SCREENPW: Kompiliere_SCREENPW(); return true;
        case BEFEHL_FILE_USB: Kompiliere_FILE_USB(); return true;
        // envelope monitoring
        case BEFEHL_ENVELOPE: Kompiliere_ENVELOPE(); return true;
        // "(", ELSE, AND-LD, OR-LD, AD, PARAMETER.KT., ERRORON., ERROROFF., TC,
        // MODBUS., TCPL, the placeholders, G120, G150.A, G180.: no handler
        default: return false;
    }
}

}  // namespace

// ---- writing records -------------------------------------------------------------------------------

void SchreibeWort(uint16_t wort) { *pwKompilerCode++ = wort; }

// Low half first, then high half: 0x12345678 is written as 0x5678, 0x1234, and -1 as 0xFFFF,
// 0xFFFF.
void SchreibeLangwort(int32_t wert) {
    const auto u = static_cast<uint32_t>(wert);
    SchreibeWort(static_cast<uint16_t>(u & 0xFFFFu));
    SchreibeWort(static_cast<uint16_t>(u >> 16));
}

// Every record opens with these three words; laenge is the record's total word count including
// them, as in the TCPL records, where header plus link gives 4.
void SchreibeKopf(uint16_t opcode, uint16_t laenge) {
    SchreibeWort(opcode);
    SchreibeWort(laenge);
    SchreibeWort(wKompilerZeile);
}

// True only for the opcodes listed, among them the four TCPL wait records; the TCPL server start,
// connect, send and receive records that precede those waits give false.
bool IstLangerSprungOpcode(uint16_t opcode) {
    switch (opcode) {
        case OP_SPRUNG:
        case OP_G21_EINGANG_0: case OP_G21_EINGANG_1: case OP_G21_AUSGANG_0: case OP_G21_AUSGANG_1:
        case OP_G21_MERKER_0: case OP_G21_MERKER_1: case OP_G21_SYSTEMMERKER_0: case OP_G21_SYSTEMMERKER_1:
        case OP_DEC: case OP_INC_LITERAL: case OP_INC_REGISTER:
        case OP_CASE_JMP: case OP_CASE_SUB: case OP_CASE_RUN: case OP_CASE_SLEEP: case OP_CASE_CANCEL:
        case OP_G211_ALLE: case OP_G211_ACHSE: case OP_G221_R: case OP_G221_KONST:
        case OP_G531_EMPFANG_LESEN: case OP_SER_EMPFANG_N: case OP_SER_EMPFANG_R:
        case OP_SER_BIT_AUS_STRING: case OP_SER_BIT_AUS_STRING2:
        case OP_G730_SDO_WARTEN: case OP_G731_SDO_WARTEN: case OP_G721_SPRINGE_WENN_EMPFANGEN:
        case OP_G711_NODE_GUARD_WARTEN:
        case OP_G300_ANTWORT_PRUEFEN: case OP_TCPL_WARTE_VERBUNDEN: case OP_TCPL_WARTE_SERVER_VERBUNDEN:
        case OP_TCPL_WARTE_GESENDET: case OP_TCPL_WARTE_EMPFANGEN:
        case OP_RFID_WARTE_GESCHRIEBEN: case OP_G21_RFID_TAG: case OP_G21_RFID_KEIN_TAG:
        case OP_S_FILE_ZEILE: case OP_FILEUSB_ERSTELLEN: case OP_FILEUSB_WARTE_ERSTELLT: case OP_FILEUSB_ANHAENGEN:
        case OP_FILEUSB_WARTE_ANHAENGEN: case OP_FILEUSB_STRING_SCHREIBEN: case OP_FILEUSB_WARTE_GESCHRIEBEN:
        case OP_FILEUSB_ZEILE_SCHREIBEN: case OP_FILEUSB_WARTE_ZEILE_GESCHRIEBEN:
        case OP_FILEUSB_PROGRAMM_KOPIEREN: case OP_FILEUSB_WARTE_KOPIERT:
        case OP_FILEUSB_OEFFNEN: case OP_FILEUSB_WARTE_GEOEFFNET:
        case OP_FILEUSB_ENVELOPE_SCHREIBEN: case OP_FILEUSB_WARTE_ENVELOPE_GESCHRIEBEN:
        case OP_SCREENPW_SPRINGE_WENN_NICHT_BILD:
            return true;
        default:
            return false;
    }
}

// The driver calls this at the start of every pass.
void GrundstellungsStarterHalten() { GrundstellungHalten(); }

// ---- readers -----------------------------------------------------------------------------------------

int16_t HoleRegisterNummer() {
    // An L prefix adds OPERAND_LOKAL and a ! prefix adds OPERAND_INDIREKT to the number; with no
    // digits only the prefix value is returned.
    int32_t praefix = 0;
    if (*pcKompilerQuelle == 'L') {
        praefix = OPERAND_LOKAL;
        ++pcKompilerQuelle;
    } else if (*pcKompilerQuelle == '!') {
        praefix = OPERAND_INDIREKT;
        ++pcKompilerQuelle;
    }
    int32_t zahl = 0;
    for (int stellen = 0; IstZiffer(*pcKompilerQuelle); ++pcKompilerQuelle, ++stellen) {
        // Digits after the ninth are consumed but ignored, so zahl stays at most 999999999 and
        // cannot overflow; the sum is cut to 16 bits on return.
        if (stellen < 9) zahl = zahl * 10 + (*pcKompilerQuelle - '0');
    }
    return static_cast<int16_t>(static_cast<uint16_t>(zahl + praefix));
}

int32_t HoleGanzzahl() {
    // The number's characters are gathered first, as long as they fit.
    char puffer[80];
    size_t n = 0;
    auto nimm = [&](char c) {
        if (n + 1 < sizeof puffer) puffer[n++] = c;
    };
    bool ueberlauf = false;
    uint64_t wert = 0;
    int32_t ergebnis = 0;
    // 16#: upper-case hex digits up to 32 bits; 16#FFFFFFFF fits and returns -1.
    if (std::strncmp(pcKompilerQuelle, "16#", 3) == 0) {
        pcKompilerQuelle += 3;
        while (IstHexZiffer(*pcKompilerQuelle)) nimm(*pcKompilerQuelle++);
        for (size_t i = 0; i < n; ++i) {
            const char c = puffer[i];
            wert = wert * 16 + static_cast<uint64_t>(IstZiffer(c) ? c - '0' : c - 'A' + 10);
            // The flag stays set, so a later wrap of the 64-bit sum cannot hide the overflow.
            if (wert > 0xFFFFFFFFull) ueberlauf = true;
        }
        ergebnis = static_cast<int32_t>(static_cast<uint32_t>(wert));
    } else if (std::strncmp(pcKompilerQuelle, "2#", 2) == 0) {
        pcKompilerQuelle += 2;
        while (*pcKompilerQuelle == '0' || *pcKompilerQuelle == '1') nimm(*pcKompilerQuelle++);
        for (size_t i = 0; i < n; ++i) {
            wert = 2 * wert + static_cast<uint64_t>(puffer[i] - '0');
            if (wert > 0xFFFFFFFFull) ueberlauf = true;
        }
        ergebnis = static_cast<int32_t>(static_cast<uint32_t>(wert));
    } else {
        // Decimal with an optional sign: the magnitude may reach 2147483648 only when negative, so
        // -2147483648 is accepted and 2147483648 is a range error.
        bool negativ = false;
        if (*pcKompilerQuelle == '+' || *pcKompilerQuelle == '-') {
            negativ = *pcKompilerQuelle == '-';
            ++pcKompilerQuelle;
        }
        while (IstZiffer(*pcKompilerQuelle)) nimm(*pcKompilerQuelle++);
        for (size_t i = 0; i < n; ++i) {
            wert = wert * 10 + static_cast<uint64_t>(puffer[i] - '0');
            if (wert > 0x80000000ull) ueberlauf = true;
        }
        if (!negativ && wert > 0x7FFFFFFFull) ueberlauf = true;
        // The negation is done in 64 bits, so the magnitude 2147483648 yields INT32_MIN without
        // signed overflow.
        ergebnis = negativ ? static_cast<int32_t>(-static_cast<int64_t>(wert)) : static_cast<int32_t>(wert);
    }
    if (ueberlauf) {
        // An earlier error is kept; the overflowing number reads as 0 and the cursor stays behind
        // its digits.
        if (lKompilerFehler == 0) lKompilerFehler = KF_BEREICH;
        return 0;
    }
    return ergebnis;
}

// Collects an optional sign, digits and dots, keeping at most 39 characters while consuming the
// rest, and converts them with strtod; no exponent is read, a second dot ends the conversion, and
// no digits give 0.
float HoleRealZahl() {
    char puffer[40];
    size_t n = 0;
    if (*pcKompilerQuelle == '+' || *pcKompilerQuelle == '-') puffer[n++] = *pcKompilerQuelle++;
    while (IstZiffer(*pcKompilerQuelle) || *pcKompilerQuelle == '.') {
        if (n + 1 < sizeof puffer) puffer[n++] = *pcKompilerQuelle;
        ++pcKompilerQuelle;
    }
    puffer[n] = 0;
    return static_cast<float>(std::strtod(puffer, nullptr));
}

int16_t HoleHexZahl() {
    uint32_t wert = 0;
    // Reads at most nine hex digits, with no prefix, and leaves further digits unread; only the
    // low 16 bits are kept, which are the last four digits: 12345 gives 0x2345 and FFFF gives -1.
    for (int i = 0; i < 9 && IstHexZiffer(*pcKompilerQuelle); ++i, ++pcKompilerQuelle) {
        const char c = *pcKompilerQuelle;
        wert = wert * 16 + static_cast<uint32_t>(IstZiffer(c) ? c - '0' : c - 'A' + 10);
    }
    return static_cast<int16_t>(static_cast<uint16_t>(wert & 0xFFFFu));
}

// Returns 1 or 0 rather than a bool.
int32_t IstZahlAnfang(char zeichen) { return (IstZiffer(zeichen) || zeichen == '+' || zeichen == '-') ? 1 : 0; }

// A leading dot also starts a real number.
int32_t IstRealAnfang(char zeichen) { return (IstZahlAnfang(zeichen) != 0 || zeichen == '.') ? 1 : 0; }

uint16_t KodiereWertOperand() {
    // N{k} gives the register number minus one, so N1 encodes as 0, and an L or ! after the N adds
    // its prefix; a constant adds OPERAND_KONSTANTE and is cut to 16 bits.
    if (*pcKompilerQuelle == 'N') {
        ++pcKompilerQuelle;
        return static_cast<uint16_t>(HoleRegisterNummer() - 1);
    }
    return static_cast<uint16_t>(static_cast<uint32_t>(HoleGanzzahl()) + OPERAND_KONSTANTE);
}

void SchreibeBitOperand() {
    const uint16_t n = wBitNummer;
    // Bits 1 to 8192 become word (n - 1) / 16 and bit (n - 1) % 16, so 17 gives 1 and 0; any other
    // n writes n - 1 and 0, where n = 0 gives 0xFFFF.
    if (n >= 1 && n <= 8192) {
        SchreibeWort(static_cast<uint16_t>((n - 1) / 16));
        SchreibeWort(static_cast<uint16_t>((n - 1) % 16));
    } else {
        SchreibeWort(static_cast<uint16_t>(n - 1));
        SchreibeWort(0);
    }
}

// Counts from 0, unlike SchreibeBitOperand: k = 35 writes the long word 2, then 3 and 0, four
// words in all; the field kind is not used.
void SchreibeBitAdresse(tProzessDatenFeld, uint32_t k) {
    SchreibeLangwort(static_cast<int32_t>(k / 16));
    SchreibeWort(static_cast<uint16_t>(k % 16));
    SchreibeWort(0);
}

void KopiereNameGross(char* feld) {
    // The field is cleared and receives at most 20 upper-cased characters; a name of 20 or more
    // characters leaves no NUL, and characters past the twentieth stay unread.
    std::memset(feld, 0, 20);
    for (int i = 0; i < 20 && !IstNamensEnde(*pcKompilerQuelle); ++i, ++pcKompilerQuelle) {
        char c = *pcKompilerQuelle;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        feld[i] = c;
    }
}

// ---- driver --------------------------------------------------------------------------------------------

int32_t KompiliereProgramm(int32_t zeile, int32_t typ) {
    // Returns 0 without touching any state when the index lies outside the program list or there
    // is no program memory.
    if (zeile < 0 || zeile >= lAnzahlProgramme.load() || pProgrammSpeicherAnfang == nullptr) return 0;
    tTVXProgramm& z = TVXProgramme[zeile];
    const uint32_t groesse = ProgrammSpeicherGroesse();

    // Error state is reset so that only errors of this compile count.
    lKompilerFehlerSpalte = 0;
    lKompilerFehler = 0;
    // Code begins at the next free address; start and end both point there until the terminating
    // word is placed.
    const uint32_t anfang = NaechsteFreieAdresse();
    pwKompilerCode = reinterpret_cast<uint16_t*>(ProgrammSpeicherAdresse(anfang));
    // The limit keeps KOMPILER_RESERVE bytes free; when memory is no larger than that, the limit
    // is its start, and the first statement already fails with KF_ZU_WENIG_SPEICHER.
    pKompilerGrenze = groesse > KOMPILER_RESERVE ? pProgrammSpeicherEnde - KOMPILER_RESERVE : pProgrammSpeicherAnfang;
    z.bCode = 1;
    z.pCodeA = anfang;
    z.pCodeE = anfang;
    z.lTypIndex = static_cast<uint32_t>(typ);
    wKompilerZeile = 1;
    const char* text = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(z.pAsciiA));
    const char* textEnde = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(z.pAsciiE));
    // Handlers read through pcKompilerQuelle; KompilerFehlerMeldung fetches a source line only
    // when pQuelltextAnfang is set.
    pcKompilerQuelle = text;
    pQuelltextAnfang = text;
    pQuelltextEnde = textEnde;
    // Labels indexed by an earlier compile are dropped before this one starts.
    SprungmarkenIndexVerwerfen();

    int32_t pausenZaehler = KOMPILER_DURCHLAEUFE_PRO_PAUSE;
    int32_t letzterBefehl = 0;
    for (;;) {
        GrundstellungsStarterHalten();
        if (pausenZaehler-- <= 0) {
            Sleep(1);
            pausenZaehler = KOMPILER_DURCHLAEUFE_PRO_PAUSE;
        }
        // The line end is reset to the text end before each recognition.
        pcZeilenEnde = textEnde;
        const int32_t code = ErkenneBefehl();
        // Only nonzero codes update letzterBefehl, so blank lines after END do not hide it.
        if (code != 0) letzterBefehl = code;
        // On code 0 the rest of the line up to and including the CR is skipped and counted as one
        // line; an LF after the CR is left for the next pass.
        if (code == 0) {
            while (pcKompilerQuelle < textEnde && *pcKompilerQuelle != '\r') ++pcKompilerQuelle;
            if (pcKompilerQuelle < textEnde) ++pcKompilerQuelle;
            ++wKompilerZeile;
        } else {
            // A recogniser error (16, 17), which the check excludes, is reported as 53 too.
            lKompilerFehler = 0;
            // The error is cleared before the handler so that only its own error counts; a code
            // outside 1 to ANZAHL_BEFEHLE - 1, or one RufeHandler rejects, is an unknown command.
            if (code < 1 || code >= ANZAHL_BEFEHLE || !RufeHandler(code)) lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
        }
        const auto position = reinterpret_cast<const uint8_t*>(pwKompilerCode);
        // After each statement the memory limit is tested first, then the cursor's offset must be
        // a multiple of 4 bytes; the TCPL records of 4, 6, 10, 14 and 48 words keep it so, while a
        // statement writing an odd total of words would fail here.
        if (lKompilerFehler == 0 && position >= pKompilerGrenze) lKompilerFehler = KF_ZU_WENIG_SPEICHER;
        if (lKompilerFehler == 0 && ProgrammSpeicherOffset(position) % 4 != 0) lKompilerFehler = KF_MISALIGNMENT;
        if (lKompilerFehler != 0) {
            // The first error is reported with the current line and ends the loop.
            KompilerFehlerMeldung(0);
            break;
        }
        // Compilation ends at the end of the text or at a NUL.
        if (pcKompilerQuelle >= textEnde || *pcKompilerQuelle == 0) break;
    }
    // The last recognised statement must be END; this is checked only when no other error
    // occurred.
    if (lKompilerFehler == 0 && letzterBefehl != BEFEHL_END) {
        lKompilerFehler = KF_LETZTER_NICHT_END;
        KompilerFehlerMeldung(0);
    }

    // The terminating 0 word, where it still fits into program memory.
    uint32_t ende = ProgrammSpeicherOffset(pwKompilerCode);
    // The 0 word goes at the cursor; if that would pass the end of memory it is placed at the last
    // even offset that fits, so a size of 1001 gives 998; pCodeE points at that word.
    if (ende + 2 > groesse) ende = (groesse - 2) & ~1u;
    std::memset(ProgrammSpeicherAdresse(ende), 0, 2);
    z.pCodeE = ende;

    if (lKompilerFehler == 0) {
        // The distance calculation runs only after a clean compile; a nonzero result is reported
        // with that number in place of the line.
        const int32_t nummer = KompilerEntfernungsberechnung(zeile);
        if (nummer != 0) KompilerFehlerMeldung(nummer);
    }
    if (lKompilerFehler != 0) return 0;
    // The checksum is stored only when the program compiled without error.
    z.wCodePruefsumme = ProgrammCodePruefsumme(zeile);
    return 1;
}

int32_t KompilerFehlerMeldung(int32_t n) {
    // The message is built from the cursor where the error stopped; its current character is
    // handed to HoleQuellZeile, or 0 when there is no cursor.
    pQuellPosition = pcKompilerQuelle;
    const char modus = pcKompilerQuelle != nullptr ? *pcKompilerQuelle : 0;
    if (pQuelltextAnfang != nullptr) {
        HoleQuellZeile(modus);
    } else {
        acZeilenPuffer[0] = 0;
    }

    // Layout: the program name; then either the line number and source line, or the number n and
    // an empty line; then lKompilerFehlerSpalte dashes and a '+', for example ---+ for column 3;
    // then the table text for lKompilerFehler. The return value is the message length.
    tMeldung m{acKompilerFehlerText, sizeof acKompilerFehlerText};
    acKompilerFehlerText[0] = 0;
    m.Text(ProgrammZeilenName(lAktuellesProgramm));
    m.Zeichen('\n');
    if (n == 0) {
        m.Zahl(wKompilerZeile);
        m.Zeichen('\n');
        m.Text(acZeilenPuffer);
        m.Zeichen('\n');
    } else {
        m.Zahl(n);
        m.Zeichen('\n');
        m.Zeichen('\n');
    }
    for (uint32_t i = 0; i < lKompilerFehlerSpalte && m.laenge + 1 < m.groesse; ++i) m.Zeichen('-');
    m.Zeichen('+');
    m.Zeichen('\n');
    char text[260];
    HoleTabellenText(text, KompilerFehlerTexte, ANZAHL_KOMPILER_FEHLER_TEXTE, lKompilerFehler);
    m.Text(text);
    return static_cast<int32_t>(m.laenge);
}
