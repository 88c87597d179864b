// The Modbus TCP client: job records, manager thread and client threads.
#include "channels/modbus_client.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/battery_area.h"
#include "core/process_image.h"
#include "core/texts.h"
#include "platform/platform.h"
#include "platform/shared.h"

tClientModbusTcp ClientModbusTcpData[ANZAHL_MODBUS_CLIENTS];

namespace {

// A connect gives up after 5 s, as the TCP links' does. Without a limit a
// server that does not answer would hold the record's thread in the
// system's own connect time-out (minutes of retries on Linux), with the
// record at "connecting", its close requests untaken and its next job
// waiting; this way the connect fails as a refused one does (status 12, the
// system's error code) while the program may still be waiting for it.
constexpr int32_t VERBINDEN_WARTEZEIT_MS = 5000;
// A receive waits at most this long at a time, so a close request is seen.
constexpr int32_t EMPFANG_SCHEIBE_MS = 20;
constexpr int32_t MBAP_LAENGE = 6;

std::atomic<tSlotStringZugriff> slotString{nullptr};

// The manager and each client thread sleep until a job or a close request is
// posted (ModbusClientWecken).
Wecker verwaltungWecker;
Wecker clientWecker[ANZAHL_MODBUS_CLIENTS];

// The host-order address of a record's address (bytes a, b, c, d in memory order).
// The STRING of a string job: 0 the slot's own, 1..64 a STRING variable; null otherwise.
char* JobString(int32_t slot, uint16_t nummer) {
    if (nummer == 0) {
        const tSlotStringZugriff zugriff = slotString.load();
        return zugriff != nullptr ? zugriff(slot) : nullptr;
    }
    if (nummer > ANZAHL_STRINGVARIABLEN || StringVariablen == nullptr) return nullptr;
    return StringVariablen[nummer - 1];
}

void Wort(uint8_t* p, uint16_t w) {
    p[0] = static_cast<uint8_t>(w >> 8);
    p[1] = static_cast<uint8_t>(w);
}
uint16_t Wort(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Function code, start register and quantity of a job kind; false for a kind
// outside 540..555.
struct tAnfrageForm {
    uint8_t funktion;
    uint16_t start;
    uint16_t anzahl;
};
bool AnfrageForm(uint16_t art, uint16_t a1, uint16_t n, uint16_t a2, tAnfrageForm& f) {
    const auto mal = [](uint32_t a, uint32_t b) { return static_cast<uint16_t>((a * b) & 0xFFFFu); };
    switch (art) {
        case 540: f = {16, a2, n}; return true;
        case 541: f = {3, a1, n}; return true;
        case 542: f = {16, mal(2, a2), mal(2, n)}; return true;
        case 543: f = {3, mal(2, a1), mal(2, n)}; return true;
        case 544: f = {16, mal(2, a2), mal(2, n)}; return true;
        case 545: f = {3, mal(2, a1), mal(2, n)}; return true;
        case 546: f = {16, mal(1000, a2), 40}; return true;
        case 547: f = {3, mal(1000, a1), 40}; return true;
        case 548: f = {16, a2, n}; return true;
        case 549: f = {3, a1, n}; return true;
        case 550: f = {16, a2, mal(2, n)}; return true;
        case 551: f = {3, a1, n}; return true;
        case 552: f = {16, a2, mal(2, n)}; return true;
        case 553: f = {3, a1, n}; return true;
        case 554: f = {16, a2, 40}; return true;
        case 555: f = {3, a1, 40}; return true;
        default: return false;
    }
}

// Registers of one request: a read answers at most 125, a write carries at most 123.
constexpr uint16_t MAX_LESEN = 125;
constexpr uint16_t MAX_SCHREIBEN = 123;

void Verbindungsende(tClientModbusTcp& r) {
    const tSocket s = r.lSocket.exchange(KEIN_SOCKET);
    if (s != KEIN_SOCKET) TcpSchliessen(s);
}

// A finished exchange that failed: code and text, done, and the next pass closes.
void AustauschFehler(tClientModbusTcp& r, int32_t code) {
    r.lStatus = MB_STATUS_AUSTAUSCH_FEHLER;
    ModbusClientFehlerSetzen(r, code);
    r.bTransferGemacht = 1;
    r.bAbbrechen = 1;
}

// Sends the job's request and waits for its answer.
void JobAusfuehren(int32_t nummer) {
    tClientModbusTcp& r = ClientModbusTcpData[nummer];
    r.bMacheTransfer = 0;
    r.lStatus = MB_STATUS_ANFRAGE_BAUEN;
    if (!ModbusTcpAnfrageBauen(nummer)) {
        AustauschFehler(r, MB_FEHLER_TELEGRAMM_VERTAUSCHT);
        return;
    }
    r.lStatus = MB_STATUS_SENDEN;
    // A stale answer in the buffer must never pass for the answer to this request.
    std::memset(r.Empfangsbuffer, 0, sizeof r.Empfangsbuffer);
    const tSocket s = r.lSocket.load();
    if (!TcpSenden(s, r.Sendbuffer, static_cast<int32_t>(r.lSendeLaenge.load()))) {
        AustauschFehler(r, TcpLetzterFehler());
        return;
    }
    r.lStatus = MB_STATUS_WARTEN;
    const int64_t ende = MonotonNs() + int64_t{MODBUS_ANTWORT_WARTEZEIT_MS} * 1000000;
    int32_t vorhanden = 0;
    for (;;) {
        if (r.bAbbrechen.load() != 0 || r.bIstConnected.load() == 0) {
            // A close request cut the exchange off: the job ends without its answer.
            AustauschFehler(r, MB_FEHLER_TIMEOUT_KOMMUNIKATION);
            return;
        }
        const int64_t rest = ende - MonotonNs();
        if (rest <= 0) {
            AustauschFehler(r, MB_FEHLER_TIMEOUT_EMPFANG);
            return;
        }
        int32_t warte = static_cast<int32_t>(rest / 1000000) + 1;
        if (warte > EMPFANG_SCHEIBE_MS) warte = EMPFANG_SCHEIBE_MS;
        r.lStatus = MB_STATUS_EMPFANGEN;
        const int32_t n = TcpEmpfangen(s, r.Empfangsbuffer + vorhanden, MODBUS_CLIENT_PUFFER - vorhanden, warte);
        if (n == TCP_ZEITABLAUF) continue;
        if (n == TCP_FEHLER) {
            AustauschFehler(r, TcpLetzterFehler());
            return;
        }
        if (n == 0) {  // the server closed the connection
            AustauschFehler(r, TcpFehlerNummer(ECONNRESET));
            return;
        }
        vorhanden += n;
        // Whole answers, each by its MBAP length; a partial one waits for the rest.
        while (vorhanden >= MBAP_LAENGE) {
            const int32_t laenge = MBAP_LAENGE + Wort(r.Empfangsbuffer + 4);
            if (r.Empfangsbuffer[1] != r.Sendbuffer[1] || laenge < 9 || laenge > MODBUS_CLIENT_PUFFER) {
                AustauschFehler(r, MB_FEHLER_TELEGRAMM_VERTAUSCHT);
                return;
            }
            if (vorhanden < laenge) break;
            if (r.Empfangsbuffer[0] != r.Sendbuffer[0]) {
                // The late answer to an earlier request: dropped.
                std::memmove(r.Empfangsbuffer, r.Empfangsbuffer + laenge, static_cast<size_t>(vorhanden - laenge));
                vorhanden -= laenge;
                continue;
            }
            r.lStatus = MB_STATUS_AUSWERTEN;
            const int32_t fehler = ModbusTcpAntwortAuswerten(nummer, laenge);
            if (fehler != 0) {
                AustauschFehler(r, fehler);
                return;
            }
            r.bTransferGemacht = 1;
            r.lStatus = MB_STATUS_FERTIG;
            return;
        }
    }
}

void Verbindung(int32_t nummer) {
    tClientModbusTcp& r = ClientModbusTcpData[nummer];
    Wecker& wecker = clientWecker[nummer];
    while (r.bIstConnected.load() != 0) {
        const uint32_t stand = wecker.Stand();
        r.lStatus = MB_STATUS_BEREIT;
        if (r.bAbbrechen.load() != 0) {
            r.bAbbrechen = 0;
            Verbindungsende(r);
            Sleep(10);
            // Every job has ended (bTransferGemacht 1) before a close request
            // is served here; a job posted since then stays posted and
            // connects anew instead of passing for done without an exchange.
            r.bIstConnected = 0;
            r.lStatus = MB_STATUS_NICHT_VERBUNDEN;
            break;
        }
        if (r.bMacheTransfer.load() != 0) {
            if (r.lIpAdresse.load() != r.lVerbundenIp.load() || r.lPort.load() != r.lVerbundenPort.load()) {
                // A job for another server: the open connection ends and the
                // job connects anew (it stays posted).
                Verbindungsende(r);
                r.bIstConnected = 0;
                r.lStatus = MB_STATUS_NICHT_VERBUNDEN;
                break;
            }
            JobAusfuehren(nummer);
            r.lZyklusZaehler.fetch_add(1);
            continue;
        }
        // Nothing to do: asleep until a job, a close request or the end of
        // the connection is posted.
        wecker.Warten(stand, -1);
        r.lZyklusZaehler.fetch_add(1);
    }
}

}  // namespace

void ModbusClientSlotStringRegistrieren(tSlotStringZugriff zugriff) { slotString = zugriff; }

void ModbusClientFehlerSetzen(tClientModbusTcp& r, int32_t code) {
    r.lFehlerCode = code;
    r.acFehlerText = code != 0 ? HoleSystemFehlertext(code) : "";
}

void ModbusClientRecordsInitialisieren() {
    for (int32_t i = 0; i < ANZAHL_MODBUS_CLIENTS; ++i) {
        tClientModbusTcp& r = ClientModbusTcpData[i];
        r.lClientNummer = static_cast<uint32_t>(i);
        r.lIpAdresse = 0;
        r.lPort = 0;
        r.cUnitId = 0;
        r.hBearbeitungsThread = 0;
        r.bThreadFuerBearbeitungAktiv = 0;
        r.lFehlerCode = 0;
        r.lFehlerZeile = 0;
        r.acFehlerText = "";
        r.cTransaktionsZaehler = 1;
        r.bMacheTransfer = 0;
        r.bTransferGemacht = 1;
        r.bAbbrechen = 0;
        r.Empfangsbuffer[0] = 0;
        r.Sendbuffer[0] = 0;
        r.lSendeLaenge = 0;
        r.wAuftragsArt = 0;
        r.wAdresse1 = 0;
        r.wAnzahl = 0;
        r.wAdresse2 = 0;
        r.lZyklusZaehler = 0;
        r.lStatus = MB_STATUS_KEIN_THREAD;
        r.lSocket = KEIN_SOCKET;
        r.bIstConnected = 0;
        r.lVerbundenIp = 0;
        r.lVerbundenPort = 0;
    }
}

int32_t ModbusTcpServerFrei(int32_t nummer) {
    if (nummer < 0 || nummer >= ANZAHL_MODBUS_CLIENTS) return 0;
    const uint32_t ip = ClientModbusTcpData[nummer].lIpAdresse.load();
    const int32_t port = ClientModbusTcpData[nummer].lPort.load();
    for (int32_t i = 0; i < ANZAHL_MODBUS_CLIENTS; ++i) {
        if (i == nummer) continue;
        const tClientModbusTcp& r = ClientModbusTcpData[i];
        if (r.bIstConnected.load() != 0 && r.lIpAdresse.load() == ip && r.lPort.load() == port) return 0;
    }
    return 1;
}

bool ModbusTcpAnfrageBauen(int32_t nummer) {
    tClientModbusTcp& r = ClientModbusTcpData[nummer];
    const uint16_t art = r.wAuftragsArt.load();
    const uint16_t a1 = r.wAdresse1.load();
    const uint16_t n = r.wAnzahl.load();
    const uint16_t a2 = r.wAdresse2.load();
    tAnfrageForm f{};
    if (!AnfrageForm(art, a1, n, a2, f)) return false;
    uint8_t* b = r.Sendbuffer;
    b[0] = r.cTransaktionsZaehler.fetch_add(1);
    b[1] = static_cast<uint8_t>(nummer);
    b[2] = 0;
    b[3] = 0;
    b[4] = 0;
    b[6] = r.cUnitId.load();
    b[7] = f.funktion;
    Wort(b + 8, f.start);
    Wort(b + 10, f.anzahl);
    if (f.funktion == 3) {
        if (f.anzahl == 0 || f.anzahl > MAX_LESEN) return false;
        b[5] = 6;
        r.lSendeLaenge = 12;
        return true;
    }
    if (f.anzahl == 0 || f.anzahl > MAX_SCHREIBEN) return false;
    const int32_t datenBytes = 2 * f.anzahl;
    b[12] = static_cast<uint8_t>(datenBytes);
    uint8_t* d = b + 13;
    switch (art) {
        case 540:
        case 548:  // n markers from marker A1
            for (uint32_t i = 0; i < n; ++i) Wort(d + 2 * i, MerkerLesen(a1 + i));
            break;
        case 542:
        case 550:  // n N-Registers from A1, the low half first
        case 544:
        case 552:  // n R-Registers from A1, their bit patterns
            if (a1 + uint32_t{n} > ANZAHL_N_REGISTER) return false;
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t wert = (art == 542 || art == 550)
                                          ? static_cast<uint32_t>(Lade(NRegister[a1 + i]))
                                          : std::bit_cast<uint32_t>(Lade(RRegister[a1 + i]));
                Wort(d + 4 * i, static_cast<uint16_t>(wert & 0xFFFFu));
                Wort(d + 4 * i + 2, static_cast<uint16_t>(wert >> 16));
            }
            break;
        case 546:
        case 554: {  // a STRING: 546 its 80 bytes as they are, 554 up to its NUL
            const char* s = JobString(nummer, a1);
            if (s == nullptr) return false;
            bool ende = false;
            for (int i = 0; i < 80; ++i) {
                const char c = Lade(s[i]);
                if (art == 554 && c == 0) ende = true;
                d[i] = ende ? 0 : static_cast<uint8_t>(c);
            }
            break;
        }
        default:
            return false;
    }
    b[5] = static_cast<uint8_t>(7 + datenBytes);
    r.lSendeLaenge = static_cast<uint32_t>(13 + datenBytes);
    return true;
}

