// Node supervision while the bus runs, the SDO trace of a failed exchange,
// and the start-up check of the I/O side of the bus against the stored
// configuration (counter terminals and block counts).
#pragma once
#include <cstdint>

struct tMCSD;
struct CanTelegrammVorlage;

// Once per second (control cycle), only if a SYNC was requested since the
// last call: runs the answer supervision of each drive module and counts down
// the heartbeat of every I/O node, RFID unit and safety relay in operation; a
// node whose heartbeat stays away raises system error 378 with its CAN-ID.
// Returns 0.
int CanKnotenUeberwachen();

// The answer supervision of a drive module, called with (node record, axis
// index); returns 0.
using CanAntwortPruefung = int32_t (*)(tMCSD& knoten, int achse);
// Enters the answer supervision of drive type `typ` (0..63): the node
// supervision runs it for each drive record of that type whose node state is
// at least `abZustand`. Null takes it out; a type without one is not
// supervised. Each drive module enters its own at start-up.
void CanAntwortPruefungRegistrieren(int32_t typ, int32_t abZustand, CanAntwortPruefung pruefung);
// The answer supervision entered for drive type `typ`, null for none; with it
// the state from which it runs in *abZustand (when not null).
CanAntwortPruefung CanAntwortPruefungFuerTyp(int32_t typ, int32_t* abZustand = nullptr);

// Keeps a copy of the node's last SDO request (request value most significant
// byte first) and of its answer for the diagnostics dumps.
void SdoTraceSichern(tMCSD& knoten);

// Counter terminal types of the bus couplers.
constexpr uint16_t ZAEHLER_KLEMME_5101 = 5101;
constexpr uint16_t ZAEHLER_KLEMME_5111 = 5111;
// The query frames that set a counter terminal up for counting (control bytes
// 0x80, 0xDF with the code word 0x1235 for register writes, 0xE0, 0x00, 0x04,
// 0x00), in the 11-byte template format; the I/O module sends them on the
// terminal's own COB-ID.
constexpr int ANZAHL_ZAEHLER_ABFRAGE_TELEGRAMME = 6;
extern const CanTelegrammVorlage CanZaehlerAbfrageTelegramme[ANZAHL_ZAEHLER_ABFRAGE_TELEGRAMME];

// Checks the counter terminals of the bus couplers on the records 16..31:
// in compare mode (bSpeichern 0) a changed terminal type raises 160 per
// record; in both modes every counter terminal of a BK5120 is numbered as
// counter channel 2 x (record - 16) (+1 for the second terminal), stored in
// the configuration and routed; compare mode also requests its query frames.
// Store mode stores the number of channels found. Returns 160 when compare
// mode found a change, else 0.
int CanIoKonfigurationPruefen(uint8_t bSpeichern);

// Store mode (bSpeichern not 0): stores the block counts the nodes reported
// and schedules the configuration save (a Festo FB14 with too many inputs
// raises 167). Compare mode: the first changed count of a node raises 162 to
// 165. Returns the last error raised, else 0.
int CanIoKonfigurationUebernehmen(uint8_t bSpeichern);
