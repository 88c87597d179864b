// The executor table: the dispatch families, the constants the dispatch
// passes, the registrations and the call of an entry.
#include "interpreter/executors.h"

#include <mutex>

#include "core/history.h"
#include "interpreter/message_cmds.h"

namespace {

using F = tBefehlsFamilie;

struct tBereich {
    int16_t von;
    int16_t bis;
    F familie;
};

// Opcode ranges of the families; every opcode not listed has no executor.
constexpr tBereich FAMILIEN[] = {
    // bit logic
    {1, 10, F::BitLogik}, {100, 127, F::BitLogik}, {182, 187, F::BitLogik}, {291, 296, F::BitLogik},
    {402, 416, F::BitLogik}, {507, 507, F::BitLogik},
    // flow and tasks
    {11, 18, F::AblaufSteuerung}, {76, 78, F::AblaufSteuerung}, {81, 92, F::AblaufSteuerung},
    {178, 181, F::AblaufSteuerung}, {188, 197, F::AblaufSteuerung}, {201, 205, F::AblaufSteuerung},
    {279, 279, F::AblaufSteuerung}, {289, 290, F::AblaufSteuerung}, {313, 313, F::AblaufSteuerung},
    {377, 382, F::AblaufSteuerung}, {388, 390, F::AblaufSteuerung}, {435, 435, F::AblaufSteuerung},
    {515, 520, F::AblaufSteuerung}, {524, 524, F::AblaufSteuerung},
    // numeric
    {20, 74, F::Numerik}, {130, 139, F::Numerik}, {198, 200, F::Numerik}, {424, 429, F::Numerik},
    {432, 434, F::Numerik}, {445, 446, F::Numerik}, {467, 467, F::Numerik}, {508, 511, F::Numerik},
    {717, 717, F::Numerik},
    // axis
    {75, 75, F::Achsen}, {150, 152, F::Achsen}, {154, 155, F::Achsen}, {157, 160, F::Achsen},
    {163, 177, F::Achsen}, {206, 219, F::Achsen}, {224, 226, F::Achsen}, {270, 272, F::Achsen},
    {327, 330, F::Achsen}, {334, 335, F::Achsen}, {337, 340, F::Achsen}, {344, 348, F::Achsen},
    {350, 354, F::Achsen}, {417, 423, F::Achsen}, {430, 430, F::Achsen}, {439, 440, F::Achsen},
    {447, 456, F::Achsen}, {459, 464, F::Achsen}, {479, 482, F::Achsen}, {528, 528, F::Achsen},
    {678, 678, F::Achsen},
    // system operands
    {227, 227, F::SystemOperanden}, {324, 324, F::SystemOperanden}, {465, 466, F::SystemOperanden},
    // serial channel
    {230, 231, F::Seriell}, {235, 251, F::Seriell}, {322, 323, F::Seriell}, {349, 349, F::Seriell},
    // strings and text files
    {252, 254, F::Strings}, {278, 278, F::Strings}, {287, 288, F::Strings}, {302, 312, F::Strings},
    {314, 315, F::Strings}, {372, 373, F::Strings}, {376, 376, F::Strings}, {391, 401, F::Strings},
    {469, 472, F::Strings}, {503, 506, F::Strings}, {561, 575, F::Strings}, {650, 651, F::Strings},
    // CANopen SDO access
    {297, 300, F::CanSdo}, {473, 478, F::CanSdo},
    // files
    {325, 325, F::Dateien}, {652, 664, F::Dateien}, {673, 674, F::Dateien}, {714, 716, F::Dateien},
    // CANopen user channels
    {355, 371, F::CanKanaele}, {374, 375, F::CanKanaele}, {385, 386, F::CanKanaele},
    // analogue in and out, counters, console, bus terminals
    {441, 444, F::Analog}, {483, 491, F::Zaehler}, {521, 523, F::Konsole}, {525, 527, F::Konsole},
    {536, 537, F::Konsole}, {529, 535, F::Busklemmen},
    // Modbus client
    {538, 555, F::ModbusClient}, {558, 560, F::ModbusClient}, {649, 649, F::ModbusClient},
    {675, 677, F::ModbusClient},
    // RFID, DATA tables, TCP links, message history, envelope monitoring
    {586, 609, F::Rfid}, {610, 622, F::DatenTabellen}, {623, 648, F::TcpLinks}, {679, 681, F::TcpLinks},
    {703, 713, F::TcpLinks}, {665, 672, F::MeldungsHistorie}, {682, 702, F::Huellkurven},
};

enum class tForm : uint8_t { Keine, Einfach, Akku, Kette, Konstante };

struct tEintrag {
    tForm form = tForm::Keine;
    tAblaufBefehlsfunktion einfach = nullptr;
    tAkkuBefehlsfunktion akku = nullptr;
    tKettenBefehlsfunktion kette = nullptr;
    tKonstantenBefehlsfunktion konstante = nullptr;
};

tEintrag Tabelle[MAX_OPCODE + 1];
// Set once the table has been built, by whichever of the two calls came
// first; a later explicit build (tests) replaces the entries, the guard of the
// step never builds over them again.
std::atomic<bool> TabelleGebaut{false};
std::mutex TabelleSperre;

void TabelleBauen() {
    for (tEintrag& e : Tabelle) e = tEintrag{};
    RegistriereGrundBefehle();
    RegistriereBitLogikBefehle();
    RegistriereAblaufSteuerBefehle();
    RegistriereNumerikBefehle();
    RegistriereAchsBefehle();
    RegistriereSystemOperandenBefehle();
    RegistriereSerielleBefehle();
    RegistriereStringBefehle();
    RegistriereCanSdoBefehle();
    RegistriereDateiBefehle();
    RegistriereCanKanalBefehle();
    RegistriereAnalogBefehle();
    RegistriereZaehlerBefehle();
    RegistriereKonsolenBefehle();
    RegistriereBusklemmenBefehle();
    RegistriereModbusClientBefehle();
    RegistriereRfidBefehle();
    RegistriereDatenTabellenBefehle();
    RegistriereTcpLinkBefehle();
    RegistriereMeldungsHistorieBefehle();
    RegistriereHuellkurvenBefehle();
    TabelleGebaut.store(true, std::memory_order_release);
}

bool Zulaessig(int opcode) { return BefehlsFamilie(opcode) != F::Keine; }

}  // namespace

