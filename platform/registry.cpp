// The registry as a text file "<data>/registry.ini":
//
//   [SOFTWARE\Varnholt\TORVEX]
//   Version=6.25
//
// Key paths and value names compare without regard to ASCII case, as the
// panel's registry does; values are kept byte for byte (everything after the
// first '='). The file is read on first use and kept in memory; writes reach
// the file with RegistrySichern.
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/files.h"

namespace {

// Name of the registry file relative to the data folder; LinuxPfad turns it into the path that
// Laden opens, and RegistrySichern passes it as it stands to DateiAtomarSchreiben.
constexpr const char* DATEI = "registry.ini";

// One "name=value" line; `inhalt` is everything after the first '=', so "Pfad=a=b" has the name
// "Pfad" and the content "a=b".
struct Wert {
    std::string name;
    std::string inhalt;
};

// One section; `pfad` keeps the spelling it was first read or created with, while lookups compare
// it without ASCII case.
struct Schluessel {
    std::string pfad;
    std::vector<Wert> werte;
};

// All state is guarded by `mutex`; `geladen` is set before the file is read, so a failed read is
// not tried again until RegistryVergessen clears it.
struct Registry {
    std::mutex mutex;
    bool geladen = false;
    // The file exists but could not be read: saving would destroy it.
    bool unlesbar = false;
    // The file's bytes as they were read (bGefunden: there was a file).
    bool gefunden = false;
    std::string gefundenerText;
    std::vector<Schluessel> schluessel;
};

// Allocated once and never destroyed, so calls made while other statics are torn down at exit
// still find it.
Registry& R() {
    static Registry* r = new Registry;
    return *r;
}

// Only A-Z are folded; bytes above 127 compare exactly.
char Klein(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool GleichOhneFall(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Klein(a[i]) != Klein(b[i])) return false;
    }
    return true;
}

// True when `pfad` names a key above `unter` ("A\B" above "a\b\C").
bool IstOberschluessel(const std::string& pfad, const std::string& unter) {
    // The character right after the prefix must be a backslash, so "SOFT" is not above
    // "SOFTWARE\X"; equal lengths give false, so a key is never above itself.
    if (unter.size() <= pfad.size() || unter[pfad.size()] != '\\') return false;
    return GleichOhneFall(pfad, unter.substr(0, pfad.size()));
}

bool EnthaeltZeilenende(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Linear search; the returned pointer points into `schluessel` and is valid only until the next
// push_back there.
Schluessel* Finden(Registry& r, const std::string& pfad) {
    for (Schluessel& s : r.schluessel) {
        if (GleichOhneFall(s.pfad, pfad)) return &s;
    }
    return nullptr;
}

Schluessel& FindenOderAnlegen(Registry& r, const std::string& pfad) {
    if (Schluessel* s = Finden(r, pfad)) return *s;
    // A new key starts with no values; the push_back may move the vector, so older Schluessel
    // pointers must not be kept across this call.
    r.schluessel.push_back(Schluessel{pfad, {}});
    return r.schluessel.back();
}

// A name already present in any case keeps its first spelling and only gets the new content;
// otherwise the value is appended.
void WertSetzen(Schluessel& s, const std::string& name, const std::string& inhalt) {
    for (Wert& w : s.werte) {
        if (GleichOhneFall(w.name, name)) {
            w.inhalt = inhalt;
            return;
        }
    }
    s.werte.push_back(Wert{name, inhalt});
}

// A '\r' before '\n' is dropped, and empty lines and lines starting with ';' are skipped. "[...]"
// starts or reopens a key, so two sections with the same path merge. Lines before the first
// section, lines without '=' and lines starting with '=' are ignored, and a repeated name keeps
// its last value.
void Einlesen(Registry& r, const std::string& text) {
    Schluessel* aktuell = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t ende = text.find('\n', pos);
        if (ende == std::string::npos) ende = text.size();
        std::string zeile = text.substr(pos, ende - pos);
        // After the last line `ende` equals text.size(), so pos passes the end and the loop stops;
        // a final line without '\n' is still read.
        pos = ende + 1;
        if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
        if (zeile.empty() || zeile[0] == ';') continue;
        if (zeile[0] == '[' && zeile.back() == ']' && zeile.size() >= 2) {
            aktuell = &FindenOderAnlegen(r, zeile.substr(1, zeile.size() - 2));
            continue;
        }
        size_t gleich = zeile.find('=');
        if (aktuell == nullptr || gleich == std::string::npos || gleich == 0) continue;
        WertSetzen(*aktuell, zeile.substr(0, gleich), zeile.substr(gleich + 1));
    }
}

