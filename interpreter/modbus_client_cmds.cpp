// Executors of the Modbus client statements: post a job to the slot's client
// record, wait for its end (bounded by the slot's countdown), end the
// connections, and read the last job's error text, code and line.
#include <cstring>

#include "channels/modbus_client.h"
#include "core/errors.h"
#include "core/texts.h"
#include "interpreter/executors.h"
#include "interpreter/operands.h"
#include "interpreter/slots.h"
#include "interpreter/system_operands.h"
#include "platform/shared.h"
#include "platform/sockets.h"
#include "programs/opcodes.h"

namespace {

constexpr int32_t FEHLER_CLIENT_IM_TRANSFER = 599;
constexpr int32_t AUFTRAG_COUNTDOWN = 5000;  // 50 s in 10-ms units
constexpr int32_t BEENDEN_COUNTDOWN = 500;   // 5 s

int32_t Ablauf() { return lAktuellerAblauf.load(); }
tAblauf& Slot() { return atAblauf[Ablauf()]; }
tClientModbusTcp& Record() { return ClientModbusTcpData[Ablauf()]; }

int32_t Sprungweite(const uint16_t* b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[4]) | (static_cast<uint32_t>(b[5]) << 16));
}

// The address of words 6..9 (bytes a, b, c, d in memory order); false when an
// operand cannot be resolved (its sequence error is raised).
bool HoleIpAdresse(const uint16_t* b, uint32_t& adresse) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        int32_t wert = 0;
        if (!HoleOperandWert(b[6 + i], &wert)) return false;
        bytes[i] = static_cast<uint8_t>(wert & 0xFF);
    }
    std::memcpy(&adresse, bytes, 4);
    return true;
}

// Counts of the job kinds as the check allows them; a record beyond them is
// refused before anything is posted.
bool AnzahlErlaubt(uint16_t art, uint16_t n) {
    switch (art) {
        case 540: case 541: case 548: case 549: case 551: case 553: return n >= 1 && n <= 64;
        case 542: case 543: case 544: case 545: case 550: case 552: return n >= 1 && n <= 32;
        case 546: case 547: case 554: return n == 1;
        case 555: return n == 40;
        default: return false;
    }
}

// 540..555: posts the job (the short forms 540..547 leave the error line and
// text of the last long-form job as they are).
int32_t Exec548_G321_Auftrag(const uint16_t* b) {
    tClientModbusTcp& r = Record();
    if (r.bTransferGemacht.load() == 0) {
        SetzeAblaufFehlerInline(FEHLER_CLIENT_IM_TRANSFER);
        return 0;
    }
    const uint16_t art = b[0];
    if (!AnzahlErlaubt(art, b[13])) {
        SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
        return 0;
    }
    uint32_t adresse = 0;
    if (!HoleIpAdresse(b, adresse)) return 0;
    int32_t* status = HoleNRegister(static_cast<int16_t>(b[15]));
    if (status == nullptr) return 0;
    const bool lang = art >= MB_AUFTRAG_LANG_ERSTER;
    r.lIpAdresse = adresse;
    // The short forms reach the data server of another controller on its
    // fixed port, which moves with the port base like the own servers'.
    r.lPort = lang ? int32_t{b[10]} : TcpPort(b[10]);
    Speichere(*status, 0);
    if (lang) {
        ModbusClientFehlerSetzen(r, 0);
        r.lFehlerZeile = b[2];
    }
    r.wAdresse1 = b[12];
    r.wAnzahl = b[13];
    r.wAdresse2 = b[14];
    r.wAuftragsArt = art;
    r.cUnitId = static_cast<uint8_t>(b[11] & 0xFF);
    Slot().lZaehler10ms = AUFTRAG_COUNTDOWN;
    r.lFehlerCode = 0;
    r.bTransferGemacht = 0;
    r.bMacheTransfer = 1;
    ModbusClientWecken(Ablauf());
    return b[1];
}

int32_t Exec540_G301_Auftrag(const uint16_t* b) { return Exec548_G321_Auftrag(b); }
int32_t Exec541_G311_Auftrag(const uint16_t* b) { return Exec548_G321_Auftrag(b); }
int32_t Exec542_G302_Auftrag(const uint16_t* b) { return Exec548_G321_Auftrag(b); }
int32_t Exec543_G312_Auftrag(const uint16_t* b) { return Exec548_G321_Auftrag(b); }
int32_t Exec544_G303_Auftrag(const uint16_t* b) { return Exec548_G321_Auftrag(b); }
int32_t Exec545_G313_Auftrag(const uint16_t* b) { return Exec548_G321_Auftrag(b); }
int32_t Exec546_G304_Auftrag(const uint16_t* b) { return Exec548_G321_Auftrag(b); }
int32_t Exec547_G314_Auftrag(const uint16_t* b) { return Exec548_G321_Auftrag(b); }

