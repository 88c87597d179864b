// The hardware-options file: defaults, the read and the line scanner.
#include "runtime/hardware_options.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "axes/axis_record.h"
#include "checker/checker.h"
#include "checker/readers.h"
#include "runtime/startup.h"
#include "platform/files.h"


namespace {

// End of the text being scanned (its first NUL or the end of the bytes read).
const char* pcIniEnde = nullptr;

constexpr uint32_t BAUDRATE_500K = 2;
constexpr uint32_t BAUDRATE_250K = 7;
constexpr uint32_t BAUDRATE_125K = 1;

constexpr int32_t INI_MAX_ZAHL_ZEICHEN = 255;

// The selector keys of "[WINTVX_DEBUG_INFO]", tested in this order.
struct tDebugInfoSchluessel {
    const char* text;
    uint32_t auswahl;
    bool mitIndex;
};
constexpr tDebugInfoSchluessel DebugInfoSchluessel[] = {
    {"WINTVX_DEBUG_INFO_ENVELOPE", 0, false},
    {"WINTVX_DEBUG_INFO_RFID", 1, false},
    {"WINTVX_DEBUG_INFO_TCPL_DATA", 2, true},
    {"WINTVX_DEBUG_INFO_MODBUS_CLIENT", 3, false},
    {"WINTVX_DEBUG_INFO_MODBUS_SERVER", 4, false},
    {"WINTVX_DEBUG_INFO_SERVER_CLIENT_MODBUS", 5, true},
    {"WINTVX_DEBUG_INFO_FILE_DATA", 6, true},
    {"WINTVX_DEBUG_INFO_RS232_COM", 7, true},
    {"WINTVX_DEBUG_INFO_BEDIENKONSOLE_DATA", 8, true},
};

// Outside a scan the text is ended by its NUL alone.
bool AmEnde(const char* p) { return (pcIniEnde != nullptr && p >= pcIniEnde) || *p == '\0'; }

// "[kinoTAR_S2_AnalogInput0_Zyklisch]" has matched: CR LF, "Achsnummer=" and an
// axis number 1..16 mark that axis's analogue input 0 as cyclic.
void LeseAnalogEingangZyklisch() {
    if (!IniZeilenende()) return;  // the next round starts at the cursor
    if (IniVergleiche("Achsnummer=")) {
        int32_t nummer = 0;
        lKompilerFehler = 0;
        if (PruefeGanzzahlBereich(1, ANZAHL_ACHS_RECORDS, &nummer) && nummer >= 1 &&
            nummer <= ANZAHL_ACHS_RECORDS)
            atA[nummer - 1].bAnalogEingangZyklisch = 1;
        lKompilerFehler = 0;
    }
    IniNaechsteZeile();
}

// The sixteen mask section headers, axis 1 to 16.
constexpr const char* MaskenAbschnitte[ANZAHL_ACHS_RECORDS] = {
    "[kinoTAR_S2_Achse1_digital_outputs_mask]",
    "[kinoTAR_S2_Achse2_digital_outputs_mask]",
    "[kinoTAR_S2_Achse3_digital_outputs_mask]",
    "[kinoTAR_S2_Achse4_digital_outputs_mask]",
    "[kinoTAR_S2_Achse5_digital_outputs_mask]",
    "[kinoTAR_S2_Achse6_digital_outputs_mask]",
    "[kinoTAR_S2_Achse7_digital_outputs_mask]",
    "[kinoTAR_S2_Achse8_digital_outputs_mask]",
    "[kinoTAR_S2_Achse9_digital_outputs_mask]",
    "[kinoTAR_S2_Achse10_digital_outputs_mask]",
    "[kinoTAR_S2_Achse11_digital_outputs_mask]",
    "[kinoTAR_S2_Achse12_digital_outputs_mask]",
    "[kinoTAR_S2_Achse13_digital_outputs_mask]",
    "[kinoTAR_S2_Achse14_digital_outputs_mask]",
    "[kinoTAR_S2_Achse15_digital_outputs_mask]",
    "[kinoTAR_S2_Achse16_digital_outputs_mask]",
};

// 0 when no mask section header matches, else the axis number with the cursor
// behind the header.
int32_t ErkenneMaskenAbschnitt() {
    for (int32_t n = 1; n <= ANZAHL_ACHS_RECORDS; ++n)
        if (IniVergleiche(MaskenAbschnitte[n - 1])) return n;
    return 0;
}

void LeseCanBaudrate() {
    IniNaechsteZeile();
    if (IniVergleiche("CAN_BAUDRTAE_500K"))
        CanBaudrateEinstellung = BAUDRATE_500K;
    else if (IniVergleiche("CAN_BAUDRTAE_250K"))
        CanBaudrateEinstellung = BAUDRATE_250K;
    if (IniVergleiche("CAN_BAUDRTAE_125K")) CanBaudrateEinstellung = BAUDRATE_125K;
    IniNaechsteZeile();
}

void LeseDebugInfo() {
    IniNaechsteZeile();
    for (const auto& s : DebugInfoSchluessel) {
        if (!IniVergleiche(s.text)) continue;
        lDebugInfoAuswahl = s.auswahl;
        if (s.mitIndex) lDebugInfoIndex = IniLeseZahl();
        return;  // the next round skips the rest of the line
    }
}

}  // namespace

