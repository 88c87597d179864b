// The PC service protocol server: listens on port 11000, serves one tool at a
// time, hands each request to the dispatcher, waits for its reply and sends
// it; after a download announcement it collects the program text up to an EOT
// and has the program store register it.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/main_window.h"
#include "core/server_messages.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/sockets.h"
#include "programs/program_files.h"
#include "programs/registration.h"
#include "programs/store.h"
#include "service/pc_protocol.h"
#include "service/pc_server.h"
#include "platform/mutex.h"

std::atomic<uint8_t> bPcServerLauscht{0};
std::atomic<int32_t> lPcAntwortWartezeitMs{20000};
std::atomic<int32_t> lPcLeerlaufZeitMs{10000};
std::atomic<int32_t> lPcDownloadStilleMs{60000};
tPcDownloadZeiten PcDownloadZeiten;

namespace {

std::atomic<uint8_t> bServerStopp{0};

// The end of the program (PcServerBeenden): its request gate, and the
// listener and the tool's connection to shut down. The server thread clears
// PcClientSocket under PcSocketSperre before it closes the socket, so the
// end never shuts down a descriptor the system has handed out again.
AnfrageTor PcAnfragenTor;
std::atomic<tSocket> PcLauscherSocket{KEIN_SOCKET};
std::atomic<tSocket> PcClientSocket{KEIN_SOCKET};
PrioMutex PcSocketSperre;


// Each wait for bytes lasts at most this long, so the server notices a stop
// request and a waiting tool.
constexpr int32_t EMPFANG_TAKT_MS = 100;
constexpr int32_t ANTWORT_POLL_MS = 2;

// Receive area of the download; what it collects goes to the transfer buffer.
constexpr size_t DOWNLOAD_GROESSE = UEBERTRAGUNGSPUFFER_GROESSE;
char acPcDownloadEmpfang[DOWNLOAD_GROESSE];

void Status(const char* text) { AnzeigeTextSetzen(FELD_PCLINK, text); }

struct tVerbindung {
    tSocket lauscher = KEIN_SOCKET;
    tSocket client = KEIN_SOCKET;
    bool offen = false;
    // Monotonic time (MonotonNs) of the tool's last complete request or of
    // the last bytes of a download's text, or of the connection's start while
    // none came. Bytes that make no request (a tool that trickles them) do
    // not move it.
    int64_t letzteAnfrageNs = 0;
    // A request longer than the receive area: its rest is dropped up to its EOT.
    bool restVerwerfen = false;
};

bool Senden(tVerbindung& v, const char* daten, size_t laenge) {
    if (laenge == 0) return true;
    if (!TcpSenden(v.client, daten, static_cast<int32_t>(laenge))) {
        v.offen = false;
        Status("NC");
        return false;
    }
    return true;
}

// Sends a code reply built apart from the shared reply buffer (a late writer
// may still be busy there).
void CodeAntwortSenden(tVerbindung& v, uint32_t code) {
    char t[12];
    t[0] = PC_SOH;
    t[1] = '0';
    t[2] = static_cast<char>(0x30 | ((code >> 8) & 15));
    t[3] = static_cast<char>(0x30 | ((code >> 4) & 15));
    t[4] = static_cast<char>(0x30 | (code & 15));
    t[5] = PC_STX;
    t[6] = PC_ETX;
    t[7] = 0;
    PcAntwortBcc(t, sizeof t);
    Senden(v, t, std::strlen(t));
}

// After lPcLeerlaufZeitMs without a complete request: a tool waiting in the
// listen queue takes the place of the connected one. True when the connection
// was handed over.
bool WartendenUebernehmen(tVerbindung& v);

void VerbindungBeenden(tVerbindung& v) {
    {
        std::lock_guard<PrioMutex> sperre(PcSocketSperre);
        PcClientSocket = KEIN_SOCKET;
    }
    if (v.client != KEIN_SOCKET) TcpSchliessen(v.client);
    v.client = KEIN_SOCKET;
    v.offen = false;
    v.restVerwerfen = false;
    Status("NC");
    bPcNichtVerbunden = 1;
    bPcDownloadAktiv = 0;
    {
        std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammAenderung);
        std::memset(acUebertragungsPuffer, 0, sizeof acUebertragungsPuffer);
    }
    PcEmpfangZuruecksetzen();
    // A class 10 command that nobody took must not run after its tool has gone.
    PcAuftrag.bNeuesKommando = 0;
    if (bProgrammEndeAngefordert.load() != 0) BeendeProgramm();
}

