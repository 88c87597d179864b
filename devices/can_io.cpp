// The CAN I/O module machine: brings a CANopen bus coupler (node records
// 16..31) into operation and serves it afterwards.
//
// One call per 1-ms control cycle does at most one step and queues at most one
// frame; it never waits. The machine identifies the node, checks that it is
// there, resets it, reads its block counts, puts it into pre-operational,
// writes the configuration list of its module type (and, for the MBM-C, its
// analogue lists), starts it, asks its special terminals for their types and
// then stays in state 22, where it serves the counter, bus-terminal and
// terminal-register requests of the sequence statements. Faults end in one of
// the error states with a system error carrying the node's CAN-ID.
//
// The process data of a running node are moved by the master (input PDOs into
// Eingaenge, the output flush sends Ausgaenge); the heartbeat is watched by the
// master's once-per-second supervision.
#include <cstdint>
#include <cstring>

#include "can/classification.h"
#include "can/configuration.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "devices/devices.h"
#include "devices/node_steps.h"
#include "devices/parsers.h"
#include "platform/shared.h"

// Each 1-ms call of CANIO_Zustandsmaschine first runs the request intake, then steps the current
// state, either through the BLOCK_LESEN table or through the switch. Every step function works on
// the node record tMCSD and shares its state, step number (Schritt), countdown lSchrittTimeout and
// SDO answer buffer with the common node helpers. When a frame cannot be queued, the step returns
// unchanged and tries again on the next call. CANIO_EmergencyEmpfangen runs on the receive side
// and only stores the EMCY data and sets state 34; the delayed report is left to the machine.
#define CANIO_ZUSTAND(nummer, name) #nummer " " #name
// The macro stringizes each pair into one name, so CANIO_ZUSTAND(3, CANIO_ERKANNT) becomes "3
// CANIO_ERKANNT". A row's index must equal its state number. A name longer than
// CANIO_ZUSTANDS_NAMEN_LAENGE minus one, counting its terminating zero, does not compile.
const char CANIO_ZustandsNamen[CANIO_ANZAHL_ZUSTAENDE][CANIO_ZUSTANDS_NAMEN_LAENGE] = {
    CANIO_ZUSTAND(0, CANIO_IST_IN_GRUNDSTELLUNG),
    CANIO_ZUSTAND(1, CANIO_HOLE_VOM_SLAVE_DEVICE_TYPE),
    CANIO_ZUSTAND(2, CANIO_PRUEFE_OB_DEVICE_TYPE_DA),
    CANIO_ZUSTAND(3, CANIO_ERKANNT),
    CANIO_ZUSTAND(4, CANIO_SET_RESET_NODE),
    CANIO_ZUSTAND(5, CANIO_WARTEZEIT_NACH_SET_RESET_NODE),
    CANIO_ZUSTAND(6, CANIO_STARTE_INITIALISIERUNG),
    CANIO_ZUSTAND(7, CANIO_GET_ANZAHL_INPUT_MODULE),
    CANIO_ZUSTAND(8, CANIO_GET_ANZAHL_16BIT_INPUT_MODULE),
    CANIO_ZUSTAND(9, CANIO_GET_ANZAHL_OUTPUT_MODULE),
    CANIO_ZUSTAND(10, CANIO_GET_ANZAHL_16BIT_OUTPUT_MODULE),
    CANIO_ZUSTAND(11, CANIO_GET_ANZAHL_AD_WANDLER),
    CANIO_ZUSTAND(12, CANIO_GET_ANZAHL_DA_WANDLER),
    CANIO_ZUSTAND(13, CANIO_GET_COUNTER_TYPE),
    CANIO_ZUSTAND(14, CANIO_GET_ANZAHL_COUNTER),
    CANIO_ZUSTAND(15, CANIO_SET_ENTER_PREOPERATIONAL_NODE),
    CANIO_ZUSTAND(16, CANIO_WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE),
    CANIO_ZUSTAND(17, CANIO_SET_PDO_MAPPING),
    CANIO_ZUSTAND(18, CANIO_PRUEFE_OB_INIT_AD_WANDLER),
    CANIO_ZUSTAND(19, CANIO_PRUEFE_OB_INIT_DA_WANDLER),
    CANIO_ZUSTAND(20, CANIO_SET_START_NODE),
    CANIO_ZUSTAND(21, CANIO_WARTEZEIT_NACH_SET_START_NODE),
    CANIO_ZUSTAND(22, CANIO_IST_INITIALISIERT),
    CANIO_ZUSTAND(23, CANIO_WARTE_AUF_NODE_GUARD_ANTWORT),
    CANIO_ZUSTAND(24, CANIO_NODE_GUARD_ERROR_ERKANNT),
    CANIO_ZUSTAND(25, CANIO_NODE_GUARD_ERROR),
    CANIO_ZUSTAND(26, CANIO_INIT_AD_WANDLER),
    CANIO_ZUSTAND(27, CANIO_INIT_DA_WANDLER),
    CANIO_ZUSTAND(28, CANIO_SDO_TIME_OUT_ERROR_ERKANNT),
    CANIO_ZUSTAND(29, CANIO_SDO_TIME_OUT_ERROR),
    CANIO_ZUSTAND(30, CANIO_SDO_KOMMUNIKATIONS_ERROR_ERKANNT),
    CANIO_ZUSTAND(31, CANIO_SDO_KOMMUNIKATIONS_ERROR),
    CANIO_ZUSTAND(32, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT),
    CANIO_ZUSTAND(33, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR),
    CANIO_ZUSTAND(34, CANIO_FEHLER_LEISTUNGSTEIL_ERKANNT),
    CANIO_ZUSTAND(35, CANIO_FEHLER_LEISTUNGSTEIL_ERKANNT_MELDEN),
    CANIO_ZUSTAND(36, CANIO_FEHLER_LEISTUNGSTEIL),
    CANIO_ZUSTAND(37, PMA_SDO_LESE_INTEGER),
    CANIO_ZUSTAND(38, PMA_SDO_LESE_FLOAT),
    CANIO_ZUSTAND(39, PMA_SDO_SCHREIBE_INTEGER),
    CANIO_ZUSTAND(40, PMA_SDO_SCHREIBE_FLOAT),
    CANIO_ZUSTAND(41, CANIO_TxPDO2_SET_COUNTERA_WERT),
    CANIO_ZUSTAND(42, CANIO_TxPDO3_SET_COUNTERB_WERT),
    CANIO_ZUSTAND(43, CANIO_TxPDO2_SEND_COUNTERA_DATA),
    CANIO_ZUSTAND(44, CANIO_TxPDO3_SEND_COUNTERB_DATA),
    CANIO_ZUSTAND(45, CAN_ABC_MODBUS_HOLE_PDO_DATEN),
    CANIO_ZUSTAND(46, CANIO_FEHLER_NODEGUARDBUFFER_BELEGT_ERKANNT),
    CANIO_ZUSTAND(47, CANIO_NODEGUARD_KOMMUNIKATIONS_ERROR_ERKANNT),
    CANIO_ZUSTAND(48, CANIO_NODE_GUARD_ERROR_OPERATIONAL_MODE_ERKANNT),
    CANIO_ZUSTAND(49, CANIO_ANZAHL_BUSKLEMMEN_SOLLEN_GELESEN_WERDEN),
    CANIO_ZUSTAND(50, CANIO_REGISTERWERT_SOLL_GELESEN_WERDEN),
    CANIO_ZUSTAND(51, CANIO_REGISTERWERT_SOLL_BESCHRIEBEN_WERDEN),
};
#undef CANIO_ZUSTAND

