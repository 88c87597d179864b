// Drive parameter files: the ZDR parser, the standard file of drive type 16,
// the re-initialisation of the drive files and the drive-file information.
#include "programs/drive_files.h"

#include <charconv>
#include <cstring>

#include "axes/axis_record.h"
#include "axes/parameter_sets.h"
#include "can/sdo.h"
#include "checker/checker.h"
#include "core/errors.h"
#include "core/texts.h"
#include "drives/servo/modules.h"
#include "platform/shared.h"
#include "programs/compiler.h"
#include "programs/program_files.h"
#include "programs/store.h"

const uint8_t ZDRFeldLaengen[ZDR_FELDER] = {6, 6, 46, 14, 14, 6, 14, 14, 14, 14, 2, 6, 4};

namespace {

constexpr char CR = '\r';
constexpr char TAB = '\t';
constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;

constexpr int32_t ANTRIEBSTYP_ORBIDYN = 16;
constexpr uint32_t EINTRAG = static_cast<uint32_t>(SDO_LISTEN_EINTRAG_GROESSE);

// Field numbers (0-based) of a P line that the parser reads.
constexpr int FELD_WERT = 3;
constexpr int FELD_SKALIERUNG = 9;
constexpr int FELD_FORMAT = 10;
constexpr int FELD_INDEX = 11;
constexpr int FELD_SUBINDEX = 12;

// ---- readers of a field (a NUL-terminated copy) -----------------------------------------------------

// The program store's integer reader ("16#" hexadecimal, "2#" binary, else
// decimal with a sign), run on the field alone. The compiler's cursor and
// error code are left as they were.
int32_t Ganzzahl(const char* feld) {
    const char* cursor = pcKompilerQuelle;
    const int32_t fehler = lKompilerFehler;
    pcKompilerQuelle = feld;
    lKompilerFehler = 0;
    const int32_t wert = HoleGanzzahl();
    pcKompilerQuelle = cursor;
    lKompilerFehler = fehler;
    return wert;
}

// A decimal float: an optional sign, then digits and "." (what follows is
// ignored); 0 when there is no number.
float Gleitkomma(const char* feld) {
    const char* p = feld;
    bool negativ = false;
    if (*p == '+' || *p == '-') negativ = *p++ == '-';
    const char* ende = p;
    while ((*ende >= '0' && *ende <= '9') || *ende == '.') ++ende;
    float wert = 0.0f;
    const auto r = std::from_chars(p, ende, wert, std::chars_format::fixed);
    if (r.ec != std::errc()) return 0.0f;
    return negativ ? -wert : wert;
}

// Hexadecimal digits (at most 9; upper or lower case); 0 when there are none.
uint32_t Hexzahl(const char* feld) {
    uint32_t wert = 0;
    for (int i = 0; i < 9; ++i) {
        const char c = feld[i];
        uint32_t ziffer;
        if (c >= '0' && c <= '9')
            ziffer = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            ziffer = static_cast<uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            ziffer = static_cast<uint32_t>(c - 'a' + 10);
        else
            break;
        wert = wert * 16 + ziffer;
    }
    return wert;
}

// ---- lines --------------------------------------------------------------------------------------------

bool ZeilenEnde(const char* p, const char* ende) { return p >= ende || *p == CR || *p == 0; }

bool ZeileIst(const char* p, const char* ende, const char* art) {
    return ende - p >= 3 && std::memcmp(p, art, 3) == 0;
}

// Start of field `nummer` (0-based) of the line, or null when the line ends first.
const char* Feld(const char* zeile, const char* ende, int nummer) {
    const char* p = zeile;
    for (int i = 0; i < nummer; ++i) {
        while (!ZeilenEnde(p, ende) && *p != TAB) ++p;
        if (ZeilenEnde(p, ende)) return nullptr;
        ++p;
    }
    return p;
}

// The value of a P line.
uint32_t ParameterWert(const tZDRFelder& f, bool p01) {
    const char* wert = f.acFeld[FELD_WERT];
    if (!p01) return static_cast<uint32_t>(Ganzzahl(wert));
    const float skalierung = Gleitkomma(f.acFeld[FELD_SKALIERUNG]);
    if (skalierung == 1.0f || skalierung == 0.0f) return static_cast<uint32_t>(Ganzzahl(wert));
    // Single precision, as the drive tools compute it: 4.1 / 0.001 gives 4099.
    const float quotient = static_cast<float>(Gleitkomma(wert) / skalierung);
    return static_cast<uint32_t>(SaettigeZuInt32(static_cast<double>(quotient)));
}

tSDOListenEintrag ParameterEintrag(const tZDRFelder& f, bool p01) {
    tSDOListenEintrag e = SdoListenEintrag(static_cast<uint16_t>(Hexzahl(f.acFeld[FELD_INDEX])),
                                           static_cast<uint8_t>(Hexzahl(f.acFeld[FELD_SUBINDEX])),
                                           ParameterWert(f, p01),
                                           static_cast<uint8_t>(Ganzzahl(f.acFeld[FELD_FORMAT])));
    if (!p01) e.cFormat = static_cast<uint8_t>(Ganzzahl(f.acFeld[FELD_SKALIERUNG]));
    return e;
}

// ---- the axis record's drive-file fields --------------------------------------------------------------

// The text fields are read by the drive modules on other threads: written
// byte by byte, each byte whole.
void TextFeldSchreiben(char* feld, const char* text) {
    const size_t n = strnlen(text, ACHS_DATEI_TEXT_GROESSE - 1);
    for (size_t i = 0; i < ACHS_DATEI_TEXT_GROESSE; ++i) Speichere(feld[i], i < n ? text[i] : 0);
}

void DateiFelderLoeschen(AchsData& a) {
    TextFeldSchreiben(a.acAntriebsDateiName, "");
    TextFeldSchreiben(a.acAntriebsDateiDatum, APD_LEERES_DATUM);
    TextFeldSchreiben(a.acAntriebsDateiDatumAlt, APD_LEERES_DATUM);
    a.bAntriebsDateiGeladen = 0;
}

// The axis index from the last two characters of a program name: "01".."16"
// give 0..15, anything else -1.
int32_t AchseAusName(const char* name) {
    const size_t n = strnlen(name, sizeof TVXProgramme[0].Name);
    if (n < 2) return -1;
    const char z = name[n - 2];
    const char e = name[n - 1];
    if (z < '0' || z > '9' || e < '0' || e > '9') return -1;
    const int32_t nummer = (z - '0') * 10 + (e - '0');
    return (nummer >= 1 && nummer <= ANZAHL_ACHS_RECORDS) ? nummer - 1 : -1;
}

// Highest offset (exclusive) that an operation may fill.
uint32_t SpeicherGrenze() {
    const uint32_t groesse = ProgrammSpeicherGroesse();
    return groesse > PROGRAMMSPEICHER_RESERVE ? groesse - PROGRAMMSPEICHER_RESERVE : 0;
}

// ---- the built-in template of drive type 16 ----------------------------------------------------------

const char* const VORLAGE_16_KOPF[] = {
    "H01\tNummer Achstype\t16\r",
    "H02\tName Achstype\torbiDYN\r",
    "H03\tBearbeitungsdatum\t06:04:25-13:01:21\r",
    "H10\tG01\tGeraet\tDevice\r",
    "H10\tG02\tRueckfuehrung\tFeedback\r",
    "H10\tG03\tStrom\tCurrent\r",
    "H10\tG04\tPosition\tPosition\r",
    "H99\tP01\tName\tWert\tEinheit\tQORParameterNr\tMinWert\tMaxWert\tDefaultWert\tSkalierungsFaktor\tDatenFormat\t"
    "Index\tSubIndex\r",
};

// Group, name, value, unit, number, minimum, maximum, default, scale, format, index, subindex.
const char* const VORLAGE_16_PARAMETER[][12] = {
    {"G01", "DEV_DinEnable", "0", "-", "1", "-307", "307", "0", "1", "0", "3050", "00"},
    {"G01", "DEV_DinClearError", "0", "-", "2", "-307", "307", "0", "1", "0", "3051", "00"},
    {"G01", "DEV_DinStartStop", "0", "-", "3", "-307", "307", "0", "1", "0", "3052", "00"},
    {"G01", "DEV_DinReference", "0", "-", "4", "-307", "307", "0", "1", "0", "3057", "00"},
    {"G02", "SVEL_Feedback", "16#96A", "-", "0", "0", "16#96A", "0", "1", "0", "3550", "00"},
    {"G02", "MOTOR_ENC_Resolution_Lines", "500", "Striche/U", "0", "1", "60000", "500", "1", "0", "3963", "00"},
    {"G02", "MOTOR_ENC_Resolution", "2000", "INC/U", "0", "1", "60000", "2000", "1", "0", "3962", "00"},
    {"G02", "VEL_Feedback", "16#96A", "-", "0", "0", "16#96A", "0", "1", "0", "3350", "00"},
    {"G03", "CURR_LimitMaxNeg", "10000", "mA", "0", "0", "65535", "10000", "1", "0", "3223", "00"},
    {"G03", "CURR_LimitMaxPos", "10000", "mA", "0", "0", "65535", "10000", "1", "0", "3221", "00"},
    {"G03", "CURR_DynLimitMode", "0", "-", "0", "0", "1", "0", "1", "0", "3224", "00"},
    {"G03", "CURR_DynLimitPeak", "10000", "mA", "0", "0", "65535", "10000", "1", "0", "3224", "01"},
    {"G03", "CURR_DynLimitCont", "10000", "mA", "0", "0", "65535", "10000", "1", "0", "3224", "02"},
    {"G03", "CURR_DynLimitTime", "1000", "ms", "0", "0", "65535", "1000", "1", "0", "3224", "03"},
    {"G04", "POS_PositionWindow", "500", "INC", "0", "0", "65535", "500", "1", "0", "373A", "00"},
    {"G04", "POS_PositionWindowTime", "10", "ms", "0", "0", "65535", "10", "1", "0", "373B", "00"},
    {"G04", "POS_PositionWindowTimeOut", "1000", "ms", "0", "0", "65535", "1000", "1", "0", "373B", "01"},
    {"G04", "POS_FollowingErrorWindow", "500", "INC", "0", "0", "65535", "1000", "1", "0", "3732", "00"},
    {"G04", "POS_FollowingErrorWindowDyn", "2000", "INC", "0", "0", "65535", "2000", "1", "0", "3732", "01"},
    {"G04", "POS_FollowingErrorTime", "100", "ms", "0", "0", "65535", "0", "1", "0", "3733", "00"},
    {"G04", "POS_FollowingErrorTimeDyn", "200", "ms", "0", "0", "65535", "65535", "1", "0", "3733", "01"},
};

// Appends text to [ziel, ziel + groesse) at *n (counting also what does not fit).
void Anhaengen(char* ziel, size_t groesse, size_t* n, const char* text) {
    const size_t laenge = std::strlen(text);
    if (ziel != nullptr && *n + laenge <= groesse) std::memcpy(ziel + *n, text, laenge);
    *n += laenge;
}

// Writes the template (without its NUL) into ziel where it fits; returns its length.
size_t VorlageSchreiben(char* ziel, size_t groesse) {
    size_t n = 0;
    for (const char* zeile : VORLAGE_16_KOPF) Anhaengen(ziel, groesse, &n, zeile);
    for (const auto& p : VORLAGE_16_PARAMETER) {
        Anhaengen(ziel, groesse, &n, "P01");
        for (int i = 0; i < 12; ++i) {
            Anhaengen(ziel, groesse, &n, "\t");
            // A minimum, maximum or default below zero is written as 0.
            const bool grenzwert = i >= 5 && i <= 7;
            Anhaengen(ziel, groesse, &n, grenzwert && p[i][0] == '-' ? "0" : p[i]);
        }
        Anhaengen(ziel, groesse, &n, "\r");
    }
    return n;
}

}  // namespace