tBefehlsFamilie BefehlsFamilie(int opcode) {
    if (opcode < 1 || opcode > MAX_OPCODE) return F::Keine;
    for (const tBereich& b : FAMILIEN) {
        if (opcode >= b.von && opcode <= b.bis) return b.familie;
    }
    return F::Keine;
}

int32_t BefehlsKonstante(int opcode) {
    switch (opcode) {
        case 191: case 192: case 346: case 451: case 453: return 2;
        case 193: case 194: case 347: case 452: case 454: return 3;
        case 355: return 1;
        case 356: return 2;
        case 357: return 0x81;
        case 358: return 0x80;
        case 359: return 0x82;
        case 278: case 312: case 314: case 315: case 503: case 504: case 505: case 506: return opcode;
        default: return 0;
    }
}

bool BefehlRegistrieren(int opcode, tAblaufBefehlsfunktion funktion) {
    if (!Zulaessig(opcode) || funktion == nullptr) return false;
    Tabelle[opcode] = tEintrag{};
    Tabelle[opcode].form = tForm::Einfach;
    Tabelle[opcode].einfach = funktion;
    return true;
}

bool BefehlRegistrieren(int opcode, tAkkuBefehlsfunktion funktion) {
    if (!Zulaessig(opcode) || funktion == nullptr) return false;
    Tabelle[opcode] = tEintrag{};
    Tabelle[opcode].form = tForm::Akku;
    Tabelle[opcode].akku = funktion;
    return true;
}

bool BefehlRegistrieren(int opcode, tKettenBefehlsfunktion funktion) {
    if (!Zulaessig(opcode) || funktion == nullptr) return false;
    Tabelle[opcode] = tEintrag{};
    Tabelle[opcode].form = tForm::Kette;
    Tabelle[opcode].kette = funktion;
    return true;
}

bool BefehlRegistrieren(int opcode, tKonstantenBefehlsfunktion funktion) {
    if (!Zulaessig(opcode) || funktion == nullptr) return false;
    Tabelle[opcode] = tEintrag{};
    Tabelle[opcode].form = tForm::Konstante;
    Tabelle[opcode].konstante = funktion;
    return true;
}

void BefehlEntfernen(int opcode) {
    if (opcode >= 1 && opcode <= MAX_OPCODE) Tabelle[opcode] = tEintrag{};
}

bool BefehlHatAusfuehrer(int opcode) {
    return opcode >= 1 && opcode <= MAX_OPCODE && Tabelle[opcode].form != tForm::Keine;
}

int32_t BefehlAusfuehren(int opcode, const uint16_t* befehl, std::atomic<int8_t>& akku, uint8_t& kette,
                         bool& ausgefuehrt) {
    ausgefuehrt = false;
    if (opcode < 1 || opcode > MAX_OPCODE || befehl == nullptr) return 0;
    const tEintrag& e = Tabelle[opcode];
    switch (e.form) {
        case tForm::Einfach: ausgefuehrt = true; return e.einfach(befehl);
        case tForm::Akku: ausgefuehrt = true; return e.akku(befehl, akku);
        case tForm::Kette: ausgefuehrt = true; return e.kette(befehl, akku, kette);
        case tForm::Konstante: ausgefuehrt = true; return e.konstante(befehl, BefehlsKonstante(opcode));
        case tForm::Keine: break;
    }
    return 0;
}

void BefehlsTabelleAufbauen() {
    std::lock_guard<std::mutex> sperre(TabelleSperre);
    TabelleBauen();
}

void BefehlsTabelleSicherstellen() {
    if (TabelleGebaut.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> sperre(TabelleSperre);
    if (!TabelleGebaut.load(std::memory_order_relaxed)) TabelleBauen();
}

// ---- message history (the runtime core's executors) ------------------------------------------

void RegistriereMeldungsHistorieBefehle() {
    BefehlRegistrieren(665, MeldungsHistorieLoeschenBefehl);
    BefehlRegistrieren(666, MeldungsHistorieEintragenBefehl);
    BefehlRegistrieren(667, MeldungsNummerAlsString);
    BefehlRegistrieren(668, MeldungsTextAlsString);
    BefehlRegistrieren(669, MeldungsZeitAlsString);
    BefehlRegistrieren(670, MeldungsNummerAlsN);
    BefehlRegistrieren(671, ZXMTextAlsString);
    BefehlRegistrieren(672, ZXMTextMitPraefix);
}