using namespace canio;

namespace {

// All times count calls of the machine, so at one call per 1-ms cycle, 1000 is about one second
// and 100 about a tenth.
constexpr int32_t SDO_ZEIT = 1000;            // calls per SDO exchange
constexpr int32_t RESET_WARTEZEIT = 1000;      // calls after the reset command
constexpr int32_t PREOP_WARTEZEIT = 100;       // calls after the pre-operational command
constexpr int32_t START_WARTEZEIT = 2000;      // calls waiting for the heartbeat after start node
constexpr int32_t ERSTE_ABFRAGE_ZEIT = 100;    // first special-terminal query
constexpr int32_t ABFRAGE_ZEIT = 1000;         // the other special-terminal queries
constexpr int32_t ZAEHLER_VORGABE_ZEIT = 1000;  // a whole counter preset
constexpr int32_t ZAEHLER_MODUS_ZEIT = 100;     // per counter-mode frame
constexpr int32_t EMCY_VERZOEGERUNG = 200;      // calls before an EMCY fault is reported

// Command byte used by SdoSchreiben4 for every four-byte download of the terminal-register object.
constexpr uint8_t SDO_SCHREIBEN_4 = 0x23;
constexpr uint8_t SDO_EXPEDITED_4 = 0x43;

// The terminal-register object: sub 0 gives the bus-terminal count, and sub n addresses terminal n
// for the register read and write sequences.
constexpr uint16_t OBJ_KLEMMENREGISTER = 0x4501;

// Bit of the counter record's cStatus that ZaehlerVorgabe waits on: first for it to be set, then,
// after the data frame, for it to clear again.
constexpr uint32_t ZAEHLER_VORGABE_QUITTUNG = 0x04;  // status bit: preset acknowledged
// Register number that receives the code word in the first step of RegisterSchreiben.
constexpr uint8_t ZAEHLER_CODEWORT_REGISTER = 31;

// System error numbers: 310 is reported by KommunikationsZeitFehler, 323 by EmergencyMelden.
constexpr int32_t FEHLER_KOMMUNIKATION = 310;
constexpr int32_t FEHLER_EMERGENCY = 323;

// EMCY code that CANIO_EmergencyEmpfangen drops for the three node types tested first there; other
// types fault on it as on any non-zero code.
constexpr uint16_t EMCY_IGNORIERT_FESTO = 0x3320;

// Query frames of a special terminal, data bytes 0..5 (length 6).
constexpr uint8_t ABFRAGE_Q1 = 0x80;  // register 0
constexpr uint8_t ABFRAGE_Q2 = 0x88;  // register 8: the terminal type
constexpr uint8_t ABFRAGE_Q3 = 0x00;  // back to process data

// Shared end of start-up, reached from NachStart or SonderklemmenTypen: enters state 22, stamps
// the cycle tick when it became running and clears the initialisation flag.
void InBetrieb(tMCSD& k) {
    ZustandSetzen(k, CANIO_IST_INITIALISIERT);
    k.lTime_CANIO_IST_INITIALISIERT = ZyklusZaehler.lZyklusTick.load();
    k.bInitialisierungLaeuft = 0;
}

// A download of four bytes, sent with the command byte 0x23 as it stands.
bool SdoSchreiben4(tMCSD& k, uint16_t index, uint8_t sub, const uint8_t wert[4]) {
    // The bytes are packed low byte first. For example, {0x35, 0x12, 31, 0x81} gives w =
    // 0x811F1235.
    const uint32_t w = static_cast<uint32_t>(wert[0]) | static_cast<uint32_t>(wert[1]) << 8 |
                       static_cast<uint32_t>(wert[2]) << 16 | static_cast<uint32_t>(wert[3]) << 24;
    // The request carries length 4 and SDO_ZEIT (1000 calls) as its time limit; it returns true
    // only when queued, otherwise the caller stays on its step and retries.
    CanSdoAnfrageLaden(k, SDO_SCHREIBEN_4, index, sub, w, 4, SDO_ZEIT);
    return CanSendeSdoAnfrage(k) == 0;
}

// Reads a 16-bit value low byte first from the SDO answer. With byte 4, answer bytes 0x0A and 0x01
// give 0x010A, which is 266.
uint16_t AntwortWort(const tMCSD& k, int byte) {
    return static_cast<uint16_t>(k.acSDOAntwort[byte] | k.acSDOAntwort[byte + 1] << 8);
}

// N-register n := wert; a number outside the register file writes nothing.
void NRegisterSchreiben(uint32_t n, uint16_t wert) {
    // A null register file or a number at or beyond ANZAHL_N_REGISTER is ignored, so a bad
    // register number set by a statement cannot write outside the file.
    if (NRegister == nullptr || n >= static_cast<uint32_t>(ANZAHL_N_REGISTER)) return;
    // The value is widened without sign, so 0xFFFF is stored as 65535, not as -1.
    Speichere(NRegister[n], static_cast<int32_t>(wert));
}

bool ZaehlerKanalGueltig(uint32_t kanal) { return kanal < static_cast<uint32_t>(ANZAHL_ZAEHLER_KANAELE); }

// ---- request intake --------------------------------------------------------------------------

// A counter preset of terminal 0 (A) or 1 (B): its frame goes out, then the
// acknowledgement is awaited. True when the request was there.
bool ZaehlerVorgabeAnnehmen(tMCSD& k, int klemme) {
    // Picks the raw-data flag of terminal A or B; the flag stays set until the preset is finished
    // or dropped.
    std::atomic<uint8_t>& rohdaten = klemme == 0 ? k.bZaehler1Rohdaten : k.bZaehler2Rohdaten;
    // False lets the intake try the next, lower-priority request in the same call.
    if (rohdaten.load() == 0) return false;
    if (!ZaehlerKanalGueltig(klemme == 0 ? k.lZaehler1Kanal : k.lZaehler2Kanal)) {
        // No counter record to report to: the request is dropped.
        rohdaten = 0;
        // True still ends the intake for this call, so lower-priority requests wait one call.
        return true;
    }
    // If the frame cannot be queued, the flag stays set and the state stays 22, so the whole
    // intake repeats on the next call.
    if ((klemme == 0 ? CanSendeZaehlerA(k) : CanSendeZaehlerB(k)) == 0) {
        // One countdown of 1000 calls covers both steps of ZaehlerVorgabe, not each step.
        k.lSchrittTimeout = ZAEHLER_VORGABE_ZEIT;
        const int32_t neu = klemme == 0 ? CANIO_TxPDO2_SET_COUNTERA_WERT : CANIO_TxPDO3_SET_COUNTERB_WERT;
        Beginnen(k, neu, CANIO_IST_INITIALISIERT);
    }
    return true;
}

// The counter-mode frames of terminal 0 (A) or 1 (B); true when asked for.
bool ZaehlerModusAnnehmen(tMCSD& k, int klemme) {
    // The request flag is not cleared here; ZaehlerModus clears it when its frame list ends or an
    // answer times out, so it is only taken again after that.
    if ((klemme == 0 ? k.cZaehler1AbfrageAnfordern : k.cZaehler2AbfrageAnfordern).load() == 0) return false;
    (klemme == 0 ? k.lZaehler1AbfrageGesendet : k.lZaehler2AbfrageGesendet) = 0;
    const int32_t neu = klemme == 0 ? CANIO_TxPDO2_SEND_COUNTERA_DATA : CANIO_TxPDO3_SEND_COUNTERB_DATA;
    Beginnen(k, neu, CANIO_IST_INITIALISIERT);
    return true;
}

// A one-shot request of the running node: cleared as its state begins.
bool AuftragAnnehmen(tMCSD& k, std::atomic<uint8_t>& anforderung, int32_t neu) {
    // The flag is cleared before the work starts, so a request set again while it runs is taken on
    // a later return to state 22.
    if (anforderung.load() == 0) return false;
    anforderung = 0;
    Beginnen(k, neu, CANIO_IST_INITIALISIERT);
    return true;
}

// The requests of the sequence statements, in state 22.
void BetriebsAnforderungen(tMCSD& k) {
    // The order is the priority: preset A, preset B, mode A, mode B, bus-terminal count, register
    // read, register write. Short-circuiting starts at most one per call.
    if (ZaehlerVorgabeAnnehmen(k, 0) || ZaehlerVorgabeAnnehmen(k, 1)) return;
    if (ZaehlerModusAnnehmen(k, 0) || ZaehlerModusAnnehmen(k, 1)) return;
    if (AuftragAnnehmen(k, k.bBusklemmenAnzahlLesen, CANIO_ANZAHL_BUSKLEMMEN_SOLLEN_GELESEN_WERDEN)) return;
    if (AuftragAnnehmen(k, k.bKlemmenRegisterLesen, CANIO_REGISTERWERT_SOLL_GELESEN_WERDEN)) return;
    AuftragAnnehmen(k, k.bKlemmenRegisterSchreiben, CANIO_REGISTERWERT_SOLL_BESCHRIEBEN_WERDEN);
}

void AnforderungenAnnehmen(tMCSD& k) {
    // The operating requests are looked at only when StartAnforderungenAnnehmen returns true. It
    // is given the running state, the initialisation start state and the end-state test.
    if (StartAnforderungenAnnehmen(k, CANIO_IST_INITIALISIERT, CANIO_STARTE_INITIALISIERUNG, IstEndZustand))
        BetriebsAnforderungen(k);
}

// ---- reset and block counts --------------------------------------------------------------------

void ResetSenden(tMCSD& k) {
    // If the reset command cannot be queued, the state stays at 4 and it is sent again on the next
    // call.
    if (CanSetResetNode(static_cast<uint8_t>(k.wKnotenId)) != 0) return;
    k.lSchrittTimeout = RESET_WARTEZEIT;
    // NachResetPruefen steps state 5 on this 1000-call countdown and goes to the communication
    // time-out state when it fails.
    Wechseln(k, CANIO_WARTEZEIT_NACH_SET_RESET_NODE);
}

// One row per block-count state: the state, the object index read at sub 0, the member that takes
// the count and the state that follows. The member pointer lets one function fill all seven
// counts.
struct tBlockLesen {
    int32_t zustand;
    uint16_t index;
    uint16_t tMCSD::*feld;
    int32_t naechster;
};
// The rows form the chain 7, 8, 9, 10, 11, 12, 14 and then 15. CANIO_Zustandsmaschine scans this
// table before its switch, so these states have no case there; state 13 is reached only after
// start.
constexpr tBlockLesen BLOCK_LESEN[] = {
    {CANIO_GET_ANZAHL_INPUT_MODULE, 0x6000, &tMCSD::wAnzahlDigitalEinBloecke, CANIO_GET_ANZAHL_16BIT_INPUT_MODULE},
    {CANIO_GET_ANZAHL_16BIT_INPUT_MODULE, 0x6100, &tMCSD::wAnzahl16BitEinBloecke, CANIO_GET_ANZAHL_OUTPUT_MODULE},
    {CANIO_GET_ANZAHL_OUTPUT_MODULE, 0x6200, &tMCSD::wAnzahlDigitalAusBloecke, CANIO_GET_ANZAHL_16BIT_OUTPUT_MODULE},
    {CANIO_GET_ANZAHL_16BIT_OUTPUT_MODULE, 0x6300, &tMCSD::wAnzahl16BitAusBloecke, CANIO_GET_ANZAHL_AD_WANDLER},
    {CANIO_GET_ANZAHL_AD_WANDLER, 0x6401, &tMCSD::wAnzahlAdWandler, CANIO_GET_ANZAHL_DA_WANDLER},
    {CANIO_GET_ANZAHL_DA_WANDLER, 0x6411, &tMCSD::wAnzahlDaWandler, CANIO_GET_ANZAHL_COUNTER},
    {CANIO_GET_ANZAHL_COUNTER, 0x2C00, &tMCSD::wAnzahlSonderklemmen, CANIO_SET_ENTER_PREOPERATIONAL_NODE},
};

// Channel kinds of the node's analogue channels in the system configuration
// (only CAN-IDs 17..32 have channels).
void AnalogEingangsArtenSetzen(const tMCSD& k) {
    // Only IDs 17..32 map to channels, four per node. For example, ID 20 channel 2 gives index 4 *
    // 3 + 1 = 13.
    const uint32_t id = k.wKnotenId;
    if (id < 17 || id > 32) return;
    tSystemkonfiguration& s = Systemkonfiguration;
    // At most four channels are marked even if more converters are reported. With zero converters
    // nothing is written, not even the global flag.
    for (uint32_t kanal = 1; kanal <= 4 && kanal <= k.wAnzahlAdWandler; ++kanal) {
        Speichere(s.lAnalogEingangArt[4 * (id - 17) + kanal - 1], 2u);
        Speichere(s.bAnalogEingaengeVorhanden, 1);
    }
}

void AnalogAusgangsArtenSetzen(const tMCSD& k) {
    const uint32_t id = k.wKnotenId;
    if (id < 17 || id > 32) return;
    tSystemkonfiguration& s = Systemkonfiguration;
    bool eines = false;
    // Unlike the inputs, all four flags are written, so stale outputs are cleared. For example, 3
    // converters give 1, 1, 1, 0.
    for (uint32_t kanal = 1; kanal <= 4; ++kanal) {
        const bool ausgang = kanal <= k.wAnzahlDaWandler;
        Speichere(s.lAnalogAusgangVorhanden[4 * (id - 17) + kanal - 1], ausgang ? 1u : 0u);
        eines = eines || ausgang;
    }
    // The global flag is only ever set here, never cleared, since other nodes may have outputs.
    if (eines) Speichere(s.bAnalogAusgaengeVorhanden, 1);
}

void BlockAnzahlLesen(tMCSD& k, const tBlockLesen& b) {
    // Only the BK5120 type is asked for its special-terminal count. Every other type gets zero and
    // moves on in the same call without an SDO.
    if (b.zustand == CANIO_GET_ANZAHL_COUNTER && k.lType.load() != IO_TYP_BK5120) {
        k.wAnzahlSonderklemmen = 0;
        Wechseln(k, b.naechster);
        return;
    }
    // Step 0 queues the read of sub 0. When queuing fails, step 0 repeats on the next call.
    if (Schritt(k) == 0) {
        if (SdoLesen(k, b.index, 0)) SchrittSetzen(k, 1);
        return;
    }
    switch (CanSdoWarten(k)) {
        case SDO_ERFOLG:
            // Only answer byte 4 is taken, so a count is always 0..255 even though the field is 16
            // bits wide.
            k.*b.feld = k.acSDOAntwort[4];
            // The analogue channel kinds are written as soon as their count is known, before the
            // node is configured.
            if (b.zustand == CANIO_GET_ANZAHL_AD_WANDLER) AnalogEingangsArtenSetzen(k);
            if (b.zustand == CANIO_GET_ANZAHL_DA_WANDLER) AnalogAusgangsArtenSetzen(k);
            Wechseln(k, b.naechster);
            break;
        case SDO_ABBRUCH:
            // An abort is taken as a count of zero, and the chain goes on.
            k.*b.feld = 0;
            Wechseln(k, b.naechster);
            break;
        case SDO_ZEITUEBERSCHREITUNG:
            // Back to where the initialisation was asked for; it stays running.
            Zurueck(k);
            break;
        default:
            // Any other result means the exchange is still running; the state is kept for the next
            // call.
            break;
    }
}

// ---- configuration ------------------------------------------------------------------------------

void PreoperationalWarten(tMCSD& k) {
    // Until the pre-operational pause has run out, this returns without doing anything.
    if (!WartezeitUm(k)) return;
    // The configuration list is loaded once here; state 17 then sends it over as many calls as it
    // needs.
    CANIO_LadeKonfigurationsListe(k);
    // The state that started the configuration (16) is remembered in the stored status.
    k.lAktionUndKommunikationStatusGespeichert = Zustand(k);
    Wechseln(k, CANIO_SET_PDO_MAPPING);
}

void PreoperationalSenden(tMCSD& k) {
    // The pause only begins once the command is queued.
    if (CanSetEnterPreoperationalNode(static_cast<uint8_t>(k.wKnotenId)) != 0) return;
    // The 100-call pause starts only after the command is queued.
    k.lSchrittTimeout = PREOP_WARTEZEIT;
    ZustandSetzen(k, CANIO_WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE);
    // This call already counts as the first call of the pause.
    PreoperationalWarten(k);
}

void KonfigurationsListe(tMCSD& k) {
    // ListeSenden returns true once the whole list is sent; until then state 17 repeats.
    if (!ListeSenden(k, false)) return;
    // For the IP1001 type, the RPDO length and the analogue and special-terminal counts are
    // zeroed. It goes straight to start node, skipping the analogue checks and the terminal-type
    // queries.
    if (k.lType.load() == IO_TYP_IP1001) {
        k.cRpdoLaenge[0] = 0;
        k.wAnzahlAdWandler = 0;
        k.wAnzahlDaWandler = 0;
        k.wAnzahlSonderklemmen = 0;
        ZustandSetzen(k, CANIO_SET_START_NODE);
    } else {
        ZustandSetzen(k, CANIO_PRUEFE_OB_INIT_AD_WANDLER);
    }
}

void StartSenden(tMCSD& k) {
    if (CanSetStartNode(static_cast<uint8_t>(k.wKnotenId)) != 0) return;
    // The node then has up to 2000 calls to show a heartbeat.
    k.lSchrittTimeout = START_WARTEZEIT;
    // The flag is cleared before the wait so that only a heartbeat seen after start-node counts.
    k.cHeartbeatEmpfangen = 0;
    ZustandSetzen(k, CANIO_WARTEZEIT_NACH_SET_START_NODE);
}

void NachStart(tMCSD& k) {
    // Herunterzaehlen returns the countdown before its decrement, so the wait holds while that
    // value is at least 1 and no heartbeat has come.
    const int32_t vorher = Herunterzaehlen(k);
    // A node that sends nothing is taken as running once the wait is over.
    if (vorher >= 1 && k.cHeartbeatEmpfangen.load() == 0) return;
    // A node with special terminals has their types asked for (state 13) before it is counted as
    // running.
    if (k.wAnzahlSonderklemmen != 0) {
        Wechseln(k, CANIO_GET_COUNTER_TYPE);
    } else {
        InBetrieb(k);
    }
}

// ---- special terminals ---------------------------------------------------------------------------

// Terminal 0 (A) answers on 0x280 + id + 48 and listens on 0x300 + id + 48,
// terminal 1 (B) on 0x380 / 0x400 + id + 48.
std::atomic<uint8_t>& AntwortDa(tMCSD& k, int klemme) {
    return klemme == 0 ? k.bZusatzPdo2Empfangen : k.bZusatzPdo3Empfangen;
}
const uint8_t* Antwort(const tMCSD& k, int klemme) {
    return klemme == 0 ? k.acZusatzPdo2Daten : k.acZusatzPdo3Daten;
}

// A frame to the terminal: the template with the terminal's arbitration bytes.
int KlemmenTelegrammSenden(const tMCSD& k, int klemme, CanTelegrammVorlage t) {
    // The terminal's offset (0x60 for A, 0x80 for B) is added to the first arbitration byte of the
    // node's base, and the second byte is copied. The template is taken by value, so the caller's
    // list entry stays unchanged.
    t.acArbitration[0] = static_cast<uint8_t>(k.acArbitration48[0] + (klemme == 0 ? 0x60 : 0x80));
    t.acArbitration[1] = k.acArbitration48[1];
    return CanSendeTelegramm(&t);
}

bool AbfrageSenden(tMCSD& k, int klemme, uint8_t steuer, int32_t zeit) {
    // The answer flag is cleared before sending so that only an answer to this query counts.
    AntwortDa(k, klemme) = 0;
    // Value-initialised: every data byte but byte 0 goes out as zero.
    CanTelegrammVorlage t{};
    t.acDaten[0] = steuer;
    t.cLaenge = 6;
    if (KlemmenTelegrammSenden(k, klemme, t) != 0) return false;
    // The wait starts only once the frame is queued; false makes the caller retry the same step.
    k.lSchrittTimeout = zeit;
    return true;
}

// Steps 0..5 serve terminal A and 6..11 serve terminal B. s / 6 picks the terminal and s % 6 the
// phase, so s = 9 is terminal B in phase 3, waiting for its type.
void SonderklemmenTypen(tMCSD& k) {
    const int32_t s = Schritt(k);
    // An out-of-range step restarts at 0 and does nothing else this call.
    if (s < 0 || s > 11) {
        SchrittSetzen(k, 0);
        return;
    }
    // The answer flag is read before the switch; only phases 1, 3 and 5 use it.
    const int klemme = s / 6;
    const bool da = AntwortDa(k, klemme).load() != 0;
    switch (s % 6) {
        case 0:
            if (AbfrageSenden(k, klemme, ABFRAGE_Q1, ERSTE_ABFRAGE_ZEIT)) SchrittSetzen(k, s + 1);
            break;
        case 1:
            // An unanswered first query only ends its wait.
            if (da || k.lSchrittTimeout < 1)
                SchrittSetzen(k, s + 1);
            else
                k.lSchrittTimeout -= 1;
            break;
        case 2:
        case 4:
            if (AbfrageSenden(k, klemme, s % 6 == 2 ? ABFRAGE_Q2 : ABFRAGE_Q3, ABFRAGE_ZEIT)) SchrittSetzen(k, s + 1);
            break;
        case 3:
            if (k.lSchrittTimeout < 1) {
                Wechseln(k, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT);
            } else if (da) {
                const uint8_t* a = Antwort(k, klemme);
                // The type is answer byte 2 (high) and byte 1 (low). For example, a[2] = 0x01 and
                // a[1] = 0x2C give 0x012C, which is 300.
                const uint16_t typ = static_cast<uint16_t>(a[2] * 256 + a[1]);
                (klemme == 0 ? k.wSonderklemme1Typ : k.wSonderklemme2Typ) = typ;
                SchrittSetzen(k, s + 1);
            } else {
                k.lSchrittTimeout -= 1;
            }
            break;
        case 5:
            if (k.lSchrittTimeout < 1) {
                Wechseln(k, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT);
            } else if (da) {
                // Terminal B is queried only when at least two special terminals were counted.
                // After terminal B, or with a single terminal, the node goes into operation.
                if (klemme == 0 && k.wAnzahlSonderklemmen >= 2) {
                    SchrittSetzen(k, s + 1);
                } else {
                    SchrittSetzen(k, 0);
                    InBetrieb(k);
                }
            } else {
                k.lSchrittTimeout -= 1;
            }
            break;
        default:
            break;
    }
}

// ---- counter terminals ----------------------------------------------------------------------------

void ZaehlerVorgabe(tMCSD& k, int klemme) {
    // The 1000-call countdown set at intake runs over both steps. When it has run out before the
    // handshake ends, communication time-out follows.
    if (Herunterzaehlen(k) < 1) {
        Wechseln(k, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT);
        return;
    }
    const uint32_t kanal = klemme == 0 ? k.lZaehler1Kanal : k.lZaehler2Kanal;
    if (!ZaehlerKanalGueltig(kanal)) {
        // The record was changed under the request: nothing to report to.
        (klemme == 0 ? k.bZaehler1Rohdaten : k.bZaehler2Rohdaten) = 0;
        Zurueck(k);
        return;
    }
    tCntDaten& r = atCntDaten[kanal];
    // The handshake: in step 0, wait for the acknowledge bit, then send the data frame; in step 1,
    // wait for the bit to clear.
    const bool quittiert = (r.cStatus.load() & ZAEHLER_VORGABE_QUITTUNG) != 0;
    if (Schritt(k) == 0) {
        if (!quittiert) return;
        const int gesendet = klemme == 0 ? CanSendeZaehlerADaten(k) : CanSendeZaehlerBDaten(k);
        if (gesendet == 0) SchrittSetzen(k, 1);
        return;
    }
    // After the bit has cleared, the raw-data request is dropped and the counter record gets
    // cAnforderung = 1.
    if (quittiert) return;
    (klemme == 0 ? k.bZaehler1Rohdaten : k.bZaehler2Rohdaten) = 0;
    r.cAnforderung = 1;
    Zurueck(k);
}

// Sends the terminal's mode frames one at a time, each waiting up to 100 calls for an answer. For
// example, with a count of 3, frames 0, 1 and 2 are answered, and the next call finds index 3 and
// ends the request.
void ZaehlerModus(tMCSD& k, int klemme) {
    std::atomic<uint8_t>& anforderung = klemme == 0 ? k.cZaehler1AbfrageAnfordern : k.cZaehler2AbfrageAnfordern;
    int32_t& index = klemme == 0 ? k.lZaehler1AbfrageGesendet : k.lZaehler2AbfrageGesendet;
    const int32_t anzahl = klemme == 0 ? k.lZaehler1AbfrageAnzahl : k.lZaehler2AbfrageAnzahl;
    const CanTelegrammVorlage*& naechstes = klemme == 0 ? k.pZaehler1Abfrage : k.pZaehler2Abfrage;
    // A reached count or a null list ends the request normally.
    if (index >= anzahl || naechstes == nullptr) {
        anforderung = 0;
        Zurueck(k);
        return;
    }
    if (Schritt(k) == 0) {
        AntwortDa(k, klemme) = 0;
        // The pointer and the count advance only once the frame is queued, so a failed send
        // repeats the same frame.
        if (KlemmenTelegrammSenden(k, klemme, *naechstes) != 0) return;
        naechstes += 1;
        index += 1;
        k.lSchrittTimeout = ZAEHLER_MODUS_ZEIT;
        SchrittSetzen(k, 1);
        return;
    }
    // A missing answer clears the request before the error, so it is not taken again after a
    // restart.
    if (k.lSchrittTimeout < 1) {
        anforderung = 0;
        Wechseln(k, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT);
    } else if (AntwortDa(k, klemme).load() != 0) {
        SchrittSetzen(k, 0);
    } else {
        k.lSchrittTimeout -= 1;
    }
}

// ---- bus terminals -------------------------------------------------------------------------------

void BusklemmenAnzahl(tMCSD& k) {
    // Reads sub 0 of the terminal-register object; the answer word (bytes 4..5) goes into the
    // N-register the statement named.
    if (Schritt(k) == 0) {
        if (SdoLesen(k, OBJ_KLEMMENREGISTER, 0)) SchrittSetzen(k, 1);
        return;
    }
    if (!SdoAntwort(k)) return;
    NRegisterSchreiben(k.lBusklemmenAnzahlNRegister, AntwortWort(k, 4));
    Zurueck(k);
    // The done flag is set only after the return, so a statement that sees it finds the N-register
    // already written.
    k.bBusklemmenAnzahlGelesen = 1;
}

// Only the low byte of each statement-set value is used, so terminal 260 addresses sub 4.
uint8_t KlemmenSub(const tMCSD& k) { return static_cast<uint8_t>(k.wKlemmenNummer & 0xFF); }
uint8_t KlemmenKanal(const tMCSD& k) { return static_cast<uint8_t>(k.wKlemmenKanal & 0xFF); }
uint8_t KlemmenRegister(const tMCSD& k) { return static_cast<uint8_t>(k.wKlemmenRegisterNummer & 0xFF); }

// Write {0, 0, register, channel} to sub = terminal, then read the same sub, then store the answer
// word. For example, register 8 on channel 1 goes out as 0x01080000.
void RegisterLesen(tMCSD& k) {
    switch (Schritt(k)) {
        case 0: {
            const uint8_t wert[4] = {0, 0, KlemmenRegister(k), KlemmenKanal(k)};
            if (SdoSchreiben4(k, OBJ_KLEMMENREGISTER, KlemmenSub(k), wert)) SchrittSetzen(k, 1);
            break;
        }
        case 1:
            // The answer stays valid until the read is queued.
            if (SdoAntwort(k) && SdoLesen(k, OBJ_KLEMMENREGISTER, KlemmenSub(k))) SchrittSetzen(k, 2);
            break;
        case 2:
            if (!SdoAntwort(k)) break;
            NRegisterSchreiben(k.wKlemmenRegisterNRegister, AntwortWort(k, 4));
            Zurueck(k);
            k.bKlemmenRegisterGelesen = 1;
            break;
        default:
            // An unexpected step restarts the sequence at step 0.
            SchrittSetzen(k, 0);
            break;
    }
}

void RegisterSchreiben(tMCSD& k) {
    // The channel byte is sent with bit 7 set in both writes of this sequence.
    const uint8_t kanal = static_cast<uint8_t>(KlemmenKanal(k) | 0x80);
    switch (Schritt(k)) {
        case 0: {
            // Code word 0x1235 into register 31 opens the terminal for writes.
            const uint8_t wert[4] = {0x35, 0x12, ZAEHLER_CODEWORT_REGISTER, kanal};
            if (SdoSchreiben4(k, OBJ_KLEMMENREGISTER, KlemmenSub(k), wert)) SchrittSetzen(k, 1);
            break;
        }
        case 1: {
            if (!SdoAntwort(k)) break;
            // Only the low 16 bits of the value go out, so 0x12345 is written as 0x2345.
            const uint32_t v = static_cast<uint32_t>(k.lKlemmenRegisterWert);
            const uint8_t wert[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), KlemmenRegister(k), kanal};
            // The steps run 0, 1, 3; any other step, 2 included, restarts at 0.
            if (SdoSchreiben4(k, OBJ_KLEMMENREGISTER, KlemmenSub(k), wert)) SchrittSetzen(k, 3);
            break;
        }
        case 3:
            if (!SdoAntwort(k)) break;
            Zurueck(k);
            // As with the reads, the done flag follows the return.
            k.bKlemmenRegisterGeschrieben = 1;
            break;
        default:
            SchrittSetzen(k, 0);
            break;
    }
}

