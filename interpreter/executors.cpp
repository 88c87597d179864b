// The executor table: the dispatch families, the constants the dispatch
// passes, the registrations and the call of an entry.
#include "interpreter/executors.h"

#include <mutex>

#include "core/history.h"
#include "interpreter/message_cmds.h"
#include "programs/opcodes.h"
#include "platform/mutex.h"

namespace {

using F = tBefehlsFamilie;

// One inclusive opcode range, from von to bis, that belongs to a single family. int16_t holds
// every opcode up to MAX_OPCODE. BefehlsFamilie scans the ranges in the order they appear, so
// where two ranges overlap, the earlier one decides.
struct tBereich {
    int16_t von;
    int16_t bis;
    F familie;
};

// Opcode ranges of the families, each from its first to its last opcode;
// every opcode not listed has no executor.
constexpr tBereich FAMILIEN[] = {
    // bit logic
    {OP_I_WARTE_0, OP_M_LOESCHEN, F::BitLogik},
    {OP_LD_I_0, OP_RES_M, F::BitLogik},
    {OP_LD_SM_0, OP_OR_SM_1, F::BitLogik},
    {OP_SET_M_BEREICH, OP_N_GETM_1, F::BitLogik},
    {OP_M_AUS_O, OP_XOR_SM_0, F::BitLogik},
    {OP_M_AUS_SM, OP_M_AUS_SM, F::BitLogik},
    // flow and tasks
    {OP_SPRUNG, OP_STORE_SPEICHERN, F::AblaufSteuerung},
    {OP_T_WARTEN, OP_T_REGISTER, F::AblaufSteuerung},
    {OP_G21_EINGANG_0, OP_G22_MERKER_1, F::AblaufSteuerung},
    {OP_G21_SYSTEMMERKER_0, OP_G22_SYSTEMMERKER_1, F::AblaufSteuerung},
    {OP_G401_WATCHDOG_AUS, OP_BREAK_MASCHINE, F::AblaufSteuerung},
    {OP_CASE_JMP, OP_CASE_CANCEL, F::AblaufSteuerung},
    {OP_CASE_STORE, OP_CASE_STORE, F::AblaufSteuerung},
    {OP_STORESTART, OP_STOREEND, F::AblaufSteuerung},
    {OP_N_PROGRAMM_STATUS_NAME, OP_N_PROGRAMM_STATUS_NAME, F::AblaufSteuerung},
    {OP_N_PROGRAMM_STATUS_NUMMER, OP_SUB_NAME_TEXT, F::AblaufSteuerung},
    {OP_STORE_NAME_TEXT, OP_STORE_NAME_NUMMER, F::AblaufSteuerung},
    {OP_SPRUNG_ZEILE, OP_SPRUNG_ZEILE, F::AblaufSteuerung},
    {OP_RUN_NAME_EIGENER_STRING, OP_CANCEL_NAME_STRING, F::AblaufSteuerung},
    {OP_STORE_WARTE_ENDE, OP_STORE_WARTE_ENDE, F::AblaufSteuerung},
    // numeric
    {OP_R_LITERAL, OP_R_BETRAG, F::Numerik},
    {OP_AUSGAENGE_AUS_N, OP_R_AUS_MERKERN, F::Numerik},
    {OP_DEC, OP_INC_REGISTER, F::Numerik},
    {OP_N_UND_LITERAL, OP_N_XOR_N, F::Numerik},
    {OP_N_ZEILE, OP_N_ZEILE_AUS_NAME, F::Numerik},
    {OP_WARTE_N_LITERAL, OP_WARTE_N_REGISTER, F::Numerik},
    {OP_XOR_STRING, OP_XOR_STRING, F::Numerik},
    {OP_N_LITERAL_MINUS_N, OP_R_LITERAL_DURCH_R, F::Numerik},
    {OP_SEHNENWINKEL, OP_SEHNENWINKEL, F::Numerik},
    // axis
    {OP_R_IST_POSITION, OP_R_IST_POSITION, F::Achsen},
    {OP_A_FAHRE_POSITION_KONST, OP_A_WARTE_IN_POSITION, F::Achsen},
    {OP_G29_KONST, OP_G29_R, F::Achsen},
    {OP_G25_ANFORDERN, OP_G123Q_ACHSE, F::Achsen},
    {OP_FA_KONST, OP_G143_ACHSE, F::Achsen},
    {OP_G210_ALLE, OP_G230_KONST, F::Achsen},
    {OP_G101_KONST, OP_N_IST_POSITION_INKREMENTE, F::Achsen},
    {OP_A_GRUPPE_R, OP_A_GRUPPE_STARTEN, F::Achsen},
    {OP_G26_KONST, OP_G26_WARTE_FERTIG, F::Achsen},
    {OP_RA_R, OP_RA_KONST, F::Achsen},
    {OP_G110_R, OP_G111_KONST, F::Achsen},
    {OP_G231_R, OP_OFF_MASKE, F::Achsen},
    {OP_N_SSI, OP_G101_WARTE, F::Achsen},
    {OP_PARAMETER_AUS_N, OP_R_PARAMETER, F::Achsen},
    {OP_R_GESCHWINDIGKEIT, OP_R_GESCHWINDIGKEIT, F::Achsen},
    {OP_G29_RR, OP_G29_KONST_KONST, F::Achsen},
    {OP_SSI_1_R, OP_OFF_ACHSE, F::Achsen},
    {OP_START_WARTE, OP_ABORT_ANFORDERN, F::Achsen},
    {OP_G140_ANFORDERN, OP_G141_WARTE, F::Achsen},
    {OP_ABORT_WARTE, OP_ABORT_WARTE, F::Achsen},
    {OP_ACHSE_WAEHLEN, OP_ACHSE_WAEHLEN, F::Achsen},
    // system operands
    {OP_N_SYSTEM_REGISTER, OP_N_SYSTEM_REGISTER, F::SystemOperanden},
    {OP_R_SYSTEM_REGISTER, OP_R_SYSTEM_REGISTER, F::SystemOperanden},
    {OP_SM_WARTE_GESETZT, OP_SM_WARTE_GELOESCHT, F::SystemOperanden},
    // serial channel
    {OP_G500_KANAL_OEFFNEN, OP_G500_KANAL_WAEHLEN, F::Seriell},
    {OP_G510_TEXT_SENDEN, OP_SER_EMPFANG_STRING, F::Seriell},
    {OP_SER_BIT_AUS_STRING, OP_SER_BIT_AUS_STRING2, F::Seriell},
    {OP_SER_EMPFANG_STRING_N, OP_SER_EMPFANG_STRING_N, F::Seriell},
    // strings and text files (the date and time fields follow OP_ZEIT_START)
    {OP_STRING_KOPIE, OP_N_GET, F::Strings},
    {OP_G170_TEXT_ZEICHEN, OP_G170_TEXT_ZEICHEN, F::Strings},
    {OP_ZEILEN_ANZEIGE_AUS, OP_ZEILEN_ANZEIGE_EIN, F::Strings},
    {OP_ZEIT_START, OP_G171_ZEICHEN_SCHREIBEN, F::Strings},
    {OP_G172_ZEILE_LESEN, OP_G173_ZEILE_SCHREIBEN, F::Strings},
    {OP_PUT_N, OP_PUTI_N, F::Strings},
    {OP_N_GETI, OP_N_GETI, F::Strings},
    {OP_S0_LITERAL, OP_S_PLUS_S, F::Strings},
    {OP_PUT_KONST, OP_PUTI_R, F::Strings},
    {OP_G170_TEXT_ZEICHEN_STRING, OP_G173_ZEILE_SCHREIBEN_STRING, F::Strings},
    {OP_GEWAEHLTE_ACHSE, OP_S_PLUS_KOMMENTAR_MERKER, F::Strings},
    {OP_S_GLEICH_S, OP_S_GLEICH_LITERAL, F::Strings},
    // CANopen SDO access
    {OP_TC_SDO_SCHREIBEN_N, OP_TC_WARTE_SCHREIBEN_R, F::CanSdo},
    {OP_N_TC_SDO_LESEN, OP_TC_SDO_SCHREIBEN_KONST_R, F::CanSdo},
    // files
    {OP_S_FILE_ZEILE, OP_S_FILE_ZEILE, F::Dateien},
    {OP_FILEUSB_ERSTELLEN, OP_N_FILE_FEHLER, F::Dateien},
    {OP_FILEUSB_TIMEOUT_STARTEN, OP_S_FILE_FEHLER_TEXT, F::Dateien},
    {OP_FILEUSB_OEFFNEN, OP_N_FILE_ANZAHL_ZEILEN, F::Dateien},
    // CANopen user channels
    {OP_G701_NMT_START, OP_G754_RX_PDO4_SENDEN, F::CanKanaele},
    {OP_G721_SPRINGE_WENN_EMPFANGEN, OP_G722_UNTERPROGRAMM_WENN_EMPFANGEN, F::CanKanaele},
    {OP_G711_NODE_GUARD_SENDEN, OP_G711_NODE_GUARD_WARTEN, F::CanKanaele},
    // analogue in and out, counters, console, bus terminals
    {OP_N_ANALOG_EINGANG, OP_DA_AUS_R, F::Analog},
    {OP_CNT_MODUS, OP_CNT_WARTE_FLAG, F::Zaehler},
    {OP_SCREENPW_MELDEWORT_SETZEN8000, OP_N_BILDNUMMER, F::Konsole},
    {OP_MESSAGE_MELDEWORT_SETZEN, OP_SCREEN_TIMEOUT_STARTEN, F::Konsole},
    {OP_SCREENPW_WARTE_BILD_ODER8, OP_SCREENPW_SPRINGE_WENN_NICHT_BILD, F::Konsole},
    {OP_G190_ANZAHL_BUSKLEMMEN, OP_KLEMME_WARTE_GESCHRIEBEN, F::Busklemmen},
    // Modbus client
    {OP_G300_ANTWORT_PRUEFEN, OP_G334_AUFTRAG, F::ModbusClient},
    {OP_G300_SOCKET_SCHLIESSEN2, OP_G390_ALLE_BEENDEN, F::ModbusClient},
    {OP_G300_SOCKET_SCHLIESSEN, OP_G300_SOCKET_SCHLIESSEN, F::ModbusClient},
    {OP_S_G300_FEHLERTEXT, OP_N_G300_FEHLER_ZEILE, F::ModbusClient},
    // RFID, DATA tables, TCP links, message history, envelope monitoring
    {OP_RFID_WARTE_TAG, OP_OR_RFID_KEIN_TAG, F::Rfid},
    {OP_DATA_INT_ZELLE_AUS_N, OP_DATA_TEXT_ZELLE_AUS_STRING, F::DatenTabellen},
    {OP_TCPL_CLIENT_VERBINDEN, OP_S_TCPL_FEHLER_TEXT, F::TcpLinks},
    {OP_TCPL_N_EINTRAGEN2, OP_TCPL_BITS_EINTRAGEN2, F::TcpLinks},
    {OP_S_TCPL_FEHLER_TEXT_SEND, OP_TCPL_SOFORT_SCHLIESSEN, F::TcpLinks},
    {OP_MELDUNGS_HISTORIE_LOESCHEN, OP_ZXM_TEXT_MIT_PRAEFIX, F::MeldungsHistorie},
    {OP_ENVELOPE_SEGMENTE, OP_ENVELOPE_ANZEIGE_VERDICHTEN, F::Huellkurven},
};

// Says which function pointer of a tEintrag is valid. Keine means the opcode has no executor, so
// BefehlAusfuehren returns 0 and leaves ausgefuehrt false.
enum class tForm : uint8_t { Keine, Einfach, Akku, Kette, Konstante };

// Only the pointer that matches form is set. Eintragen resets the whole entry before it sets one
// field, so registering an opcode again in another form leaves no stale pointer of the old form
// behind.
struct tEintrag {
    tForm form = tForm::Keine;
    AblaufBefehlsfunktion einfach = nullptr;
    tAkkuBefehlsfunktion akku = nullptr;
    tKettenBefehlsfunktion kette = nullptr;
    tKonstantenBefehlsfunktion konstante = nullptr;
};

// Indexed directly by opcode, so index MAX_OPCODE is valid. Index 0 is never used because every
// access first checks opcode >= 1. Static storage starts every entry as Keine, before any build.
tEintrag Tabelle[MAX_OPCODE + 1];
// Set once the table has been built, by whichever of the two calls came
// first; a later explicit build (tests) replaces the entries, the guard of the
// step never builds over them again.
std::atomic<bool> TabelleGebaut{false};
// Serialises the two build paths: BefehlsTabelleAufbauen and the locked branch of
// BefehlsTabelleSicherstellen. BefehlAusfuehren and BefehlHatAusfuehrer read Tabelle without
// taking it.
PrioMutex TabelleSperre;

// Every entry is emptied first, so an opcode that no family registers ends up with no executor.
// The families then register in this order, and a later registration of the same opcode replaces
// an earlier one. The release store comes last, so a thread whose acquire load sees true also sees
// every entry. The caller holds TabelleSperre.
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

// An opcode may take an executor only if it lies in one of the FAMILIEN ranges. This also rejects
// anything outside 1..MAX_OPCODE.
bool Zulaessig(int opcode) { return BefehlsFamilie(opcode) != F::Keine; }

}  // namespace

