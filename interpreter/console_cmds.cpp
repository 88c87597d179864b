// Executors of the console statements SCREEN., SCREENPW. and MESSAGE. and of
// N := SCREEN: a program asks a console for a page or hands it a message by
// writing the console's command word, and follows the page the console
// reports as shown. The waits are bounded by the slot's 10-ms countdown.
#include "core/console.h"
#include "core/errors.h"
#include "interpreter/executors.h"
#include "interpreter/operands.h"
#include "interpreter/slots.h"
#include "programs/opcodes.h"

namespace {

// 500 ticks of the 10-ms countdown, i.e. 500 × 10 ms = 5 s for the console to react.
constexpr int32_t KONSOLE_TIMEOUT_10MS = 500;
constexpr int32_t FEHLER_MELDEKANAL_TIMEOUT = 595;
constexpr int32_t FEHLER_BILD_NICHT_VORHANDEN = 527;
// Page 8 is accepted by 536 as well as the requested page, while 537 stays on its statement as
// long as page 8 is shown.
constexpr uint16_t ZWISCHENSEITE = 8;

tAblauf& Slot() { return atAblauf[lAktuellerAblauf.load()]; }
int32_t Laenge(const uint16_t* b) { return b[1]; }
// Words 4 and 5 form one 32-bit value with the low word first, e.g. b[4] = 0x0010 and b[5] =
// 0x0001 give 0x00010010.
int32_t Sprungweite(const uint16_t* b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[4]) | (static_cast<uint32_t>(b[5]) << 16));
}

// The console of a record; null (after raising 532) for a number outside the records.
tBedienkonsole* Konsole(uint16_t nummer) {
    if (nummer >= ANZAHL_BEDIENKONSOLEN) {
        SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
        return nullptr;
    }
    return &BedienkonsoleData[nummer];
}

bool Abgelaufen() { return Slot().lZaehler10ms.load() <= 0; }

// Arms the slot's countdown so that a following wait such as 522 gets the full 5 s.
int32_t Exec527_SCREEN_TimeoutStarten(const uint16_t* b) {
    Slot().lZaehler10ms = KONSOLE_TIMEOUT_10MS;
    return Laenge(b);
}

// 521 and 525: the command word, once it is free.
int32_t MeldewortSetzen(const uint16_t* b, uint16_t zusatz) {
    tBedienkonsole* k = Konsole(b[3]);
    if (k == nullptr) return 0;
    // A non-zero command word means the console has not yet taken the previous one, so the
    // statement returns 0 and is retried; 595 is raised only once the countdown has run out.
    if (k->wSeriellerMeldeKanal.load() != 0) {
        if (Abgelaufen()) SetzeAblaufFehlerInline(FEHLER_MELDEKANAL_TIMEOUT);
        return 0;
    }
    int32_t wert = 0;
    if (!HoleOperandWert(b[4], &wert)) return 0;
    // The sum is cut to 16 bits, e.g. a value of 70000 with zusatz 0 stores 70000 − 65536 = 4464.
    k->wSeriellerMeldeKanal = static_cast<uint16_t>(static_cast<uint32_t>(wert) + zusatz);
    // Restarting the countdown gives the following 522 or 526 wait its own full 5 s.
    Slot().lZaehler10ms = KONSOLE_TIMEOUT_10MS;
    return Laenge(b);
}

int32_t Exec521_SCREENPW_MeldewortSetzen8000(const uint16_t* b) { return MeldewortSetzen(b, SEITEN_ANFORDERUNG); }
int32_t Exec525_MESSAGE_MeldewortSetzen(const uint16_t* b) { return MeldewortSetzen(b, 0); }

int32_t Exec522_SCREEN_WarteAufBild(const uint16_t* b) {
    tBedienkonsole* k = Konsole(b[3]);
    if (k == nullptr) return 0;
    int32_t wert = 0;
    if (!HoleOperandWert(b[4], &wert)) return 0;
    if (k->wAbbildBildNummer.load() == static_cast<uint16_t>(wert)) return Laenge(b);
    if (Abgelaufen()) SetzeAblaufFehlerInline(FEHLER_BILD_NICHT_VORHANDEN);
    return 0;
}

int32_t Exec526_MESSAGE_WarteMeldewortUebernommen(const uint16_t* b) {
    tBedienkonsole* k = Konsole(b[3]);
    if (k == nullptr) return 0;
    // The console clears the word to 0 once it has taken the message.
    if (k->wSeriellerMeldeKanal.load() == 0) return Laenge(b);
    if (Abgelaufen()) SetzeAblaufFehlerInline(FEHLER_BILD_NICHT_VORHANDEN);
    return 0;
}

int32_t Exec536_SCREENPW_WarteBildOder8(const uint16_t* b) {
    tBedienkonsole* k = Konsole(b[3]);
    if (k == nullptr) return 0;
    int32_t wert = 0;
    if (!HoleOperandWert(b[4], &wert)) return 0;
    const uint16_t bild = k->wAbbildBildNummer.load();
    // Unlike 522 there is no timeout check here, so this waits until one of the two pages is
    // shown.
    return (bild == static_cast<uint16_t>(wert) || bild == ZWISCHENSEITE) ? Laenge(b) : 0;
}

int32_t Exec537_SCREENPW_SpringeWennNichtBild(const uint16_t* b) {
    // The console and page are read from words 6 and 7 because words 4 and 5 hold the jump
    // distance.
    tBedienkonsole* k = Konsole(b[6]);
    if (k == nullptr) return 0;
    int32_t wert = 0;
    if (!HoleOperandWert(b[7], &wert)) return 0;
    const uint16_t bild = k->wAbbildBildNummer.load();
    // While page 8 is shown, the statement neither advances nor jumps.
    if (bild == ZWISCHENSEITE) return 0;
    return bild == static_cast<uint16_t>(wert) ? Laenge(b) : Sprungweite(b);
}

int32_t Exec523_N_Bildnummer(const uint16_t* b) {
    // The N register is resolved before the console, so a bad register code stops the statement
    // before the console number is checked.
    int32_t* n = HoleNRegister(static_cast<int16_t>(b[3]));
    if (n == nullptr) return 0;
    tBedienkonsole* k = Konsole(b[4]);
    if (k == nullptr) return 0;
    *n = k->wAbbildBildNummer.load();
    return Laenge(b);
}

}  // namespace

void RegistriereKonsolenBefehle() {
    BefehlRegistrieren(OP_SCREEN_TIMEOUT_STARTEN, Exec527_SCREEN_TimeoutStarten);
    BefehlRegistrieren(OP_SCREENPW_MELDEWORT_SETZEN8000, Exec521_SCREENPW_MeldewortSetzen8000);
    BefehlRegistrieren(OP_SCREEN_WARTE_AUF_BILD, Exec522_SCREEN_WarteAufBild);
    BefehlRegistrieren(OP_N_BILDNUMMER, Exec523_N_Bildnummer);
    BefehlRegistrieren(OP_MESSAGE_MELDEWORT_SETZEN, Exec525_MESSAGE_MeldewortSetzen);
    BefehlRegistrieren(OP_MESSAGE_WARTE_MELDEWORT_UEBERNOMMEN, Exec526_MESSAGE_WarteMeldewortUebernommen);
    BefehlRegistrieren(OP_SCREENPW_WARTE_BILD_ODER8, Exec536_SCREENPW_WarteBildOder8);
    BefehlRegistrieren(OP_SCREENPW_SPRINGE_WENN_NICHT_BILD, Exec537_SCREENPW_SpringeWennNichtBild);
}
