// Executors of the file statements and the automatic file thread.
//
// An executor never touches a file: it puts a request into its slot's file
// block and goes on to a wait record; the slot's worker thread performs the
// file call and reports the result in the block. The 5-s limit of every wait
// is the slot's 10-ms countdown.
#include "interpreter/file_cmds.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/main_window.h"
#include "core/texts.h"
#include "interpreter/envelope.h"
#include "interpreter/executors.h"
#include "interpreter/operands.h"
#include "interpreter/sequence.h"
#include "interpreter/slots.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/user_files.h"
#include "programs/opcodes.h"
#include "programs/store.h"

namespace {

constexpr int32_t DATEI_TIMEOUT_10MS = 500;
// The bytes a read takes at most: more than DATEI_LESE_MAXIMUM means too large.
constexpr uint32_t DATEI_LESE_VERSUCH = 8202;
// A line read into a STRING holds at most this many characters.
constexpr int32_t ZEILE_MAXIMUM = 80;

// The workers' read buffers, one per slot.
char acLesePuffer[ANZAHL_ABLAEUFE][DATEI_LESE_PUFFER_GROESSE];

// The creator thread and the workers sleep until a request is posted.
Wecker erzeugerWecker;
Wecker workerWecker[ANZAHL_ABLAEUFE];

tAblauf& Slot() { return atAblauf[lAktuellerAblauf.load()]; }
tAutomatikFile& Block() { return Slot().Datei; }

int32_t Laenge(const uint16_t* b) { return b[1]; }
int32_t Sprungweite(const uint16_t* b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[4]) | (static_cast<uint32_t>(b[5]) << 16));
}

void FehlerSetzen(tAutomatikFile& d, int32_t nummer) { AutomatikFileFehlerSetzen(d, nummer); }

// The error jump of a file record: the number with its text, then the label.
int32_t FehlerSprung(const uint16_t* b, int32_t nummer) {
    FehlerSetzen(Block(), nummer);
    return Sprungweite(b);
}

bool Abgelaufen() { return Slot().lZaehler10ms.load() <= 0; }
void TimeoutStarten() { Slot().lZaehler10ms = DATEI_TIMEOUT_10MS; }

bool UnerlaubtesZeichen(unsigned char c) {
    return c < 0x20 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
}

// True when a name part (between separators) is "..".
bool HatElternTeil(const char* name) {
    const char* teil = name;
    for (const char* p = name;; ++p) {
        if (*p == '\\' || *p == '/' || *p == 0) {
            if (p - teil == 2 && teil[0] == '.' && teil[1] == '.') return true;
            if (*p == 0) return false;
            teil = p + 1;
        }
    }
}

// ---- executors -------------------------------------------------------------------------------

int32_t Exec673_FILEUSB_TimeoutStarten(const uint16_t* b) {
    TimeoutStarten();
    return Laenge(b);
}

// Create (652), append (654) and read (714): the request once the slot's last file is closed.
int32_t OeffnenAnfordern(const uint16_t* b, std::atomic<uint8_t> tAutomatikFile::*anforderung) {
    const char* name = HoleStringVariable(static_cast<int16_t>(b[6]));
    if (name == nullptr) return 0;
    if (Abgelaufen()) return FehlerSprung(b, DATEI_FEHLER_TIMEOUT);
    tAutomatikFile& d = Block();
    if (d.bFileIstGeoeffnet.load() != 0) return 0;
    if (!NutzerDateinameBilden(d.Dateiname, name)) return FehlerSprung(b, DATEI_FEHLER_ZIELNAME);
    d.lFehler.Nr = 0;
    (d.*anforderung) = 1;
    d.bWorkerStarten = 1;
    AutomatikFileWecken(lAktuellerAblauf.load());
    TimeoutStarten();
    return Laenge(b);
}

