// kinoTAR S2 drive parameters: the axis CommObj list (a copy of one drive's
// parameter set, built per firmware version from constant id tables and kept
// in the axis's AchsDatenblock of the configuration), the motor-variant
// parameter texts of the program store, and the hooks through which the
// module reaches the layers above it (program store, configuration save, the
// PC tool's replies).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct AchsData;

// One list entry (8 bytes) as it lies in the configuration block.
struct CommObjEintrag {
    uint16_t id;
    uint8_t zugriff;  // bit 1 (2): written to the drive by a transfer; 1 = read only, 3 = read and write
    uint8_t frei;
    uint32_t wert;
};
static_assert(sizeof(CommObjEintrag) == 8);

// One row of an id table (4 bytes).
struct tCommObjZeile {
    uint16_t id;
    uint8_t zugriff;
    uint8_t null;
};
static_assert(sizeof(tCommObjZeile) == 4);

constexpr uint32_t KT_PARAMETER_VERSION_3040000 = 0x3040000;
constexpr uint32_t KT_PARAMETER_VERSION_3050000 = 0x3050000;
constexpr uint32_t KT_PARAMETER_VERSION_4000000 = 0x4000000;
constexpr uint32_t KT_PARAMETER_VERSION_4000001 = 0x4000001;
constexpr int32_t KT_COMMOBJ_MAX = 448;
// The word outside the list that stands in for the second configuration
// word when a list has no id 549 (byte offset within the data block).
constexpr uint32_t KT_COMMOBJ_HILFSWORT = KT_COMMOBJ_MAX * sizeof(CommObjEintrag);

// The id tables (constant).
extern const tCommObjZeile kinoTARS2_CommObjTabelle[444];

// Parameter-set version of a firmware version; 0 when unknown.
uint32_t kinoTARS2_HoleParameterVersion(uint32_t firmware);
// Rows of a version's table: 448, 444, 445, 447, else 0.
int32_t kinoTARS2_HoleAnzahlCommObj(uint32_t version);
// The table of 0x3050000, 0x4000000 or 0x4000001; that of 0x3040000 for any
// other value.
const tCommObjZeile* kinoTARS2_HoleCommObjTabelle(uint32_t version);

// The axis's list (null when it was never built or does not fit its block)
// and the number of its entries.
CommObjEintrag* kinoTARS2_CommObjListe(const AchsData& achse);
int32_t kinoTARS2_CommObjAnzahl(const AchsData& achse);
// The value word of the first entry with this id (16-bit compare), or null.
uint32_t* kinoTARS2_SucheCommObj(const AchsData& achse, uint32_t id);
// A value word kept as an offset in the axis's data block (the configuration
// words of the list); null when the offset lies outside the block.
uint32_t* kinoTARS2_WortImBlock(const AchsData& achse, uint32_t offset);
// Stores the value into the first entry whose id equals `id`: 0 stored, 1 no
// such entry (an id above 0xFFFF never matches).
int kinoTARS2_SetzeCommObjWert(AchsData& achse, uint32_t id, uint32_t wert);

// Line reader of the parameter texts: copies the characters from `pos` up to
// the next CR or `ende` into `zeile` (256 bytes) and ends it with two NUL
// bytes (one after a line of 255 characters, which fills the buffer);
// returns the step to the next line (line length + 1). A line longer than
// 255 characters is cut there and flagged with *zuLang.
constexpr size_t KT_ZEILE_GROESSE = 256;
constexpr size_t KT_ZEILE_MAX = KT_ZEILE_GROESSE - 1;
int32_t kinoTARS2_LeseDateiZeile(char (&zeile)[KT_ZEILE_GROESSE], const char* pos, const char* ende,
                                 bool* zuLang = nullptr);
// -1 for an empty line or one that begins with a blank; otherwise the number
// of the two conversions (id, value) that failed, 0..2.
int kinoTARS2_ParseCommObjZeile(const char* zeile, uint32_t* id, uint32_t* wert);

