// The envelope-curve units: the result and the captured points of both
// channels on the data server (200/210, 201/211), the four display traces on
// the system console (202-205, 212-215). Read only.
#include "interpreter/envelope.h"
#include "modbus/modbus_frame.h"

namespace {

constexpr int32_t MAX_PUNKTE_PRO_ANFRAGE = 100;
constexpr int32_t BYTES_PRO_PUNKT = 18;

bool KanalGueltig(int32_t kanal) { return kanal >= 0 && kanal < ANZAHL_HUELLKURVEN; }

}  // namespace

void TCPModbusHuellkurveStatus(ModbusRahmen& r, int32_t kanal) {
    if (r.cFunctionCode != 3 || !KanalGueltig(kanal)) return;
    const tHuellkurve& h = atHuellkurve[kanal];
    ModbusLeseAntwort(r);
    ModbusLang(r, static_cast<uint32_t>(h.lAnzahlMesswertpunkte.load()));
    ModbusByteWert(r, h.bErgebnisOK.load());
    ModbusByteWert(r, h.bErgebnisMaxUeberschritten.load());
    ModbusByteWert(r, h.bErgebnisMinUnterschritten.load());
    ModbusFloat(r, h.fYMaxGroessteAbweichung.load());
    ModbusFloat(r, h.fYMinGroessteAbweichung.load());
    ModbusLang(r, static_cast<uint32_t>(h.lIndexMaxGroessteAbweichung.load()));
    ModbusLang(r, static_cast<uint32_t>(h.lIndexMinGroessteAbweichung.load()));
}

void TCPModbusHuellkurveDaten(ModbusRahmen& r, int32_t kanal) {
    if (r.cFunctionCode != 3 || !KanalGueltig(kanal)) return;
    const int32_t anfang = r.wStartAdresse;
    const int32_t anzahl = r.sAnzahl;
    if (anzahl > MAX_PUNKTE_PRO_ANFRAGE) {
        ModbusAusnahme(r, MODBUS_AUSNAHME_ANZAHL);
        return;
    }
    if (anfang > HUELLKURVE_MAX_PUNKTE || anfang + anzahl > HUELLKURVE_MAX_PUNKTE) {
        ModbusAusnahme(r, MODBUS_AUSNAHME_ADRESSE);
        return;
    }
    // The byte count holds the low 8 bits of the data's length; the length
    // field covers all of it.
    const tHuellkurve& h = atHuellkurve[kanal];
    ModbusRohAntwort(r);
    const int32_t n = anzahl > 0 ? anzahl : 0;
    ModbusByte(r, static_cast<uint8_t>((n * BYTES_PRO_PUNKT) & 0xFF));
    for (int32_t i = 0; i < n; ++i) {
        const tMesswert& p = h.Messwert[anfang + i];
        ModbusFloat(r, p.X.load());
        ModbusFloat(r, p.Ymax.load());
        ModbusFloat(r, p.Y.load());
        ModbusFloat(r, p.Ymin.load());
        ModbusByteWert(r, p.OK.load());
    }
}

void VaduvModbusHuellkurveRohdaten(ModbusRahmen& r, int32_t kanal, int32_t kurve) {
    if (r.cFunctionCode != 3 || !KanalGueltig(kanal) || kurve < 0 || kurve > 3) return;
    const int32_t anfang = r.wStartAdresse;
    const int32_t anzahl = r.sAnzahl;
    // Two trace bytes a register: a request must stay inside the trace.
    if (!ModbusAnzahlGueltig(r, anzahl, HUELLKURVE_ANZEIGE_BYTES / 2)) return;
    if (anfang + 2 * anzahl > HUELLKURVE_ANZEIGE_BYTES) {
        ModbusAusnahme(r, MODBUS_AUSNAHME_ADRESSE);
        return;
    }
    const auto& spur = atHuellkurve[kanal].acAnzeigeKurve[kurve];
    ModbusLeseAntwort(r);
    for (int32_t i = 0; i < anzahl; ++i) {
        const uint16_t wort = static_cast<uint16_t>((spur[anfang + 2 * i].load() << 8) | spur[anfang + 2 * i + 1].load());
        ModbusWort(r, wort);
    }
}