void VerbindungAufnehmen(tVerbindung& v, tSocket s) {
    PcClientSocket = s;
    v.client = s;
    v.offen = true;
    v.letzteAnfrageNs = MonotonNs();
    v.restVerwerfen = false;
    TcpOhneVerzoegerung(s);
    bPcNichtVerbunden = 0;
    Status("CO");
}

bool WartendenUebernehmen(tVerbindung& v) {
    const int64_t ohneAnfrageMs = (MonotonNs() - v.letzteAnfrageNs) / 1000000;
    if (ohneAnfrageMs < lPcLeerlaufZeitMs.load()) return false;
    const tSocket neu = TcpAnnehmen(v.lauscher, 0, nullptr, nullptr);
    if (neu == KEIN_SOCKET) return false;
    VerbindungBeenden(v);
    VerbindungAufnehmen(v, neu);
    return true;
}

// Waits for the reply of the request just dispatched; false when none came.
bool AntwortAbwarten() {
    const int32_t polls = lPcAntwortWartezeitMs.load() / ANTWORT_POLL_MS;
    for (int32_t rest = polls; rest > 0; --rest) {
        if (PcEmpfangsZustand.bPcAntwortFertig.load() != 0) return true;
        if (rest % 50 == 0) {
            char zahl[16];
            std::snprintf(zahl, sizeof zahl, "%d", rest);
            Status(zahl);
        }
        Sleep(ANTWORT_POLL_MS);
        if (PcEmpfangsZustand.bErledigtKopie.load() == 0) PcBefehlFortsetzen();
    }
    return PcEmpfangsZustand.bPcAntwortFertig.load() != 0;
}

// One request: the bytes received, the dispatcher, the reply.
void AnfrageBedienen(tVerbindung& v, int32_t n) {
    // Once the program ends no request is served.
    if (!PcAnfragenTor.Betreten()) {
        v.offen = false;
        return;
    }
    // The area holds the request and a NUL behind it; a NUL inside the request ends it.
    acPcEmpfang[n] = 0;
    PcEmpfangsZustand.pAnfang = acPcEmpfang;
    PcEmpfangsZustand.pEnde = acPcEmpfang + strnlen(acPcEmpfang, static_cast<size_t>(n));
    PcEmpfangsZustand.bPcAntwortFertig = 0;
    PcEmpfangsZustand.bAuftragNeu = 1;
    PcBefehlAuswerten();
    if (!AntwortAbwarten()) {
        // A reply owed by another thread did not come: withdraw the command
        // and say so, instead of sending whatever the buffer holds.
        PcAuftrag.bNeuesKommando = 0;
        PcEmpfangZuruecksetzen();
        CodeAntwortSenden(v, PC_CODE_NICHT_MOEGLICH);
    } else {
        Senden(v, PcAntwortPuffer, PcAntwortLaenge());
    }
    PcAnfragenTor.Verlassen();
    Sleep(1);
}

// Drops bytes of an over-long request up to its EOT; returns the bytes left
// behind the EOT (moved to the start of acPcEmpfang), or 0.
int32_t RestVerwerfen(tVerbindung& v, int32_t n) {
    const void* eot = std::memchr(acPcEmpfang, PC_EOT, static_cast<size_t>(n));
    if (eot == nullptr) return 0;
    v.restVerwerfen = false;
    const int32_t hinter = static_cast<int32_t>(static_cast<const char*>(eot) - acPcEmpfang) + 1;
    std::memmove(acPcEmpfang, acPcEmpfang + hinter, static_cast<size_t>(n - hinter));
    std::memset(acPcEmpfang + (n - hinter), 0, static_cast<size_t>(hinter));
    return n - hinter;
}

// A complete request: a telegram from its SOH to its ETX (what the
// dispatcher serves rather than refusing it for a missing SOH or ETX).
// As for the dispatcher, a NUL ends the received text.
bool GanzeAnfrage(int32_t n) {
    const size_t laenge = strnlen(acPcEmpfang, static_cast<size_t>(n));
    if (laenge < 2 || acPcEmpfang[0] != PC_SOH) return false;
    return std::memchr(acPcEmpfang + 1, PC_ETX, laenge - 1) != nullptr;
}