int32_t Exec652_FILEUSB_Erstellen(const uint16_t* b) { return OeffnenAnfordern(b, &tAutomatikFile::bErstellen); }
int32_t Exec654_FILEUSB_Anhaengen(const uint16_t* b) { return OeffnenAnfordern(b, &tAutomatikFile::bAnhaengen); }
int32_t Exec714_FILEUSB_Oeffnen(const uint16_t* b) { return OeffnenAnfordern(b, &tAutomatikFile::bLesen); }

int32_t Exec662_FILEUSB_ProgrammKopieren(const uint16_t* b) {
    const char* quelle = HoleStringVariable(static_cast<int16_t>(b[6]));
    if (quelle == nullptr) return 0;
    if (Abgelaufen()) return FehlerSprung(b, DATEI_FEHLER_TIMEOUT);
    tAutomatikFile& d = Block();
    if (d.bFileIstGeoeffnet.load() != 0) return 0;
    // The program's name is the source up to its first ".", upper-cased.
    char programm[ABLAUF_STRING_GROESSE] = {};
    char datei[ABLAUF_STRING_GROESSE] = {};
    for (int i = 0; i < ABLAUF_STRING_GROESSE - 1 && quelle[i] != 0; ++i) {
        char c = quelle[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        datei[i] = c;
    }
    for (int i = 0; datei[i] != 0 && datei[i] != '.'; ++i) programm[i] = datei[i];
    if (SucheProgrammIndex(programm) < 0) return FehlerSprung(b, DATEI_FEHLER_QUELLE_FEHLT);
    // The source is a file of the program folder: no folder part, no drive.
    for (const char* p = datei; *p != 0; ++p) {
        if (*p == '\\' || *p == '/' || UnerlaubtesZeichen(static_cast<unsigned char>(*p))) {
            return FehlerSprung(b, DATEI_FEHLER_QUELLNAME);
        }
    }
    const size_t pfad = strnlen(wcProgrammePfad, sizeof wcProgrammePfad);
    if (pfad + 1 + std::strlen(datei) >= DATEI_NAME_GROESSE) return FehlerSprung(b, DATEI_FEHLER_QUELLNAME);
    const char* ziel = HoleStringVariable(static_cast<int16_t>(b[7]));
    if (ziel == nullptr) return 0;
    if (!NutzerDateinameBilden(d.Dateiname, ziel)) return FehlerSprung(b, DATEI_FEHLER_ZIELNAME);
    std::snprintf(d.wcQuellDateiname, sizeof d.wcQuellDateiname, "%.*s\\%s", static_cast<int>(pfad), wcProgrammePfad,
                  datei);
    d.lFehler.Nr = 0;
    d.bKopieren = 1;
    d.bWorkerStarten = 1;
    AutomatikFileWecken(lAktuellerAblauf.load());
    TimeoutStarten();
    return Laenge(b);
}

// Write a STRING (658) or a STRING and a line end (660).
int32_t SchreibenAnfordern(const uint16_t* b, bool zeile) {
    const char* text = HoleStringVariable(static_cast<int16_t>(b[6]));
    if (text == nullptr) return 0;
    tAutomatikFile& d = Block();
    int32_t n = static_cast<int32_t>(strnlen(text, ABLAUF_STRING_GROESSE - 1));
    std::memcpy(d.acSchreibPuffer, text, static_cast<size_t>(n));
    if (zeile) {
        d.acSchreibPuffer[n++] = '\r';
        d.acSchreibPuffer[n++] = '\n';
    }
    d.acSchreibPuffer[n] = 0;
    d.lSchreibLaenge = n;
    if (n < 1) return FehlerSprung(b, DATEI_FEHLER_ZIELNAME);
    d.lFehler.Nr = 0;
    (zeile ? d.bSchreibeZeile : d.bSchreibeString) = 1;
    AutomatikFileWecken(lAktuellerAblauf.load());
    TimeoutStarten();
    return Laenge(b);
}

int32_t Exec658_FILEUSB_StringSchreiben(const uint16_t* b) { return SchreibenAnfordern(b, false); }
int32_t Exec660_FILEUSB_ZeileSchreiben(const uint16_t* b) { return SchreibenAnfordern(b, true); }

int32_t Exec656_FILEUSB_Schliessen(const uint16_t* b) {
    tAutomatikFile& d = Block();
    // A slot without a worker has no file to close; a close request left for
    // a worker yet to come would close the file it opens first.
    if (d.bWorkerLaeuft.load() != 0) {
        d.bSchliessen = 1;
        AutomatikFileWecken(lAktuellerAblauf.load());
    }
    TimeoutStarten();
    return Laenge(b);
}

// The waits: the time-out first (also when the worker has just finished),
// then go on once the worker has finished the request, or jump on its error.
int32_t Warten(const uint16_t* b, std::atomic<uint8_t> tAutomatikFile::*anforderung) {
    tAutomatikFile& d = Block();
    if (Abgelaufen()) return FehlerSprung(b, DATEI_FEHLER_TIMEOUT);
    if ((d.*anforderung).load() != 0 || d.bAktionInBearbeitung.load() != 0) return 0;
    return d.lFehler.Nr.load() == 0 ? Laenge(b) : Sprungweite(b);
}

int32_t Exec653_FILEUSB_WarteErstellt(const uint16_t* b) { return Warten(b, &tAutomatikFile::bErstellen); }
int32_t Exec655_FILEUSB_WarteAnhaengen(const uint16_t* b) { return Warten(b, &tAutomatikFile::bAnhaengen); }
int32_t Exec715_FILEUSB_WarteGeoeffnet(const uint16_t* b) { return Warten(b, &tAutomatikFile::bLesen); }
int32_t Exec659_FILEUSB_WarteGeschrieben(const uint16_t* b) { return Warten(b, &tAutomatikFile::bSchreibeString); }
int32_t Exec661_FILEUSB_WarteZeileGeschrieben(const uint16_t* b) {
    return Warten(b, &tAutomatikFile::bSchreibeZeile);
}
int32_t Exec663_FILEUSB_WarteKopiert(const uint16_t* b) { return Warten(b, &tAutomatikFile::bKopieren); }
int32_t Exec657_FILEUSB_WarteGeschlossen(const uint16_t* b) { return Warten(b, &tAutomatikFile::bSchliessen); }

// The data of the last read are there: the file is open and no close is
// pending (the close statement does not wait for its worker).
bool DatenDa(const tAutomatikFile& d) { return d.bFileIstGeoeffnet.load() != 0 && d.bSchliessen.load() == 0; }

int32_t Exec664_N_FileFehler(const uint16_t* b) {
    int32_t* n = HoleNRegister(static_cast<int16_t>(b[3]));
    if (n == nullptr) return 0;
    *n = Block().lFehler.Nr.load();
    return Laenge(b);
}

int32_t Exec674_S_FileFehlerText(const uint16_t* b) {
    char* s = HoleStringVariable(static_cast<int16_t>(b[3]));
    if (s == nullptr) return 0;
    std::strncpy(s, Block().lFehler.Text, ZEILE_MAXIMUM);
    s[ZEILE_MAXIMUM] = 0;
    return Laenge(b);
}

int32_t Exec716_N_FileAnzahlZeilen(const uint16_t* b) {
    int32_t* n = HoleNRegister(static_cast<int16_t>(b[3]));
    if (n == nullptr) return 0;
    *n = DatenDa(Block()) ? Block().lAnzahlZeilen.load() : -1;
    return Laenge(b);
}

int32_t Exec325_S_FileZeile(const uint16_t* b) {
    tAutomatikFile& d = Block();
    if (!DatenDa(d)) return FehlerSprung(b, DATEI_FEHLER_NICHT_GEOEFFNET);
    int32_t n = 0;
    if (!HoleOperandWert(b[6], &n)) return 0;
    char* s = HoleStringVariable(static_cast<int16_t>(b[3]));
    if (s == nullptr) return 0;
    const char* p = d.pLesePuffer.load();
    if (p == nullptr) return FehlerSprung(b, DATEI_FEHLER_NICHT_GEOEFFNET);
    int32_t zeile = 1;
    while (zeile < n && *p != 0) {
        while (*p != 0 && *p != '\r') ++p;
        if (*p == '\r') {
            ++p;
            ++zeile;
            if (*p == '\n') ++p;
        }
    }
    if (zeile != n) return FehlerSprung(b, DATEI_FEHLER_ZEILE_FEHLT);
    int32_t i = 0;
    while (i < ZEILE_MAXIMUM && p[i] != 0 && p[i] != '\r') {
        s[i] = p[i];
        ++i;
    }
    s[i] = 0;
    // 80 characters copied may be the start of a longer line: the STRING
    // keeps them and the statement takes its error label.
    if (i == ZEILE_MAXIMUM) return FehlerSprung(b, DATEI_FEHLER_ZEILE_ZU_LANG);
    return Laenge(b);
}

// ---- worker ------------------------------------------------------------------------------------

// Lines of a file's data: 0 for none, else 1 plus every CR that two further
// bytes follow (so a last line ended by CR LF adds no empty line).
int32_t ZeilenZaehlen(const char* daten, uint32_t n) {
    if (n == 0) return 0;
    int32_t zeilen = 1;
    for (uint32_t i = 0; i + 2 < n; ++i) {
        if (daten[i] == '\r' && daten[i + 1] != 0 && daten[i + 2] != 0) ++zeilen;
    }
    return zeilen;
}

void WurzelAnlegen() { LinuxOrdnerAnlegen(LinuxPfad(NUTZERDATEI_WURZEL)); }

void Oeffnen(tAutomatikFile& d, tNutzerDateiModus modus) {
    WurzelAnlegen();
    int32_t fehler = 0;
    const int32_t h = NutzerDateiOeffnen(LinuxPfad(d.Dateiname), modus, &fehler);
    if (h == KEINE_NUTZERDATEI) {
        FehlerSetzen(d, fehler);
        d.bFileIstGeoeffnet = 0;
        return;
    }
    d.hDatei = h;
    d.bFileIstGeoeffnet = 1;
}

void Lesen(tAutomatikFile& d, int32_t ablauf) {
    d.bFileIstGeoeffnet = 1;
    char* puffer = acLesePuffer[ablauf];
    int32_t fehler = 0;
    const int32_t h = NutzerDateiOeffnen(LinuxPfad(d.Dateiname), tNutzerDateiModus::Lesen, &fehler);
    if (h == KEINE_NUTZERDATEI) {
        puffer[0] = 0;
        FehlerSetzen(d, fehler);
        d.bFileIstGeoeffnet = 0;
        return;
    }
    uint32_t n = 0;
    fehler = NutzerDateiLesen(h, puffer, DATEI_LESE_VERSUCH, &n);
    puffer[n] = 0;
    // The file is closed at once; no handle of it stays in the block, so a
    // later close cannot meet a handle number the system has given again.
    NutzerDateiSchliessen(h);
    d.hDatei = KEINE_NUTZERDATEI;
    if (fehler == 0 && n > DATEI_LESE_MAXIMUM) fehler = DATEI_FEHLER_ZU_GROSS;
    if (fehler != 0) {
        puffer[0] = 0;
        FehlerSetzen(d, fehler);
        d.bFileIstGeoeffnet = 0;
        return;
    }
    d.lAnzahlZeilen = ZeilenZaehlen(puffer, n);
}

void Schreiben(tAutomatikFile& d, const char* daten, int32_t laenge) {
    uint32_t geschrieben = 0;
    const int32_t fehler = NutzerDateiSchreiben(d.hDatei.load(), daten, static_cast<uint32_t>(laenge > 0 ? laenge : 0),
                                                &geschrieben);
    d.lGeschrieben = geschrieben;
    if (fehler != 0) FehlerSetzen(d, fehler);
}

// The envelope channel's chunk: the executor leaves it alone while it waits.
void CsvSchreiben(tAutomatikFile& d, int kanal) {
    const tHuellkurve& h = atHuellkurve[kanal];
    int32_t laenge = h.lCsvLaenge.load();
    if (laenge < 0) laenge = 0;
    if (laenge > HUELLKURVE_CSV_PUFFER) laenge = HUELLKURVE_CSV_PUFFER;
    Schreiben(d, h.acCsvPuffer, laenge);
}

void Schliessen(tAutomatikFile& d) {
    if (d.bFileIstGeoeffnet.load() == 0) return;
    const int32_t fehler = NutzerDateiSchliessen(d.hDatei.load());
    if (fehler != 0 && fehler != 6) FehlerSetzen(d, fehler);
    d.hDatei = KEINE_NUTZERDATEI;
    d.bFileIstGeoeffnet = 0;
}

void Kopieren(tAutomatikFile& d) {
    d.bFileIstGeoeffnet = 1;
    WurzelAnlegen();
    const int32_t fehler = NutzerDateiKopieren(LinuxPfad(d.wcQuellDateiname), LinuxPfad(d.Dateiname));
    if (fehler != 0) FehlerSetzen(d, fehler);
    d.bFileIstGeoeffnet = 0;
}

// Takes a request: busy first, then the request byte cleared.
bool Nehmen(tAutomatikFile& d, std::atomic<uint8_t>& anforderung) {
    if (anforderung.load() == 0) return false;
    d.bAktionInBearbeitung = 1;
    anforderung = 0;
    return true;
}

}  // namespace

