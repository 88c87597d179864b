// Compile handler of the N statements, and the helpers that the N, R and S
// handlers share.
//
// t is the register operand of the target (n - 1, + 0x2000 for "!", + 0x6000
// for "L"); s, a, b register operands; c a 32-bit literal (two words, low half
// first); p, q, v value operands; "n-1" a number stored minus 1, "raw" as
// written; "0" marks a word without meaning.
//
//   N{t}.{c}                  445, 6: t, c            wait until N{t} = c
//   N{t}.N{s}                 446, 6: t, s, 0
//   N{t}:={c}                 21, 6: t, c
//   N{t}:={c}-N{s}, /N{s}     508, 509, 8: t, c, s, 0
//   N{t}:=N{a} op N{b}        6: t, a, b     op + 38, - 39, * 40, / 41, & 425, | 427, ^ 429
//   N{t}:=N{a} op {c}         8: t, a, 0, c  op + 34, - 35, * 36, / 37, & 424, | 426, ^ 428
//   N{t}:=N{a}                23, 6: t, a, 0
//   N{t}:=ABS.N{s}            73, 6: t, s, 0
//   N{t}:=AD{n}               441, 6: t, n-1, 0 (error 7 on a channel of kind 1)
//   N{t}:=A{n}                226, 6: t, n-1, 0
//   N{t}:=CHN                 250, 4: t
//   N{t}:=CNT{n}              484, 6: t, n-1, 0
//   N{t}:=COPY.{p}.{q} label  248, 10: 0, label, t, p, q, 0
//   N{t}:=DATA{n}.{v}.N{k}    612, 8: n-1, v, k-1, t, 0
//   N{t}:=ENVELOPE{e}.RESULT.MAX / .RESULT.MIN / .CURVE.COUNT   692 / 693 / 690, 6: e-1, t, 0
//   N{t}:=FILE.ERROR, FILE.USB.LINES.COUNT                        664, 716, 4: t
//   N{t}:=GET.{p}.{q}, GETI.{p}.{q}                               254, 376, 6: t, p, q
//   N{t}:=GETM.{a}.{b}.{z}    295 (z 0) / 296, 14: the marker scan (below)
//   N{t}:=LENGTH.S{n}         394, 6: t, n raw, 0
//   N{t}:=LINE                432, 4: t
//   N{t}:=LINE.S{n}           433, 6: t, n-1, 0 (n from 1)
//   N{t}:=LINE.{name}         434, 14: t, name (20 bytes)
//   N{t}:=MSG.HISTORY.{v}.CODE                                    670, 6: t, v, 0
//   N{t}:=POS.{p}.{q}         253, 6: t, p, q
//   N{t}:=PROGSTAT.N{s}[.{d}] 377, 6: t, s, d raw (0 without)
//   N{t}:=PROGSTAT.S0         379, 4: t
//   N{t}:=PROGSTAT.S{n}       378, 6: t, n-1, 0
//   N{t}:=PROGSTAT.{name}     313, 14: t, name (20 bytes)
//   N{t}:=PARAMETER.LT./S2.A{n}.{name}                            421 (6 / 10), then 422, 6: t, n-1, 0
//   N{t}:=PEA{n}              351, 4: n-1; then 352, 6: t, n-1, 0
//   N{t}:=R{s}                25, 6: t, s, 0
//   N{t}:=RFID{u}.DATA.{a}.{k}[.S/.U]                             589, 8: u-1, t, a-1, k raw, signed (0 without)
//   N{t}:=RFID{u}.ERROR.EMERGENCY / .ERROR.MANUFACTURER            598 / 599, 8: u-1, t, 0, 0, 0
//   N{t}:=SN{n}, SSI{n}       227, 350, 6: t, n-1, 0
//   N{t}:=SCREEN.{n}          523, 6: t, n raw, 0
//   N{t}:=TCPL{l}.SEND.ERROR.CODE 705, .SEND.ERROR.LINE 706, .RECEIVE.ERROR.CODE 707,
//         .RECEIVE.ERROR.LINE 708, .ERROR.CODE 646, .ERROR.LINE 647: 6: t, l-1, 0
//   N{t}:=TCPL{l}.RECEIVE.DATA.LENGTH                             637, 10: l-1, 0, 0, 0, t, 0, 0
//   N{t}:=TCPL{l}.RECEIVE.DATA.{p}[.{q}][.U/.S]                   638, 10: l-1, p, 0, q, t, signed (1 without), 0
//                             (q 0x4004, all four bytes, when it is left out)
//   N{t}:=TC{k}.{name}        473, 8: node index, integer id, k, t (32 bits); then the same as 474
//   N{t}:=XOR.S{n}            467, 6: t, n raw, 0
//
// Marker scan (GETM), markers a..b, f = (a - 1) / 16 and l = (b - 1) / 16:
//   t; f; first-word mask (0xFFFF << (a - 1) % 16, ANDed with the last-word mask
//   when f = l); the indexes of marker words f, f + 1 and l (32 bits each);
//   l - f - 1 (0xFFFF when f = l); last-word mask (2 << (b - 1) % 16) - 1.
#include <cstring>