int32_t IniVergleiche(const char* literal) {
    const char* p = pcKompilerQuelle;
    for (; *literal != '\0'; ++literal, ++p)
        if (AmEnde(p) || *p != *literal) return 0;
    pcKompilerQuelle = p;
    return 1;
}

int32_t IniLeseZahl() {
    const char* p = pcKompilerQuelle;
    int64_t wert = 0;
    for (int32_t i = 0; i < INI_MAX_ZAHL_ZEICHEN && !AmEnde(p) && *p != '\r' && *p != '\n'; ++i, ++p) {
        if (*p < '0' || *p > '9') continue;
        // Many digits would overflow: the value stays at the largest index.
        wert = wert * 10 + (*p - '0');
        if (wert > INT32_MAX) wert = INT32_MAX;
    }
    pcKompilerQuelle = p;
    return static_cast<int32_t>(wert);
}

int32_t IniZeilenende() {
    const char* p = pcKompilerQuelle;
    if (AmEnde(p) || p[0] != '\r' || AmEnde(p + 1) || p[1] != '\n') return 0;
    pcKompilerQuelle = p + 2;
    return 1;
}

void IniNaechsteZeile() {
    const char* p = pcKompilerQuelle;
    while (!AmEnde(p) && *p != '\r' && *p != '\n') ++p;
    while (!AmEnde(p) && (*p == '\r' || *p == '\n')) ++p;
    pcKompilerQuelle = p;
}

void IniLeseAusgangsmaske(int32_t achse) {
    if (!IniZeilenende()) return;
    if (IniVergleiche("Digital_outputs_mask=0x") && achse >= 0 && achse < ANZAHL_ACHS_RECORDS) {
        lKompilerFehler = 0;
        const int32_t maske = LeseHexzahl();
        // A mask of 2^31 or more is refused by the hexadecimal reader; the
        // mask then keeps its value rather than becoming 0.
        if (lKompilerFehler == 0) atA[achse].lDigitalAusgangMaske = static_cast<uint32_t>(maske);
        lKompilerFehler = 0;
    }
    IniNaechsteZeile();
}

void HardwareOptionenAuswerten(const char* text) {
    if (text == nullptr) return;
    const char* ende = text + std::strlen(text);

    // The checker's cursor is free during the start-up; its state is kept
    // anyway so that a later call cannot disturb a check.
    const char* alteQuelle = pcKompilerQuelle;
    const char* altesZeilenEnde = pcZeilenEnde;
    const char* altesBefehlsEnde = pcBefehlsEnde;
    const int32_t alterFehler = lKompilerFehler;
    const char* alteIniEnde = pcIniEnde;

    pcIniEnde = ende;
    pcZeilenEnde = ende;
    pcKompilerQuelle = text;
    while (pcKompilerQuelle < pcIniEnde) {
        if (IniVergleiche("//")) {
            IniNaechsteZeile();
        } else if (IniVergleiche("[kinoTAR_S2_AnalogInput0_Zyklisch]")) {
            LeseAnalogEingangZyklisch();
        } else if (const int32_t achse = ErkenneMaskenAbschnitt(); achse != 0) {
            IniLeseAusgangsmaske(achse - 1);
        } else if (IniVergleiche("[CAN_BAUDRATE]")) {
            LeseCanBaudrate();
        } else if (IniVergleiche("[WINTVX_DEBUG_INFO]")) {
            LeseDebugInfo();
        } else {
            IniNaechsteZeile();
        }
    }

    pcKompilerQuelle = alteQuelle;
    pcZeilenEnde = altesZeilenEnde;
    pcBefehlsEnde = altesBefehlsEnde;
    lKompilerFehler = alterFehler;
    pcIniEnde = alteIniEnde;
}

void LeseHardwareOptionen() {
    CanBaudrateEinstellung = 2;
    lDebugInfoAuswahl = 0;
    lDebugInfoIndex = -1;

    char produkt[sizeof wcProduktPfad + 1];
    std::memcpy(produkt, wcProduktPfad, sizeof wcProduktPfad);
    produkt[sizeof wcProduktPfad] = '\0';
    const std::string pfad = std::string(produkt) + HARDWARE_OPTIONEN_DATEI;

    // One byte more than the most that is read, so that the text is always
    // ended, even when the file fills the whole read.
    std::vector<char> puffer(HARDWARE_OPTIONEN_MAX + 1, '\0');
    const long gelesen = DateiLesen(pfad, puffer.data(), HARDWARE_OPTIONEN_MAX);
    if (gelesen <= 0) return;
    const size_t n = static_cast<size_t>(gelesen) < HARDWARE_OPTIONEN_MAX ? static_cast<size_t>(gelesen)
                                                                            : HARDWARE_OPTIONEN_MAX;
    puffer[n] = '\0';
    HardwareOptionenAuswerten(puffer.data());
}