// ---- hooks of the layers above (registered at start-up) ------------------------------------
// Copies the text of the program store's first program of that name (any type)
// into `text`; false when there is none.
using tKinoTarS2TextSuche = bool (*)(const char* name, std::string& text);
void kinoTARS2_TextSucheRegistrieren(tKinoTarS2TextSuche suche);
// Keeps the axis's list descriptor with the configuration.
using tKinoTarS2EinstellungSpeichern = void (*)(AchsData* achse);
void kinoTARS2_EinstellungSpeichernRegistrieren(tKinoTarS2EinstellungSpeichern speichern);
void kinoTARS2_EinstellungSpeichern(AchsData& achse);

// Replies to the PC tool from a node state: a value, a result code, a text
// (sent as a streamed reply that ends with ETX).
struct tKinoTarS2PcAntwort {
    void (*wert)(uint32_t wert);
    void (*fehler)(uint32_t code);
    void (*text)(const char* text);
};
void kinoTARS2_PcAntwortRegistrieren(const tKinoTarS2PcAntwort& antwort);
void kinoTARS2_PcAntwortWert(uint32_t wert);
void kinoTARS2_PcAntwortFehler(uint32_t code);
void kinoTARS2_PcAntwortText(const char* text);

// ---- services for the PC tool ----------------------------------------------------------------
// Each returns 0 when it accepted the request, else the result code for the
// PC tool. A read, a transfer, a name read and a tool SDO access are replied
// later by the node; a second one for the same node while one is pending is
// refused with 21.
constexpr int32_t KT_PC_NICHT_MOEGLICH = 21;
constexpr int32_t KT_PC_ACHSE = 32;
constexpr int32_t KT_PC_INDEX = 33;
constexpr int32_t KT_PC_KEIN_KINOTAR = 47;
constexpr int32_t KT_PC_ID_FALSCH = 58;
constexpr int32_t KT_PC_SDO_ANDERER_TYP = 20;

// One list entry of axis `achse` (1..16) at list index `index`: a write
// stores `wert` in the controller's list only; a read asks the node to read
// the drive's value (state 52).
int32_t kinoTARS2_PcLeseSchreibeParameter(uint32_t achse, uint32_t index, uint32_t id, uint32_t wert, bool schreiben);
// The whole-list transfer (state 51) for the PC tool. The axis is marked as
// having a transfer under way, and the configuration saved with the mark,
// before the node starts it.
int32_t kinoTARS2_StarteParameterUebertragung(uint32_t achse);

// Values of an axis's byte of Systemkonfiguration.bAntriebsParameterUebertragen
// (0: the drive never got the controller's parameter set).
// The drive holds the controller's set: a drive exchanged for one out of the
// box gets the set at the first start after it.
constexpr uint8_t KT_SATZ_IM_ANTRIEB = 1;
// A transfer from the PC tool has started and the drive has not yet saved
// the set: a start that finds the mark (the transfer was cut by a kill or a
// power loss, or it failed) sends the set again, whatever drive it finds.
// The drive's save turns it into KT_SATZ_IM_ANTRIEB.
constexpr uint8_t KT_SATZ_UNTERWEGS = 2;
// The parameter-set name (state 92) and the drive name (state 93): a write
// stores the text (at most 32 characters) in the configuration, a read asks
// the node.
int32_t kinoTARS2_PcParametersatzName(uint32_t achse, bool schreiben, const char* text);
int32_t kinoTARS2_PcAntriebsName(uint32_t achse, bool schreiben, const char* text);
// The PC tool's free SDO access to the drive of axis `achse`.
int32_t kinoTARS2_PcSdoAuftrag(uint32_t achse, bool schreiben, uint16_t index, uint8_t subIndex, uint8_t groesse,
                               uint32_t wert);
// The words of the last single-entry access: 0 list index, 1 requested id,
// 2 the id found at that index (system N-registers 190-192).
uint32_t kinoTARS2_PcDiagnoseWort(int32_t wort);
