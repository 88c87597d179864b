// Class 9 of the PC protocol, the service tool's window into the running
// controller: the process image and registers, slot states and call stacks,
// the system error with its acknowledge, the error history, axis values, the
// analogue inputs, slot texts and string variables, system operands, program
// locals and a few fixed texts.
//
// Numbers of the request: axes 1..16 (code 32), slots 1..65 (code 40), inputs,
// outputs, markers and registers 1..8192. A read-out is a snapshot only as far
// as one field goes: the control cycle and the slots change the records while
// they are read.
#include <bit>
#include <cstring>

#include "axes/axis_record.h"
#include "axes/axis_services.h"
#include "axes/state_machine.h"
#include "can/node_record.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/formatting.h"
#include "core/history.h"
#include "core/operating_state.h"
#include "core/process_image.h"
#include "interpreter/system_operands.h"
#include "core/texts.h"
#include "drives/servo/kinotar_s2_parameter.h"
#include "interpreter/slots.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "programs/store.h"
#include "channels/serial.h"
#include "service/pc_can_channels.h"
#include "service/pc_dumps.h"
#include "service/pc_protocol.h"
#include "service/pc_tcp_links.h"
#include "service/rfid_status.h"
#include "platform/mutex.h"

namespace {

constexpr uint32_t ANZAHL_PROZESSDATEN = 8192;
constexpr uint32_t ANZAHL_ANALOG_EINGAENGE = 64;
constexpr int32_t ANALOG_EINGANG_ART = 2;
// The error history stops once its text has passed this many bytes.
constexpr size_t HISTORIE_TEXT_GRENZE = 499744;

tPcAuftrag& A() { return PcAuftrag; }
bool Schreiben() { return PcAuftrag.bSchreiben.load() != 0; }
const char* Anfrage() { return PcEmpfangsZustand.pAnfang != nullptr ? PcEmpfangsZustand.pAnfang : acPcEmpfang; }

// ---- replies ---------------------------------------------------------------------------------------------

void Wert(uint32_t wert) {
    PcAuftrag.lErgebnis = wert;
    PcAntwortWert(0, wert);
}
void Code(uint32_t code) { PcAntwortFehler(0, code); }
// The accessor convention: 0 sends the result field, anything else its code.
void WertOderCode(uint32_t code) {
    if (code != 0)
        Code(code);
    else
        PcAntwortWert(0, PcAuftrag.lErgebnis.load());
}

// Appends a formatted text to the streamed reply; returns its length.
size_t Text(const char* format, std::initializer_list<tTextArg> argumente) {
    char zeile[640];
    const size_t n = TextFormatieren(zeile, sizeof zeile, format, argumente);
    PcAntwortText(zeile);
    return n;
}
void TextEnde() {
    PcAntwortZeichen(PC_ETX);
    PcAntwortAbschluss();
}
// A whole text reply: SOH "0000" STX, the text, ETX, check characters, EOT.
void TextAntwort(const char* text) {
    PcAntwortBeginn();
    PcAntwortText(text);
    TextEnde();
}

// ---- numbers of the request -------------------------------------------------------------------------------

bool AchseGueltig(uint32_t a) { return a >= 1 && a <= static_cast<uint32_t>(ANZAHL_ACHS_RECORDS); }
bool AblaufNummerGueltig(uint32_t s) { return s >= 1 && s <= static_cast<uint32_t>(ANZAHL_ABLAEUFE); }
bool BitNummerGueltig(uint32_t n) { return n >= 1 && n <= ANZAHL_PROZESSDATEN; }

// Axis state of axis index i, within the property table.
int32_t AchsStatus(int i) {
    const int32_t s = atA[i].lStatus.load();
    return (s >= 0 && s < ANZAHL_ACHS_STATUS) ? s : 0;
}
// 1 when the state has property 1 (moving), else 2 with property 2
// (stopped), else 0.
uint32_t StatusKlasse(int i) {
    const int32_t s = AchsStatus(i);
    if (AchsStatusEigenschaften[s][ASE_FAEHRT] != 0) return 1;
    if (AchsStatusEigenschaften[s][ASE_GESTOPPT] != 0) return 2;
    return 0;
}

// ---- request fields -----------------------------------------------------------------------------------------

void AnfrageLesen() {
    const char* b = Anfrage();
    tPcAuftrag& a = A();
    a.bSchreiben = b[1] == '0' ? 1 : 0;
    const uint32_t sub = PcNibble2Lesen(b + 3);
    a.lSubBefehl = sub;
    a.lIndex = PcNibble4Lesen(b + 5);
    a.pDaten = b + 10;
    a.lWert = a.bSchreiben.load() ? PcNibble8Lesen(b + 10) : 0;
    if (sub == 65 && a.bSchreiben.load()) a.lIndex2 = PcNibble8Lesen(b + 18);
    if (sub == 65 && !a.bSchreiben.load()) a.lWert = PcNibble8Lesen(b + 10);
    if (sub == 101) {
        a.lObjektIndex = PcNibble4Lesen(b + 10);
        a.lObjektSubIndex = PcNibble2Lesen(b + 14);
        a.lObjektGroesse = PcNibble2Lesen(b + 16);
        a.lWert = PcNibble8Lesen(b + 18);
    }
}

// ---- process image -------------------------------------------------------------------------------------------

uint32_t PcEingangBit(tPcAuftrag& a) {
    const uint32_t n = a.lIndex.load();
    if (!BitNummerGueltig(n)) return PC_CODE_EINGANG;
    a.lErgebnis = EingangLesen(n - 1);
    return 0;
}

uint32_t PcEingangWort(tPcAuftrag& a) {
    const uint32_t n = a.lIndex.load();
    if (!BitNummerGueltig(n)) return PC_CODE_EINGANG;
    a.lErgebnis = EingangsWortLesen(n);
    return 0;
}

uint32_t PcAusgangBit(tPcAuftrag& a) {
    const uint32_t n = a.lIndex.load();
    if (!BitNummerGueltig(n)) return PC_CODE_AUSGANG;
    if (Schreiben())
        AusgangSetzen(n - 1, a.lWert.load() != 0 ? 1 : 0);
    else
        a.lErgebnis = AusgangLesen(n - 1);
    return 0;
}

uint32_t PcAusgangWort(tPcAuftrag& a) {
    const uint32_t n = a.lIndex.load();
    if (!BitNummerGueltig(n)) return PC_CODE_AUSGANG;
    if (Schreiben())
        AusgangsWortSchreiben(n, static_cast<uint16_t>(a.lWert.load() & 0xFFFFu));
    else
        a.lErgebnis = AusgangsWortLesen(n);
    return 0;
}

// ---- program status, call stack, slot text ---------------------------------------------------------------------

void PcProgrammStatus() {
    const uint32_t s = A().lIndex.load();
    if (!AblaufNummerGueltig(s)) return Code(PC_CODE_ABLAUF);
    if (Schreiben()) return Code(PC_CODE_NICHT_ERLAUBT);
    const int ablauf = static_cast<int>(s - 1);
    if (atAblauf[ablauf].bBelegt.load() == 0) {
        PcAntwortStatus(0);
        return;
    }
    const tAblaufKontext& k = atAblaufKontext[ablauf];
    char name[ABLAUF_NAME_GROESSE];
    TextFeldLaden(name, k.acName, sizeof name);
    const uint8_t typ = Lade(k.cTypIndex);
    char zeile[8];
    PcNibble4Schreiben(zeile, static_cast<uint16_t>(Lade(k.sZeile)));
    PcAntwortBeginn();
    PcAntwortText(name);
    PcAntwortZeichen('.');
    // The five types a slot runs by name; any other index shows its type
    // letter and two '?' ("Z??" outside the type table).
    if (typ <= PROGRAMMTYP_ZAD) {
        PcAntwortText(ProgrammTypen[typ]);
    } else {
        PcAntwortZeichen(typ < ANZAHL_PROGRAMMTYPEN ? ProgrammTypen[typ][0] : 'Z');
        PcAntwortText("??");
    }
    PcAntwortZeichen(';');
    PcAntwortText(zeile);
    TextEnde();
}

void AufrufStapelSenden() {
    const uint32_t s = A().lIndex.load();
    if (!AblaufNummerGueltig(s)) return Code(PC_CODE_ABLAUF);
    if (Schreiben()) return Code(PC_CODE_NICHT_ERLAUBT);
    const int ablauf = static_cast<int>(s - 1);
    PcAntwortBeginn();
    if (atAblauf[ablauf].bBelegt.load() != 0) {
        int tiefe = atAblauf[ablauf].cAufrufTiefe.load();
        if (tiefe < 0) tiefe = 0;
        if (tiefe > AUFRUF_STAPEL_TIEFE) tiefe = AUFRUF_STAPEL_TIEFE;
        char name[ABLAUF_NAME_GROESSE];
        for (int k = 0; k < tiefe; ++k) {
            const tAblaufKontext& e = atAufrufStapel[ablauf][k];
            TextFeldLaden(name, e.acName, sizeof name);
            Text("%4d : %s\r\n", {static_cast<int32_t>(Lade(e.sZeile)), name});
        }
        const tAblaufKontext& aktuell = atAblaufKontext[ablauf];
        TextFeldLaden(name, aktuell.acName, sizeof name);
        Text("%4d : %s\r\n ", {static_cast<int32_t>(Lade(aktuell.sZeile)), name});
    }
    TextEnde();
}

// The COM port services take the port 1..4 from the index (601 otherwise).
bool PcComPort(int* p) {
    const uint32_t port = A().lIndex.load();
    if (port < 1 || port > 4) {
        Code(601);
        return false;
    }
    *p = static_cast<int>(port - 1);
    return true;
}

// Applies the port's settings again (24) or clears its reception (25).
void PcComEinrichten(uint32_t sub) {
    int p = 0;
    if (!PcComPort(&p)) return;
    const int32_t r = sub == 24 ? SerielleParameterUebernehmen(p) : SerielleEmpfangLoeschen(p);
    if (r != 0) return Code(static_cast<uint32_t>(r));
    return Wert(A().lWert.load());
}

// The port's receive buffer as nibble characters.
void PcComEmpfangsDump() {
    int p = 0;
    if (!PcComPort(&p)) return;
    char feld[SER_PUFFER + 1];
    SerielleEmpfangLesenN(p, feld, SER_PUFFER);
    return PcNibbleFeldSenden(feld, SER_PUFFER);
}

// Sends a text given as nibble pairs on the port.
void PcComSendenText() {
    int p = 0;
    if (!PcComPort(&p)) return;
    char feld[SER_PUFFER + 2] = {};
    const uint32_t code = PcNibbleTextInFeld(feld, sizeof feld, A().pDaten, acPcEmpfang + PC_EMPFANG_MAX);
    if (code != 0) return Code(code);
    const int32_t r = SerielleSchnittstelleSenden(p, feld, static_cast<uint32_t>(std::strlen(feld)));
    if (r != 0) return Code(static_cast<uint32_t>(r));
    return Wert(0);
}

void PcAblaufText() {
    const uint32_t s = A().lIndex.load();
    if (!AblaufNummerGueltig(s)) return Code(PC_CODE_ABLAUF);
    char* feld = atAblauf[s - 1].acString;
    if (Schreiben()) {
        const uint32_t code = PcNibbleTextInFeld(feld, ABLAUF_STRING_GROESSE, A().pDaten, acPcEmpfang + PC_EMPFANG_MAX);
        if (code != 0) return Code(code);
        return Wert(0);
    }
    PcNibbleFeldSenden(feld, PC_NIBBLE_TEXT_MAX);
}

// ---- system error ---------------------------------------------------------------------------------------------

void SystemfehlerText() {
    char text[300];
    PcAntwortBeginn();
    Text("Systemfehler : %3d  - ", {Fehlernummer.load()});
    HoleFehlermeldungstext(text, sizeof text);
    Text("%s\n", {text});
    const int32_t ablaufFehler = lAblaufFehlernummer.load();
    if (ablaufFehler != 0) {
        char programm[sizeof acFehlerProgramm];
        TextFeldLaden(programm, acFehlerProgramm, sizeof programm);
        Text("Ablauf Nr.   : %3d - %s\n", {lFehlerAblauf.load() + 1, programm});
        Text("Ablauffehler : %3d  - ", {ablaufFehler});
        HoleAblaufFehlerText(text, sizeof text);
        Text("%s\n", {text});
    }
    const int32_t achse = lFehlerAchse.load();
    if (achse >= 0) Text("Achse Nr.    : %3d\n", {achse + 1});
    TextEnde();
}

// What the acknowledge does with an error number.
enum class QuittierAktion {
    Loeschen,              // clear the error
    KnotenUndAchse,        // first reset request of the node; a drive's axis commands, else its second request
    KnotenBeide,           // both reset requests of the node
    KnotenZweite,          // the second reset request of the node
    AchsKnoten,            // both reset requests of the drive node of lFehlerAchse
    WieBedienfeld,         // the resets of the panel's acknowledge in basic mode; the error cleared
    PcMarke,               // the PC acknowledge mark; the error stays
    Marke204,              // the acknowledge mark of error 204; the error stays
    NichtMoeglich,         // code 21, the error stays
};

struct tQuittierBereich {
    int32_t von;
    int32_t bis;
    QuittierAktion aktion;
};

constexpr tQuittierBereich QUITTIER_TABELLE[] = {
    {60, 60, QuittierAktion::Loeschen},
    {100, 101, QuittierAktion::Loeschen},
    {102, 107, QuittierAktion::PcMarke},
    {114, 114, QuittierAktion::Loeschen},
    {149, 149, QuittierAktion::Loeschen},
    {154, 154, QuittierAktion::Loeschen},
    {204, 204, QuittierAktion::Marke204},
    {205, 205, QuittierAktion::Loeschen},
    {207, 210, QuittierAktion::Loeschen},
    {250, 262, QuittierAktion::Loeschen},
    {300, 300, QuittierAktion::NichtMoeglich},
    {301, 302, QuittierAktion::KnotenUndAchse},
    {303, 304, QuittierAktion::PcMarke},
    {305, 306, QuittierAktion::KnotenUndAchse},
    {307, 307, QuittierAktion::AchsKnoten},
    {308, 308, QuittierAktion::NichtMoeglich},
    {309, 309, QuittierAktion::Loeschen},
    {310, 310, QuittierAktion::KnotenUndAchse},
    {311, 311, QuittierAktion::KnotenBeide},
    {312, 317, QuittierAktion::KnotenUndAchse},
    {318, 319, QuittierAktion::Loeschen},
    {321, 322, QuittierAktion::Loeschen},
    {323, 323, QuittierAktion::KnotenZweite},
    {324, 325, QuittierAktion::Loeschen},
    {326, 329, QuittierAktion::PcMarke},
    {330, 331, QuittierAktion::KnotenUndAchse},
    {332, 332, QuittierAktion::PcMarke},
    {334, 341, QuittierAktion::KnotenUndAchse},
    {342, 342, QuittierAktion::Loeschen},
    {343, 343, QuittierAktion::AchsKnoten},
    {345, 345, QuittierAktion::PcMarke},
    {346, 347, QuittierAktion::KnotenUndAchse},
    {348, 349, QuittierAktion::PcMarke},
    {350, 372, QuittierAktion::WieBedienfeld},
    {373, 375, QuittierAktion::KnotenBeide},
    {377, 377, QuittierAktion::PcMarke},
    {378, 378, QuittierAktion::KnotenBeide},
    {379, 379, QuittierAktion::KnotenUndAchse},
    {460, 468, QuittierAktion::PcMarke},
    {469, 470, QuittierAktion::Loeschen},
    {471, 475, QuittierAktion::PcMarke},
    {482, 487, QuittierAktion::PcMarke},
    {529, 531, QuittierAktion::PcMarke},
    {620, 621, QuittierAktion::Loeschen},
    {623, 626, QuittierAktion::Loeschen},
    {900, 902, QuittierAktion::Loeschen},
};

// The action of a number outside the table: from 501 on the error and the
// whole sequence error state are cleared; below 501 it cannot be acknowledged.
bool QuittierAktionVon(int32_t e, QuittierAktion* aktion) {
    for (const tQuittierBereich& b : QUITTIER_TABELLE) {
        if (e >= b.von && e <= b.bis) {
            *aktion = b.aktion;
            return true;
        }
    }
    return false;
}

// The node record of the error's node (lFehlerKnoten holds its CAN-ID), or null.
tMCSD* FehlerKnoten() {
    const int index = KnotenIndexVonId(lFehlerKnoten.load());
    return (index >= 0 && index < ANZAHL_KNOTEN) ? &atMCSD[index] : nullptr;
}

// Clears the error `e` (unless another raise has replaced it meanwhile); with
// `ablaufZustand` also the sequence error state. Whenever no error is left,
// its text is empty and no axis is named.
void FehlerLoeschen(int32_t e, bool ablaufZustand) {
    auto sperre = FehlerSperreHolen();
    int32_t erwartet = e;
    Fehlernummer.compare_exchange_strong(erwartet, 0);
    if (ablaufZustand) {
        lAblaufFehlernummer = 0;
        lAblaufFehlerWert = 0;
        acAblaufFehlerText[0] = 0;
        lFehlerAchse = -1;
    }
    if (Fehlernummer.load() == 0) {
        Fehlermeldungstext[0] = 0;
        lFehlerAchse = -1;
    }
}

// The acknowledge of the PC tool: 0, 20 outside operating states 1 and 9, 21
// when the error cannot be acknowledged.
uint32_t SystemfehlerQuittieren() {
    const uint32_t zustand = Betriebsart.load();
    if (zustand != 1 && zustand != 9) return PC_CODE_NICHT_ERLAUBT;
    const int32_t e = Fehlernummer.load();
    if (e == 0) return 0;
    QuittierAktion aktion = QuittierAktion::Loeschen;
    if (!QuittierAktionVon(e, &aktion)) {
        if (e < 501) return PC_CODE_NICHT_MOEGLICH;
        FehlerLoeschen(e, true);
        return 0;
    }
    switch (aktion) {
        case QuittierAktion::Loeschen:
            break;
        case QuittierAktion::KnotenUndAchse:
            if (tMCSD* k = FehlerKnoten()) {
                k->bPruefeObSlaveDa = 1;
                const int32_t id = lFehlerKnoten.load();
                if (id >= 1 && id <= ANZAHL_ACHS_RECORDS) {
                    atA[id - 1].bKVLPruefeObSlaveDa = 1;
                    atA[id - 1].bKVLStarteInitialisierung = 1;
                } else {
                    k->bStarteInitialisierung = 1;
                }
            }
            break;
        case QuittierAktion::KnotenBeide:
            if (tMCSD* k = FehlerKnoten()) {
                k->bPruefeObSlaveDa = 1;
                k->bStarteInitialisierung = 1;
            }
            break;
        case QuittierAktion::KnotenZweite:
            if (tMCSD* k = FehlerKnoten()) k->bStarteInitialisierung = 1;
            break;
        case QuittierAktion::AchsKnoten: {
            const int32_t achse = lFehlerAchse.load();
            if (achse >= 0 && achse < ANZAHL_ACHS_RECORDS) {
                atMCSD[achse].bPruefeObSlaveDa = 1;
                atMCSD[achse].bStarteInitialisierung = 1;
            }
            break;
        }
        case QuittierAktion::WieBedienfeld:
            // SDO aborts: the node that refused stays in its SDO-error wait
            // until it is initialised again. The tool's acknowledge asks for
            // what the panel's acknowledge asks for in basic mode (the node
            // of the error's axis checked and initialised, a drive through its
            // axis record), so the drive comes back from either. An error
            // raised meanwhile stays, as with a clear.
            QuittiereFehlerGrundstellung();
            return 0;
        case QuittierAktion::PcMarke:
            // Drive and module faults: the tool's acknowledge does what the
            // panel's acknowledge does in basic mode (every axis is reset and
            // the error cleared), so a machine served from the PC tool alone
            // can leave basic mode with error. An error the acknowledge keeps
            // is refused, not reported as done.
            bPcQuittierMarke = 1;
            return QuittiereFehlerGrundstellung() == 0 ? 0u : static_cast<uint32_t>(PC_CODE_NICHT_MOEGLICH);
        case QuittierAktion::Marke204:
            bFehler204QuittierMarke = 1;
            return 0;
        case QuittierAktion::NichtMoeglich:
            return PC_CODE_NICHT_MOEGLICH;
    }
    FehlerLoeschen(e, false);
    return 0;
}

void FehlerBefehl() {
    uint32_t code = 0;
    if (Schreiben()) {
        code = SystemfehlerQuittieren();
        if (code == 0) PcAuftrag.lErgebnis = 0;
    } else {
        PcAuftrag.lErgebnis = static_cast<uint32_t>(Fehlernummer.load());
    }
    acFehlerZusatzText[0] = 0;
    WertOderCode(code);
}

// ---- error history -----------------------------------------------------------------------------------------------

// Text 51 of the system text table.
constexpr TextSatzZweisprachig SYSTEMLAUFZEIT_TEXT = {0, "Systemlaufzeit / aktuelle Zeit", "system time / current time"};

size_t ZeitText(const SYSTEMTIME& z) {
    return Text(": %04d.%02d.%02d-%02d:%02d:%02d ", {static_cast<int32_t>(z.wYear), static_cast<int32_t>(z.wMonth),
                                                      static_cast<int32_t>(z.wDay), static_cast<int32_t>(z.wHour),
                                                      static_cast<int32_t>(z.wMinute), static_cast<int32_t>(z.wSecond)});
}

size_t SekundenText(uint32_t sekunden) {
    char nibbles[9];
    PcNibble8Schreiben(nibbles, sekunden);
    PcAntwortText(nibbles);
    return 8;
}

// The text of a history entry: the error's text as it stands when its first
// value is 0; else the drive fault line for the drive-fault errors, and the
// error's text filled with the three values for every other number.
void EintragsText(char* ziel, size_t groesse, const FehlerHistorieEintrag& e) {
    char format[512];
    HoleFehlerFormat(format, e.lFehlernummer);
    if (e.lWert1 == 0) {
        TextFormatieren(ziel, groesse, "%s", {format});
        return;
    }
    switch (e.lFehlernummer) {
        case 326:
        case 327:
        case 332:
        case 345:
        case 349:
        case 377:
            FormatiereAntriebsFehler(ziel, groesse, e.lFehlernummer, e.lWert1, static_cast<uint32_t>(e.lWert2));
            return;
        default:
            TextFormatieren(ziel, groesse, format, {e.lWert1, e.lWert2, e.lWert3});
            return;
    }
}

}  // namespace

