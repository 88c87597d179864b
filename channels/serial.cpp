// The serial ports (see serial.h); the serial report channel is in serial_report.cpp.
#include "channels/serial.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/errors.h"
#include "core/formatting.h"
#include "core/main_window.h"
#include "core/operating_state.h"
#include "platform/platform.h"
#include "platform/shared.h"

tSerielleSchnittStelle SerielleSchnittStelle[SER_PORTS];
std::atomic<int32_t> lComLetzterFehler{0};

namespace {

// Handle state of a port: never opened, open (a handle), or failed for good.
constexpr int32_t NIE_GEOEFFNET = -2;
std::atomic<int32_t> ahComPort[SER_PORTS] = {NIE_GEOEFFNET, NIE_GEOEFFNET, NIE_GEOEFFNET, NIE_GEOEFFNET};
std::atomic<bool> bLeserLaeuft[SER_PORTS];
// The reader thread of each port while it runs (null before it starts and after it ended).
std::atomic<tThread*> ahComLeseThread[SER_PORTS];
// Passes of each reader's loop: a closing port waits until the reader has
// left the pass that may still use the old handle.
std::atomic<uint32_t> leserRunde[SER_PORTS];
// A reader whose port is not open sleeps until the port opens (or a close
// wants to see its passes).
Wecker leserWecker[SER_PORTS];

// The send side of a port. Senders never call the port: they copy their bytes
// into the port's ring and the port's own thread writes them out, so a send
// from the control cycle neither waits nor makes a system call. Senders take
// turns through bBelegt (a sender that finds it taken tries again later);
// the port thread is the only reader.
constexpr uint32_t SENDE_PUFFER = 4096;
struct tSendeKanal {
    std::atomic<uint8_t> bBelegt{0};
    std::atomic<uint32_t> lEingestellt{0};  // bytes handed over since the start (wraps)
    std::atomic<uint32_t> lVerarbeitet{0};  // bytes the port thread has written or dropped
    std::atomic<uint32_t> lWarteschlange{0};  // bytes in the output queue at the thread's last look
    std::atomic<int32_t> lFehler{0};  // error code of a failed write not yet reported to a sender
    std::atomic<uint64_t> lEinstellAuftrag{0};  // line codes a program asked for, applied by the thread
    std::atomic<uint8_t> acPuffer[SENDE_PUFFER]{};
};
tSendeKanal atSendeKanal[SER_PORTS];
constexpr uint64_t EINSTELL_GUELTIG = uint64_t{1} << 63;

// Error codes of 208 that no write reported: the ring was full, or the port
// thread did not take the bytes in time.
constexpr int32_t SER_FEHLER_PUFFER_VOLL = EAGAIN;
constexpr int32_t SER_FEHLER_ZEIT = ETIMEDOUT;

tComPortEinstellungen& Com() { return Systemkonfiguration.ComPortEinstellungen; }

bool PortGueltig(int port) { return port >= 0 && port < SER_PORTS; }
bool PortOffen(int port) { return PortGueltig(port) && Lade(Com().lComStatus[port]) != 0; }

void SystemFehler(int32_t nummer, int32_t wert1, int32_t wert2) {
    lFehlerAblauf.store(-1);
    if (nummer == 207)
        FehlerMitWertNummer(nummer, wert1);
    else
        FehlerMitDreiWertenNummer(nummer, wert1, wert2, 0);
}

// Device settings from the codes, then the settings applied (steps of the open).
bool Konfigurieren(tSeriellHandle h, uint32_t baud, uint32_t format, uint32_t handshake) {
    tSeriellEinstellung e;
    e.lBaud = BaudrateAusCode(baud);
    e.cDatenbits = DatenbitsAusCode(format);
    e.cParitaet = ParitaetAusCode(format);
    e.cStoppbits = StoppbitsAusCode(format);
    e.cDtr = DtrAusHandshake(handshake);
    return h >= 0 && SeriellBackend().Einstellen(h, e);
}

// Stores what fits of the bytes read and evaluates the end rule.
void Anhaengen(tSerielleSchnittStelle& s, const char* daten, int32_t n) {
    int32_t anzahl = s.lEmpfangAnzahlZeichen.load(std::memory_order_acquire);
    if (anzahl < 0 || anzahl > SER_PUFFER) anzahl = SER_PUFFER;
    const int32_t frei = SER_PUFFER - anzahl;
    const int32_t passt = n < frei ? n : frei;
    for (int32_t i = 0; i < passt; ++i) s.cEmpfangsBuffer[anzahl + i].store(daten[i], std::memory_order_relaxed);
    s.cEmpfangsBuffer[anzahl + passt].store(0, std::memory_order_relaxed);
    anzahl += passt;
    s.lEmpfangAnzahlZeichen.store(anzahl, std::memory_order_release);
    if (passt < n) s.cEmpfangFehler.store(SER_FEHLER_UEBERLAUF);
    const int32_t art = s.lEmpfangEndeKennungsArt.load();
    const int32_t soll = s.lEndeKennungAnzahlZeichen.load();
    if (art == 0 || art == 1) {
        if (anzahl >= soll) s.bEmpfangEndeErreicht.store(1);
    } else if (art == 2) {
        const char ende = static_cast<char>(s.cEndeKennungZeichen.load());
        int32_t gezaehlt = 0;
        for (int32_t i = 0; i < anzahl; ++i) {
            if (s.cEmpfangsBuffer[i].load(std::memory_order_relaxed) != ende) continue;
            if (++gezaehlt >= soll) {
                s.bEmpfangEndeErreicht.store(1);
                break;
            }
        }
    }
}

// One event of a port's reader thread.
void Ereignis(int port, tSeriellHandle h) {
    tSerielleSchnittStelle& s = SerielleSchnittStelle[port];
    tSeriellBackend& b = SeriellBackend();
    const uint32_t maske = b.WarteEreignis(h, 2);
    if (maske == 0) return;
    s.lAnzahlWaitCommEvent.fetch_add(1);
    if (maske == SER_EV_RXCHAR) {
        uint32_t rx = 0;
        const uint32_t fehler = b.FehlerHolen(h, &rx, nullptr);
        if (fehler == 0) {
            char daten[SER_PUFFER];
            const uint32_t soll = rx < SER_PUFFER ? rx : SER_PUFFER;
            if (soll == 0) return;
            const int32_t n = b.Lesen(h, daten, soll);
            if (n > 0) Anhaengen(s, daten, n);
        } else if ((fehler & (SER_CE_OVERRUN | SER_CE_RXPARITY | SER_CE_FRAME)) != 0) {
            // A line error, also when it comes with other flags: the bytes
            // waiting may be corrupt, so the reception is marked failed.
            s.cEmpfangFehler.store(SER_FEHLER_LEITUNG);
        } else if ((fehler & SER_CE_TXFULL) != 0 || (fehler & SER_CE_RXOVER) != 0) {
            // Bytes were lost in a full queue.
            s.cEmpfangFehler.store(SER_FEHLER_UEBERLAUF);
        }
    } else if (maske == SER_EV_ERR) {
        (void)b.FehlerHolen(h, nullptr, nullptr);
        s.cEmpfangFehler.store(SER_FEHLER_LEITUNG);
    }
}

// Applies line codes a program asked for (before the bytes it sent after them).
void EinstellAuftragBearbeiten(int port) {
    const uint64_t a = atSendeKanal[port].lEinstellAuftrag.exchange(0);
    if ((a & EINSTELL_GUELTIG) == 0) return;
    (void)SerielleSchnittstelleParametrieren(port, static_cast<uint32_t>((a >> 32) & 0xFFFF),
                                             static_cast<uint32_t>((a >> 16) & 0xFFFF), static_cast<uint32_t>(a & 0xFFFF));
}

// Writes what the output queue takes of the bytes handed over. A failed write
// drops the bytes waiting, raises 208 and is left for the next sender.
void SendenBearbeiten(int port, tSeriellHandle h) {
    tSendeKanal& k = atSendeKanal[port];
    tSeriellBackend& b = SeriellBackend();
    const uint32_t eingestellt = k.lEingestellt.load(std::memory_order_acquire);
    uint32_t verarbeitet = k.lVerarbeitet.load(std::memory_order_relaxed);
    bool geschrieben = false;
    while (verarbeitet != eingestellt) {
        uint8_t stueck[256];
        const uint32_t offen = eingestellt - verarbeitet;
        const uint32_t n = offen < sizeof stueck ? offen : static_cast<uint32_t>(sizeof stueck);
        for (uint32_t i = 0; i < n; ++i)
            stueck[i] = k.acPuffer[(verarbeitet + i) % SENDE_PUFFER].load(std::memory_order_relaxed);
        const int32_t r = b.Schreiben(h, stueck, n);
        if (r < 0) {
            // The system error is raised before the bytes count as taken: a
            // sender that sees its send end with 208 finds the error raised.
            const int32_t fehler = SeriellLetzterFehler();
            SystemFehler(208, port + 1, fehler);
            k.lFehler.store(fehler != 0 ? fehler : 5);
            k.lVerarbeitet.store(eingestellt, std::memory_order_release);
            return;
        }
        geschrieben = geschrieben || r > 0;
        verarbeitet += static_cast<uint32_t>(r);
        if (static_cast<uint32_t>(r) < n) break;  // the queue is full: the rest waits
    }
    // The queue's state is published before the bytes count as taken, so a
    // send-done query finds them in the ring or in the queue until they left.
    if (geschrieben || k.lWarteschlange.load() != 0) k.lWarteschlange.store(b.SendeWarteschlange(h));
    k.lVerarbeitet.store(verarbeitet, std::memory_order_release);
}

// Drops what waits to be sent (the port closes).
void SendenVerwerfen(int port) {
    tSendeKanal& k = atSendeKanal[port];
    k.lVerarbeitet.store(k.lEingestellt.load(std::memory_order_acquire), std::memory_order_release);
    k.lWarteschlange.store(0);
    k.lFehler.store(0);
    k.lEinstellAuftrag.store(0);
}

uint32_t ThreadSerielleSchnittstelle(void* argument) {
    const int port = static_cast<int>(reinterpret_cast<intptr_t>(argument));
    tSerielleSchnittStelle& s = SerielleSchnittStelle[port];
    while (s.lLeseThreadBeenden.load() == 0) {
        const uint32_t stand = leserWecker[port].Stand();
        const int32_t h = ahComPort[port].load();
        const bool offen = Lade(Com().lComStatus[port]) != 0 && h >= 0;
        if (offen) {
            EinstellAuftragBearbeiten(port);
            SendenBearbeiten(port, h);
            Ereignis(port, h);
        }
        leserRunde[port].fetch_add(1);
        if (offen) {
            Sleep(1);
        } else {
            leserWecker[port].Warten(stand, -1);
        }
    }
    lComLetzterFehler.store(SeriellLetzterFehler());
    const int32_t h = ahComPort[port].exchange(NIE_GEOEFFNET);
    if (h >= 0) SeriellBackend().Schliessen(h);
    ahComLeseThread[port].store(nullptr);
    bLeserLaeuft[port].store(false);
    return 0;
}

// Starts the port's reader thread unless it runs already (one reader per port).
void LeserStarten(int port) {
    if (bLeserLaeuft[port].load()) {
        leserWecker[port].Wecken();  // the port is open again
        return;
    }
    SerielleSchnittStelle[port].lLeseThreadBeenden.store(0);
    bLeserLaeuft[port].store(true);
    char name[24];
    std::snprintf(name, sizeof name, "tvx-com%d", port + 1);
    // Its stack: the port's read and write loop (deepest use about 10 KiB).
    tThread* t = ThreadErzeugenAngehalten(ThreadSerielleSchnittstelle,
                                          reinterpret_cast<void*>(static_cast<intptr_t>(port)), name, 64 * 1024);
    if (t == nullptr) {
        bLeserLaeuft[port].store(false);
        return;
    }
    ahComLeseThread[port].store(t);
    ThreadPrioritaetSetzen(t, 250);
    ThreadFortsetzen(t);
}

void EmpfangPuffernLoeschen(tSerielleSchnittStelle& s) {
    for (auto& c : s.cEmpfangsBuffer) c.store(0, std::memory_order_relaxed);
    s.lEmpfangGroesse.store(SER_PUFFER);
    s.lEmpfangAnzahlZeichen.store(0, std::memory_order_release);
    s.cEmpfangFehler.store(0);
}

void Kopieren(tSerielleSchnittStelle& s, char* dest, int32_t n) {
    if (n < 0) n = 0;
    if (n > SER_PUFFER) n = SER_PUFFER;
    int32_t i = 0;
    for (; i < n; ++i) dest[i] = s.cEmpfangsBuffer[i].load(std::memory_order_relaxed);
    for (; i <= SER_PUFFER; ++i) dest[i] = 0;
}

}  // namespace