// ---- helpers ---------------------------------------------------------------------------------------------

const char* NaechsteZDRZeile(const char* p, const char* ende) {
    while (p < ende && *p != 0 && *p != CR) ++p;
    if (p < ende && *p == CR) ++p;
    return p;
}

int32_t LeseZDRAchstyp(const char* zeile, const char* ende) {
    const char* p = Feld(zeile, ende, 2);
    if (p == nullptr) return 0;
    char feld[ZDR_FELD_PUFFER];
    size_t n = 0;
    while (!ZeilenEnde(p, ende) && *p != TAB && n + 1 < sizeof feld) feld[n++] = *p++;
    feld[n] = 0;
    return Ganzzahl(feld);
}

int32_t LeseZDRDatum(const char* zeile, const char* ende, char* datum) {
    const char* p = Feld(zeile, ende, 2);
    if (p == nullptr) return 1;
    size_t n = 0;
    while (!ZeilenEnde(p, ende) && *p != TAB && n + 1 < ACHS_DATEI_TEXT_GROESSE) datum[n++] = *p++;
    datum[n] = 0;
    return 0;
}

int32_t PruefeZDRZeile(const char* zeile, const char* ende, tZDRFelder& felder) {
    const char* p = zeile;
    for (int i = 0; i < ZDR_FELDER; ++i) {
        const bool letztes = i == ZDR_FELDER - 1;
        size_t n = 0;
        while (!ZeilenEnde(p, ende) && (letztes || *p != TAB)) {
            if (n >= ZDRFeldLaengen[i]) return 1;
            felder.acFeld[i][n++] = *p++;
        }
        felder.acFeld[i][n] = 0;
        if (!letztes) {
            // The line ends before the 13th field.
            if (ZeilenEnde(p, ende)) return 1;
            ++p;  // the TAB
        }
    }
    return 0;
}

