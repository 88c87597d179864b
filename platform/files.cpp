// Files and folders of the panel, kept in the data folder.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/registry.h"

namespace {

// TVX_DATA when it is set and not empty, else "./torvex-data", which is relative to the working
// directory; an empty TVX_DATA counts as unset.
std::string StandardOrdner() {
    const char* umgebung = std::getenv("TVX_DATA");
    if (umgebung != nullptr && *umgebung != '\0') return umgebung;
    return "./torvex-data";
}

std::string& Ordner() {
    // Allocated on the first call and never deleted, so the string outlives static destruction and
    // stays readable by late calls.
    static std::string* ordner = new std::string(StandardOrdner());
    return *ordner;
}

// -1 means no forced answer; SpeicherkarteAbfragen then tests the storage-card folder.
std::atomic<int> erzwungeneAntwort{-1};

bool IstOrdner(const std::string& pfad) {
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts; a path that cannot be examined
    // gives false.
    return stat(pfad.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes all bytes, continuing after short writes and interruptions.
bool AllesSchreiben(int fd, const uint8_t* daten, size_t laenge) {
    while (laenge > 0) {
        ssize_t n = write(fd, daten, laenge);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write that takes nothing for a nonzero length would loop forever, so it ends as an EIO
        // failure.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        daten += n;
        laenge -= static_cast<size_t>(n);
    }
    return true;
}

// Folder part of a Linux path ("." when there is none).
std::string OrdnerVon(const std::string& pfad) {
    // "a/b/c" gives "a/b", "/x" gives "/", "x" gives ".".
    size_t pos = pfad.find_last_of('/');
    if (pos == std::string::npos) return ".";
    if (pos == 0) return "/";
    return pfad.substr(0, pos);
}

}  // namespace

void DatenordnerSetzen(const std::string& ordner) {
    // Assigned without a lock, so call it before other threads build paths. Trailing slashes go
    // but a lone "/" stays: "/data//" becomes "/data".
    std::string o = ordner.empty() ? std::string(".") : ordner;
    while (o.size() > 1 && o.back() == '/') o.pop_back();
    Ordner() = o;
}

const std::string& Datenordner() { return Ordner(); }

void DatenordnerVorbereiten() {
    // LinuxOrdnerAnlegen also creates every missing parent, so the data folder and FlashDrv/TORVEX
    // appear with the program folder.
    LinuxOrdnerAnlegen(LinuxPfad("FlashDrv\\TORVEX\\PROGRAMME"));
    const std::string schluessel = "SOFTWARE\\Varnholt\\TORVEX";
    // The registry file is saved only when the key had to be created.
    if (!RegistrySchluesselVorhanden(schluessel)) {
        RegistrySchluesselAnlegen(schluessel);
        RegistrySichern();
    }
}

DatenordnerSperre DatenordnerSperren() {
    // The lock file needs its folder; the folder is created with its parents.
    if (!LinuxOrdnerAnlegen(Datenordner())) return DatenordnerSperre::Fehler;
    const std::string pfad = Datenordner() + "/" + DATENORDNER_SPERRDATEI;
    // Close-on-exec: a companion program must not inherit the lock.
    const int fd = open(pfad.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return DatenordnerSperre::Fehler;
    int r = 0;
    // flock interrupted by a signal is tried again; LOCK_NB makes a held lock fail at once instead
    // of waiting.
    do {
        r = flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        // errno is saved before close can change it. EWOULDBLOCK means another open file
        // description holds the lock.
        const int fehler = errno;
        close(fd);
        return fehler == EWOULDBLOCK ? DatenordnerSperre::Belegt : DatenordnerSperre::Fehler;
    }
    // The descriptor stays open until the process ends: the lock lives with it.
    return DatenordnerSperre::Gesperrt;
}

// DateiAtomarSchreiben names its temporary file "<target>.tmp" and six
// characters that mkostemp fills with letters and digits.
bool IstAtomarRest(const std::string& name) {
    constexpr size_t ENDUNG = 4 + 6;  // ".tmp" and the six characters
    // At least one character must precede the ten: "x.tmpa1B2c3" is a rest, "x.tmp" and
    // ".tmpa1B2c3" are not. Any file matching the pattern counts, whoever wrote it.
    if (name.size() <= ENDUNG) return false;
    const size_t anfang = name.size() - ENDUNG;
    if (name.compare(anfang, 4, ".tmp") != 0) return false;
    for (size_t i = anfang + 4; i < name.size(); ++i) {
        const char c = name[i];
        const bool buchstabeOderZiffer = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!buchstabeOderZiffer) return false;
    }
    return true;
}

int AtomarResteEntfernen(const std::string& panelOrdner) {
    std::vector<std::string> namen;
    // OrdnerLesen lists only regular files, so folders are never removed. A missing or unreadable
    // folder gives 0.
    if (!OrdnerLesen(panelOrdner, namen)) return 0;
    const std::string ordner = LinuxPfad(panelOrdner);
    int entfernt = 0;
    for (const std::string& name : namen) {
        if (!IstAtomarRest(name)) continue;
        // Only successful unlinks are counted; a failure is passed over silently.
        if (unlink((ordner + "/" + name).c_str()) == 0) ++entfernt;
    }
    return entfernt;
}

int AtomarResteEntfernen() {
    // The folders written through DateiAtomarSchreiben: the registry file in
    // the data folder, the configuration file in the product folder, the
    // program and metadata files in theirs, on either medium.
    static const char* const ORDNER[] = {
        "",
        "FlashDrv\\TORVEX",
        "FlashDrv\\TORVEX\\PROGRAMME",
        "FlashDrv\\TORVEX\\PROGRAMMEMETADATEN",
        "StorageCard\\TORVEX",
        "StorageCard\\TORVEX\\PROGRAMME",
        "StorageCard\\TORVEX\\PROGRAMMEMETADATEN",
    };
    int entfernt = 0;
    for (const char* ordner : ORDNER) entfernt += AtomarResteEntfernen(ordner);
    return entfernt;
}

// The panel's file system has its root where the data folder is: "\" and "/"
// both separate, empty and "." parts are dropped, and ".." never climbs above
// the root, so no name can reach outside the data folder.
std::string LinuxPfad(const std::string& panelPfad) {
    std::vector<std::string> teile;
    std::string teil;
    auto abschliessen = [&]() {
        // Trace "FlashDrv\..\..\x": FlashDrv is pushed, the first ".." pops it, the second finds
        // the list empty and does nothing, then x gives "<data>/x".
        if (teil.empty() || teil == ".") {
        } else if (teil == "..") {
            if (!teile.empty()) teile.pop_back();
        } else {
            teile.push_back(teil);
        }
        teil.clear();
    };
    for (char c : panelPfad) {
        if (c == '\\' || c == '/') {
            abschliessen();
        } else {
            teil.push_back(c);
        }
    }
    abschliessen();
    std::string ergebnis = Datenordner();
    for (const std::string& t : teile) {
        ergebnis += '/';
        ergebnis += t;
    }
    // A trailing separator is kept only when a part remains: "FlashDrv\TORVEX\" gives
    // "<data>/FlashDrv/TORVEX/", while "\" gives "<data>" alone.
    if (!teile.empty() && !panelPfad.empty() && (panelPfad.back() == '\\' || panelPfad.back() == '/')) {
        ergebnis += '/';
    }
    return ergebnis;
}

bool LinuxOrdnerAnlegen(const std::string& linuxPfad) {
    if (linuxPfad.empty()) return false;
    std::string pfad;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Each pass takes the prefix up to the next '/'. The search starts at pos + 1, so a
        // leading "/" yields "/a" first, not an empty prefix. "a/b" gives "a" and then "a/b".
        size_t naechste = linuxPfad.find('/', pos + 1);
        pfad = linuxPfad.substr(0, naechste);
        pos = naechste;
        if (pfad.empty() || pfad == "/") continue;
        // EEXIST is also returned when a file stands under the name; the final IstOrdner catches
        // that case.
        if (mkdir(pfad.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return IstOrdner(linuxPfad);
}

uint8_t SpeicherkarteAbfragen() {
    int antwort = erzwungeneAntwort.load();
    // A forced answer is clamped into a byte: 300 gives 255.
    if (antwort >= 0) return static_cast<uint8_t>(antwort > 255 ? 255 : antwort);
    return IstOrdner(LinuxPfad("StorageCard\\TORVEX")) ? 200 : 0;
}

// Every negative value is stored as -1, which turns forcing off.
void SpeicherkarteAntwortSetzen(int antwort) { erzwungeneAntwort.store(antwort < 0 ? -1 : antwort); }

long DateiLesen(const std::string& panelPfad, void* puffer, size_t max) {
    const std::string pfad = LinuxPfad(panelPfad);
    int fd = open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    auto* ziel = static_cast<uint8_t*>(puffer);
    size_t gelesen = 0;
    // Reads until max bytes or end of file. A file longer than max returns exactly max, so the
    // caller cannot tell a cut file from one of that exact size.
    while (gelesen < max) {
        ssize_t n = read(fd, ziel + gelesen, max - gelesen);
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            // An error after a partial read discards the count and returns -1.
            return -1;
        }
        if (n == 0) break;
        gelesen += static_cast<size_t>(n);
    }
    close(fd);
    return static_cast<long>(gelesen);
}

namespace {

// One injected failure at a time; a new DateiSchreibFehlerSetzen replaces the previous one. The
// path is kept as a Linux path, so "a\b" and "a/b" both match.
struct tSchreibFehler {
    std::mutex mutex;
    std::string pfad;  // Linux path; empty: none
    int fehler = 0;
};

tSchreibFehler& SchreibFehler() {
    static tSchreibFehler* f = new tSchreibFehler;
    return *f;
}

// The injected failure of this path (0: none).
int InjizierterFehler(const std::string& pfad) {
    tSchreibFehler& f = SchreibFehler();
    std::lock_guard<std::mutex> sperre(f.mutex);
    // The empty-path test keeps a cleared injection from matching anything.
    return !f.pfad.empty() && f.pfad == pfad ? f.fehler : 0;
}

std::atomic<tDateiVorgangHaken> vorgangHaken{nullptr};

void VorgangHaken(const std::string& pfad) {
    // The acquire load pairs with the release store in DateiVorgangHakenSetzen.
    if (const tDateiVorgangHaken haken = vorgangHaken.load(std::memory_order_acquire); haken != nullptr) haken(pfad);
}

}  // namespace

void DateiVorgangHakenSetzen(tDateiVorgangHaken haken) { vorgangHaken.store(haken, std::memory_order_release); }

void DateiSchreibFehlerSetzen(const std::string& panelPfad, int fehler) {
    tSchreibFehler& f = SchreibFehler();
    std::lock_guard<std::mutex> sperre(f.mutex);
    // An empty path or a zero errno clears the injection.
    f.pfad = panelPfad.empty() || fehler == 0 ? std::string() : LinuxPfad(panelPfad);
    f.fehler = fehler;
}

int DateiAtomarSchreiben(const std::string& panelPfad, const void* daten, size_t laenge) {
    const std::string pfad = LinuxPfad(panelPfad);
    // The injected failure is checked before anything is created, so nothing is left to clean up.
    if (const int fehler = InjizierterFehler(pfad); fehler != 0) {
        errno = fehler;
        return -1;
    }
    const std::string ordner = OrdnerVon(pfad);
    // The temporary file lies beside the target, so the rename stays within one file system and
    // replaces the target in one step.
    std::string vorlage = pfad + ".tmpXXXXXX";
    int fd = mkostemp(vorlage.data(), O_CLOEXEC);
    if (fd < 0) return -1;

    // The new file keeps the access rights of the one it replaces.
    mode_t rechte = 0644;
    struct stat alt {};
    // stat follows links; when the target is missing or not a regular file, the new file gets
    // 0644. The mask keeps the setuid, setgid and sticky bits with the permissions.
    if (stat(pfad.c_str(), &alt) == 0 && S_ISREG(alt.st_mode)) rechte = alt.st_mode & 07777;

    // The && chain stops at the first failing step, leaving errno as that call set it. fsync makes
    // the data durable before the rename can expose it.
    bool ok = fchmod(fd, rechte) == 0 && AllesSchreiben(fd, static_cast<const uint8_t*>(daten), laenge) &&
              fsync(fd) == 0;
    // close is checked because a write error can first be reported there.
    if (close(fd) != 0) ok = false;
    if (ok) VorgangHaken(pfad);
    if (ok && rename(vorlage.c_str(), pfad.c_str()) != 0) ok = false;
    if (!ok) {
        // errno is saved so that the unlink of the temporary file cannot replace the failure's
        // cause.
        int fehler = errno;
        unlink(vorlage.c_str());
        errno = fehler;
        return -1;
    }
    // The rename itself becomes durable with the folder's entry.
    int ordnerFd = open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (ordnerFd < 0) return -1;
    int r = fsync(ordnerFd);
    int fehler = errno;
    close(ordnerFd);
    // Any other sync failure returns -1 with that errno, even though the rename has already
    // happened.
    if (r != 0 && fehler != EINVAL) {  // EINVAL: the file system cannot sync folders
        errno = fehler;
        return -1;
    }
    return 0;
}

bool OrdnerAnlegen(const std::string& panelPfad) {
    const std::string pfad = LinuxPfad(panelPfad);
    // The mkdir result is ignored: an existing folder counts as success, and a file under the name
    // fails the IstOrdner test.
    mkdir(pfad.c_str(), 0755);
    return IstOrdner(pfad);
}

namespace {
// Makes a folder's entries durable. EINVAL, from a file system that cannot sync folders, counts as
// success.
int OrdnerSynchronisieren(const std::string& ordner) {
    const int fd = open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int r = fsync(fd);
    const int fehler = errno;
    close(fd);
    if (r != 0 && fehler != EINVAL) {
        errno = fehler;
        return -1;
    }
    return 0;
}
}  // namespace

int DateiVerschieben(const std::string& vonPanelPfad, const std::string& nachPanelPfad) {
    const std::string von = LinuxPfad(vonPanelPfad);
    const std::string nach = LinuxPfad(nachPanelPfad);
    if (rename(von.c_str(), nach.c_str()) != 0) {
        // Only a move across file systems falls back to copying; every other rename failure
        // returns -1 at once.
        if (errno != EXDEV) return -1;
        struct stat st {};
        // Only regular files are copied.
        if (stat(von.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
        std::vector<uint8_t> inhalt(static_cast<size_t>(st.st_size));
        // The read must return exactly the size stat reported, so a file that changes size in
        // between fails the move.
        if (DateiLesen(vonPanelPfad, inhalt.data(), inhalt.size()) != static_cast<long>(inhalt.size())) return -1;
        // The copy goes through DateiAtomarSchreiben, so an injected write failure also stops a
        // copying move, and the target folder is synced there as well.
        if (DateiAtomarSchreiben(nachPanelPfad, inhalt.data(), inhalt.size()) != 0) return -1;
        // The source is removed only after the copy is durable. If this unlink fails, both files
        // remain.
        if (unlink(von.c_str()) != 0) return -1;
    }
    // The target folder is synced before the source folder; when both are the same folder it is
    // synced twice.
    if (OrdnerSynchronisieren(OrdnerVon(nach)) != 0) return -1;
    return OrdnerSynchronisieren(OrdnerVon(von));
}

bool DateiLoeschen(const std::string& panelPfad) {
    const std::string pfad = LinuxPfad(panelPfad);
    // The hook runs before the unlink and may block, as slow storage would.
    VorgangHaken(pfad);
    // unlink removes a symbolic link itself, not the file it points to.
    return unlink(pfad.c_str()) == 0;
}

bool DateiVorhanden(const std::string& panelPfad) {
    struct stat st {};
    // stat follows links: a link to a file counts, a dangling link does not, and devices or pipes
    // count as files.
    return stat(LinuxPfad(panelPfad).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool EintragVorhanden(const std::string& panelPfad) {
    struct stat st {};
    // lstat does not follow links, so a dangling link counts too.
    return lstat(LinuxPfad(panelPfad).c_str(), &st) == 0;
}

bool OrdnerEintraegeLesen(const std::string& panelPfad, std::vector<tOrdnerEintrag>& eintraege) {
    eintraege.clear();
    const std::string pfad = LinuxPfad(panelPfad);
    DIR* ordner = opendir(pfad.c_str());
    if (ordner == nullptr) return false;
    while (dirent* eintrag = readdir(ordner)) {
        tOrdnerEintrag e;
        e.name = eintrag->d_name;
        if (e.name == "." || e.name == "..") continue;
        struct stat st {};
        // stat follows links, so a link to a regular file gets bDatei. An entry that cannot be
        // examined stays in the list with bDatei false.
        e.bDatei = stat((pfad + "/" + e.name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        eintraege.push_back(std::move(e));
    }
    closedir(ordner);
    // std::string compares char by char as unsigned char, giving byte order.
    std::sort(eintraege.begin(), eintraege.end(),
              [](const tOrdnerEintrag& a, const tOrdnerEintrag& b) { return a.name < b.name; });
    return true;
}

bool OrdnerLesen(const std::string& panelPfad, std::vector<std::string>& namen) {
    namen.clear();
    const std::string pfad = LinuxPfad(panelPfad);
    DIR* ordner = opendir(pfad.c_str());
    if (ordner == nullptr) return false;
    while (dirent* eintrag = readdir(ordner)) {
        const std::string name = eintrag->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // Folders, links to folders, dangling links and entries that cannot be examined are all
        // skipped.
        if (stat((pfad + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        namen.push_back(name);
    }
    closedir(ordner);
    std::sort(namen.begin(), namen.end());
    return true;
}