uint32_t BaudrateAusCode(uint32_t code) {
    switch (code) {
        case 1: return 110;
        case 2: return 300;
        case 3: return 1200;
        case 4: return 2400;
        case 5: return 4800;
        case 7: return 19200;
        default: return 9600;
    }
}

namespace {
struct tFormat {
    uint8_t bits, paritaet, stopp;
};
constexpr tFormat FORMATE[13] = {
    {8, SER_PARITAET_KEINE, SER_STOPP_EINS},     // any other code
    {8, SER_PARITAET_KEINE, SER_STOPP_EINS},     // 1
    {7, SER_PARITAET_KEINE, SER_STOPP_EINS},     // 2
    {7, SER_PARITAET_GERADE, SER_STOPP_EINS},    // 3
    {7, SER_PARITAET_UNGERADE, SER_STOPP_EINS},  // 4
    {8, SER_PARITAET_GERADE, SER_STOPP_EINS},    // 5
    {8, SER_PARITAET_UNGERADE, SER_STOPP_EINS},  // 6
    {8, SER_PARITAET_KEINE, SER_STOPP_ZWEI},     // 7
    {7, SER_PARITAET_KEINE, SER_STOPP_ZWEI},     // 8
    {7, SER_PARITAET_GERADE, SER_STOPP_ZWEI},    // 9
    {7, SER_PARITAET_UNGERADE, SER_STOPP_ZWEI},  // 10
    {8, SER_PARITAET_GERADE, SER_STOPP_ZWEI},    // 11
    {8, SER_PARITAET_UNGERADE, SER_STOPP_ZWEI},  // 12
};
const tFormat& Format(uint32_t code) { return FORMATE[code <= 12 ? code : 0]; }
}  // namespace