// ---- the parser ----------------------------------------------------------------------------------------

int32_t LeseAntriebsParameterDatei(int32_t achse, int32_t zeile) {
    tProgrammAenderungsSperre sperre;
    const int32_t anzahl = lAnzahlProgramme.load();
    // The list is written behind the last row: only that row can take it.
    if (zeile < 0 || zeile >= anzahl || zeile != anzahl - 1 || pProgrammSpeicherAnfang == nullptr)
        return PROGRAMM_NICHT_VORHANDEN;
    tTVXProgramm& z = TVXProgramme[zeile];
    if (achse == -1) achse = AchseAusName(z.Name);
    if (achse < 0 || achse >= ANZAHL_ACHS_RECORDS) return APD_ACHSTYP_UNGLEICH;
    AchsData& a = atA[achse];

    uint8_t* speicher = pProgrammSpeicherAnfang;
    const uint32_t grenze = SpeicherGrenze();
    // The text runs to its NUL, at the latest to the end of its area.
    const uint32_t groesse = ProgrammSpeicherGroesse();
    const uint32_t textA = z.pAsciiA < groesse ? z.pAsciiA : groesse;
    const uint32_t textE = z.pAsciiE < groesse ? z.pAsciiE + 1 : groesse;
    const char* text = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(textA));
    const char* textEnde = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(textE > textA ? textE : textA));

    z.bCode = 0;
    z.pCodeA = 0;
    z.pCodeE = 0;
    z.wCodePruefsumme = 0;
    const uint32_t codeA = NaechsteFreieAdresse();
    // Room for the end entry and the store's 0 word behind it.
    const uint32_t abschluss = EINTRAG + 4;
    if (codeA > grenze || grenze - codeA < abschluss) {
        DateiFelderLoeschen(a);
        return PROGRAMM_SPEICHER_VOLL;
    }
    const uint32_t listenGrenze = grenze - abschluss;

    int32_t ergebnis = 0;
    bool eigeneDatei = false;
    bool mitDatum = false;
    char datum[ACHS_DATEI_TEXT_GROESSE] = {};
    uint32_t pos = codeA;
    tZDRFelder felder;
    for (const char* p = text; p < textEnde && *p != 0 && ergebnis == 0; p = NaechsteZDRZeile(p, textEnde)) {
        const bool p01 = ZeileIst(p, textEnde, "P01");
        if (p01 || ZeileIst(p, textEnde, "P02")) {
            if (PruefeZDRZeile(p, textEnde, felder) != 0) {
                ergebnis = APD_ZEILE_FEHLERHAFT;
            } else if (listenGrenze - pos < EINTRAG) {
                ergebnis = PROGRAMM_SPEICHER_VOLL;
            } else {
                SdoListenEintragSchreiben(ParameterEintrag(felder, p01), speicher + pos);
                pos += EINTRAG;
            }
        } else if (ZeileIst(p, textEnde, "H01")) {
            if (LeseZDRAchstyp(p, textEnde) == a.lAntriebstyp.load())
                eigeneDatei = true;
            else
                ergebnis = APD_ACHSTYP_UNGLEICH;
        } else if (ZeileIst(p, textEnde, "H03")) {
            if (LeseZDRDatum(p, textEnde, datum) != 0)
                ergebnis = APD_DATUM_FEHLERHAFT;
            else
                mitDatum = true;
        }
    }

    SdoListenEintragSchreiben(SdoListenEintrag(0, 0, 0, 4), speicher + pos);
    pos += EINTRAG;
    std::memset(speicher + pos, 0, 4);
    z.pCodeA = codeA;
    z.pCodeE = pos;
    z.bCode = 1;
    z.wCodePruefsumme = ProgrammCodePruefsumme(zeile);

    if (ergebnis != 0) {
        DateiFelderLoeschen(a);
    } else if (eigeneDatei) {
        TextFeldSchreiben(a.acAntriebsDateiName, z.Name);
        if (mitDatum) TextFeldSchreiben(a.acAntriebsDateiDatum, datum);
        a.bAntriebsDateiGeladen = 1;
    }
    return ergebnis;
}