// Out-of-range opcodes, such as 0 or 718, return Keine before the scan starts. Otherwise the first
// range that contains the opcode gives its family, and an opcode that falls in a gap between
// ranges also gets Keine.
tBefehlsFamilie BefehlsFamilie(int opcode) {
    if (opcode < 1 || opcode > MAX_OPCODE) return F::Keine;
    for (const tBereich& b : FAMILIEN) {
        if (opcode >= b.von && opcode <= b.bis) return b.familie;
    }
    return F::Keine;
}

// Only entries of the Konstante form receive this value. Because it depends on the opcode and not
// on the executor, several opcodes can share one executor and tell themselves apart by the
// constant.
int32_t BefehlsKonstante(int opcode) {
    switch (opcode) {
        // the pending action of G422.1. and the party START/STOP of the axis forms
        case OP_G422_UNTERPROGRAMM_ZEIT_KONST: case OP_G422_UNTERPROGRAMM_ZEIT_N:
        case OP_STOP_MASKE: case OP_START_FORTSETZEN: case OP_STOP_ACHSE:
            return 2;
        // the pending action of G423.1. and the party ON/OFF of the axis forms
        case OP_G423_UNTERPROGRAMM_ZEIT_KONST: case OP_G423_UNTERPROGRAMM_ZEIT_N:
        case OP_STOP_MASKE_EIN_AUS: case OP_ON_FORTSETZEN: case OP_STOP_ACHSE_EIN_AUS:
            return 3;
        // the NMT commands
        case OP_G701_NMT_START: return 1;
        case OP_G702_NMT_STOP: return 2;
        case OP_G703_NMT_RESET_KNOTEN: return 0x81;
        case OP_G704_NMT_PRE_OPERATIONAL: return 0x80;
        case OP_G705_NMT_RESET_KOMMUNIKATION: return 0x82;
        // the text-file forms share their executors
        case OP_G170_TEXT_ZEICHEN: case OP_G171_ZEICHEN_SCHREIBEN: case OP_G172_ZEILE_LESEN:
        case OP_G173_ZEILE_SCHREIBEN: case OP_G170_TEXT_ZEICHEN_STRING: case OP_G171_ZEICHEN_SCHREIBEN_STRING:
        case OP_G172_ZEILE_LESEN_STRING: case OP_G173_ZEILE_SCHREIBEN_STRING:
            // Each of the shared text-file executors receives its own opcode as the constant, so
            // it can tell which form it is running.
            return opcode;
        default: return 0;
    }
}