uint8_t DatenbitsAusCode(uint32_t code) { return Format(code).bits; }
uint8_t ParitaetAusCode(uint32_t code) { return Format(code).paritaet; }
uint8_t StoppbitsAusCode(uint32_t code) { return Format(code).stopp; }
uint8_t DtrAusHandshake(uint32_t code) {
    return code == 0 ? SER_DTR_AUS : code == 1 ? SER_DTR_HANDSHAKE : SER_DTR_EIN;
}

const char* SeriellerPortName(int port) {
    static const char* const OHNE[6] = {"COM0:", "COM3:", "COM4:", "COM5:", "COM6:", "COM7:"};
    static const char* const MIT[6] = {"COM0:", "COM4:", "COM5:", "COM6:", "COM7:", "COM8:"};
    if (port < 0 || port >= 6) return "";
    return Speichermedium.load() == 0 ? OHNE[port] : MIT[port];
}

int32_t SerielleSchnittstellenOeffnenAlle(bool reinit) {
    tComPortEinstellungen& com = Com();
    if (reinit) Speichere(Systemkonfiguration.lAnzahlComPorts, 0);
    for (int p = 0; p < SER_PORTS; ++p) {
        Speichere(com.lComStatus[p], 0);
        if (reinit) Speichere(com.lComTyp[p], 0);
    }
    int32_t ergebnis = 0;
    for (int p = 0; p < SER_PORTS; ++p) {
        int32_t h = ahComPort[p].load();
        if (h == NIE_GEOEFFNET) {
            h = SeriellBackend().Oeffnen(SeriellerPortName(p));
            ahComPort[p].store(h);
        }
        if (!Konfigurieren(h, Lade(com.lComBaudCode[p]), Lade(com.lComFormatCode[p]), Lade(com.lComHandshake[p]))) {
            lComLetzterFehler.store(SeriellLetzterFehler());
            ergebnis = 1;
            continue;
        }
        Speichere(com.lComTyp[p], 4);
        Speichere(com.lComStatus[p], 4);
        LeserStarten(p);
    }
    uint32_t anzahl = 0;
    for (int p = 0; p < SER_PORTS; ++p) {
        if (Lade(com.lComStatus[p]) == 0 || Lade(com.lComTyp[p]) == 0) continue;
        ++anzahl;
        SerielleEmpfangLoeschen(p);
    }
    Speichere(Systemkonfiguration.lAnzahlComPorts, anzahl);
    return ergebnis;
}