int32_t ModbusTcpAntwortAuswerten(int32_t nummer, int32_t laenge) {
    tClientModbusTcp& r = ClientModbusTcpData[nummer];
    const uint8_t* a = r.Empfangsbuffer;
    const uint8_t funktion = a[7];
    if (funktion >= 0x80) {
        // An exception answer: the code is a signed byte, so codes from 0x80
        // give numbers below the base.
        ModbusClientFehlerSetzen(r, MB_FEHLER_AUSNAHME_BASIS + static_cast<int8_t>(a[8]));
        return 0;
    }
    if (funktion != r.Sendbuffer[7]) return MB_FEHLER_TELEGRAMM_VERTAUSCHT;
    if (funktion == 16) return 0;  // a write stores nothing
    const uint16_t anzahl = Wort(r.Sendbuffer + 10);
    if (a[8] < 2 * anzahl) return MB_FEHLER_TELEGRAMM_VERTAUSCHT;
    if (laenge < 9 + 2 * anzahl) return MB_FEHLER_TELEGRAMM_VERTAUSCHT;
    const uint16_t art = r.wAuftragsArt.load();
    const uint32_t n = r.wAnzahl.load();
    const uint32_t a2 = r.wAdresse2.load();
    const auto reg = [a](uint32_t i) { return Wort(a + 9 + 2 * i); };
    switch (art) {
        case 541:  // n markers: the low byte of register i
            for (uint32_t i = 0; i < n; ++i) MerkerSetzen(a2 + i, a[10 + 2 * i] != 0 ? 1 : 0);
            return 0;
        case 549:  // n / 2 markers from the low bytes of registers 0, 1, ...
            for (uint32_t i = 0; i < n / 2; ++i) MerkerSetzen(a2 + i, a[10 + 2 * i] != 0 ? 1 : 0);
            return 0;
        case 543:
        case 545:
        case 551:
        case 553: {
            const uint32_t werte = (art == 543 || art == 545) ? n : n / 2;
            const bool reell = art == 545 || art == 553;
            for (uint32_t i = 0; i < werte && a2 + i < ANZAHL_N_REGISTER; ++i) {
                const uint32_t bits = uint32_t{reg(2 * i)} | (uint32_t{reg(2 * i + 1)} << 16);
                if (reell) {
                    Speichere(RRegister[a2 + i], std::bit_cast<float>(bits));
                } else {
                    Speichere(NRegister[a2 + i], static_cast<int32_t>(bits));
                }
            }
            return 0;
        }
        case 547:
        case 555: {  // 80 bytes and a NUL behind them
            char* s = JobString(nummer, static_cast<uint16_t>(a2));
            if (s == nullptr) return 0;
            for (int i = 0; i < 80; ++i) Speichere(s[i], static_cast<char>(a[9 + i]));
            Speichere(s[80], '\0');
            return 0;
        }
        default:
            return 0;
    }
}