void FehlerHistorieText() {
    PcAntwortBeginn();
    size_t laenge = 16;
    PcAntwortText("0000000000000000");
    laenge += Text(":TORVEX-Version       : %s\r\n\n", {SOFTWARE_VERSION});
    laenge += SekundenText(ZyklusZaehler.Betriebssekunden.load());
    SYSTEMTIME jetzt{};
    GetLocalTime(&jetzt);
    laenge += ZeitText(jetzt);
    char text[600];
    laenge += Text(":%s\r\n\r\n", {SpracheIstDeutsch() ? SYSTEMLAUFZEIT_TEXT.acDeutsch : SYSTEMLAUFZEIT_TEXT.acEnglisch});
    for (int32_t n = 1; n <= HISTORIE_LAENGE && laenge <= HISTORIE_TEXT_GRENZE; ++n) {
        const FehlerHistorieEintrag e = HoleFehlerHistorieEintrag(n);
        if (e.lFehlernummer <= 0) continue;
        laenge += SekundenText(e.lBetriebssekunden);
        laenge += ZeitText(e.tZeit);
        laenge += Text(":E%03d - ", {e.lFehlernummer});
        EintragsText(text, sizeof text, e);
        laenge += Text("%s\r\n", {text});
    }
    TextEnde();
}