// Reads the file once per data folder; `r.mutex` is held.
void Laden(Registry& r) {
    if (r.geladen) return;
    r.geladen = true;
    r.unlesbar = false;
    r.gefunden = false;
    r.gefundenerText.clear();
    r.schluessel.clear();
    const std::string pfad = LinuxPfad(DATEI);
    int fd = open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file (ENOENT) is just an empty registry; any other open error marks the file
        // unreadable so RegistrySichern will not replace it.
        if (errno != ENOENT) r.unlesbar = true;
        return;
    }
    std::string text;
    char puffer[4096];
    for (;;) {
        ssize_t n = read(fd, puffer, sizeof puffer);
        if (n < 0) {
            // A read interrupted by a signal is retried; any other error throws away what was read
            // so far.
            if (errno == EINTR) continue;
            r.unlesbar = true;
            break;
        }
        if (n == 0) break;
        text.append(puffer, static_cast<size_t>(n));
    }
    close(fd);
    if (r.unlesbar) return;
    Einlesen(r, text);
    // Set only after a complete read, so RegistryWieGefunden returns the file's bytes before any
    // parsing or write.
    r.gefunden = true;
    r.gefundenerText = std::move(text);
}

}  // namespace

long RegistryLesen(const std::string& schluessel, const std::string& name, std::string& wert) {
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    Laden(r);
    Schluessel* s = Finden(r, schluessel);
    if (s == nullptr) return REG_NICHT_GEFUNDEN;
    for (const Wert& w : s->werte) {
        if (GleichOhneFall(w.name, name)) {
            wert = w.inhalt;
            return REG_OK;
        }
    }
    return REG_NICHT_GEFUNDEN;
}

long RegistrySchreiben(const std::string& schluessel, const std::string& name, const std::string& wert) {
    // The file holds one value per line and ends its name at the first '='.
    if (name.empty() || name.find('=') != std::string::npos || name[0] == ';' || name[0] == '[' ||
        EnthaeltZeilenende(name) || EnthaeltZeilenende(wert)) {
        return REG_UNGUELTIG;
    }
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    Laden(r);
    Schluessel* s = Finden(r, schluessel);
    // An unknown key is created only when it lies above an existing key: writing to
    // "SOFTWARE\Varnholt" while "SOFTWARE\Varnholt\TORVEX" exists creates that section, and with
    // no such key the write is refused.
    if (s == nullptr) {
        bool oberschluessel = false;
        for (const Schluessel& k : r.schluessel) {
            if (IstOberschluessel(schluessel, k.pfad)) oberschluessel = true;
        }
        if (!oberschluessel) return REG_NICHT_GEFUNDEN;
        s = &FindenOderAnlegen(r, schluessel);
    }
    WertSetzen(*s, name, wert);
    return REG_OK;
}

bool RegistrySchluesselVorhanden(const std::string& schluessel) {
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    Laden(r);
    // True when the key exists or is a prefix of a deeper existing key, so "SOFTWARE" counts while
    // only "SOFTWARE\Varnholt\TORVEX" has a section.
    for (const Schluessel& k : r.schluessel) {
        if (GleichOhneFall(k.pfad, schluessel) || IstOberschluessel(schluessel, k.pfad)) return true;
    }
    return false;
}

void RegistrySchluesselAnlegen(const std::string& schluessel) {
    // Empty paths and paths with line breaks are ignored, since a section header "[...]" must fit
    // on one line.
    if (schluessel.empty() || EnthaeltZeilenende(schluessel)) return;
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    Laden(r);
    FindenOderAnlegen(r, schluessel);
}

const char* RegistryDatei() { return DATEI; }

long RegistrySichern() {
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    Laden(r);
    // A file that exists but could not be read is not replaced by the empty in-memory state.
    if (r.unlesbar) return REG_SCHREIBFEHLER;
    std::string text;
    // Rebuilds the whole file from memory: "[path]", then one "name=value" line per value, then a
    // blank line. Comments and the file's former layout are not kept, and a key without values is
    // still written as its header.
    for (const Schluessel& s : r.schluessel) {
        text += '[';
        text += s.pfad;
        text += "]\n";
        for (const Wert& w : s.werte) {
            text += w.name;
            text += '=';
            text += w.inhalt;
            text += '\n';
        }
        text += '\n';
    }
    // Held across the write, so an older state never overwrites a newer one.
    return DateiAtomarSchreiben(DATEI, text.data(), text.size()) == 0 ? REG_OK : REG_SCHREIBFEHLER;
}

bool RegistryWieGefunden(std::string& inhalt) {
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    Laden(r);
    if (!r.gefunden) return false;
    inhalt = r.gefundenerText;
    return true;
}

bool RegistryUnlesbar() {
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    Laden(r);
    return r.unlesbar;
}

// Drops all state without writing; the next call reads the file again from whatever data folder
// LinuxPfad then names.
void RegistryVergessen() {
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.geladen = false;
    r.unlesbar = false;
    r.gefunden = false;
    r.gefundenerText.clear();
    r.schluessel.clear();
}
