// The user files of the sequence programs on the POSIX file calls.
#include "platform/user_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// Known errno values map to the platform's numbers, several to one number (ENOSPC and EDQUOT both
// give 112); 0 gives 0 and any unlisted value gives 31.
int32_t NutzerDateiFehlerNummer(int e) {
    switch (e) {
        case 0: return 0;
        case ENOENT: return 2;
        case ENOTDIR: return 3;
        case EMFILE: case ENFILE: return 4;
        case EACCES: case EPERM: case EISDIR: return 5;
        case EBADF: return 6;
        case ENOMEM: return 8;
        case EROFS: return 19;
        case EIO: return 29;
        case EEXIST: return 80;
        case EINVAL: return 87;
        case ENOSPC: case EDQUOT: return 112;
        case ENAMETOOLONG: return 206;
        default: return 31;
    }
}

namespace {
// It reads errno, so it must be called right after the failing call, before anything like close
// can change errno.
int32_t Letzter() { return NutzerDateiFehlerNummer(errno); }
}  // namespace

int32_t NutzerDateiOeffnen(const std::string& linuxPfad, tNutzerDateiModus modus, int32_t* fehler) {
    // With O_CLOEXEC the handle does not pass to programs started by exec.
    int flags = O_CLOEXEC;
    switch (modus) {
        case tNutzerDateiModus::Erstellen: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
        case tNutzerDateiModus::Anhaengen: flags |= O_WRONLY | O_CREAT; break;
        case tNutzerDateiModus::Lesen: flags |= O_RDONLY; break;
    }
    int fd = -1;
    do {
        // The mode 0644 applies only when O_CREAT makes a new file.
        fd = ::open(linuxPfad.c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *fehler = Letzter();
        return KEINE_NUTZERDATEI;
    }
    struct stat st {};
    // A directory can be opened read-only, so fstat catches it and reports 5, as EISDIR would; if
    // fstat itself fails, the handle is still returned.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        *fehler = 5;
        return KEINE_NUTZERDATEI;
    }
    // Append mode seeks to the end once here instead of using O_APPEND; the error is taken before
    // close so close cannot replace errno.
    if (modus == tNutzerDateiModus::Anhaengen && ::lseek(fd, 0, SEEK_END) < 0) {
        *fehler = Letzter();
        ::close(fd);
        return KEINE_NUTZERDATEI;
    }
    *fehler = 0;
    return fd;
}

int32_t NutzerDateiLesen(int32_t datei, void* puffer, uint32_t max, uint32_t* gelesen) {
    *gelesen = 0;
    auto* p = static_cast<uint8_t*>(puffer);
    // Short reads are summed until `max` bytes arrive or read returns 0 at the end of the file; on
    // an error, *gelesen keeps what was read so far.
    while (*gelesen < max) {
        const ssize_t r = ::read(datei, p + *gelesen, max - *gelesen);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Letzter();
        if (r == 0) break;
        *gelesen += static_cast<uint32_t>(r);
    }
    return 0;
}

int32_t NutzerDateiSchreiben(int32_t datei, const void* daten, uint32_t laenge, uint32_t* geschrieben) {
    *geschrieben = 0;
    const auto* p = static_cast<const uint8_t*>(daten);
    while (*geschrieben < laenge) {
        const ssize_t r = ::write(datei, p + *geschrieben, laenge - *geschrieben);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Letzter();
        *geschrieben += static_cast<uint32_t>(r);
    }
    return 0;
}

int32_t NutzerDateiSchliessen(int32_t datei) {
    // A negative handle gives 6 without calling close.
    if (datei < 0) return 6;
    // An EINTR from close counts as success.
    if (::close(datei) != 0 && errno != EINTR) return Letzter();
    return 0;
}

int32_t NutzerDateiKopieren(const std::string& quelle, const std::string& ziel) {
    int32_t fehler = 0;
    const int32_t q = NutzerDateiOeffnen(quelle, tNutzerDateiModus::Lesen, &fehler);
    if (q == KEINE_NUTZERDATEI) return fehler;
    const int32_t z = NutzerDateiOeffnen(ziel, tNutzerDateiModus::Erstellen, &fehler);
    if (z == KEINE_NUTZERDATEI) {
        ::close(q);
        return fehler;
    }
    uint8_t puffer[8192];
    for (;;) {
        uint32_t n = 0;
        fehler = NutzerDateiLesen(q, puffer, sizeof puffer, &n);
        // A read error or an empty read ends the copy.
        if (fehler != 0 || n == 0) break;
        uint32_t w = 0;
        fehler = NutzerDateiSchreiben(z, puffer, n, &w);
        if (fehler != 0) break;
    }
    ::close(q);
    // A failing close of the target is reported only when no earlier error was recorded.
    if (::close(z) != 0 && fehler == 0) fehler = Letzter();
    return fehler;
}