// ---- error states --------------------------------------------------------------------------------

void KommunikationsZeitFehler(tMCSD& k) {
    // The error carries the node object. The SDO trace is saved, and pending requests are cleared
    // before the end state 33, so none restarts the node by itself.
    FehlerMitObjekt(k, FEHLER_KOMMUNIKATION);
    SdoTraceSichern(k);
    AnforderungenLoeschen(k);
    ZustandSetzen(k, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR);
}

void EmergencyMelden(tMCSD& k) {
    // Holds for the 200-call delay armed in state 34 before reporting.
    if (!WartezeitUm(k)) return;
    // The report carries the node ID and both EMCY words.
    FehlerMitDreiWertenNummerAn({k.wKnotenId, FEHLER_ACHSE_BLEIBT}, FEHLER_EMERGENCY, k.wKnotenId,
                                static_cast<int32_t>(k.lEmergencyDaten1), static_cast<int32_t>(k.lEmergencyDaten2));
    SdoTraceSichern(k);
    // The stored status is set to the running state before the end state 36.
    k.lAktionUndKommunikationStatusGespeichert = CANIO_IST_INITIALISIERT;
    ZustandSetzen(k, CANIO_FEHLER_LEISTUNGSTEIL);
}

}  // namespace

void CANIO_Zustandsmaschine(tMCSD& k) {
    // The state is read only after the intake, so whatever state the intake leaves is the one
    // stepped in this call.
    AnforderungenAnnehmen(k);
    const int32_t z = Zustand(k);
    // Block-count states are handled by their table row and never reach the switch.
    for (const tBlockLesen& b : BLOCK_LESEN) {
        if (b.zustand == z) {
            BlockAnzahlLesen(k, b);
            return;
        }
    }
    switch (z) {
        case CANIO_HOLE_VOM_SLAVE_DEVICE_TYPE:
            Identifizieren(k, false);
            break;
        case CANIO_PRUEFE_OB_DEVICE_TYPE_DA:
            AnwesenheitPruefen(k, IstIoProfil);
            break;
        case CANIO_SET_RESET_NODE:
            ResetSenden(k);
            break;
        case CANIO_WARTEZEIT_NACH_SET_RESET_NODE:
            NachResetPruefen(k, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT);
            break;
        case CANIO_STARTE_INITIALISIERUNG:
            // State 6 only starts the block-count chain at its first row.
            Wechseln(k, CANIO_GET_ANZAHL_INPUT_MODULE);
            break;
        case CANIO_SET_ENTER_PREOPERATIONAL_NODE:
            PreoperationalSenden(k);
            break;
        case CANIO_WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE:
            PreoperationalWarten(k);
            break;
        case CANIO_SET_PDO_MAPPING:
            KonfigurationsListe(k);
            break;
        case CANIO_PRUEFE_OB_INIT_AD_WANDLER:
            // Only the MBM-C type with converters gets an analogue list. It is loaded once here
            // and sent over later calls in state 26; the outputs follow the same pattern in states
            // 19 and 27.
            if (k.lType.load() == IO_TYP_MURR_MBM_C && k.wAnzahlAdWandler > 0) {
                CANIO_LadeAnalogEingangListe(k);
                ZustandSetzen(k, CANIO_INIT_AD_WANDLER);
            } else {
                ZustandSetzen(k, CANIO_PRUEFE_OB_INIT_DA_WANDLER);
            }
            break;
        case CANIO_PRUEFE_OB_INIT_DA_WANDLER:
            if (k.lType.load() == IO_TYP_MURR_MBM_C && k.wAnzahlDaWandler > 0) {
                CANIO_LadeAnalogAusgangListe(k);
                ZustandSetzen(k, CANIO_INIT_DA_WANDLER);
            } else {
                ZustandSetzen(k, CANIO_SET_START_NODE);
            }
            break;
        case CANIO_INIT_AD_WANDLER:
            if (ListeSenden(k, true)) ZustandSetzen(k, CANIO_PRUEFE_OB_INIT_DA_WANDLER);
            break;
        case CANIO_INIT_DA_WANDLER:
            if (ListeSenden(k, true)) ZustandSetzen(k, CANIO_SET_START_NODE);
            break;
        case CANIO_SET_START_NODE:
            StartSenden(k);
            break;
        case CANIO_WARTEZEIT_NACH_SET_START_NODE:
            NachStart(k);
            break;
        case CANIO_GET_COUNTER_TYPE:
            SonderklemmenTypen(k);
            break;
        case CANIO_TxPDO2_SET_COUNTERA_WERT:
            ZaehlerVorgabe(k, 0);
            break;
        case CANIO_TxPDO3_SET_COUNTERB_WERT:
            ZaehlerVorgabe(k, 1);
            break;
        case CANIO_TxPDO2_SEND_COUNTERA_DATA:
            ZaehlerModus(k, 0);
            break;
        case CANIO_TxPDO3_SEND_COUNTERB_DATA:
            ZaehlerModus(k, 1);
            break;
        case CANIO_ANZAHL_BUSKLEMMEN_SOLLEN_GELESEN_WERDEN:
            BusklemmenAnzahl(k);
            break;
        case CANIO_REGISTERWERT_SOLL_GELESEN_WERDEN:
            RegisterLesen(k);
            break;
        case CANIO_REGISTERWERT_SOLL_BESCHRIEBEN_WERDEN:
            RegisterSchreiben(k);
            break;
        case CANIO_SDO_TIME_OUT_ERROR_ERKANNT:
            SdoZeitFehler(k);
            break;
        case CANIO_SDO_KOMMUNIKATIONS_ERROR_ERKANNT:
            SdoKommunikationsFehler(k);
            break;
        case CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT:
            KommunikationsZeitFehler(k);
            break;
        case CANIO_FEHLER_LEISTUNGSTEIL_ERKANNT:
            // Arms the 200-call delay once, then moves on to the reporting state.
            k.lSchrittTimeout = EMCY_VERZOEGERUNG;
            ZustandSetzen(k, CANIO_FEHLER_LEISTUNGSTEIL_ERKANNT_MELDEN);
            break;
        case CANIO_FEHLER_LEISTUNGSTEIL_ERKANNT_MELDEN:
            EmergencyMelden(k);
            break;
        default:
            // Idle, running and end states only take requests; states of the
            // other I/O machines have no step here.
            break;
    }
}