namespace {
// The entry of `opcode` replaced by `funktion` of the form `form` in its field.
template <typename F>
bool Eintragen(int opcode, tForm form, F tEintrag::*feld, F funktion) {
    // A rejected opcode or a null function returns false and leaves the existing entry as it was.
    if (!Zulaessig(opcode) || funktion == nullptr) return false;
    // Clearing first leaves the three pointers of the other forms null.
    Tabelle[opcode] = tEintrag{};
    Tabelle[opcode].form = form;
    // The pointer to member picks the field that belongs to the form. Template deduction ties each
    // overload's function type to its own field, so a function cannot end up in the wrong field.
    Tabelle[opcode].*feld = funktion;
    return true;
}
}  // namespace

// The overload is chosen by the function pointer's type, and that choice alone fixes the form the
// dispatch later uses.
bool BefehlRegistrieren(int opcode, AblaufBefehlsfunktion funktion) {
    return Eintragen(opcode, tForm::Einfach, &tEintrag::einfach, funktion);
}

bool BefehlRegistrieren(int opcode, tAkkuBefehlsfunktion funktion) {
    return Eintragen(opcode, tForm::Akku, &tEintrag::akku, funktion);
}

bool BefehlRegistrieren(int opcode, tKettenBefehlsfunktion funktion) {
    return Eintragen(opcode, tForm::Kette, &tEintrag::kette, funktion);
}