#include "checker/readers.h"
#include "checker/statement_checks.h"
#include "core/config.h"
#include "drives/servo/program_names.h"
#include "programs/compile_handlers.h"
#include "programs/compile_nrs.h"
#include "programs/compiler.h"
#include "programs/link.h"
#include "programs/opcodes.h"

namespace nrs {

namespace {

bool IstZiffer(char c) { return c >= '0' && c <= '9'; }
bool IstZeilenSchluss(const char* p) {
    return p >= pcZeilenEnde || *p == 0 || *p == '\r' || *p == '\n';
}

constexpr int32_t ANZAHL_ANALOG_KANAELE = 64;
constexpr int32_t ANALOG_ART_ALTE_HARDWARE = 1;
constexpr int32_t MAX_PARAMETER_NAME = 80;

}  // namespace

void Ueberspringe(int32_t n) {
    for (int32_t i = 0; i < n && !IstZeilenSchluss(pcKompilerQuelle); ++i) ++pcKompilerQuelle;
}

char ZeichenBei(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        if (IstZeilenSchluss(pcKompilerQuelle + i)) return 0;
    }
    return IstZeilenSchluss(pcKompilerQuelle + n) ? 0 : pcKompilerQuelle[n];
}

int32_t HoleDezimal() {
    int32_t zahl = 0;
    for (int stellen = 0; !IstZeilenSchluss(pcKompilerQuelle) && IstZiffer(*pcKompilerQuelle);
         ++pcKompilerQuelle, ++stellen) {
        if (stellen < 9) zahl = zahl * 10 + (*pcKompilerQuelle - '0');
    }
    return zahl;
}

uint16_t HoleNummerMinusEins() { return static_cast<uint16_t>(HoleDezimal() - 1); }

uint16_t HoleRegister() { return static_cast<uint16_t>(HoleRegisterNummer() - 1); }

uint16_t HoleWert() {
    if (*pcKompilerQuelle == 'N') return KodiereWertOperand();
    const int32_t wert = HoleGanzzahl();
    if (wert < 0 || wert > 0x1FFF) {
        if (lKompilerFehler == 0) lKompilerFehler = KF_BEREICH;
        return OPERAND_KONSTANTE;
    }
    return static_cast<uint16_t>(OPERAND_KONSTANTE + wert);
}

void SchreibeLeer(int32_t worte) {
    for (int32_t i = 0; i < worte; ++i) SchreibeWort(0);
}

uint16_t OpcodeNachText(std::initializer_list<tTextOpcode> formen) {
    for (const tTextOpcode& form : formen) {
        if (UeberspringeText(form.text)) return form.opcode;
    }
    return 0;
}

uint16_t HoleTcplVerbindung() {
    Ueberspringe(4);  // TCPL
    const uint16_t verbindung = HoleNummerMinusEins();
    Ueberspringe(1);
    return verbindung;
}

void SchreibeTcplAbfrage(uint16_t opcode, uint16_t verbindung, uint16_t ziel) {
    SchreibeKopf(opcode, 10);
    SchreibeWort(verbindung);
    SchreibeLeer(3);
    SchreibeWort(ziel);
    SchreibeLeer(2);
}

void SchreibeTcplLesen(uint16_t opcode, uint16_t verbindung, uint16_t position, uint16_t anzahl, uint16_t ziel,
                       uint16_t mitVorzeichen) {
    SchreibeKopf(opcode, 10);
    SchreibeWort(verbindung);
    SchreibeWort(position);
    SchreibeWort(0);
    SchreibeWort(anzahl);
    SchreibeWort(ziel);
    SchreibeWort(mitVorzeichen);
    SchreibeWort(0);
}

