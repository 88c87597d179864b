// Program files and metadata files, the take-over at start-up, the program
// list and the directory dump.
#include "programs/program_files.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/history.h"
#include "core/main_window.h"
#include "core/texts.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "programs/registration.h"
#include "programs/store.h"
#include "platform/mutex.h"

char acMetadatenText[METADATEN_MAX + 4];

namespace {

// Numbers of the message history entry of a file the take-over refuses (the
// codes the PC tool gets for the same refusal of a download): a name part of
// more than 20 characters, and a file that cannot be read or whose text does
// not fit the transfer buffer. A refused registration enters its own code.
constexpr int32_t UEBERNAHME_NAME_UNGUELTIG = 87;
constexpr int32_t UEBERNAHME_ZU_LANG = ANMELDUNG_ZU_LANG;
constexpr int32_t UEBERNAHME_ANMELDUNG = ANMELDUNG_FEHLER;  // a failure without a code of its own

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
// Pause of the take-over behind every file, in ms.
constexpr uint32_t UEBERNAHME_PAUSE_MS = 2;

std::string FeldText(const char* feld, size_t groesse) { return std::string(feld, strnlen(feld, groesse)); }

// The program file of the row under `name` (null: the row's own name).
std::string ProgrammDateiPfad(const tTVXProgramm& z, const char* name = nullptr) {
    const std::string n = name != nullptr ? FeldText(name, sizeof z.Name) : FeldText(z.Name, sizeof z.Name);
    return std::string(wcProgrammePfad) + n + "." + FeldText(z.Typ, sizeof z.Typ);
}

std::string MetadatenPfad(const std::string& name) { return std::string(wcMetadatenPfad) + name + ".txt"; }

char Gross(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// File name pattern as the panel's file system matches it: "*" any run, "?"
// one character (or none at the name's end), letters without regard to case.
bool PasstMuster(const char* name, const char* muster) {
    if (*muster == 0) return *name == 0;
    if (*muster == '*') {
        for (const char* n = name;; ++n) {
            if (PasstMuster(n, muster + 1)) return true;
            if (*n == 0) return false;
        }
    }
    if (*muster == '?') {
        if (*name != 0 && PasstMuster(name + 1, muster + 1)) return true;
        const char* rest = muster;
        while (*rest == '?') ++rest;
        return *name == 0 && *rest == 0;
    }
    return *name != 0 && Gross(*name) == Gross(*muster) && PasstMuster(name + 1, muster + 1);
}

// Splits "NAME.TYP..." into acProgrammName and acProgrammTyp (upper case);
// false for a name part of more than 20 characters, which no program has.
bool DateinameTeilen(const std::string& datei) {
    const size_t punkt = datei.find('.');
    if (punkt == std::string::npos || punkt > static_cast<size_t>(PROGRAMMNAME_MAX)) return false;
    std::memset(acProgrammName, 0, sizeof acProgrammName);
    std::memset(acProgrammTyp, 0, sizeof acProgrammTyp);
    for (size_t i = 0; i < punkt; ++i) acProgrammName[i] = Gross(datei[i]);
    for (size_t i = punkt + 1, k = 0; i < datei.size() && datei[i] != '.' && k < 3; ++i, ++k) {
        acProgrammTyp[k] = Gross(datei[i]);
    }
    return true;
}

// A file the take-over refuses stays in the folder; the message history
// names it (its file name, cut to the entry's 20 characters) with the number
// of the refusal, so that it is not skipped without a word.
void UebernahmeFehlerEintragen(const std::string& datei, int32_t nummer) {
    TrageMeldungEin(nummer, datei.substr(0, 20).c_str());
}

int32_t OrdnerLeeren(const char* ordner) {
    std::vector<std::string> namen;
    OrdnerLesen(ordner, namen);
    int32_t ergebnis = 0;
    for (const std::string& name : namen) {
        const std::string pfad = std::string(ordner) + name;
        DateiLoeschen(pfad);
        if (DateiVorhanden(pfad)) ergebnis = -1;
    }
    return ergebnis;
}

// Appends whole pieces of text to a bounded buffer; refuses a piece that
// does not fit with `reserve` bytes left over.
struct tAusgabe {
    char* ziel;
    size_t groesse;
    size_t reserve;
    size_t laenge = 0;
    bool Anhaengen(const char* text, size_t n) {
        if (groesse == 0 || laenge + n + reserve + 1 > groesse) return false;
        std::memcpy(ziel + laenge, text, n);
        laenge += n;
        ziel[laenge] = 0;
        return true;
    }
    bool Anhaengen(const char* text) { return Anhaengen(text, std::strlen(text)); }
};

}  // namespace

int32_t SchreibeProgrammDatei(int32_t zeile) { return SchreibeProgrammDatei(zeile, nullptr); }

int32_t SchreibeProgrammDatei(int32_t zeile, const char* name) {
    std::string pfad;
    std::vector<uint8_t> text;
    {
        std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
        if (zeile < 0 || zeile >= lAnzahlProgramme.load()) return -1;
        const tTVXProgramm& z = TVXProgramme[zeile];
        if (z.pAsciiA + static_cast<uint64_t>(z.lTextBytes) > ProgrammSpeicherGroesse()) return -1;
        pfad = ProgrammDateiPfad(z, name);
        const uint8_t* anfang = ProgrammSpeicherAdresse(z.pAsciiA);
        text.assign(anfang, anfang + z.lTextBytes);
    }
    return DateiAtomarSchreiben(pfad, text.data(), text.size()) == 0 ? 0 : -1;
}

int32_t LoescheProgrammDatei(int32_t zeile) { return LoescheProgrammDatei(zeile, nullptr); }

int32_t LoescheProgrammDatei(int32_t zeile, const char* name) {
    std::string pfad;
    {
        std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
        if (zeile < 0 || zeile >= lAnzahlProgramme.load()) return -1;
        pfad = ProgrammDateiPfad(TVXProgramme[zeile], name);
    }
    DateiLoeschen(pfad);
    return DateiVorhanden(pfad) ? -1 : 0;
}

int32_t SchreibeMetadatenDatei() {
    const size_t n = strnlen(acMetadatenText, METADATEN_MAX);
    return DateiAtomarSchreiben(MetadatenPfad(FeldText(acProgrammName, sizeof acProgrammName)), acMetadatenText, n) == 0
               ? 0
               : -1;
}

int32_t LeseMetadatenDatei() {
    char puffer[METADATEN_MAX];
    const long n = DateiLesen(MetadatenPfad(FeldText(acProgrammName, sizeof acProgrammName)), puffer, sizeof puffer);
    if (n < 0) return -1;
    std::memcpy(acMetadatenText, puffer, static_cast<size_t>(n));
    std::memset(acMetadatenText + n, 0, 4);
    return static_cast<int32_t>(n);
}

int32_t LoescheMetadatenDatei(int32_t zeile) {
    std::string pfad;
    {
        std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
        if (zeile < 0 || zeile >= MAX_PROGRAMME) return -1;
        pfad = MetadatenPfad(FeldText(TVXProgramme[zeile].Name, sizeof TVXProgramme[zeile].Name));
    }
    DateiLoeschen(pfad);
    return DateiVorhanden(pfad) ? -1 : 0;
}

int32_t LoescheAlleProgrammDateien() { return OrdnerLeeren(wcProgrammePfad); }

int32_t LoescheAlleMetadatenDateien() { return OrdnerLeeren(wcMetadatenPfad); }

int32_t LadeProgrammDateien() {
    std::vector<tOrdnerEintrag> eintraege;
    OrdnerEintraegeLesen(wcProgrammePfad, eintraege);
    int32_t angemeldet = 0;
    for (const tOrdnerEintrag& eintrag : eintraege) {
        const std::string& datei = eintrag.name;
        if (!PasstMuster(datei.c_str(), "*.Z??")) continue;
        // A folder (or anything else that is no regular file) of a program
        // file's name cannot be read as one: refused as unreadable. It is
        // never opened, so a pipe cannot hold the start.
        if (!eintrag.bDatei) {
            UebernahmeFehlerEintragen(datei, UEBERNAHME_ZU_LANG);
            continue;
        }
        if (!DateinameTeilen(datei)) {
            UebernahmeFehlerEintragen(datei, UEBERNAHME_NAME_UNGUELTIG);
            continue;
        }
        // STX, the file's text (up to its first NUL), ETX and, where it fits,
        // a NUL. A text that does not fit the buffer is not taken over.
        acUebertragungsPuffer[0] = STX;
        const size_t platz = UEBERTRAGUNGSPUFFER_GROESSE - 1;
        const long n = DateiLesen(std::string(wcProgrammePfad) + datei, acUebertragungsPuffer + 1, platz);
        int32_t ergebnis = UEBERNAHME_ZU_LANG;
        if (n >= 0) {
            const auto* nul =
                static_cast<const char*>(std::memchr(acUebertragungsPuffer + 1, 0, static_cast<size_t>(n)));
            const size_t text = nul != nullptr ? static_cast<size_t>(nul - (acUebertragungsPuffer + 1))
                                               : static_cast<size_t>(n);
            if (text <= MAX_TEXT_BYTES) {
                acUebertragungsPuffer[1 + text] = ETX;
                if (2 + text < UEBERTRAGUNGSPUFFER_GROESSE) acUebertragungsPuffer[2 + text] = 0;
                ergebnis = ProgrammAnmelden();
            }
        }
        if (ergebnis == 0) {
            ++angemeldet;
        } else {
            UebernahmeFehlerEintragen(datei, ergebnis > 0 ? ergebnis : UEBERNAHME_ANMELDUNG);
        }
        Sleep(UEBERNAHME_PAUSE_MS);
    }
    return angemeldet;
}

size_t SendeProgrammListe(char* ziel, size_t groesse) {
    tAusgabe aus{ziel, groesse, 0};
    if (groesse > 0) ziel[0] = 0;
    std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
    const int32_t anzahl = lAnzahlProgramme.load();
    char eintrag[96];
    for (int32_t i = 0; i < anzahl; ++i) {
        if (ProgrammZeileVerborgen(i)) continue;
        const tTVXProgramm& z = TVXProgramme[i];
        if (z.lTypIndex == static_cast<uint32_t>(PROGRAMMTYP_DEL)) continue;
        const std::string name = FeldText(z.Name, sizeof z.Name);
        const std::string typ = FeldText(z.Typ, sizeof z.Typ);
        const size_t n = TextFormatieren(eintrag, sizeof eintrag, "%s.%s,%d,%d,%d;",
                                         {name.c_str(), typ.c_str(), static_cast<int32_t>(z.cStatus), z.lZeilen,
                                          z.lTextBytes});
        if (!aus.Anhaengen(eintrag, n)) break;
    }
    return aus.laenge;
}

size_t ProgrammVerzeichnisDump(char* ziel, size_t groesse) {
    if (groesse == 0) return 0;
    ziel[0] = 0;
    // One byte is always kept for the ETX.
    tAusgabe aus{ziel, groesse, 1};
    std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
    const int32_t anzahl = lAnzahlProgramme.load();
    char zeile[160];
    bool weiter = aus.Anhaengen("\r\n");
    TextFormatieren(zeile, sizeof zeile, "Anzahl Programme           : %d \r\n", {anzahl});
    weiter = weiter && aus.Anhaengen(zeile);
    TextFormatieren(zeile, sizeof zeile, "Adresse Verzeichnis        : %08X \r\n\r\n",
                    {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(TVXProgramme))});
    weiter = weiter && aus.Anhaengen(zeile);
    for (int32_t i = 0; weiter && i < anzahl; ++i) {
        const tTVXProgramm& z = TVXProgramme[i];
        const std::string name = FeldText(z.Name, sizeof z.Name);
        const std::string typ = FeldText(z.Typ, sizeof z.Typ);
        TextFormatieren(zeile, sizeof zeile, "TVXProgramme[%03d].Name(Status) : %s.%s  (%d)\r\n",
                        {i, name.c_str(), typ.c_str(), static_cast<int32_t>(z.cStatus)});
        weiter = aus.Anhaengen(zeile);
        if (weiter && z.bText) {
            TextFormatieren(zeile, sizeof zeile, "TVXProgramme[%03d].Ascii A - E  : %08X  -  %08X\r\n",
                            {i, z.pAsciiA, z.pAsciiE});
            weiter = aus.Anhaengen(zeile);
        }
        if (weiter && z.bCode) {
            TextFormatieren(zeile, sizeof zeile, "TVXProgramme[%03d].Code  A - E  : %08X  -  %08X\r\n",
                            {i, z.pCodeA, z.pCodeE});
            weiter = aus.Anhaengen(zeile);
        }
        weiter = weiter && aus.Anhaengen("\r\n");
    }
    // Hex dump from the first line of program memory to the line that holds
    // the first free address.
    const uint32_t speicher = ProgrammSpeicherGroesse();
    const uint32_t grenze = (NaechsteFreieAdresse() & ~15u) + 15;
    for (uint32_t adresse = 0; weiter && adresse < grenze && adresse + 16 <= speicher; adresse += 16) {
        const uint8_t* b = ProgrammSpeicherAdresse(adresse);
        size_t n = TextFormatieren(zeile, sizeof zeile, "%08X : ", {adresse});
        for (int g = 0; g < 8; ++g) {
            n += TextFormatieren(zeile + n, sizeof zeile - n, "%02X%02X ",
                                 {static_cast<int32_t>(b[2 * g]), static_cast<int32_t>(b[2 * g + 1])});
        }
        n += TextFormatieren(zeile + n, sizeof zeile - n, " | ", {});
        for (int k = 0; k < 16; ++k) zeile[n++] = (b[k] < 32 || b[k] > 124) ? '.' : static_cast<char>(b[k]);
        zeile[n++] = '\r';
        zeile[n++] = '\n';
        weiter = aus.Anhaengen(zeile, n);
    }
    if (groesse < 2) {
        ziel[0] = 0;
        return 0;
    }
    ziel[aus.laenge++] = ETX;
    ziel[aus.laenge] = 0;
    return aus.laenge;
}