void AnfrageModus(tVerbindung& v) {
    std::memset(acPcEmpfang, 0, sizeof acPcEmpfang);
    int32_t n = TcpEmpfangen(v.client, acPcEmpfang, static_cast<int32_t>(PC_EMPFANG_MAX), EMPFANG_TAKT_MS);
    if (n == TCP_ZEITABLAUF) {
        WartendenUebernehmen(v);
        return;
    }
    if (n <= 0) {
        // The tool closed the connection, or it broke.
        v.offen = false;
        return;
    }
    if (v.restVerwerfen) {
        n = RestVerwerfen(v, n);
        if (n == 0) {
            WartendenUebernehmen(v);
            return;
        }
    }
    if (n == static_cast<int32_t>(PC_EMPFANG_MAX) && std::memchr(acPcEmpfang, PC_EOT, PC_EMPFANG_MAX) == nullptr) {
        // Longer than a request can be: answered once, the rest is dropped.
        v.restVerwerfen = true;
    }
    const bool ganz = GanzeAnfrage(n);
    AnfrageBedienen(v, n);
    if (ganz) {
        // Counted from the reply, so a request that took long to serve is no silence.
        v.letzteAnfrageNs = MonotonNs();
    } else {
        // Bytes that make no request do not hold the connection for a waiting tool.
        WartendenUebernehmen(v);
    }
}

// Registers the collected text and writes its program file; the reply code.
uint32_t DownloadAnmelden(size_t laenge) {
    // The change lock only: the registration and the file write take the
    // memory lock for their steps in memory, never across the file call.
    std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammAenderung);
    // Another client (the Modbus program unit) may have stored the name meanwhile.
    const int32_t vorhanden = SucheProgrammIndex(PcAuftrag.acPcDateiName);
    if (vorhanden >= 0) {
        return std::strncmp(TVXProgramme[vorhanden].Typ, PcEmpfangsZustand.acPcDateiTyp, 4) != 0
                   ? PC_CODE_ANDERER_TYP
                   : PC_CODE_PROGRAMM_VORHANDEN;
    }
    TextFeldSetzen(acProgrammName, sizeof acProgrammName, PcAuftrag.acPcDateiName);
    TextFeldSetzen(acProgrammTyp, sizeof acProgrammTyp, PcEmpfangsZustand.acPcDateiTyp);
    std::memcpy(acUebertragungsPuffer, acPcDownloadEmpfang, laenge);
    std::memset(acUebertragungsPuffer + laenge, 0, sizeof acUebertragungsPuffer - laenge);

    const int64_t t0 = MonotonNs();
    const int32_t ergebnis = ProgrammAnmelden();
    const int64_t t1 = MonotonNs();
    PcDownloadZeiten.lAnmeldungNs = t1 - t0;
    uint32_t code = 0;
    if (ergebnis != 0) {
        code = static_cast<uint32_t>(ergebnis);
    } else {
        const int32_t zeile = lAnzahlProgramme.load() - 1;
        if (SchreibeProgrammDatei(zeile) != 0) {
            // Without its file the program would be gone at the next start:
            // it is not kept, and the tool learns that the store failed.
            EntferneProgrammZeile(zeile);
            code = PROGRAMMDATEI_FEHLER;
        }
    }
    PcDownloadZeiten.lDateiNs = MonotonNs() - t1;
    std::memset(acUebertragungsPuffer, 0, sizeof acUebertragungsPuffer);
    return code;
}