void SchreibeNamensFeld(int32_t bytes) {
    char feld[24] = {};
    KopiereNameGross(feld);
    for (int32_t i = 0; i + 1 < bytes && i + 1 < static_cast<int32_t>(sizeof feld); i += 2) {
        uint16_t w = 0;
        std::memcpy(&w, feld + i, 2);
        SchreibeWort(w);
    }
}

bool AnalogKanalErlaubt(int32_t kanal) {
    if (kanal < 1 || kanal > ANZAHL_ANALOG_KANAELE) {
        lKompilerFehler = KF_BEREICH;
        return false;
    }
    if (Systemkonfiguration.lAnalogEingangArt[kanal - 1] == ANALOG_ART_ALTE_HARDWARE) {
        lKompilerFehler = KF_ALTE_HARDWARE;
        return false;
    }
    return true;
}

void SchreibeS2Anfrage(uint16_t achse, uint16_t index, uint8_t subIndex, uint8_t groesse, uint8_t umrechnung,
                       uint32_t faktor) {
    SchreibeKopf(OP_PARAMETER_LESEN, 10);
    SchreibeWort(achse);
    SchreibeWort(index);
    SchreibeWort(subIndex);
    SchreibeWort(groesse);
    SchreibeWort(umrechnung);
    SchreibeLangwort(static_cast<int32_t>(faktor));
}

void KompiliereAntriebsParameter(uint16_t warteOpcode, uint16_t ziel) {
    // "PARAMETER." then LT.A or S2.A; the letter behind the "." tells them apart.
    const bool lt = ZeichenBei(10) == 'L';
    Ueberspringe(14);
    const uint16_t achse = HoleNummerMinusEins();
    Ueberspringe(1);
    char name[MAX_PARAMETER_NAME + 1];
    KopiereWort(name, MAX_PARAMETER_NAME);
    if (lt) {
        const int32_t kennung = LinMotE1100_SucheParameterName(name);
        if (kennung < 0) {
            lKompilerFehler = KF_PARAMETERNAME;
            return;
        }
        SchreibeKopf(OP_PARAMETER_LESEN, 6);
        SchreibeWort(achse);
        SchreibeWort(static_cast<uint16_t>(kennung & 0xFFFF));
        SchreibeWort(0);
    } else {
        const auto* objekt = kinoTARS2_SucheObjektName(name);
        if (objekt == nullptr) {
            lKompilerFehler = KF_PARAMETERNAME;
            return;
        }
        SchreibeS2Anfrage(achse, objekt->wIndex, objekt->cSubIndex, objekt->cGroesse, objekt->cUmrechnung,
                          objekt->lFaktor);
    }
    SchreibeKopf(warteOpcode, 6);
    SchreibeWort(ziel);
    SchreibeWort(achse);
    SchreibeWort(0);
}

void KompilierePositionsErfassung(uint16_t speicherOpcode, uint16_t ziel) {
    Ueberspringe(3);  // PEA
    const uint16_t achse = HoleNummerMinusEins();
    SchreibeKopf(OP_PEA_ANFORDERN, 4);
    SchreibeWort(achse);
    SchreibeKopf(speicherOpcode, 6);
    SchreibeWort(ziel);
    SchreibeWort(achse);
    SchreibeWort(0);
}

void KompiliereReglerParameter(uint16_t opcode, uint16_t warteOpcode, bool reell, uint16_t ziel) {
    Ueberspringe(2);  // TC
    const auto kanal = static_cast<uint16_t>(HoleDezimal());
    Ueberspringe(1);
    char name[24] = {};
    if (!PruefeName(name)) return;
    const uint16_t kennung = ReglerParameterKennung(name, reell);
    if (kennung == 0) {
        lKompilerFehler = KF_PARAMETERNAME;
        return;
    }
    // The node index of the process controller: its CAN node number minus 1.
    const auto knoten = static_cast<uint16_t>(Systemkonfiguration.lCanIdProzessregler - 1);
    // The target code sign-extended to 32 bits.
    const int32_t zielLang = static_cast<int16_t>(ziel);
    for (uint16_t op : {opcode, warteOpcode}) {
        SchreibeKopf(op, 8);
        SchreibeWort(knoten);
        SchreibeWort(kennung);
        SchreibeWort(kanal);
        SchreibeLangwort(zielLang);
    }
}

