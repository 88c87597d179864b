// The I/O-module units 17..32 of the data server (the process image of one CAN
// I/O module: 16 input words and 4 analogue inputs in one read, 16 output words
// and 4 analogue outputs in one write) and the system-operand units 160, 161
// and 162 of both servers (system markers, system N- and R-registers, read
// through the services the sequence programs use).
#include "core/process_image.h"
#include "interpreter/system_operands.h"
#include "modbus/modbus_frame.h"

namespace {

constexpr int32_t MODUL_WORTE = 16;
constexpr int32_t MODUL_ANALOG = 4;
// The largest reads whose reply still fits its one-byte byte count.
constexpr int32_t SYSTEM_MERKER_MAX = 127;
constexpr int32_t SYSTEM_REGISTER_WERTE_MAX = 63;

enum class SystemRegisterArt { N, R };

// System N- or R-registers: n = start / 2, values = count / 2, each value in
// two registers, low word first; a number the runtime does not define reads 0.
void SystemRegisterLesen(ModbusRahmen& r, SystemRegisterArt art) {
    if (!ModbusAnzahlGueltig(r, r.sAnzahl, 2 * SYSTEM_REGISTER_WERTE_MAX + 1)) return;
    const uint32_t n = r.wStartAdresse / 2u;
    const int32_t werte = r.sAnzahl / 2;
    ModbusLeseAntwort(r);
    for (int32_t k = 0; k < werte; ++k) {
        if (art == SystemRegisterArt::N) {
            uint32_t wert = 0;
            if (LeseSystemNRegister(n + static_cast<uint32_t>(k), &wert) != 0) wert = 0;
            ModbusLang(r, wert);
        } else {
            float wert = 0.0f;
            if (LeseSystemRRegister(n + static_cast<uint32_t>(k), &wert) != 0) wert = 0.0f;
            ModbusFloat(r, wert);
        }
    }
}

// System markers: register r is system marker r + 1, read without clearing it.
void SystemMerkerLesen(ModbusRahmen& r) {
    if (!ModbusAnzahlGueltig(r, r.sAnzahl, SYSTEM_MERKER_MAX)) return;
    ModbusLeseAntwort(r);
    for (int32_t k = 0; k < r.sAnzahl; ++k) {
        uint8_t wert = 0;
        LeseSystemMerker(0, static_cast<uint32_t>(r.wStartAdresse) + 1u + static_cast<uint32_t>(k), &wert);
        ModbusByteWert(r, wert);
    }
}

}  // namespace

// ---- I/O modules ------------------------------------------------------------------------------

void TCPModbusCanModul(ModbusRahmen& r, int32_t ersterEingang, int32_t ersterAnalogKanal) {
    // The routing hands module k's words 16k and channels 4k; anything else
    // would lie outside the image.
    if (ersterEingang < 0 || ersterEingang + MODUL_WORTE > ANZAHL_EA_WORTE || ersterEingang % 16 != 0 ||
        ersterAnalogKanal < 0 || ersterAnalogKanal + MODUL_ANALOG > ANZAHL_ANALOG_WORTE) {
        ModbusAusnahme(r, MODBUS_AUSNAHME_ADRESSE);
        return;
    }
    switch (r.cFunctionCode) {
        case 3:
            // Start register and count are not used: the module's whole image.
            ModbusLeseAntwort(r);
            for (int32_t i = 0; i < MODUL_WORTE; ++i) ModbusWort(r, Eingaenge[ersterEingang + i].load());
            for (int32_t i = 0; i < MODUL_ANALOG; ++i) {
                ModbusWort(r, static_cast<uint16_t>(AnalogEingaenge[ersterAnalogKanal + i].load()));
            }
            return;
        case 16: {
            // Twenty registers from byte 13 on, whatever count and byte count
            // the request gives; registers it did not carry read as 0.
            for (int32_t i = 0; i < MODUL_WORTE; ++i) Ausgaenge[ersterEingang + i].store(ModbusAnfrageWort(r, 13 + 2 * i));
            for (int32_t i = 0; i < MODUL_ANALOG; ++i) {
                AnalogAusgaenge[ersterAnalogKanal + i].store(ModbusAnfrageWort(r, 13 + 2 * (MODUL_WORTE + i)));
            }
            // The values first, then the flags that make the flush send them.
            const int32_t gruppe = ersterEingang / 4;
            for (int32_t g = 0; g < MODUL_WORTE / 4; ++g) AusgangGeaendert[gruppe + g].store(1);
            AnalogAusgangGeaendert[ersterAnalogKanal / MODUL_ANALOG].store(1);
            bAnalogAusgangSenden.store(1);
            ModbusSchreibAntwort(r);
            return;
        }
        default:
            return;  // empty reply
    }
}

// ---- system operands -----------------------------------------------------------------------------

// Every function code reads.
void TCPModbusSystemMerker(ModbusRahmen& r) { SystemMerkerLesen(r); }
void VaduvModbusSystemMerker(ModbusRahmen& r) { SystemMerkerLesen(r); }

void TCPModbusSystemNRegister(ModbusRahmen& r) {
    if (r.cFunctionCode == 4) SystemRegisterLesen(r, SystemRegisterArt::N);
}
void VaduvModbusSystemNRegister(ModbusRahmen& r) {
    if (r.cFunctionCode == 3 || r.cFunctionCode == 4) SystemRegisterLesen(r, SystemRegisterArt::N);
}

void TCPModbusSystemRRegister(ModbusRahmen& r) {
    if (r.cFunctionCode == 4) SystemRegisterLesen(r, SystemRegisterArt::R);
}
void VaduvModbusSystemRRegister(ModbusRahmen& r) {
    if (r.cFunctionCode == 4) SystemRegisterLesen(r, SystemRegisterArt::R);
}