// Collects a program text up to its EOT, registers it and answers.
void DownloadModus(tVerbindung& v) {
    size_t laenge = 0;
    bool zuLang = false;
    int32_t stilleMs = 0;
    const int64_t start = MonotonNs();
    for (;;) {
        if (bServerStopp.load() != 0) {
            v.offen = false;
            return;
        }
        static char block[65536];
        const int32_t n = TcpEmpfangen(v.client, block, static_cast<int32_t>(sizeof block), EMPFANG_TAKT_MS);
        if (n == TCP_ZEITABLAUF) {
            stilleMs += EMPFANG_TAKT_MS;
            if (WartendenUebernehmen(v)) return;
            if (stilleMs >= lPcDownloadStilleMs.load()) {
                // The tool stopped in the middle of its text: nothing is registered.
                v.offen = false;
                return;
            }
            continue;
        }
        if (n <= 0) {
            // Connection lost: the download is abandoned.
            v.offen = false;
            return;
        }
        stilleMs = 0;
        // The text of an announced download is the tool's work in progress:
        // while it arrives the tool keeps its connection, and only a silence
        // lets a waiting tool take over.
        v.letzteAnfrageNs = MonotonNs();
        const void* eot = std::memchr(block, PC_EOT, static_cast<size_t>(n));
        // Bytes that do not fit the transfer buffer are not kept; the text is
        // then refused as too long once its EOT has arrived.
        const size_t passt = DOWNLOAD_GROESSE - laenge;
        const size_t nimm = static_cast<size_t>(n) < passt ? static_cast<size_t>(n) : passt;
        if (static_cast<size_t>(n) > passt) zuLang = true;
        std::memcpy(acPcDownloadEmpfang + laenge, block, nimm);
        laenge += nimm;
        if (eot != nullptr) break;
    }
    // The text is registered and answered as a request: once the end of the
    // program has closed the gate, nothing is stored or answered and the
    // connection ends, as for any request then; a registration taken in
    // before is waited for by the end, so it is kept and answered.
    if (!PcAnfragenTor.Betreten()) {
        v.offen = false;
        return;
    }
    PcDownloadZeiten.lUebertragungNs = MonotonNs() - start;
    PcDownloadZeiten.lBytes = static_cast<uint32_t>(laenge);

    // The text ends at its EOT within the collected bytes; a text that
    // filled the whole buffer has no room for its ETX behind it either.
    const void* eot = std::memchr(acPcDownloadEmpfang, PC_EOT, laenge);
    if (zuLang || eot == nullptr) {
        PcDownloadZeiten.lAnmeldungNs = 0;
        PcDownloadZeiten.lDateiNs = 0;
        Sleep(1);
        PcAntwortCode(0, PC_CODE_ZU_LANG);
    } else {
        const uint32_t code = DownloadAnmelden(laenge);
        Sleep(1);
        if (code != 0) {
            PcAntwortCode(0, code);
        } else {
            PcAntwortQuittung(0);
        }
    }
    bPcDownloadAktiv = 0;
    Senden(v, PcAntwortPuffer, PcAntwortLaenge());
    PcAnfragenTor.Verlassen();
    Sleep(1);
}

}  // namespace

void PcServerStoppen() { bServerStopp = 1; }

void PcServerTorSchliessen() { PcAnfragenTor.Schliessen(); }

bool PcServerAnfrageAbwarten(int32_t grenzeMs) { return PcAnfragenTor.LeerWarten(grenzeMs); }

void PcServerBeenden() {
    // The gate is closed and the stop set before anything is shut down: an
    // accept or receive that fails from here on sees the end, not a failure.
    PcAnfragenTor.Schliessen();
    bServerStopp = 1;
    std::lock_guard<PrioMutex> sperre(PcSocketSperre);
    TcpAufwecken(PcLauscherSocket.load());
    TcpAufwecken(PcClientSocket.load());
}

namespace {

// The server; `gemeldet` is the set-up step whose failure the operator was
// last told of, so a thread that tries again every second tells each
// failure once.
int32_t ServerLaufen(LauschSchritt& gemeldet) {
    // After the end of the program the server does not listen again.
    if (PcAnfragenTor.Geschlossen()) return 0;
    bServerStopp = 0;
    Status("1");
    static constexpr tServerStatusTexte STATUS_TEXTE{"2", "3", "4"};
    tVerbindung v;
    LauschSchritt fehlschlag = LauschSchritt::Keiner;
    v.lauscher = ServerLauscherEinrichten(PC_SERVER_PORT, 5, Status, &STATUS_TEXTE, fehlschlag);
    if (v.lauscher == KEIN_SOCKET) {
        if (fehlschlag != gemeldet) ServerFehlerZeigen(fehlschlag);
        gemeldet = fehlschlag;
        return -1;
    }
    gemeldet = LauschSchritt::Keiner;
    PcLauscherSocket = v.lauscher;
    // An end that came meanwhile has not seen this listener.
    if (PcAnfragenTor.Geschlossen()) bServerStopp = 1;
    bPcServerLauscht = 1;
    bool acceptGemeldet = false;

    while (bServerStopp.load() == 0) {
        bool fehler = false;
        const tSocket s = TcpAnnehmenMitFehler(v.lauscher, EMPFANG_TAKT_MS, nullptr, nullptr, fehler);
        if (s == KEIN_SOCKET) {
            // The end of the program shuts the listener down: the accept
            // that fails then is the end, not a failure, and is not told.
            if (bServerStopp.load() != 0 || PcAnfragenTor.Geschlossen()) break;
            // A failing accept is told once per run of failures and paced,
            // since the message box here does not wait for the operator.
            if (fehler && !acceptGemeldet) ServerAcceptFehlerZeigen();
            acceptGemeldet = fehler;
            if (fehler) Sleep(EMPFANG_TAKT_MS);
            continue;
        }
        acceptGemeldet = false;
        VerbindungAufnehmen(v, s);
        while (v.offen && bServerStopp.load() == 0) {
            if (bPcDownloadAktiv.load() != 0) {
                DownloadModus(v);
            } else {
                AnfrageModus(v);
            }
        }
        VerbindungBeenden(v);
    }
    bPcServerLauscht = 0;
    {
        std::lock_guard<PrioMutex> sperre(PcSocketSperre);
        PcLauscherSocket = KEIN_SOCKET;
    }
    TcpSchliessen(v.lauscher);
    return 0;
}

}  // namespace