void AutomatikFileFehlerSetzen(tAutomatikFile& d, int32_t nummer) {
    const char* text = HoleSystemFehlertext(nummer);
    std::strncpy(d.lFehler.Text, text, DATEI_FEHLER_TEXT_GROESSE - 1);
    d.lFehler.Text[DATEI_FEHLER_TEXT_GROESSE - 1] = 0;
    d.lFehler.Nr = nummer;
}

bool NutzerDateinameBilden(char* ziel, const char* name) {
    ziel[0] = 0;
    const size_t wurzel = std::strlen(NUTZERDATEI_WURZEL);
    const size_t n = strnlen(name, DATEI_NAME_GROESSE);
    if (n == 0 || wurzel + n >= DATEI_NAME_GROESSE) return false;
    if (name[0] == '\\' || name[0] == '/') return false;
    for (size_t i = 0; i < n; ++i) {
        if (UnerlaubtesZeichen(static_cast<unsigned char>(name[i]))) return false;
    }
    if (HatElternTeil(name)) return false;
    std::memcpy(ziel, NUTZERDATEI_WURZEL, wurzel);
    std::memcpy(ziel + wurzel, name, n);
    ziel[wurzel + n] = 0;
    return true;
}

void AutomatikFileBloeckeInitialisieren() {
    for (int32_t a = 0; a < ANZAHL_ABLAEUFE; ++a) {
        tAutomatikFile& d = atAblauf[a].Datei;
        d.Dateiname[0] = 0;
        d.wcQuellDateiname[0] = 0;
        d.lFehler.Nr = 0;
        d.lFehler.Text[0] = 0;
        for (std::atomic<uint8_t>* f : {&d.bWorkerStarten, &d.bErstellen, &d.bAnhaengen, &d.bLesen, &d.bSchliessen,
                                        &d.bSchreibeString, &d.bSchreibeZeile, &d.bSchreibeHuellkurve1,
                                        &d.bSchreibeHuellkurve2, &d.bKopieren, &d.bAktionInBearbeitung,
                                        &d.bFileIstGeoeffnet}) {
            *f = 0;
        }
        d.hDatei = KEINE_NUTZERDATEI;
        d.lGeschrieben = 0;
        d.lAblaufIndex = a;  // last: the block is ready
    }
}