namespace {

// ---- axis read-outs --------------------------------------------------------------------------------------------

// Subcommands whose only argument is axis lIndex; false (and the reply sent)
// when it is out of range or a write is refused.
bool AchseAnnehmen(bool schreibenVerboten, int* achse) {
    const uint32_t a = A().lIndex.load();
    if (!AchseGueltig(a)) {
        Code(PC_CODE_ACHSE);
        return false;
    }
    if (schreibenVerboten && Schreiben()) {
        Code(PC_CODE_NICHT_ERLAUBT);
        return false;
    }
    *achse = static_cast<int>(a - 1);
    return true;
}

// The PC tool's SDO access to the drive of axis lIndex: only the kinoTAR S2
// drive types offer it; their node replies once the transfer is done.
void PcSdoZugriff() {
    int i = 0;
    if (!AchseAnnehmen(false, &i)) return;
    const tPcAuftrag& a = A();
    const int32_t code = kinoTARS2_PcSdoAuftrag(
        static_cast<uint32_t>(i + 1), Schreiben(), static_cast<uint16_t>(a.lObjektIndex.load()),
        static_cast<uint8_t>(a.lObjektSubIndex.load()), static_cast<uint8_t>(a.lObjektGroesse.load()), a.lWert.load());
    if (code != 0) Code(static_cast<uint32_t>(code));
}

void AchsWert(uint32_t sub) {
    int i = 0;
    if (!AchseAnnehmen(sub != 32 && sub != 86, &i)) return;
    AchsData& a = atA[i];
    switch (sub) {
        case 12: return Wert(std::bit_cast<uint32_t>(AchseHoleIstPosition(i)));
        case 13: return Wert(std::bit_cast<uint32_t>(a.fGeschwindigkeit.load()));
        case 14: return Wert(0);
        case 15: return Wert(static_cast<uint32_t>(AchseHoleS2Wert(i)));
        case 16: return Wert(StatusKlasse(i));
        case 19: return Wert(std::bit_cast<uint32_t>(AchseHoleSoftwareEndlageMin(i)));
        case 20: return Wert(std::bit_cast<uint32_t>(AchseHoleSoftwareEndlageMax(i)));
        case 32: return Wert(a.lKVLDiagnoseWort.load());  // a write changes nothing
        case 33:
            return Wert(StatusKlasse(i) | (static_cast<uint32_t>(AchseNegEndschalterFrei(i) != 0) << 8) |
                        (static_cast<uint32_t>(AchsePosEndschalterFrei(i) != 0) << 16) |
                        (static_cast<uint32_t>(AchseOhneStoerung(i) != 0) << 24));
        case 84: {
            const uint32_t b1 = static_cast<uint8_t>(a.bKVLInPosition.load() | a.bKVLLaeuft.load());
            const uint32_t b2 = static_cast<uint8_t>(a.bKVLReferenziert.load() | a.bKVLFehler.load());
            const uint32_t b3 = AchsStatusEigenschaften[AchsStatus(i)][ASE_STATUSKLASSE];
            return Wert(StatusKlasse(i) | (b1 << 8) | (b2 << 16) | (b3 << 24));
        }
        case 85: {
            uint32_t bits = 0;
            for (int k = 0; k < 8; ++k) {
                if (a.bOffDurch[k].load() != 0) bits |= 1u << k;
                if (a.bGestopptDurch[k].load() != 0) bits |= 1u << (16 + k);
            }
            return Wert(bits);
        }
        case 86:
            // The PC tool's own byte of the axis record (1 after a parameter
            // application); a write stores the value's low byte and answers
            // with the byte as it now stands.
            if (Schreiben()) a.cPcAchsMerker = static_cast<uint8_t>(A().lWert.load() & 0xFFu);
            return Wert(static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(a.cPcAchsMerker.load()))));
        default: return Code(PC_CODE_UNBEKANNT);
    }
}