void ClientModbusTcpAlleAbbrechen() {
    for (tClientModbusTcp& r : ClientModbusTcpData) r.bAbbrechen = 1;
    for (int32_t i = 0; i < ANZAHL_MODBUS_CLIENTS; ++i) ModbusClientWecken(i);
}

void ModbusClientWecken(int32_t nummer) {
    if (nummer < 0 || nummer >= ANZAHL_MODBUS_CLIENTS) return;
    clientWecker[nummer].Wecken();
    // The manager only for a record that has no client thread yet.
    if (ClientModbusTcpData[nummer].bThreadFuerBearbeitungAktiv.load() == 0) verwaltungWecker.Wecken();
}

uint32_t ThreadClientModbusTcp(void* argument) {
    auto* record = static_cast<tClientModbusTcp*>(argument);
    const auto nummer = static_cast<int32_t>(record->lClientNummer.load());
    tClientModbusTcp& r = ClientModbusTcpData[nummer];
    Wecker& wecker = clientWecker[nummer];
    r.lStatus = MB_STATUS_NICHT_VERBUNDEN;
    for (;;) {
        const uint32_t stand = wecker.Stand();
        if (r.bMacheTransfer.load() != 0) {
            // A close request left from before belongs to no job of this connection.
            r.bAbbrechen = 0;
            r.lStatus = MB_STATUS_VERBINDEN;
            const uint32_t ip = r.lIpAdresse.load();
            const int32_t port = r.lPort.load();
            const tSocket s = TcpVerbinden(IpNetzZuHost(ip), static_cast<uint16_t>(port & 0xFFFF),
                                           VERBINDEN_WARTEZEIT_MS);
            if (s == KEIN_SOCKET) {
                r.lStatus = MB_STATUS_VERBINDEN_FEHLER;
                ModbusClientFehlerSetzen(r, TcpLetzterFehler());
                Sleep(10);
                r.lSocket = KEIN_SOCKET;
                r.bMacheTransfer = 0;
                r.bTransferGemacht = 1;
                r.bIstConnected = 0;
                r.lStatus = MB_STATUS_NICHT_VERBUNDEN;
            } else {
                TcpOhneVerzoegerung(s);
                r.lSocket = s;
                r.lVerbundenIp = ip;
                r.lVerbundenPort = port;
                r.bIstConnected = 1;
                r.lStatus = MB_STATUS_VERBUNDEN;
                Verbindung(nummer);
                // A close command shuts the socket down only; it is closed here.
                Verbindungsende(r);
                r.bAbbrechen = 0;
            }
            continue;  // a job left posted (for another server) connects at once
        }
        wecker.Warten(stand, -1);
    }
}