void SchreibeZielOperand(uint16_t opcode, uint16_t ziel, uint16_t operand) {
    SchreibeKopf(opcode, 6);
    SchreibeWort(ziel);
    SchreibeWort(operand);
    SchreibeWort(0);
}

void KompiliereLiteralZuerst(uint16_t ziel, int32_t (*holeLiteral)(), const LiteralOpcodes& opcodes) {
    const int32_t wert = holeLiteral();
    const char op = ZeichenBei(0);
    if (op == '-' || op == '/') {
        Ueberspringe(2);  // the operator and the register letter
        const uint16_t s = HoleRegister();
        SchreibeKopf(op == '-' ? opcodes.minus : opcodes.durch, 8);
        SchreibeWort(ziel);
        SchreibeLangwort(wert);
        SchreibeWort(s);
        SchreibeWort(0);
        return;
    }
    SchreibeKopf(opcodes.literal, 6);
    SchreibeWort(ziel);
    SchreibeLangwort(wert);
}

void KompiliereRegisterAusdruck(uint16_t ziel, const AusdruckFormen& formen) {
    Ueberspringe(1);  // the register letter
    const uint16_t a = HoleRegister();
    uint16_t mitRegister = 0, mitLiteral = 0;
    if (!formen.rechenOpcodes(ZeichenBei(0), &mitRegister, &mitLiteral)) {
        SchreibeZielOperand(formen.ausRegister, ziel, a);
        return;
    }
    Ueberspringe(1);
    if (formen.istLiteralAnfang(ZeichenBei(0)) != 0) {
        const int32_t wert = formen.holeLiteral();
        SchreibeKopf(mitLiteral, 8);
        SchreibeWort(ziel);
        SchreibeWort(a);
        SchreibeWort(0);
        SchreibeLangwort(wert);
        return;
    }
    formen.ueberspringeBuchstabe();
    const uint16_t b = HoleRegister();
    SchreibeKopf(mitRegister, 6);
    SchreibeWort(ziel);
    SchreibeWort(a);
    SchreibeWort(b);
}

void KompiliereAnalogEingang(uint16_t opcode, uint16_t ziel) {
    Ueberspringe(2);  // AD
    const int32_t kanal = HoleDezimal();
    if (!AnalogKanalErlaubt(kanal)) return;
    SchreibeZielOperand(opcode, ziel, static_cast<uint16_t>(kanal - 1));
}

void KompiliereSerielleKopie(uint16_t opcode, uint16_t ziel) {
    Ueberspringe(5);  // COPY.
    const uint16_t p = HoleWert();
    Ueberspringe(1);
    const uint16_t q = HoleWert();
    Ueberspringe(1);
    const int32_t marke = HoleSprungmarkenNummer();
    SchreibeKopf(opcode, 10);
    SchreibeWort(0);
    SchreibeLangwort(marke);
    SchreibeWort(ziel);
    SchreibeWort(p);
    SchreibeWort(q);
    SchreibeWort(0);
}

void KompiliereDatenZelle(uint16_t opcode, uint16_t ziel) {
    Ueberspringe(4);  // DATA
    const uint16_t tabelle = HoleNummerMinusEins();
    Ueberspringe(1);
    const uint16_t zeile = HoleWert();
    Ueberspringe(2);  // .N or .R
    const uint16_t spalte = HoleNummerMinusEins();
    SchreibeKopf(opcode, 8);
    SchreibeWort(tabelle);
    SchreibeWort(zeile);
    SchreibeWort(spalte);
    SchreibeWort(ziel);
    SchreibeWort(0);
}

uint16_t ReglerParameterKennung(const char* name, bool reell) {
    const tTcParameter* zeile = SucheTcParameter(name);
    if (zeile == nullptr) return 0;
    return reell ? zeile->wReellKennung : zeile->wIntegerKennung;
}

}  // namespace nrs

using namespace nrs;