int32_t SerielleSchnittstelleParametrieren(int port, uint32_t baud, uint32_t format, uint32_t handshake) {
    if (!PortGueltig(port)) return 601;
    if (!Konfigurieren(ahComPort[port].load(), baud, format, handshake)) {
        SystemFehler(209, port + 1, SeriellLetzterFehler());
        return 209;
    }
    return 0;
}

int32_t SerielleParameterUebernehmen(int port) {
    if (!PortGueltig(port)) return 601;
    if (Lade(Com().lComStatus[port]) != 4) return 602;
    (void)SerielleSchnittstelleParametrieren(port, Lade(Com().lComBaudCode[port]), Lade(Com().lComFormatCode[port]),
                                             Lade(Com().lComHandshake[port]));
    return 0;
}

int32_t SerielleParameterSetzen(int port, uint32_t baud, uint32_t format, uint32_t handshake) {
    if (!PortGueltig(port)) return 601;
    tSerielleSchnittStelle& s = SerielleSchnittStelle[port];
    s.lEmpfangEndeKennungsArt.store(0);
    s.lEndeKennungAnzahlZeichen.store(0);
    s.cEndeKennungZeichen.store(0);
    s.bEmpfangEndeErreicht.store(0);
    s.bOeffnenByte.store(0);
    if (Lade(Com().lComStatus[port]) != 4) return 602;
    // The port thread applies the codes (a failure raises 209 there).
    atSendeKanal[port].lEinstellAuftrag.store(EINSTELL_GUELTIG | (uint64_t{baud & 0xFFFF} << 32) |
                                              (uint64_t{format & 0xFFFF} << 16) | (handshake & 0xFFFF));
    return 0;
}