uint32_t ThreadClientModbusTcpVerwaltung(void*) {
    ModbusClientRecordsInitialisieren();
    for (;;) {
        const uint32_t stand = verwaltungWecker.Stand();
        // A record whose client thread could not be made is looked at again
        // after 1 ms (its flag is cleared, then the thread is tried again).
        bool nochmal = false;
        for (int32_t i = 0; i < ANZAHL_MODBUS_CLIENTS; ++i) {
            tClientModbusTcp& r = ClientModbusTcpData[i];
            if (r.bThreadFuerBearbeitungAktiv.load() != 0) {
                if (r.hBearbeitungsThread.load() == 0) {
                    r.bThreadFuerBearbeitungAktiv = 0;
                    nochmal = true;
                }
                continue;
            }
            if (r.bMacheTransfer.load() == 0) continue;
            if (ModbusTcpServerFrei(i) == 0) {
                // Another record is connected to this server: the job ends at
                // once with the time-out code, so the slot can post again.
                ModbusClientFehlerSetzen(r, MB_FEHLER_TIMEOUT_KOMMUNIKATION);
                r.bMacheTransfer = 0;
                r.bTransferGemacht = 1;
                continue;
            }
            r.bTransferGemacht = 0;
            r.bThreadFuerBearbeitungAktiv = 1;
            r.bAbbrechen = 0;
            r.lZyklusZaehler = 0;
            ModbusClientFehlerSetzen(r, 0);
            char name[16];
            std::snprintf(name, sizeof name, "tvx-mbc%02d", static_cast<int>(i));
            // Its stack: one job's request and answer (deepest use about 9 KiB).
            tThread* t = ThreadErzeugenAngehalten(ThreadClientModbusTcp, &r, name, 64 * 1024);
            r.hBearbeitungsThread = t != nullptr ? static_cast<uint32_t>(i + 1) : 0;
            if (t != nullptr) {
                ThreadFortsetzen(t);
            } else {
                nochmal = true;
            }
        }
        verwaltungWecker.Warten(stand, nochmal ? 1 : -1);
    }
}