namespace {

// The opcodes of an operator after N{a}: with an N register, with a literal.
bool OperatorOpcodes(char op, uint16_t* mitRegister, uint16_t* mitLiteral) {
    switch (op) {
        case '+': *mitRegister = OP_N_PLUS_N; *mitLiteral = OP_N_PLUS_LITERAL; return true;
        case '-': *mitRegister = OP_N_MINUS_N; *mitLiteral = OP_N_MINUS_LITERAL; return true;
        case '*': *mitRegister = OP_N_MAL_N; *mitLiteral = OP_N_MAL_LITERAL; return true;
        case '/': *mitRegister = OP_N_DURCH_N; *mitLiteral = OP_N_DURCH_LITERAL; return true;
        case '&': *mitRegister = OP_N_UND_N; *mitLiteral = OP_N_UND_LITERAL; return true;
        case '|': *mitRegister = OP_N_ODER_N; *mitLiteral = OP_N_ODER_LITERAL; return true;
        case '^': *mitRegister = OP_N_XOR_N; *mitLiteral = OP_N_XOR_LITERAL; return true;
        default: return false;
    }
}

// A 4-word record holding only the target.
void SchreibeNurZiel(uint16_t opcode, uint16_t ziel) {
    SchreibeKopf(opcode, 4);
    SchreibeWort(ziel);
}

// Wait forms: the cursor on the "." behind the target.
void KompiliereWarten(uint16_t ziel) {
    Ueberspringe(1);
    if (*pcKompilerQuelle == 'N') {
        Ueberspringe(1);
        SchreibeZielOperand(OP_WARTE_N_REGISTER, ziel, HoleRegister());
        return;
    }
    const int32_t wert = HoleGanzzahl();
    SchreibeKopf(OP_WARTE_N_LITERAL, 6);
    SchreibeWort(ziel);
    SchreibeLangwort(wert);
}

// A literal first: {c}, {c}-N{s}, {c}/N{s}.
void KompiliereLiteral(uint16_t ziel) {
    KompiliereLiteralZuerst(ziel, HoleGanzzahl, {OP_N_LITERAL, OP_N_LITERAL_MINUS_N, OP_N_LITERAL_DURCH_N});
}

// The letter N of N{b} behind an operator.
void UeberspringeN() {
    if (*pcKompilerQuelle == 'N') Ueberspringe(1);
}

// N{a} alone or with an operator and N{b} or a literal.
void KompiliereAusdruck(uint16_t ziel) {
    KompiliereRegisterAusdruck(ziel, {OP_N_AUS_N, OperatorOpcodes, IstZahlAnfang, HoleGanzzahl, UeberspringeN});
}

void KompiliereA(uint16_t ziel) {
    switch (ZeichenBei(1)) {
        case 'B':  // ABS.N
            Ueberspringe(5);
            SchreibeZielOperand(OP_N_BETRAG, ziel, HoleRegister());
            return;
        case 'D': KompiliereAnalogEingang(OP_N_ANALOG_EINGANG, ziel); return;  // AD
        default:  // A{n}
            Ueberspringe(1);
            SchreibeZielOperand(OP_N_IST_POSITION_INKREMENTE, ziel, HoleNummerMinusEins());
            return;
    }
}

void KompiliereC(uint16_t ziel) {
    switch (ZeichenBei(1)) {
        case 'H':  // CHN
            Ueberspringe(3);
            SchreibeNurZiel(OP_SER_EMPFANG_STATUS, ziel);
            return;
        case 'N':  // CNT
            Ueberspringe(3);
            SchreibeZielOperand(OP_N_CNT_WERT, ziel, HoleNummerMinusEins());
            return;
        case 'O': KompiliereSerielleKopie(OP_SER_EMPFANG_N, ziel); return;  // COPY.{p}.{q} label
        default:
            lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
            return;
    }
}

void KompiliereENVELOPE(uint16_t ziel) {
    if (!UeberspringeText("ENVELOPE")) {
        lKompilerFehler = KF_BEFEHL_UNBEKANNT;
        return;
    }
    const uint16_t kanal = HoleNummerMinusEins();
    Ueberspringe(1);
    const uint16_t opcode = OpcodeNachText({{"RESULT.MAX", OP_N_ENVELOPE_ERGEBNIS1},
                                            {"RESULT.MIN", OP_N_ENVELOPE_ERGEBNIS2},
                                            {"CURVE.COUNT", OP_N_ENVELOPE_ANZAHL_PUNKTE}});
    if (opcode == 0) {
        lKompilerFehler = KF_BEFEHL_UNBEKANNT;
        return;
    }
    SchreibeKopf(opcode, 6);
    SchreibeWort(kanal);
    SchreibeWort(ziel);
    SchreibeWort(0);
}

void KompiliereFILE(uint16_t ziel) {
    if (UeberspringeText("FILE.ERROR")) {
        SchreibeNurZiel(OP_N_FILE_FEHLER, ziel);
    } else if (UeberspringeText("FILE.USB.LINES.COUNT")) {
        SchreibeNurZiel(OP_N_FILE_ANZAHL_ZEILEN, ziel);
    } else {
        lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
    }
}

// The marker words of the scan's range are held by their index in the markers.
void KompiliereGETM(uint16_t ziel) {
    const int32_t erster = HoleDezimal();
    Ueberspringe(1);
    const int32_t letzter = HoleDezimal();
    Ueberspringe(1);
    const int32_t zustand = HoleDezimal();
    // Only a range inside the markers gives meaningful masks and references.
    if (erster < 1 || letzter < erster || letzter > 8192 || letzter - erster > 128 || zustand > 1) {
        lKompilerFehler = KF_BEREICH;
        return;
    }
    const int32_t f = (erster - 1) / 16;
    const int32_t l = (letzter - 1) / 16;
    const auto zwischen = static_cast<int16_t>(l - f - 1);
    const auto maskeLetztes = static_cast<uint16_t>((2u << ((letzter - 1) % 16)) - 1u);
    auto maskeErstes = static_cast<uint16_t>(0xFFFFu << ((erster - 1) % 16));
    if (zwischen < 0) maskeErstes = static_cast<uint16_t>(maskeErstes & maskeLetztes);
    SchreibeKopf(zustand == 0 ? OP_N_GETM_0 : OP_N_GETM_1, 14);
    SchreibeWort(ziel);
    SchreibeWort(static_cast<uint16_t>(f));
    SchreibeWort(maskeErstes);
    SchreibeLangwort(f);
    SchreibeLangwort(f + 1);
    SchreibeLangwort(l);
    SchreibeWort(static_cast<uint16_t>(zwischen));
    SchreibeWort(maskeLetztes);
}

void KompiliereGET(uint16_t ziel) {
    Ueberspringe(3);  // GET
    uint16_t opcode = OP_N_GET;
    if (*pcKompilerQuelle == 'I') {
        Ueberspringe(2);  // I.
        opcode = OP_N_GETI;
    } else if (*pcKompilerQuelle == 'M') {
        Ueberspringe(2);  // M.
        KompiliereGETM(ziel);
        return;
    } else {
        Ueberspringe(1);
    }
    const uint16_t p = HoleWert();
    Ueberspringe(1);
    const uint16_t q = HoleWert();
    SchreibeKopf(opcode, 6);
    SchreibeWort(ziel);
    SchreibeWort(p);
    SchreibeWort(q);
}

void KompiliereL(uint16_t ziel) {
    switch (ZeichenBei(1)) {
        case 'E':  // LENGTH.S
            Ueberspringe(8);
            SchreibeZielOperand(OP_STRING_LAENGE, ziel, static_cast<uint16_t>(HoleDezimal()));
            return;
        case 'I':
            if (ZeichenBei(4) != '.') {  // LINE
                Ueberspringe(4);
                SchreibeNurZiel(OP_N_ZEILE, ziel);
                return;
            }
            if (ZeichenBei(5) == 'S' && IstZiffer(ZeichenBei(6))) {  // LINE.S{n}
                Ueberspringe(6);
                const int32_t n = HoleDezimal();
                // The record holds string variables 1..64 as n - 1; it has no
                // code for the slot's own string.
                if (n < 1) {
                    lKompilerFehler = KF_BEREICH;
                    return;
                }
                SchreibeZielOperand(OP_N_ZEILE_AUS_STRING, ziel, static_cast<uint16_t>(n - 1));
                return;
            }
            Ueberspringe(5);  // LINE.
            SchreibeKopf(OP_N_ZEILE_AUS_NAME, 14);
            SchreibeWort(ziel);
            SchreibeNamensFeld(20);
            return;
        default:
            lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
            return;
    }
}

void KompiliereMSG(uint16_t ziel) {
    Ueberspringe(12);  // MSG.HISTORY.
    const uint16_t eintrag = HoleWert();
    Ueberspringe(5);  // .CODE
    SchreibeZielOperand(OP_MELDUNGS_NUMMER_ALS_N, ziel, eintrag);
}

void KompilierePROGSTAT(uint16_t ziel) {
    Ueberspringe(9);  // PROGSTAT.
    const char art = ZeichenBei(0);
    if (art == 'N' && IstZiffer(ZeichenBei(1))) {
        Ueberspringe(1);
        const uint16_t s = HoleRegister();
        uint16_t stellen = 0;
        if (*pcKompilerQuelle == '.') {
            Ueberspringe(1);
            stellen = static_cast<uint16_t>(HoleDezimal());
        }
        SchreibeKopf(OP_N_PROGRAMM_STATUS_NUMMER, 6);
        SchreibeWort(ziel);
        SchreibeWort(s);
        SchreibeWort(stellen);
        return;
    }
    if (art == 'S' && IstZiffer(ZeichenBei(1))) {
        Ueberspringe(1);
        const int32_t n = HoleDezimal();
        if (n == 0) {
            SchreibeNurZiel(OP_N_PROGRAMM_STATUS_EIGENER_STRING, ziel);
        } else {
            SchreibeZielOperand(OP_N_PROGRAMM_STATUS_STRING, ziel, static_cast<uint16_t>(n - 1));
        }
        return;
    }
    SchreibeKopf(OP_N_PROGRAMM_STATUS_NAME, 14);
    SchreibeWort(ziel);
    SchreibeNamensFeld(20);
}

void KompiliereP(uint16_t ziel) {
    switch (ZeichenBei(1)) {
        case 'O': {  // POS.{p}.{q}
            Ueberspringe(4);
            const uint16_t p = HoleWert();
            Ueberspringe(1);
            const uint16_t q = HoleWert();
            SchreibeKopf(OP_N_POS, 6);
            SchreibeWort(ziel);
            SchreibeWort(p);
            SchreibeWort(q);
            return;
        }
        case 'A': KompiliereAntriebsParameter(OP_N_PARAMETER, ziel); return;
        case 'E': KompilierePositionsErfassung(OP_N_MESSPOSITION, ziel); return;
        case 'R': KompilierePROGSTAT(ziel); return;
        default: lKompilerFehler = KF_UNBEKANNTER_BEFEHL; return;
    }
}

void KompiliereRFID(uint16_t ziel) {
    Ueberspringe(4);  // RFID
    const uint16_t einheit = HoleNummerMinusEins();
    // The cursor on the "." behind the unit.
    if (ZeichenBei(1) == 'E' && (ZeichenBei(7) == 'E' || ZeichenBei(7) == 'M')) {
        const bool notfall = ZeichenBei(7) == 'E';
        Ueberspringe(notfall ? 16 : 19);  // .ERROR.EMERGENCY / .ERROR.MANUFACTURER
        SchreibeKopf(notfall ? OP_N_RFID_EMERGENCY_CODE : OP_N_RFID_HERSTELLER_CODE, 8);
        SchreibeWort(einheit);
        SchreibeWort(ziel);
        SchreibeLeer(3);
        return;
    }
    Ueberspringe(6);  // .DATA.
    const uint16_t adresse = HoleNummerMinusEins();
    Ueberspringe(1);
    const auto anzahl = static_cast<uint16_t>(HoleDezimal());
    uint16_t mitVorzeichen = 0;
    if (*pcKompilerQuelle == '.' && ZeichenBei(1) >= 'A' && ZeichenBei(1) <= 'Z') {
        mitVorzeichen = ZeichenBei(1) == 'S' ? 1 : 0;
        Ueberspringe(2);
    }
    SchreibeKopf(OP_N_RFID_DATEN, 8);
    SchreibeWort(einheit);
    SchreibeWort(ziel);
    SchreibeWort(adresse);
    SchreibeWort(anzahl);
    SchreibeWort(mitVorzeichen);
}

void KompiliereS(uint16_t ziel) {
    switch (ZeichenBei(1)) {
        case 'N':  // SN
            Ueberspringe(2);
            SchreibeZielOperand(OP_N_SYSTEM_REGISTER, ziel, HoleNummerMinusEins());
            return;
        case 'S':  // SSI
            Ueberspringe(3);
            SchreibeZielOperand(OP_N_SSI, ziel, HoleNummerMinusEins());
            return;
        case 'C':  // SCREEN.
            Ueberspringe(7);
            SchreibeZielOperand(OP_N_BILDNUMMER, ziel, static_cast<uint16_t>(HoleDezimal()));
            return;
        default:
            lKompilerFehler = KF_BEFEHL_UNBEKANNT;
            return;
    }
}

// TCPL{l}. and the word that follows.
void KompiliereTCPL(uint16_t ziel) {
    const uint16_t verbindung = HoleTcplVerbindung();
    const uint16_t fehlerForm = OpcodeNachText({
        {"SEND.ERROR.CODE", OP_N_TCPL_FEHLER_SEND},
        {"SEND.ERROR.LINE", OP_N_TCPL_FEHLER_ZEILE2},
        {"RECEIVE.ERROR.CODE", OP_N_TCPL_FEHLER_RECEIVE},
        {"RECEIVE.ERROR.LINE", OP_N_TCPL_FEHLER_ZEILE3},
        {"ERROR.CODE", OP_N_TCPL_FEHLER},
        {"ERROR.LINE", OP_N_TCPL_FEHLER_ZEILE},
    });
    if (fehlerForm != 0) {
        SchreibeZielOperand(fehlerForm, ziel, verbindung);
        return;
    }
    // RECEIVE.DATA.
    if (ZeichenBei(13) == 'L') {  // LENGTH
        Ueberspringe(19);
        SchreibeTcplAbfrage(OP_N_TCPL_ANZAHL_EMPFANGEN, verbindung, ziel);
        return;
    }
    Ueberspringe(13);
    const uint16_t position = HoleWert();
    // The byte count may be left out: then all 4 bytes of a 32-bit value.
    uint16_t anzahl = OPERAND_KONSTANTE + 4;
    const char nach = ZeichenBei(1);
    if (*pcKompilerQuelle == '.' && (IstZahlAnfang(nach) || nach == 'N')) {
        Ueberspringe(1);
        anzahl = HoleWert();
    }
    uint16_t mitVorzeichen = 1;
    if (*pcKompilerQuelle == '.' && (ZeichenBei(1) == 'U' || ZeichenBei(1) == 'S')) {
        mitVorzeichen = ZeichenBei(1) == 'S' ? 1 : 0;
        Ueberspringe(2);
    }
    SchreibeTcplLesen(OP_N_TCPL_LESEN, verbindung, position, anzahl, ziel, mitVorzeichen);
}

}  // namespace