bool AutomatikFileWorkerStarten() {
    bool offen = false;
    for (int32_t a = 0; a < ANZAHL_ABLAEUFE; ++a) {
        tAutomatikFile& d = atAblauf[a].Datei;
        if (d.bWorkerStarten.load() == 0 || d.bWorkerLaeuft.load() != 0 || d.hWorkerThread.load() != nullptr) continue;
        // Its stack: one file statement's work (deepest use about 16 KiB).
        tThread* t = ThreadErzeugenAngehalten(AutomatikFileThread, reinterpret_cast<void*>(static_cast<intptr_t>(a)),
                                              "tvx-file", 128 * 1024);
        if (t == nullptr) {
            offen = true;
            continue;
        }
        d.hWorkerThread = t;
        ThreadFortsetzen(t);
        d.bWorkerStarten = 0;
    }
    return offen;
}

void AutomatikFileWecken(int32_t ablauf) {
    if (!AblaufGueltig(ablauf)) return;
    workerWecker[ablauf].Wecken();
    // The creator only for a slot that has no worker yet.
    if (atAblauf[ablauf].Datei.hWorkerThread.load() == nullptr) erzeugerWecker.Wecken();
}

bool AutomatikFileSchritt(int32_t ablauf) {
    if (!AblaufGueltig(ablauf)) return false;
    tAutomatikFile& d = atAblauf[ablauf].Datei;
    if (Nehmen(d, d.bErstellen)) {
        Oeffnen(d, tNutzerDateiModus::Erstellen);
    } else if (Nehmen(d, d.bAnhaengen)) {
        Oeffnen(d, tNutzerDateiModus::Anhaengen);
    } else if (Nehmen(d, d.bLesen)) {
        Lesen(d, ablauf);
    } else if (Nehmen(d, d.bSchreibeString) || Nehmen(d, d.bSchreibeZeile)) {
        Schreiben(d, d.acSchreibPuffer, d.lSchreibLaenge.load());
    } else if (Nehmen(d, d.bSchreibeHuellkurve1)) {
        CsvSchreiben(d, 0);
    } else if (Nehmen(d, d.bSchreibeHuellkurve2)) {
        CsvSchreiben(d, 1);
    } else if (Nehmen(d, d.bSchliessen)) {
        Schliessen(d);
    } else if (Nehmen(d, d.bKopieren)) {
        Kopieren(d);
    } else {
        return false;
    }
    d.bAktionInBearbeitung = 0;
    return true;
}