int32_t Fehlschlag(const uint16_t* b, tClientModbusTcp& r, int32_t code) {
    int32_t* status = HoleNRegister(static_cast<int16_t>(b[3]));
    if (status == nullptr) return 0;
    Speichere(*status, code);
    ModbusClientFehlerSetzen(r, code);
    return Sprungweite(b);
}

int32_t Exec538_G300_AntwortPruefen(const uint16_t* b) {
    tClientModbusTcp& r = Record();
    if (Slot().lZaehler10ms.load() < 1) return Fehlschlag(b, r, MB_FEHLER_TIMEOUT_KOMMUNIKATION);
    if (r.bMacheTransfer.load() == 0 && r.bTransferGemacht.load() == 1) {
        const int32_t code = r.lFehlerCode.load();
        if (code == 0) {
            Slot().lZaehler10ms = 0;
            return b[1];
        }
        return Fehlschlag(b, r, code);
    }
    const int32_t code = r.lFehlerCode.load();
    if (code != 0) return Fehlschlag(b, r, code);
    return 0;
}

int32_t Exec539_G300_WarteTimeout(const uint16_t* b) { return Slot().lZaehler10ms.load() < 1 ? b[1] : 0; }

// A job is open from its post until its client thread has ended it.
bool AuftragOffen(const tClientModbusTcp& r) {
    return r.bMacheTransfer.load() != 0 || r.bTransferGemacht.load() == 0;
}

// Ends a job of another slot that the close of all connections cuts off:
// its code (the time-out of the communication, with its text) is set before
// the job counts as done, so the slot's wait takes its error branch and never
// passes a job whose answer was not taken for a success.
void AuftragAbbrechen(tClientModbusTcp& r) {
    ModbusClientFehlerSetzen(r, MB_FEHLER_TIMEOUT_KOMMUNIKATION);
    r.bTransferGemacht = 1;
    r.bMacheTransfer = 0;
}

// Ends a record's connection from the program: the record is marked idle and
// not connected; its client thread, woken, sees that (within one receive
// slice while it waits for an answer) and closes the socket itself (the
// sequence step makes no socket call). `alleBeenden`: the close of all
// connections, which reports a job still open as cut off.
void VerbindungBeenden(tClientModbusTcp& r, bool alleBeenden) {
    if (alleBeenden && AuftragOffen(r)) {
        AuftragAbbrechen(r);
    } else {
        r.bTransferGemacht = 1;
        r.bMacheTransfer = 0;
        // The code only: G300.ERROR. with TEXT. still gives the last error's text.
        r.lFehlerCode = 0;
    }
    r.bIstConnected = 0;
    r.bAbbrechen = 0;
    r.lStatus = MB_STATUS_NICHT_VERBUNDEN;
    ModbusClientWecken(static_cast<int32_t>(r.lClientNummer.load()));
}

int32_t Exec559_G390_Beenden(const uint16_t* b) {
    tClientModbusTcp& r = Record();
    if (r.bIstConnected.load() != 0) {
        r.bAbbrechen = 1;
        ModbusClientWecken(Ablauf());
    }
    Slot().lZaehler10ms = BEENDEN_COUNTDOWN;
    return b[1];
}

int32_t Exec649_G300_SocketSchliessen(const uint16_t* b) {
    tClientModbusTcp& r = Record();
    if (r.bIstConnected.load() == 0) return b[1];
    if (Slot().lZaehler10ms.load() < 1) VerbindungBeenden(r, false);
    return 0;
}

// The close of all connections waits in the countdown of its own slot: the
// waits of the other slots keep their time.
int32_t Exec560_G390_AlleBeenden(const uint16_t* b) {
    ClientModbusTcpAlleAbbrechen();
    Slot().lZaehler10ms = BEENDEN_COUNTDOWN;
    return b[1];
}