int32_t SerielleEmpfangLoeschen(int port) {
    if (!PortOffen(port)) return 603;
    EmpfangPuffernLoeschen(SerielleSchnittStelle[port]);
    return 0;
}

int32_t SerielleEndeKennungSetzen(int port, int32_t art, int32_t anzahl, int8_t zeichen) {
    if (!PortOffen(port)) return 603;
    tSerielleSchnittStelle& s = SerielleSchnittStelle[port];
    s.lEmpfangEndeKennungsArt.store(art);
    s.lEndeKennungAnzahlZeichen.store(anzahl);
    s.cEndeKennungZeichen.store(zeichen);
    s.bEmpfangEndeErreicht.store(0);
    s.cEmpfangFehler.store(0);
    s.lAnzahlWaitCommEvent.store(0);
    return 0;
}

void SerielleEmpfangAlleLoeschen() {
    for (int p = 0; p < SER_PORTS; ++p) {
        tSerielleSchnittStelle& s = SerielleSchnittStelle[p];
        s.bOeffnenByte.store(0);
        s.bEmpfangEndeErreicht.store(0);
        s.lEmpfangEndeKennungsArt.store(0);
        s.lEndeKennungAnzahlZeichen.store(0);
        s.cEndeKennungZeichen.store(0);
        SerielleEmpfangLoeschen(p);
    }
}