// ---- analogue inputs -----------------------------------------------------------------------------------------------

void AnalogEingang(bool skaliert) {
    const uint32_t n = A().lIndex.load();
    if (n < 1 || n > ANZAHL_ANALOG_EINGAENGE) return Code(PC_CODE_ANALOG);
    if (Schreiben()) return Code(PC_CODE_NICHT_ERLAUBT);
    if (Lade(Systemkonfiguration.lAnalogEingangArt[n - 1]) != static_cast<uint32_t>(ANALOG_EINGANG_ART)) {
        PcAuftrag.lErgebnis = 0;
        return Code(PC_CODE_ANALOG);
    }
    const int32_t wert = AnalogEingaenge[n - 1].load();
    if (!skaliert) return Wert(static_cast<uint32_t>(wert));
    const float volt = static_cast<float>(wert * 10.0 / 32767.0);
    Wert(std::bit_cast<uint32_t>(volt));
}

// ---- system operands -------------------------------------------------------------------------------------------------

void SystemOperand(uint32_t sub) {
    if (Schreiben()) return Code(PC_CODE_NICHT_MOEGLICH);
    const uint32_t n = A().lIndex.load();
    uint32_t code = 0;
    switch (sub) {
        case 52: {
            uint8_t bit = 0;
            code = static_cast<uint32_t>(LeseSystemMerker(0, n, &bit));
            PcAuftrag.lErgebnis = bit;
            break;
        }
        // The registers answer their value, 0 for a number no register is
        // assigned to.
        case 53: {
            uint32_t wert = 0;
            // Numbered from 1 here, from 0 in the register table.
            if (n >= 1) LeseSystemNRegister(n - 1, &wert);
            PcAuftrag.lErgebnis = wert;
            break;
        }
        default: {
            float wert = 0.0f;
            if (n >= 1) LeseSystemRRegister(n - 1, &wert);
            PcAuftrag.lErgebnis = std::bit_cast<uint32_t>(wert);
            break;
        }
    }
    WertOderCode(code);
}