int32_t PcSchnittstelleServer() {
    LauschSchritt gemeldet = LauschSchritt::Keiner;
    return ServerLaufen(gemeldet);
}

uint32_t ThreadPcSchnittstelle(void*) {
    LauschSchritt gemeldet = LauschSchritt::Keiner;
    for (;;) {
        if (ServerLaufen(gemeldet) != 0 || PcAnfragenTor.Geschlossen()) Sleep(1000);
    }
}

void PcProtokollInitialisieren() {
    PcAuftrag.bNeuesKommando = 0;
    PcAuftrag.bSchreiben = 0;
    PcAuftrag.cKlasse = 0;
    PcAuftrag.lSubBefehl = 0;
    PcAuftrag.lIndex2 = 0;
    PcAuftrag.lIndex = 0;
    PcAuftrag.lWert = 0;
    PcAuftrag.pWert = &PcAuftrag.lWert;
    PcAuftrag.pDaten = nullptr;
    PcAuftrag.lErgebnis = 0;
    PcAuftrag.pErgebnis = &PcAuftrag.lErgebnis;
    PcAuftrag.bErledigt = 0;
    PcAuftrag.lParameterNummer = 0;
    PcAuftrag.lObjektIndex = 0;
    PcAuftrag.lObjektSubIndex = 0;
    PcAuftrag.lObjektGroesse = 0;
    std::memset(PcAuftrag.acPcDateiName, 0, sizeof PcAuftrag.acPcDateiName);
    PcAuftrag.cPcAntwortPruefsumme = 0;
    std::memset(PcAuftrag.acPcText, 0, sizeof PcAuftrag.acPcText);
    PcAuftrag.bInitialisiert = 1;

    PcEmpfangZuruecksetzen();
    PcEmpfangsZustand.bAuftragNeu = 0;
    PcEmpfangsZustand.bErledigtKopie = 0;
    PcEmpfangsZustand.bPcAntwortFertig = 0;
    PcEmpfangsZustand.pPcAntwortSchreiben = PcAntwortPuffer;
    std::memset(PcEmpfangsZustand.acPcDateiTyp, 0, sizeof PcEmpfangsZustand.acPcDateiTyp);
    PcAntwortPuffer[0] = 0;
    bPcDownloadAktiv = 0;
    bPcNichtVerbunden = 1;
}

void PcEmpfangsBereichSetzen(uint8_t* anfang, uint8_t* ende) {
    // Records the size of the free area a download could use. This server
    // receives a download into its own buffer, so nothing is ever written
    // there, and the frame of a request stays anchored in the receive area.
    if (anfang == nullptr || ende == nullptr || ende < anfang) return;
    PcEmpfangsZustand.pLetztes = reinterpret_cast<char*>(ende) - 1;
    PcEmpfangsZustand.lFrei = static_cast<uint32_t>(ende - anfang);
    PcEmpfangsZustand.lWort = 0;
    PcEmpfangsZustand.bAuftragNeu = 0;
}

uint32_t SetzeAntwortPufferFrei() {
    const uint32_t a = NaechsteFreieAdresse();
    const uint32_t groesse = ProgrammSpeicherGroesse();
    const uint32_t anfang = a + 636 < groesse ? a + 636 : groesse;
    PcEmpfangsBereichSetzen(ProgrammSpeicherAdresse(anfang), pProgrammSpeicherEnde);
    return a;
}