bool BefehlRegistrieren(int opcode, tKonstantenBefehlsfunktion funktion) {
    return Eintragen(opcode, tForm::Konstante, &tEintrag::konstante, funktion);
}

// Unlike registration, removal does not check the family. An opcode outside 1..MAX_OPCODE is
// ignored.
void BefehlEntfernen(int opcode) {
    if (opcode >= 1 && opcode <= MAX_OPCODE) Tabelle[opcode] = tEintrag{};
}

// Checks the entry, not the family. An opcode inside a family range that nothing has registered
// gives false.
bool BefehlHatAusfuehrer(int opcode) {
    return opcode >= 1 && opcode <= MAX_OPCODE && Tabelle[opcode].form != tForm::Keine;
}

// akku and kette are passed through only to the forms whose signatures take them; the other forms
// never see them.
int32_t BefehlAusfuehren(int opcode, const uint16_t* befehl, std::atomic<int8_t>& akku, uint8_t& kette,
                         bool& ausgefuehrt) {
    // Cleared before anything else, so every early return reports that nothing ran.
    ausgefuehrt = false;
    // A null record or an out-of-range opcode returns 0, which the step treats the same as any
    // other result of 0.
    if (opcode < 1 || opcode > MAX_OPCODE || befehl == nullptr) return 0;
    const tEintrag& e = Tabelle[opcode];
    switch (e.form) {
        case tForm::Einfach: ausgefuehrt = true; return e.einfach(befehl);
        case tForm::Akku: ausgefuehrt = true; return e.akku(befehl, akku);
        case tForm::Kette: ausgefuehrt = true; return e.kette(befehl, akku, kette);
        // The constant is looked up on every call from the opcode, not stored in the entry.
        case tForm::Konstante: ausgefuehrt = true; return e.konstante(befehl, BefehlsKonstante(opcode));
        case tForm::Keine: break;
    }
    return 0;
}

