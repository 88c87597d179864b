// The main window as a terminal status display.
//
// Every field is a mailbox: a writer copies its text in under the field's
// mutex and counts the change; the mutex is held only for that copy, so a
// writer (the control cycle, the servers) never waits for the terminal, and
// it passes priorities on, so the cycle (the error reaction's display) never
// waits for a holder of lower priority. A drawing thread looks at the change
// counters a few times per second and draws what changed.
#include "platform/display.h"

#include <pthread.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/mutex.h"
#include "platform/thread_start.h"

namespace {

constexpr unsigned TEXT_MAX = 255;
constexpr auto ZEICHENTAKT = std::chrono::milliseconds(150);
// How long the end waits for the drawing thread's last drawing: a terminal
// whose output is stopped (Ctrl-S) holds its write for as long as it stays
// stopped, and the end does not wait for that.
constexpr int ENDE_WARTEN_MS = 500;

struct Postfach {
    PrioMutex mutex;
    char text[TEXT_MAX + 1] = {};
    uint32_t zaehler = 0;
};

struct Anzeige {
    Postfach felder[ANZAHL_FELDER];
    std::atomic<FarbQuelle> farben{nullptr};

    std::mutex meldungMutex;
    std::string letzteMeldung;

    // The drawing thread; a program may end without AnzeigeBeenden.
    std::mutex threadMutex;
    pthread_t zeichner{};
    bool zeichnerLaeuft = false;
    std::mutex weckMutex;
    std::condition_variable weckCv;
    // A drawing thread runs while the count is the one it was started with:
    // one that the end left behind in a held write ends once its write
    // returns, even when a new one has been started meanwhile.
    uint64_t lauf = 0;
    // The drawing thread has ended (told under weckMutex).
    bool zeichnerEnde = false;
};

Anzeige& Z() {
    static Anzeige* z = new Anzeige;
    return *z;
}

// Windows-1252 0x80..0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr uint16_t CP1252_80_9F[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// UTF-8 of one Windows-1252 byte; returns the byte count (1..3).
unsigned ZeichenNachUtf8(uint8_t b, char* aus) {
    uint32_t cp = b;
    if (b >= 0x80 && b <= 0x9F) {
        cp = CP1252_80_9F[b - 0x80];
        if (cp == 0) cp = 0xFFFD;
    }
    if (cp < 0x80) {
        aus[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        aus[0] = static_cast<char>(0xC0 | (cp >> 6));
        aus[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    aus[0] = static_cast<char>(0xE0 | (cp >> 12));
    aus[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    aus[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
}

// A field's text for the terminal: UTF-8, control characters as blanks (a text
// from the network must not move the cursor or switch the terminal's modes),
// at most `spalten` characters when given.
std::string FuerTerminal(const std::string& text, size_t spalten = std::string::npos) {
    std::string aus;
    size_t n = 0;
    for (unsigned char c : text) {
        if (n == spalten) break;
        char zeichen[3];
        if (c < 0x20 || c == 0x7F) c = ' ';
        aus.append(zeichen, ZeichenNachUtf8(c, zeichen));
        ++n;
    }
    return aus;
}

void Schreiben(int fd, const std::string& s) {
    const char* p = s.data();
    size_t rest = s.size();
    while (rest > 0) {
        ssize_t n = write(fd, p, rest);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (n == 0) return;
        p += n;
        rest -= static_cast<size_t>(n);
    }
}

std::string TextVon(AnzeigeFeld feld) {
    char puffer[TEXT_MAX + 1];
    AnzeigeTextHolen(feld, puffer, sizeof puffer);
    return puffer;
}

tFeldFarben FarbenVon(AnzeigeFeld feld) {
    FarbQuelle quelle = Z().farben.load();
    if (quelle != nullptr) return quelle(feld);
    return tFeldFarben{{211, 211, 211}, {0, 0, 0}};
}

std::string Farbe(const tFeldFarben& f) {
    char puffer[64];
    std::snprintf(puffer, sizeof puffer, "\x1b[48;2;%u;%u;%um\x1b[38;2;%u;%u;%um", f.hintergrund.r,
                  f.hintergrund.g, f.hintergrund.b, f.text.r, f.text.g, f.text.b);
    return puffer;
}

// One coloured cell of `breite` columns.
std::string Zelle(AnzeigeFeld feld, const std::string& text, size_t breite) {
    std::string t = FuerTerminal(text, breite);
    size_t zeichen = text.size() < breite ? text.size() : breite;
    return Farbe(FarbenVon(feld)) + t + std::string(breite - zeichen, ' ') + "\x1b[0m";
}

winsize Terminalgroesse() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col < 40) ws.ws_col = 80;
    return ws;
}

constexpr int BILDSCHIRMZEILEN = 7;

// The compact screen in the top lines of the terminal: title with the exit
// button, state line with the PC-link field, the two status lines and three
// lines of the message box. Below it a scrolling region keeps other output
// (stderr) from running through the fields. The cursor is saved and restored
// around the drawing, so that output below goes on where it was.
void BildschirmZeichnen(bool erstesMal) {
    const winsize ws = Terminalgroesse();
    const size_t breite = ws.ws_col;
    const size_t pcBreite = 8;
    const bool bereich = ws.ws_row > BILDSCHIRMZEILEN + 2;
    std::string s;
    if (erstesMal) {
        s += "\x1b[2J";
        s += bereich ? "\x1b[" + std::to_string(BILDSCHIRMZEILEN + 1) + ";1H" : "\x1b[H";
    }
    s += "\x1b" "7";
    if (bereich) s += "\x1b[" + std::to_string(BILDSCHIRMZEILEN + 1) + ";" + std::to_string(ws.ws_row) + "r";
    std::string zeilen[BILDSCHIRMZEILEN];
    zeilen[0] = Zelle(FELD_ECKE, "", 2) + Zelle(FELD_TITEL, TextVon(FELD_TITEL), breite - 5) +
                Zelle(FELD_BEENDEN, " X ", 3);
    zeilen[1] = Zelle(FELD_ZUSTAND, TextVon(FELD_ZUSTAND), breite - pcBreite - 1) + " " +
                Zelle(FELD_PCLINK, TextVon(FELD_PCLINK), pcBreite);
    zeilen[2] = Zelle(FELD_STATUS1, TextVon(FELD_STATUS1), breite);
    zeilen[3] = Zelle(FELD_STATUS2, TextVon(FELD_STATUS2), breite);
    // The message box shows its lines one below the other.
    std::string meldung = TextVon(FELD_MELDUNGEN);
    for (int zeile = 4; zeile < BILDSCHIRMZEILEN; ++zeile) {
        size_t ende = meldung.find('\n');
        std::string teil = meldung.substr(0, ende);
        if (!teil.empty() && teil.back() == '\r') teil.pop_back();
        meldung = ende == std::string::npos ? std::string() : meldung.substr(ende + 1);
        zeilen[zeile] = Zelle(FELD_MELDUNGEN, teil, breite);
    }
    for (int zeile = 0; zeile < BILDSCHIRMZEILEN; ++zeile) {
        s += "\x1b[" + std::to_string(zeile + 1) + ";1H" + zeilen[zeile];
    }
    s += "\x1b" "8";
    Schreiben(STDOUT_FILENO, s);
}

// The whole screen scrolls again (the cursor stays where the output is).
void BildschirmFreigeben() {
    const winsize ws = Terminalgroesse();
    if (ws.ws_row > BILDSCHIRMZEILEN + 2) Schreiben(STDOUT_FILENO, "\x1b" "7\x1b[r\x1b" "8");
}

constexpr const char* ZEILEN_NAMEN[ANZAHL_FELDER] = {
    nullptr, "title", nullptr, "state", "status1", "status2", "pclink", "messages",
};

// One plain line per field whose text changed since its last line, for a
// pipe or a log file (an empty field at the start prints nothing).
void ZeilenSchreiben(std::string* zuletzt) {
    std::string s;
    for (int f = 0; f < ANZAHL_FELDER; ++f) {
        if (ZEILEN_NAMEN[f] == nullptr) continue;
        std::string text = TextVon(static_cast<AnzeigeFeld>(f));
        if (text == zuletzt[f]) continue;
        s += ZEILEN_NAMEN[f];
        s += ": ";
        s += FuerTerminal(text);
        s += '\n';
        zuletzt[f] = std::move(text);
    }
    Schreiben(STDOUT_FILENO, s);
}

void Zaehlerstaende(uint32_t* ziel) {
    Anzeige& z = Z();
    for (int f = 0; f < ANZAHL_FELDER; ++f) {
        std::lock_guard<PrioMutex> lock(z.felder[f].mutex);
        ziel[f] = z.felder[f].zaehler;
    }
}

void Zeichner(uint64_t lauf) {
    Anzeige& z = Z();
    const bool terminal = isatty(STDOUT_FILENO) == 1;
    uint32_t gezeichnet[ANZAHL_FELDER] = {};
    std::string zuletzt[ANZAHL_FELDER];
    bool erstesMal = true;
    for (;;) {
        bool ende;
        {
            std::unique_lock<std::mutex> lock(z.weckMutex);
            z.weckCv.wait_for(lock, ZEICHENTAKT, [&z, lauf] { return z.lauf != lauf; });
            ende = z.lauf != lauf;
        }
        uint32_t aktuell[ANZAHL_FELDER];
        Zaehlerstaende(aktuell);
        if (std::memcmp(aktuell, gezeichnet, sizeof aktuell) != 0 || (terminal && erstesMal)) {
            if (terminal) {
                BildschirmZeichnen(erstesMal);
            } else {
                ZeilenSchreiben(zuletzt);
            }
            erstesMal = false;
            std::memcpy(gezeichnet, aktuell, sizeof gezeichnet);
        }
        if (ende) {
            if (terminal) BildschirmFreigeben();
            return;
        }
    }
}

// The drawing thread's stack: the line formatting and the terminal writes
// (deepest use about 11 KiB).
constexpr size_t ZEICHNER_STAPEL = 64 * 1024;

void* ZeichnerStart(void* lauf) {
    Zeichner(reinterpret_cast<uintptr_t>(lauf));
    Anzeige& z = Z();
    {
        std::lock_guard<std::mutex> lock(z.weckMutex);
        if (z.lauf == reinterpret_cast<uintptr_t>(lauf) + 1) z.zeichnerEnde = true;
    }
    z.weckCv.notify_all();
    return nullptr;
}

}  // namespace

void AnzeigeTextSetzen(AnzeigeFeld feld, const char* text) {
    if (feld < 0 || feld >= ANZAHL_FELDER) return;
    if (text == nullptr) text = "";
    size_t laenge = strnlen(text, TEXT_MAX);
    Postfach& p = Z().felder[feld];
    std::lock_guard<PrioMutex> lock(p.mutex);
    std::memcpy(p.text, text, laenge);
    p.text[laenge] = '\0';
    ++p.zaehler;
}

void AnzeigeTextHolen(AnzeigeFeld feld, char* ziel, unsigned groesse) {
    if (ziel == nullptr || groesse == 0) return;
    ziel[0] = '\0';
    if (feld < 0 || feld >= ANZAHL_FELDER) return;
    Postfach& p = Z().felder[feld];
    std::lock_guard<PrioMutex> lock(p.mutex);
    size_t laenge = strnlen(p.text, TEXT_MAX);
    if (laenge > groesse - 1) laenge = groesse - 1;
    std::memcpy(ziel, p.text, laenge);
    ziel[laenge] = '\0';
}

void AnzeigeFarbQuelleSetzen(FarbQuelle quelle) { Z().farben.store(quelle); }

void AnzeigeStarten() {
    Anzeige& z = Z();
    std::lock_guard<std::mutex> lock(z.threadMutex);
    if (z.zeichnerLaeuft) return;
    uint64_t lauf;
    {
        std::lock_guard<std::mutex> weck(z.weckMutex);
        lauf = ++z.lauf;
        z.zeichnerEnde = false;
    }
    z.zeichnerLaeuft = PlattformThreadErzeugen(&z.zeichner, nullptr, ZEICHNER_STAPEL, ZeichnerStart,
                                               reinterpret_cast<void*>(static_cast<uintptr_t>(lauf)),
                                               "tvx-anzeige") == 0;
}

void AnzeigeBeenden() {
    Anzeige& z = Z();
    std::lock_guard<std::mutex> lock(z.threadMutex);
    if (!z.zeichnerLaeuft) return;
    z.zeichnerLaeuft = false;
    bool geendet;
    {
        std::unique_lock<std::mutex> weck(z.weckMutex);
        ++z.lauf;
        z.weckCv.notify_all();
        geendet = z.weckCv.wait_for(weck, std::chrono::milliseconds(ENDE_WARTEN_MS), [&z] { return z.zeichnerEnde; });
    }
    // A thread still held in its write is left to itself: it ends when the
    // write returns.
    if (geendet) {
        pthread_join(z.zeichner, nullptr);
    } else {
        pthread_detach(z.zeichner);
    }
}

void MeldungsfensterZeigen(const char* text, const char* titel) {
    if (text == nullptr) text = "";
    if (titel == nullptr) titel = "";
    // stderr keeps the line breaks of the message; other control characters
    // become blanks.
    std::string zeile = FuerTerminal(titel) + ": ";
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            zeile += '\n';
        } else {
            zeile += FuerTerminal(std::string(1, *p));
        }
    }
    zeile += '\n';
    Schreiben(STDERR_FILENO, zeile);
    {
        Anzeige& z = Z();
        std::lock_guard<std::mutex> lock(z.meldungMutex);
        z.letzteMeldung = text;
    }
    AnzeigeTextSetzen(FELD_MELDUNGEN, text);
}

const char* LetzteMeldung() {
    // A copy per thread: another thread's next message cannot change the text
    // while the caller reads it.
    thread_local std::string kopie;
    Anzeige& z = Z();
    std::lock_guard<std::mutex> lock(z.meldungMutex);
    kopie = z.letzteMeldung;
    return kopie.c_str();
}

void FehlerzeileOhneWarten(const char* zeile) {
    if (zeile == nullptr || *zeile == '\0') return;
    const size_t laenge = std::strlen(zeile);
    struct stat st {};
    if (fstat(STDERR_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
        // A file takes the line without holding the writer.
        Schreiben(STDERR_FILENO, std::string(zeile, laenge));
        return;
    }
    // A description of its own for the terminal or pipe, non-blocking: the
    // flag is not set on stderr's, which the shell and other processes share.
    const int fd = open("/proc/self/fd/2", O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const char* p = zeile;
    size_t rest = laenge;
    while (rest > 0) {
        ssize_t n;
        if (fd >= 0) {
            n = write(fd, p, rest);
        } else {
            // A socket cannot be opened anew; it sends without waiting.
            n = send(STDERR_FILENO, p, rest, MSG_DONTWAIT | MSG_NOSIGNAL);
        }
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        rest -= static_cast<size_t>(n);
    }
    if (fd >= 0) close(fd);
}

void Cp1252NachUtf8(const char* ein, char* aus, unsigned groesse) {
    if (aus == nullptr || groesse == 0) return;
    unsigned n = 0;
    if (ein != nullptr) {
        for (const char* p = ein; *p != '\0'; ++p) {
            char zeichen[3];
            unsigned laenge = ZeichenNachUtf8(static_cast<uint8_t>(*p), zeichen);
            if (n + laenge > groesse - 1) break;  // never half a character
            std::memcpy(aus + n, zeichen, laenge);
            n += laenge;
        }
    }
    aus[n] = '\0';
}
