// Checkers of the compound operands shared by several statements.
#include "checker/operand_checks.h"

#include "can/node_record.h"
#include "checker/checker.h"
#include "checker/cursor.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "platform/shared.h"

namespace {

using namespace pruefcursor;

constexpr int32_t MAX_RFID_EINHEIT = 16;
constexpr int32_t MAX_TCP_VERBINDUNG = 16;
constexpr int32_t MAX_STRING_VARIABLE = 64;
constexpr int32_t ERSTER_KOPPLER_KNOTEN = 17;
constexpr int32_t LETZTER_KOPPLER_KNOTEN = 32;


// "." (23), then the letter (its error), then an integer literal 1..grenze.
int32_t PunktBuchstabeLiteral(char buchstabe, int32_t fehler, int32_t grenze, int32_t* ziel) {
    // Each of the three steps has its own error: KF_PUNKT for the dot, the caller's error for the
    // letter, then the range check of the literal 1..grenze. ".N12" with grenze 8192 passes.
    if (Zeichen() != '.') return Fehler(KF_PUNKT);
    ++pcKompilerQuelle;
    if (Zeichen() != buchstabe) return Fehler(fehler);
    ++pcKompilerQuelle;
    return PruefeGanzzahlBereich(1, grenze, ziel);
}

// A decimal number at the cursor that, when it is 0 (or missing), leaves the
// cursor on it; otherwise the cursor moves behind it.
int32_t DezimalOhneNull() {
    // LeseGanzzahl leaves the end of the number in pcBefehlsEnde. A value of 0 leaves the cursor
    // where it was, so in "DATA.0.2" the next dot test sees '0' and reports KF_PUNKT.
    const int32_t wert = LeseGanzzahl();
    if (wert != 0) pcKompilerQuelle = pcBefehlsEnde;
    return wert;
}

}  // namespace

int32_t PruefePunktNRegister(int32_t* nummer) {
    return PunktBuchstabeLiteral('N', KF_N_ERWARTET, MAX_REGISTER_NUMMER, nummer);
}

int32_t PruefePunktNSpalte(int32_t grenze, int32_t* spalte) {
    return PunktBuchstabeLiteral('N', KF_N_ERWARTET, grenze, spalte);
}

int32_t PruefePunktRSpalte(int32_t grenze, int32_t* spalte) {
    return PunktBuchstabeLiteral('R', KF_R_ERWARTET, grenze, spalte);
}

int32_t PruefePunktRRegister(int32_t* nummer) {
    return PunktBuchstabeLiteral('R', KF_R_ERWARTET, MAX_REGISTER_NUMMER, nummer);
}

// untergrenze lets the caller choose whether string 0 is allowed. The upper limit is always 64.
int32_t PruefePunktString(int32_t untergrenze, int32_t* nummer) {
    if (Zeichen() != '.') return Fehler(KF_PUNKT);
    ++pcKompilerQuelle;
    if (Zeichen() != 'S') return Fehler(KF_S_ERWARTET_PUNKT);
    ++pcKompilerQuelle;
    return PruefeGanzzahlBereich(untergrenze, MAX_STRING_VARIABLE, nummer);
}

int32_t PruefePunktZahl(int32_t minimum, int32_t maximum, int32_t* wert) {
    if (Zeichen() != '.') return Fehler(KF_PUNKT);
    ++pcKompilerQuelle;
    return PruefeGanzzahlBereich(minimum, maximum, wert);
}

int32_t PruefeIpNummer() {
    // The first and the last part name no network and no broadcast.
    static constexpr int32_t MINIMUM[4] = {1, 0, 0, 1};
    for (const int32_t minimum : MINIMUM) {
        // Each of the four parts needs its leading dot and lies in minimum..255. With a first part
        // of 0 the check fails at once.
        if (!PruefePunktNOderLiteral(minimum, 255)) return 0;
    }
    return Ok();
}

int32_t PruefeModbusServer() {
    // The IP number is followed by a port of 1..65535 and a unit of 0..255.
    if (!PruefeIpNummer()) return 0;
    if (!PruefePunktDezimal(1, 65535)) return 0;
    return PruefePunktDezimal(0, 255);
}

int32_t PruefeDatenTabelle(int32_t* tabelle) {
    if (!UeberspringeText("DATA")) return Fehler(KF_BEFEHL_UNBEKANNT);
    int32_t nummer = 0;
    if (!PruefeDezimalBereich(0, 1, ANZAHL_DATENTABELLEN, &nummer)) return 0;
    // The output is optional, and the dot behind the table number is consumed.
    if (tabelle) *tabelle = nummer;
    if (Zeichen() != '.') return Fehler(KF_PUNKT);
    ++pcKompilerQuelle;
    return Ok();
}