void SerielleStatusAlleLoeschen() {
    for (int p = 0; p < SER_PORTS; ++p) {
        tSerielleSchnittStelle& s = SerielleSchnittStelle[p];
        s.bFlag.store(0);
        s.bOeffnenByte.store(0);
        s.bEmpfangEndeErreicht.store(0);
        s.lEmpfangEndeKennungsArt.store(0);
        s.lEndeKennungAnzahlZeichen.store(0);
        s.cEndeKennungZeichen.store(0);
    }
}

namespace {
// The hand-over; `ende` gets the ring position behind the bytes handed over.
int32_t Uebergeben(int port, const void* daten, uint32_t n, uint32_t* ende) {
    if (!PortOffen(port)) {
        SystemFehler(207, port + 1, 0);
        return 207;
    }
    tSendeKanal& k = atSendeKanal[port];
    uint8_t frei = 0;
    if (!k.bBelegt.compare_exchange_strong(frei, 1, std::memory_order_acquire)) return SER_SENDEN_BESETZT;
    // A failed write is reported to the next sender (its system error was
    // raised when it failed); this sender's bytes are not sent.
    const int32_t fehler = k.lFehler.exchange(0);
    if (fehler != 0) {
        k.bBelegt.store(0, std::memory_order_release);
        return 208;
    }
    const uint32_t eingestellt = k.lEingestellt.load(std::memory_order_relaxed);
    const uint32_t belegt = eingestellt - k.lVerarbeitet.load(std::memory_order_acquire);
    if (n > SENDE_PUFFER - belegt) {
        k.bBelegt.store(0, std::memory_order_release);
        SystemFehler(208, port + 1, SER_FEHLER_PUFFER_VOLL);
        return 208;
    }
    const auto* p = static_cast<const uint8_t*>(daten);
    for (uint32_t i = 0; i < n; ++i) k.acPuffer[(eingestellt + i) % SENDE_PUFFER].store(p[i], std::memory_order_relaxed);
    k.lEingestellt.store(eingestellt + n, std::memory_order_release);
    k.bBelegt.store(0, std::memory_order_release);
    *ende = eingestellt + n;
    return 0;
}
}  // namespace

int32_t SerielleSendenUebergeben(int port, const void* daten, uint32_t n) {
    uint32_t ende = 0;
    return Uebergeben(port, daten, n, &ende);
}

int32_t SerielleSchnittstelleSenden(int port, const void* daten, uint32_t n) {
    if (!PortOffen(port)) {
        SystemFehler(207, port + 1, 0);
        return 207;
    }
    const int64_t frist = MonotonNs() + 2'000'000'000;
    int32_t r = SER_SENDEN_BESETZT;
    uint32_t ende = 0;
    for (;;) {
        r = Uebergeben(port, daten, n, &ende);
        if (r != SER_SENDEN_BESETZT) break;
        if (MonotonNs() > frist) break;
        Sleep(1);
    }
    if (r == SER_SENDEN_BESETZT) {
        SystemFehler(208, port + 1, SER_FEHLER_ZEIT);
        return 208;
    }
    if (r != 0) return r;
    // This send is done once the port thread has taken its bytes.
    tSendeKanal& k = atSendeKanal[port];
    while (static_cast<int32_t>(ende - k.lVerarbeitet.load(std::memory_order_acquire)) > 0) {
        if (MonotonNs() > frist || !PortOffen(port)) {
            SystemFehler(208, port + 1, SER_FEHLER_ZEIT);
            return 208;
        }
        Sleep(1);
    }
    return k.lFehler.exchange(0) != 0 ? 208 : 0;
}