void CANIO_EmergencyEmpfangen(uint32_t knoten, const tCanEmpfangsTelegramm* t) {
    // A null frame or a node number at or beyond ANZAHL_KNOTEN is ignored.
    if (t == nullptr || knoten >= static_cast<uint32_t>(ANZAHL_KNOTEN)) return;
    tMCSD& k = atMCSD[knoten];
    const uint8_t* d = t->acDaten;
    // The error code is taken low byte first. The two data words are taken high byte first: bytes
    // 10 23 01 00 give code 0x2310 and Daten1 0x10230100.
    k.wEmergencyErrorCode = static_cast<uint16_t>(d[0] | d[1] << 8);
    k.cEmergencyErrorRegister = d[2];
    std::memcpy(k.acEmergencyError, d, 8);
    k.lEmergencyDaten1 = static_cast<uint32_t>(d[0]) << 24 | static_cast<uint32_t>(d[1]) << 16 |
                         static_cast<uint32_t>(d[2]) << 8 | d[3];
    k.lEmergencyDaten2 = static_cast<uint32_t>(d[4]) << 24 | static_cast<uint32_t>(d[5]) << 16 |
                         static_cast<uint32_t>(d[6]) << 8 | d[7];
    // The data are stored even for a reset frame, but the state is left as it is.
    if (k.wEmergencyErrorCode == 0) return;  // error reset

    const int32_t typ = k.lType.load();
    const int32_t z = Zustand(k);
    bool stoerung = false;
    // These three types fault only while running (22 or 23) and drop code 0x3320.
    if (typ == IO_TYP_FESTO_CPV || typ == IO_TYP_FESTO_FB14 || typ == IO_TYP_CTEU) {
        if (k.wEmergencyErrorCode == EMCY_IGNORIERT_FESTO) return;
        stoerung = z == CANIO_IST_INITIALISIERT || z == CANIO_WARTE_AUF_NODE_GUARD_ANTWORT;
    } else {
        // All other types also fault during the terminal queries (13), the start wait (21) and
        // state 25.
        stoerung = z == CANIO_GET_COUNTER_TYPE || z == CANIO_WARTEZEIT_NACH_SET_START_NODE ||
                   z == CANIO_IST_INITIALISIERT || z == CANIO_WARTE_AUF_NODE_GUARD_ANTWORT ||
                   z == CANIO_NODE_GUARD_ERROR;
    }
    // Only the state changes here; the machine arms the delay on its next call and reports after
    // it.
    if (stoerung) ZustandSetzen(k, CANIO_FEHLER_LEISTUNGSTEIL_ERKANNT);
}