void Kompiliere_N() {
    pcKompilerQuelle = pcBefehlsEnde;
    const uint16_t ziel = HoleRegister();
    if (*pcKompilerQuelle == '.') {
        KompiliereWarten(ziel);
        return;
    }
    Ueberspringe(2);  // :=
    const char erstes = ZeichenBei(0);
    if (IstZahlAnfang(erstes)) {
        KompiliereLiteral(ziel);
        return;
    }
    switch (erstes) {
        case 'A': KompiliereA(ziel); return;
        case 'C': KompiliereC(ziel); return;
        case 'D': KompiliereDatenZelle(OP_N_DATA_INT_ZELLE, ziel); return;
        case 'E': KompiliereENVELOPE(ziel); return;
        case 'F': KompiliereFILE(ziel); return;
        case 'G': KompiliereGET(ziel); return;
        case 'L': KompiliereL(ziel); return;
        case 'M': KompiliereMSG(ziel); return;
        case 'N': KompiliereAusdruck(ziel); return;
        case 'P': KompiliereP(ziel); return;
        case 'R':
            if (ZeichenBei(1) == 'F') {
                KompiliereRFID(ziel);
            } else {
                Ueberspringe(1);
                SchreibeZielOperand(OP_N_AUS_R, ziel, HoleRegister());
            }
            return;
        case 'S': KompiliereS(ziel); return;
        case 'T':
            if (VergleicheText("TCP")) {
                KompiliereTCPL(ziel);
            } else {
                KompiliereReglerParameter(OP_N_TC_SDO_LESEN, OP_TC_WARTE_LESEN_N, false, ziel);
            }
            return;
        case 'X':  // XOR.S
            Ueberspringe(5);
            SchreibeZielOperand(OP_XOR_STRING, ziel, static_cast<uint16_t>(HoleDezimal()));
            return;
        default:
            lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
            return;
    }
}