int32_t SerielleZeichenSenden(int port, uint8_t zeichen) { return SerielleSchnittstelleSenden(port, &zeichen, 1); }

int32_t SerielleTextSenden(int port, const char* text) {
    return SerielleSchnittstelleSenden(port, text, static_cast<uint32_t>(std::strlen(text)));
}

int32_t SerielleSendenFertig(int port) {
    if (!PortOffen(port)) {
        SystemFehler(207, port + 1, 0);
        return 0;
    }
    tSendeKanal& k = atSendeKanal[port];
    if (k.lFehler.exchange(0) != 0) return 208;
    const uint32_t eingestellt = k.lEingestellt.load(std::memory_order_acquire);
    if (k.lVerarbeitet.load(std::memory_order_acquire) != eingestellt) return 0;
    return k.lWarteschlange.load() == 0 ? 1 : 0;
}

int32_t SerielleEmpfangStatus(int port) {
    if (!PortGueltig(port)) return 0;
    const tSerielleSchnittStelle& s = SerielleSchnittStelle[port];
    const uint8_t f = s.cEmpfangFehler.load();
    if (f != 0) return f;
    return s.bEmpfangEndeErreicht.load() != 0 ? 1 : 0;
}

void SerielleEmpfangLesen(int port, char* dest) {
    if (!PortGueltig(port)) {
        std::memset(dest, 0, SER_PUFFER + 1);
        return;
    }
    tSerielleSchnittStelle& s = SerielleSchnittStelle[port];
    Kopieren(s, dest, s.lEmpfangAnzahlZeichen.load(std::memory_order_acquire));
}

void SerielleEmpfangLesenN(int port, char* dest, int32_t n) {
    if (!PortGueltig(port)) {
        std::memset(dest, 0, SER_PUFFER + 1);
        return;
    }
    Kopieren(SerielleSchnittStelle[port], dest, n);
}

tSeriellHandle SeriellerPortHandle(int port) {
    if (!PortOffen(port)) return SERIELL_UNGUELTIG;
    const int32_t h = ahComPort[port].load();
    return h >= 0 ? h : SERIELL_UNGUELTIG;
}

void SerielleSchnittstellenSchliessen() {
    for (int p = 0; p < SER_PORTS; ++p) {
        Speichere(Com().lComStatus[p], 0);
        const int32_t h = ahComPort[p].exchange(NIE_GEOEFFNET);
        // The reader stays (it serves the port when it opens again); the
        // handle is closed once the reader cannot be using it any more.
        if (h >= 0 && bLeserLaeuft[p].load()) {
            const uint32_t runde = leserRunde[p].load();
            while (leserRunde[p].load() - runde < 2) {
                leserWecker[p].Wecken();
                Sleep(1);
            }
        }
        if (h >= 0) SeriellBackend().Schliessen(h);
        SendenVerwerfen(p);
    }
    Speichere(Systemkonfiguration.lAnzahlComPorts, 0);
}

// ---- the channel entries of the start-up and the re-initialisation --------------------

void SerielleSchnittstellenPruefen() {
    if (SerielleSchnittstellenOeffnenAlle(false) == 0) return;
    for (int p = 0; p < SER_PORTS; ++p) {
        if (Lade(Com().lComTyp[p]) != 0 && Lade(Com().lComStatus[p]) == 0) {
            SystemFehler(207, p + 1, 0);
            return;
        }
    }
}

int SerielleSchnittstellenOeffnen(uint8_t reinit) { return SerielleSchnittstellenOeffnenAlle(reinit != 0); }