uint32_t AutomatikFileThread(void* argument) {
    const auto ablauf = static_cast<int32_t>(reinterpret_cast<intptr_t>(argument));
    if (!AblaufGueltig(ablauf)) return 0;
    tAutomatikFile& d = atAblauf[ablauf].Datei;
    d.pLesePuffer = acLesePuffer[ablauf];
    d.bWorkerLaeuft = 1;
    Wecker& wecker = workerWecker[ablauf];
    for (;;) {
        const uint32_t stand = wecker.Stand();
        if (!AutomatikFileSchritt(ablauf)) wecker.Warten(stand, -1);
    }
}

uint32_t ThreadCreateAutomatikFileThread(void*) {
    AutomatikFileBloeckeInitialisieren();
    DebugAusgabe("ThreadCreateAutomatikFileThread.Starte\n");
    for (;;) {
        const uint32_t stand = erzeugerWecker.Stand();
        // A worker that could not be made is tried again after 1 ms.
        const bool nochmal = AutomatikFileWorkerStarten();
        erzeugerWecker.Warten(stand, nochmal ? 1 : -1);
    }
}

void AutomatikFileDatenLoeschen() {
    for (tAblauf& s : atAblauf) {
        tAutomatikFile& d = s.Datei;
        d.Dateiname[0] = 0;
        d.wcQuellDateiname[0] = 0;
        d.lFehler.Nr = 0;
        for (std::atomic<uint8_t>* f : {&d.bWorkerStarten, &d.bErstellen, &d.bAnhaengen, &d.bLesen, &d.bSchliessen,
                                        &d.bSchreibeString, &d.bSchreibeZeile, &d.bKopieren,
                                        &d.bAktionInBearbeitung}) {
            *f = 0;
        }
        d.hDatei = KEINE_NUTZERDATEI;
        d.lGeschrieben = 0;
    }
}