// ---- basic-position program switch ----------------------------------------------------------------------------------

void GrundstellungsSchalter() {
    if (Schreiben()) {
        const uint32_t wert = A().lWert.load();
        if (wert == 1) {
            MaschinenSteuerblock.bGrundstellungStarten = 1;
        } else if (wert == 2) {
            MaschinenSteuerblock.bGrundstellungStarten = 0;
            MaschinenSteuerblock.lGrundstellungZustand = 8;
        }
    }
    if (Lade(ProgrammNamen[PN_GRUNDSTELLUNG].acName[0]) == 0) return Wert(0);
    Wert(MaschinenSteuerblock.bGrundstellungStarten.load() != 0 ? 1 : 2);
}

// ---- texts ------------------------------------------------------------------------------------------------------------

void MotorVariantenText() {
    if (Schreiben()) return Code(PC_CODE_NICHT_ERLAUBT);
    PcAntwortBeginn();
    for (int i = 0; i < ANZAHL_ACHS_RECORDS; ++i) Text("%d", {atA[i].lMotorVariante.load()});
    TextEnde();
}

// The program-local variables of a program by name (from byte 10 up to ETX, at
// most 20 characters, upper-cased).
void DateiSuchen() {
    if (Schreiben()) return Code(PC_CODE_NICHT_ERLAUBT);
    char name[PROGRAMMNAME_MAX + 1] = {};
    const char* p = A().pDaten;
    const char* ende = acPcEmpfang + PC_EMPFANG_MAX;
    int32_t laenge = 0;
    while (p < ende && *p != PC_ETX && *p != 0 && laenge < PROGRAMMNAME_MAX) {
        char c = *p++;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        name[laenge++] = c;
    }
    name[laenge] = 0;

    uint8_t merker[ANZAHL_LOKALE_VARIABLEN];
    int32_t n[ANZAHL_LOKALE_VARIABLEN];
    float r[ANZAHL_LOKALE_VARIABLEN];
    bool gefunden = false;
    {
        std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
        const int32_t zeile = SucheProgrammIndex(name);
        if (zeile >= 0 && zeile < MAX_PROGRAMME) {
            const tTVXProgramm& z = TVXProgramme[zeile];
            for (int k = 0; k < ANZAHL_LOKALE_VARIABLEN; ++k) {
                merker[k] = Lade(z.abLokaleMerker[k]);
                n[k] = Lade(z.alLokaleN[k]);
                r[k] = Lade(z.afLokaleR[k]);
            }
            gefunden = true;
        }
    }
    PcAntwortBeginn();
    if (!gefunden) {
        Text("Dateiname unbekannt : %s (%d)", {name, laenge});
    } else {
        char zahl[FLOAT_TEXT_LAENGE];
        for (int k = 0; k < ANZAHL_LOKALE_VARIABLEN; ++k) {
            FloatZuText(r[k], zahl);
            Text("%d;%d;%s;", {static_cast<int32_t>(merker[k]), n[k], zahl});
        }
    }
    TextEnde();
}

}  // namespace