// Rebuilds unconditionally under the lock. Any entries registered or removed since the last build
// are replaced, even after BefehlsTabelleSicherstellen has already built the table.
void BefehlsTabelleAufbauen() {
    std::lock_guard<PrioMutex> sperre(TabelleSperre);
    TabelleBauen();
}

void BefehlsTabelleSicherstellen() {
    // Fast path without the lock. The acquire pairs with the release store in TabelleBauen, so a
    // true result means the entries are visible.
    if (TabelleGebaut.load(std::memory_order_acquire)) return;
    std::lock_guard<PrioMutex> sperre(TabelleSperre);
    // Checked again under the lock, because a thread that raced here may have built the table in
    // the meantime. Relaxed is enough because the mutex already orders this load after that build.
    if (!TabelleGebaut.load(std::memory_order_relaxed)) TabelleBauen();
}

// ---- message history (the runtime core's executors) ------------------------------------------

void RegistriereMeldungsHistorieBefehle() {
    // Each call is accepted only for opcodes inside the MeldungsHistorie range of FAMILIEN. The
    // returned bool is ignored, so an opcode outside that range would be skipped without any
    // notice.
    BefehlRegistrieren(OP_MELDUNGS_HISTORIE_LOESCHEN, MeldungsHistorieLoeschenBefehl);
    BefehlRegistrieren(OP_MELDUNGS_HISTORIE_EINTRAGEN, MeldungsHistorieEintragenBefehl);
    BefehlRegistrieren(OP_MELDUNGS_NUMMER_ALS_STRING, MeldungsNummerAlsString);
    BefehlRegistrieren(OP_MELDUNGS_TEXT_ALS_STRING, MeldungsTextAlsString);
    BefehlRegistrieren(OP_MELDUNGS_ZEIT_ALS_STRING, MeldungsZeitAlsString);
    BefehlRegistrieren(OP_MELDUNGS_NUMMER_ALS_N, MeldungsNummerAlsN);
    BefehlRegistrieren(OP_ZXM_TEXT_ALS_STRING, ZXMTextAlsString);
    BefehlRegistrieren(OP_ZXM_TEXT_MIT_PRAEFIX, ZXMTextMitPraefix);
}