void AutomatikFileAnforderungenLoeschen() {
    for (tAblauf& s : atAblauf) {
        tAutomatikFile& d = s.Datei;
        for (std::atomic<uint8_t>* f : {&d.bWorkerStarten, &d.bErstellen, &d.bAnhaengen, &d.bLesen,
                                        &d.bSchreibeString, &d.bSchreibeZeile, &d.bKopieren,
                                        &d.bAktionInBearbeitung}) {
            *f = 0;
        }
        d.bSchliessen = 1;
    }
    for (int32_t a = 0; a < ANZAHL_ABLAEUFE; ++a) AutomatikFileWecken(a);
}

void RegistriereDateiBefehle() {
    BefehlRegistrieren(OP_FILEUSB_TIMEOUT_STARTEN, Exec673_FILEUSB_TimeoutStarten);
    BefehlRegistrieren(OP_FILEUSB_ERSTELLEN, Exec652_FILEUSB_Erstellen);
    BefehlRegistrieren(OP_FILEUSB_WARTE_ERSTELLT, Exec653_FILEUSB_WarteErstellt);
    BefehlRegistrieren(OP_FILEUSB_ANHAENGEN, Exec654_FILEUSB_Anhaengen);
    BefehlRegistrieren(OP_FILEUSB_WARTE_ANHAENGEN, Exec655_FILEUSB_WarteAnhaengen);
    BefehlRegistrieren(OP_FILEUSB_SCHLIESSEN, Exec656_FILEUSB_Schliessen);
    BefehlRegistrieren(OP_FILEUSB_WARTE_GESCHLOSSEN, Exec657_FILEUSB_WarteGeschlossen);
    BefehlRegistrieren(OP_FILEUSB_STRING_SCHREIBEN, Exec658_FILEUSB_StringSchreiben);
    BefehlRegistrieren(OP_FILEUSB_WARTE_GESCHRIEBEN, Exec659_FILEUSB_WarteGeschrieben);
    BefehlRegistrieren(OP_FILEUSB_ZEILE_SCHREIBEN, Exec660_FILEUSB_ZeileSchreiben);
    BefehlRegistrieren(OP_FILEUSB_WARTE_ZEILE_GESCHRIEBEN, Exec661_FILEUSB_WarteZeileGeschrieben);
    BefehlRegistrieren(OP_FILEUSB_PROGRAMM_KOPIEREN, Exec662_FILEUSB_ProgrammKopieren);
    BefehlRegistrieren(OP_FILEUSB_WARTE_KOPIERT, Exec663_FILEUSB_WarteKopiert);
    BefehlRegistrieren(OP_N_FILE_FEHLER, Exec664_N_FileFehler);
    BefehlRegistrieren(OP_S_FILE_FEHLER_TEXT, Exec674_S_FileFehlerText);
    BefehlRegistrieren(OP_FILEUSB_OEFFNEN, Exec714_FILEUSB_Oeffnen);
    BefehlRegistrieren(OP_FILEUSB_WARTE_GEOEFFNET, Exec715_FILEUSB_WarteGeoeffnet);
    BefehlRegistrieren(OP_N_FILE_ANZAHL_ZEILEN, Exec716_N_FileAnzahlZeilen);
    BefehlRegistrieren(OP_S_FILE_ZEILE, Exec325_S_FileZeile);
    RegistriereTextProgrammBefehle();
}