// ---- the standard file of drive type 16 -------------------------------------------------------------

size_t SchreibeAntriebsParameterDatei(char* ziel, size_t groesse, int32_t typ) {
    if (typ != ANTRIEBSTYP_ORBIDYN) return 0;
    const size_t laenge = VorlageSchreiben(nullptr, 0) + 1;
    if (ziel == nullptr) return laenge;
    if (groesse < laenge) return 0;
    VorlageSchreiben(ziel, groesse);
    ziel[laenge - 1] = 0;
    return laenge;
}

int32_t ErzeugeStandardAntriebsDatei(AchsData& achse) {
    const int32_t index = static_cast<int32_t>(&achse - atA);
    if (index < 0 || index >= ANZAHL_ACHS_RECORDS) return APD_ACHSTYP_UNGLEICH;
    const int32_t nummer = index + 1;
    int32_t ergebnis = 0;
    {
        // The memory lock is held for the rows and the text, not for the
        // file write behind them: the control cycle takes it too.
        std::lock_guard<PrioMutexRekursiv> aenderung(mtxProgrammAenderung);
        std::unique_lock<PrioMutexRekursiv> speicher(mtxProgrammSpeicher);
        if (pProgrammSpeicherAnfang == nullptr) return PROGRAMM_SPEICHER_VOLL;
        const int32_t r = lAnzahlProgramme.load();
        if (r >= MAX_PROGRAMME) return PROGRAMM_VERZEICHNIS_VOLL;

        // Room for the moved rows and the new text; the parser checks its list.
        const size_t laenge = SchreibeAntriebsParameterDatei(nullptr, 0, ANTRIEBSTYP_ORBIDYN);
        const uint64_t frei = NaechsteFreieAdresse();
        if (frei + APD_STANDARD_VERSCHIEBUNG + laenge + 4 > SpeicherGrenze()) return PROGRAMM_SPEICHER_VOLL;

        // Every stored program moves up, from the last row to the first.
        for (int32_t i = r - 1; i >= 0; --i) ProgrammSpeicherSchiebenHoch(i, APD_STANDARD_VERSCHIEBUNG);

        const uint32_t a = NaechsteFreieAdresse();
        tTVXProgramm& z = TVXProgramme[r];
        std::memset(static_cast<void*>(&z), 0, sizeof z);
        char name[sizeof z.Name];
        TextFormatieren(name, sizeof name, "STANDARD_A%02d", {nummer});
        TextFeldSetzen(z.Name, sizeof z.Name, name);
        TextFeldSetzen(z.Typ, sizeof z.Typ, ProgrammTypen[PROGRAMMTYP_ZDR]);
        z.lTypIndex = PROGRAMMTYP_ZDR;
        z.cStatus = 0;
        z.bText = 1;
        z.bCode = 0;
        z.pAsciiA = a;
        z.pAsciiE = a;
        lZeileInAnmeldung = r;
        lAnzahlProgramme = r + 1;

        char* text = reinterpret_cast<char*>(ProgrammSpeicherAdresse(a));
        SchreibeAntriebsParameterDatei(text, laenge, ANTRIEBSTYP_ORBIDYN);
        // The store's text area: the NUL and zero bytes up to a multiple of 4.
        z.pAsciiE = static_cast<uint32_t>(a + laenge - 1) | 3u;
        std::memset(ProgrammSpeicherAdresse(a + static_cast<uint32_t>(laenge)), 0,
                    z.pAsciiE + 1 - (a + static_cast<uint32_t>(laenge)));
        z.lTextBytes = z.pAsciiE - z.pAsciiA;
        z.lZeilen = ZaehleZeilen(ProgrammSpeicherAdresse(z.pAsciiA), ProgrammSpeicherAdresse(z.pAsciiE));
        z.cTextPruefsumme = XorPruefsumme8(ProgrammSpeicherAdresse(z.pAsciiA), ProgrammSpeicherAdresse(z.pAsciiE));

        ergebnis = LeseAntriebsParameterDatei(index, r);
        lZeileInAnmeldung = -1;
        speicher.unlock();
        if (ergebnis == 0 && SchreibeProgrammDatei(r) != 0) return PROGRAMMDATEI_FEHLER;
    }
    if (ergebnis != 0) FehlerMitWertNummer(ergebnis, nummer);
    return ergebnis;
}