// ---- the class ---------------------------------------------------------------------------------------------------------

void PcDiagnoseBefehl() {
    AnfrageLesen();
    tPcAuftrag& a = A();
    const uint32_t sub = a.lSubBefehl.load();
    switch (sub) {
        case 0: return WertOderCode(PcEingangBit(a));
        case 1: return WertOderCode(PcEingangWort(a));
        case 2: return WertOderCode(PcAusgangBit(a));
        case 3: return WertOderCode(PcAusgangWort(a));
        case 4: return WertOderCode(PcMerkerBit(a));
        case 5: return WertOderCode(PcMerkerWort(a));
        case 6: return WertOderCode(PcNRegister(a));
        case 7: return WertOderCode(PcRRegister(a));
        case 8: return PcProgrammStatus();
        case 9: return FehlerBefehl();
        case 10: return SystemfehlerText();
        case 11: return Wert(Betriebsart.load());
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
        case 19:
        case 20:
        case 32:
        case 33:
        case 84:
        case 85:
        case 86: return AchsWert(sub);
        case 18:
        case 22:
        case 50:
        case 51:
        case 87:
        case 88:
        case 89:
        case 97:
        case 98:
        case 99:
        case 100:
        case 106: return Code(PC_CODE_NICHT_ERLAUBT);
        case 21:
        case 35:
        case 38:
        case 40:
        case 41:
        case 48:
        case 49: return Wert(0);
        case 23: return TextAntwort(SOFTWARE_VERSION);
        case 28: return AnalogEingang(false);
        case 29: return AnalogEingang(true);
        case 30: return PcAblaufText();
        case 31: return PcStringVariable(a);
        case 34: return Wert(Lade(Systemkonfiguration.lAnzahlAchsen));
        case 36:
        case 37:
        case 39:
            // Nothing to do: answered at once rather than leaving the tool to
            // wait for a reply that never comes.
            return Code(PC_CODE_NICHT_MOEGLICH);
        case 52:
        case 53:
        case 55: return SystemOperand(sub);
        case 79:
            if (Schreiben()) return Code(PC_CODE_NICHT_ERLAUBT);
            return KonfigurationsInfoText();
        case 83: return AufrufStapelSenden();
        case 102: return GrundstellungsSchalter();
        case 103: return MotorVariantenText();
        case 101: return PcSdoZugriff();
        case 105: return DateiSuchen();
        case 107:
        case 108:
        case 109:
            if (Schreiben()) return Code(PC_CODE_NICHT_ERLAUBT);
            if (sub == 107) return TcplSendeDatenDump();
            if (sub == 108) return TcplEmpfangsDatenDump();
            return TcplFehlerDump();
        case 110:
            if (Schreiben()) return Code(PC_CODE_NICHT_ERLAUBT);
            return SendeDtmStatus();
        case 24:
        case 25: return PcComEinrichten(sub);
        case 26: return PcComEmpfangsDump();
        case 27: return PcComSendenText();
        case 56:
        case 57:
        case 58:
        case 59:
        case 60:
        case 61:
        case 62:
        case 63:
        case 64:
        case 65:
        case 66:
        case 67:
        case 68:
        case 69: return PcCanKanalDienst(sub);
        case 104:
            if (Schreiben()) return Code(PC_CODE_NICHT_ERLAUBT);
            DiagnoseDumpAuswahl();
            return;
        case 76: {
            int achse = 0;
            if (!AchseAnnehmen(true, &achse)) return;
            return AntriebsDiagnoseDump();
        }
        case 54:
            CanAchsenDiagnoseSenden();
            return;
        case 80:
            if (Schreiben()) return Code(PC_CODE_NICHT_ERLAUBT);
            a.lIndex = 1;
            CanIoDiagnoseSenden();
            return;
        default: return Code(PC_CODE_UNBEKANNT);
    }
}

void PcDiagnoseFertig() {
    const uint32_t sub = PcAuftrag.lSubBefehl.load();
    if (sub != 36 && sub != 37) PcAuftrag.bErledigt = 1;
}