int32_t Exec558_G300_SocketSchliessen2(const uint16_t* b) {
    for (int32_t k = 0; k < ANZAHL_MODBUS_CLIENTS; ++k) {
        tClientModbusTcp& r = ClientModbusTcpData[k];
        if (r.bIstConnected.load() == 0) {
            if (r.bThreadFuerBearbeitungAktiv.load() != 0) {
                // A job still connecting ends here, cut off.
                if (AuftragOffen(r)) {
                    AuftragAbbrechen(r);
                } else {
                    r.bTransferGemacht = 1;
                    r.bMacheTransfer = 0;
                }
                r.lStatus = MB_STATUS_NICHT_VERBUNDEN;
            }
            continue;
        }
        // The first connected record: its client thread has until the
        // close's countdown has run out, then it is closed from here.
        if (Slot().lZaehler10ms.load() < 1) VerbindungBeenden(r, true);
        return 0;
    }
    return b[1];
}

int32_t Exec675_S_G300Fehlertext(const uint16_t* b) {
    char* ziel = HoleStringVariable(static_cast<int16_t>(b[3]));
    if (ziel == nullptr) return 0;
    const char* text = Record().acFehlerText.load();
    if (text == nullptr) text = "";
    const size_t n = strnlen(text, 80);
    for (size_t i = 0; i < 80; ++i) Speichere(ziel[i], i < n ? text[i] : '\0');
    Speichere(ziel[80], '\0');
    return b[1];
}

int32_t Exec676_N_G300Fehlercode(const uint16_t* b) {
    int32_t* ziel = HoleNRegister(static_cast<int16_t>(b[3]));
    if (ziel == nullptr) return 0;
    Speichere(*ziel, Record().lFehlerCode.load());
    return b[1];
}

int32_t Exec677_N_G300FehlerZeile(const uint16_t* b) {
    int32_t* ziel = HoleNRegister(static_cast<int16_t>(b[3]));
    if (ziel == nullptr) return 0;
    Speichere(*ziel, Record().lFehlerZeile.load());
    return b[1];
}

char* SlotString(int32_t slot) {
    if (slot < 0 || slot >= ANZAHL_ABLAEUFE) return nullptr;
    return atAblauf[slot].acString;
}

}  // namespace

uint32_t SysOpModbusClientThread(int32_t slot) {
    if (slot < 0 || slot >= ANZAHL_MODBUS_CLIENTS) return 0;
    return ClientModbusTcpData[slot].hBearbeitungsThread.load();
}

void RegistriereModbusClientBefehle() {
    ModbusClientSlotStringRegistrieren(SlotString);
    BefehlRegistrieren(OP_G301_AUFTRAG, Exec540_G301_Auftrag);
    BefehlRegistrieren(OP_G311_AUFTRAG, Exec541_G311_Auftrag);
    BefehlRegistrieren(OP_G302_AUFTRAG, Exec542_G302_Auftrag);
    BefehlRegistrieren(OP_G312_AUFTRAG, Exec543_G312_Auftrag);
    BefehlRegistrieren(OP_G303_AUFTRAG, Exec544_G303_Auftrag);
    BefehlRegistrieren(OP_G313_AUFTRAG, Exec545_G313_Auftrag);
    BefehlRegistrieren(OP_G304_AUFTRAG, Exec546_G304_Auftrag);
    BefehlRegistrieren(OP_G314_AUFTRAG, Exec547_G314_Auftrag);
    for (int op = MB_AUFTRAG_LANG_ERSTER; op <= MB_AUFTRAG_LETZTER; ++op) BefehlRegistrieren(op, Exec548_G321_Auftrag);
    BefehlRegistrieren(OP_G300_ANTWORT_PRUEFEN, Exec538_G300_AntwortPruefen);
    BefehlRegistrieren(OP_G300_WARTE_TIMEOUT, Exec539_G300_WarteTimeout);
    BefehlRegistrieren(OP_G390_BEENDEN, Exec559_G390_Beenden);
    BefehlRegistrieren(OP_G300_SOCKET_SCHLIESSEN, Exec649_G300_SocketSchliessen);
    BefehlRegistrieren(OP_G390_ALLE_BEENDEN, Exec560_G390_AlleBeenden);
    BefehlRegistrieren(OP_G300_SOCKET_SCHLIESSEN2, Exec558_G300_SocketSchliessen2);
    BefehlRegistrieren(OP_S_G300_FEHLERTEXT, Exec675_S_G300Fehlertext);
    BefehlRegistrieren(OP_N_G300_FEHLERCODE, Exec676_N_G300Fehlercode);
    BefehlRegistrieren(OP_N_G300_FEHLER_ZEILE, Exec677_N_G300FehlerZeile);
}