void InitAntriebsParameterDateien() {
    const int32_t n = AnzahlKonfigurierteAchsen();
    for (int32_t i = 0; i < n; ++i) {
        AchsData& a = atA[i];
        const int32_t typ = a.lAntriebstyp.load();
        if (typ == ANTRIEBSTYP_ORBIDYN)
            ErzeugeStandardAntriebsDatei(a);
        else if (IstKinoTarS2Typ(typ))
            kinoTARS2_LadeCommObjListe(a);
    }
}

// ---- the drive-file information for the PC tool -----------------------------------------------------

int32_t SendeAntriebsDateiInfo(int32_t achsNummer, char* antwort, size_t groesse, size_t* laenge) {
    if (laenge != nullptr) *laenge = 0;
    if (achsNummer < 1 || achsNummer > ANZAHL_ACHS_RECORDS) return 32;
    const AchsData& a = atA[achsNummer - 1];
    if (a.bAntriebsDateiGeladen.load() == 0) return 21;
    char datum[ACHS_DATEI_TEXT_GROESSE];
    for (size_t i = 0; i < sizeof datum; ++i) datum[i] = Lade(a.acAntriebsDateiDatum[i]);
    datum[sizeof datum - 1] = 0;
    char text[64];
    TextFormatieren(text, sizeof text, "%d;%s", {a.lAntriebstyp.load(), datum});
    size_t n = 0;
    if (antwort != nullptr && groesse > 0) {
        const char kopf[] = {SOH, '0', '0', '0', '0', STX, 0};
        n = TextFormatieren(antwort, groesse, "%s%s%c", {kopf, text, static_cast<int32_t>(ETX)});
    }
    if (laenge != nullptr) *laenge = n;
    return 0;
}