int32_t PruefeDatenZeile(int32_t tabellenIndex) {
    // A row given as an N register is not limited by the table. A table index outside
    // 0..ANZAHL_DATENTABELLEN-1 leaves the row limit at 0.
    if (Zeichen() == 'N') return PruefeNRegister();
    int32_t zeilen = 0;
    if (tabellenIndex >= 0 && tabellenIndex < ANZAHL_DATENTABELLEN) {
        zeilen = static_cast<int32_t>(DatenTabellen[tabellenIndex].lZeilen);
    }
    return PruefeDezimalBereich(0, 1, zeilen);
}

int32_t PruefeRfidEinheit() {
    if (!UeberspringeText("RFID")) return Fehler(KF_BEFEHL_UNBEKANNT);
    if (!IstZiffer(Zeichen())) return Fehler(KF_GANZE_ZAHL);
    const int32_t einheit = LeseGanzzahl();
    // The range test comes first, so RfidTypInKonfiguration is indexed only with 0..15. A unit
    // with type 0 in the configuration is rejected.
    if (einheit < 1 || einheit > MAX_RFID_EINHEIT ||
        Lade(Systemkonfiguration.RfidTypInKonfiguration[einheit - 1]) == 0) {
        return Fehler(KF_BEREICH);
    }
    pcKompilerQuelle = pcBefehlsEnde;
    if (Zeichen() != '.') return Fehler(KF_PUNKT);
    ++pcKompilerQuelle;
    return Ok();
}

int32_t PruefeRfidBit() {
    if (!PruefeRfidEinheit()) return 0;
    const char c = Zeichen();
    // The bit is a single character, 0 or 1, checked without reading a number.
    if (c != '0' && c != '1') return Fehler(KF_STATUS);
    ++pcKompilerQuelle;
    return PruefeTrennzeichen();
}

int32_t PruefeRfidDatenAdresse(int32_t* adresse) {
    if (!UeberspringeText("DATA.")) return Fehler(KF_BEFEHL_UNBEKANNT);
    const int32_t wert = DezimalOhneNull();
    if (adresse) *adresse = wert;
    return Ok();
}

int32_t PruefeRfidDatenBereich(int32_t* adresse, int32_t* laenge) {
    if (!UeberspringeText("DATA.")) return Fehler(KF_BEFEHL_UNBEKANNT);
    const int32_t a = DezimalOhneNull();
    if (adresse) *adresse = a;
    if (Zeichen() != '.') return Fehler(KF_PUNKT);
    ++pcKompilerQuelle;
    const int32_t l = DezimalOhneNull();
    if (laenge) *laenge = l;
    return Ok();
}

int32_t PruefeTcplVerbindung() {
    if (!UeberspringeText("TCPL")) return Fehler(KF_BEFEHL_UNBEKANNT);
    if (!PruefeDezimalBereich(0, 1, MAX_TCP_VERBINDUNG)) return 0;
    if (Zeichen() != '.') return Fehler(KF_PUNKT);
    ++pcKompilerQuelle;
    return Ok();
}

int32_t PruefeMeldungsEintrag() {
    if (!UeberspringeText("MSG.HISTORY.")) return Fehler(KF_BEFEHL_UNBEKANNT);
    // The history entry is 1..50, as an N register or a literal, followed by a consumed dot.
    if (!PruefeNOderLiteral(1, 50)) return 0;
    if (Zeichen() != '.') return Fehler(KF_PUNKT);
    ++pcKompilerQuelle;
    return 1;
}

int32_t PruefeReceiveData() {
    if (!UeberspringeText("RECEIVE.DATA.")) return Fehler(KF_BEFEHL_UNBEKANNT);
    return Ok();
}

int32_t PruefeProgrammTypEndung() {
    if (Zeichen() != '.') return Fehler(KF_PUNKT);
    ++pcKompilerQuelle;
    // The three types are tried in order; none of them is a prefix of another.
    if (UeberspringeText("ZNC") || UeberspringeText("ZAB") || UeberspringeText("ZNX")) return Ok();
    return Fehler(KF_PROGRAMMTYP);
}

int32_t PruefeCanIoKoppler() {
    if (!IstZiffer(Zeichen())) return Fehler(KF_GANZE_ZAHL);
    const int32_t knoten = LeseGanzzahl();
    // Only nodes 17..32 can be couplers.
    if (knoten < ERSTER_KOPPLER_KNOTEN || knoten > LETZTER_KOPPLER_KNOTEN) return Fehler(KF_BEREICH);
    // The node type that the CANopen master holds now: the coupler must have
    // been found on the bus.
    const int32_t typ = atMCSD[knoten - 1].lType.load();
    // The node type is read when the check runs, so the result depends on the bus at that time.
    if (typ != 1 && typ != 4) return Fehler(KF_CAN_MODUL);
    pcKompilerQuelle = pcBefehlsEnde;
    return Ok();
}
