// The Modbus TCP frame: taking a request apart, the reply forms and the two
// unit tables (see modbus_frame.h).
#include "modbus/modbus_frame.h"

#include <bit>
#include <cstring>

ModbusRahmen VaduvModbusRahmen;

namespace {

void WortSchreiben(uint8_t* ziel, uint16_t wert) {
    ziel[0] = static_cast<uint8_t>(wert >> 8);
    ziel[1] = static_cast<uint8_t>(wert);
}

constexpr uint8_t ETX = 0x03;
constexpr int32_t PROGRAMM_NAME_ANFANG = 8;   // units 92 and 93: the name field (20 bytes)
constexpr int32_t PROGRAMM_TYP_ANFANG = 28;   // the type field (4 bytes)
constexpr int32_t PROGRAMM_TEXT_ANFANG = 32;  // units 92 and 93: header, name (20) and type (4)

// The length of a request of the program units 92 and 93 by their own layout:
// name and type behind the header; a text store (unit 92, FC16) carries its
// text behind them up to and including its first ETX or NUL. -1 while a text
// store's end has not arrived among the `da` bytes (a text without one ends
// with its request).
int32_t ProgrammAnfrageLaenge(const uint8_t* daten, int32_t da) {
    if (daten[6] != 92 || daten[7] != 16) return PROGRAMM_TEXT_ANFANG;
    for (int32_t i = PROGRAMM_TEXT_ANFANG; i < da; ++i) {
        if (daten[i] == ETX || daten[i] == 0) return i + 1;
    }
    return -1;
}

bool ProgrammEinheit(const uint8_t* daten) { return daten[6] == 92 || daten[6] == 93; }

// A request of units 92 and 93 whose program name has not ended among the
// `da` bytes at hand (a code with the program layout, not 0 or 1): the rest
// of the name may still come, so the request is joined whatever its length
// field says.
bool ProgrammNameOffen(const uint8_t* daten, int32_t da) {
    const uint8_t fc = daten[7];
    return ProgrammEinheit(daten) && fc != 0 && fc != 1 && !ModbusProgrammNameBeendet(daten, da);
}

// The length a request gives by its own fields (`da` bytes of it at hand):
// the standard layouts of the codes (FC1 to FC6 12 bytes, FC15 and FC16 13
// and their byte count, FC43 the 11 bytes of a device identification read;
// FC1, which no unit answers, on every unit), the program units their own
// layout for every other code. Unit 110 reads the address and count fields of
// any code, so a code's layout also tells where its fields end. 0 when the
// code has none (0, which the server thread refuses, and codes no standard
// gives a fixed layout). -1 while the fields that tell the length have not
// all arrived.
int32_t EigeneLaenge(const uint8_t* daten, int32_t da) {
    const uint8_t fc = daten[7];
    if (fc == 0) return 0;
    if (fc == 1) return 12;
    if (ProgrammEinheit(daten)) return ProgrammAnfrageLaenge(daten, da);
    switch (fc) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
            return 12;
        case 15:
        case 16:
            return da >= 13 ? 13 + daten[12] : -1;
        case 43:
            return 11;
        default:
            return 0;
    }
}

}  // namespace

// ---- the server side -------------------------------------------------------------

bool ModbusProgrammNameBeendet(const uint8_t* daten, int32_t n) {
    const int32_t ende = n < PROGRAMM_TYP_ANFANG ? n : PROGRAMM_TYP_ANFANG;
    for (int32_t i = PROGRAMM_NAME_ANFANG; i < ende; ++i) {
        const uint8_t c = daten[i];
        if (c == 0 || c == ETX || c == '.' || c == ' ') return true;
    }
    return n >= PROGRAMM_TYP_ANFANG;
}

int32_t ModbusAnfrageLaenge(const uint8_t* daten, int32_t n, int32_t grenze) {
    if (n < 6) return 0;
    const int32_t gesamt = 6 + ((static_cast<int32_t>(daten[4]) << 8) | daten[5]);
    if (n < MODBUS_KOPF_LAENGE) {
        // The function code is still missing: wait for it while the length
        // field can describe a request, and behind the unit of a program
        // request, whose name is still to come.
        if (n > 6 && ProgrammEinheit(daten) && n < grenze) return 0;
        return (gesamt < MODBUS_KOPF_LAENGE || gesamt > grenze) ? -1 : 0;
    }
    const int32_t da = n < grenze ? n : grenze;
    // A program request is never taken with a name that may go on in the
    // next segment (it would name another program): its rest is waited for
    // whatever the length field says.
    if (n < grenze && ProgrammNameOffen(daten, da)) return 0;
    const int32_t eigen = EigeneLaenge(daten, da);
    if (eigen > 0) {
        // A request whose own fields give its length is not held back or cut
        // by a length field that disagrees: a length field that covers those
        // fields and has arrived frames the request (bytes behind the fields
        // belong to it); one that reaches beyond the bytes that arrived does
        // not make it wait once its fields are there; one shorter than its
        // fields (an FC16 whose data run past it, a program text behind a
        // short length field) gives way to them.
        if (da < eigen) {
            // Fields still missing: wait for them while the length field
            // announces them (a program unit's type and the rest of its
            // name field too, its name having ended); under a length field
            // that ends before them (or at the receive limit) what arrived
            // is the request.
            return (gesamt >= eigen && n < grenze) ? 0 : -1;
        }
        if (gesamt < eigen) return eigen;
        return gesamt <= da ? gesamt : da;
    }
    if (eigen < 0) {
        // The fields that tell the length are not all there: wait for them
        // while the length field announces more; a length field that ends
        // where the bytes end frames the request; otherwise what arrived is
        // the request.
        if (gesamt > n && n < grenze) return 0;
        return gesamt == n && n <= grenze ? gesamt : -1;
    }
    // No layout of its own: the length field frames the request when it can
    // describe one and has arrived; otherwise the request is what arrived,
    // at once (nothing tells that more belongs to it).
    if (gesamt < MODBUS_KOPF_LAENGE || gesamt > da) return -1;
    return gesamt;
}

void ModbusAnfrageZerlegen(ModbusRahmen& r, int32_t laenge) {
    if (laenge < 0) laenge = 0;
    if (laenge > MODBUS_PUFFER_GROESSE) laenge = MODBUS_PUFFER_GROESSE;
    std::memset(r.acEmpfang + laenge, 0, static_cast<size_t>(MODBUS_PUFFER_GROESSE - laenge));
    r.lEmpfangen = laenge;
    r.cUnitId = r.acEmpfang[6];
    r.cFunctionCode = static_cast<int8_t>(r.acEmpfang[7]);
    r.wStartAdresse = ModbusAnfrageWort(r, 8);
    r.sAnzahl = static_cast<int16_t>(ModbusAnfrageWort(r, 10));
    r.bFehler = 0;
    r.cFehlerCode = 0;
    std::memset(r.acSenden, 0, 100);
    std::memcpy(r.acSenden, r.acEmpfang, 4);
    r.acSenden[6] = r.acEmpfang[6];
    r.acSenden[7] = r.acEmpfang[7];
    r.eAntwort = ModbusAntwortArt::Leer;
    r.lDatenAnfang = MODBUS_LESE_DATEN_ANFANG;
    r.lDatenLaenge = 0;
    r.bUeberlauf = 0;
}

ModbusErgebnis ModbusAnfrageBearbeiten(ModbusRahmen& r) {
    if (r.cFunctionCode == 0) {
        ModbusAusnahme(r, MODBUS_AUSNAHME_FUNKTION);
        return ModbusErgebnis::Beenden;
    }
    if (r.cFunctionCode == 1) return ModbusErgebnis::Schweigen;
    if (r.bSystemkonsole != 0) {
        ModbusKonsolenEinheit(r);
    } else {
        ModbusDatenEinheit(r);
    }
    return ModbusErgebnis::Senden;
}

int32_t ModbusAntwortAbschliessen(ModbusRahmen& r) {
    uint8_t* s = r.acSenden;
    const uint8_t fc = static_cast<uint8_t>(r.cFunctionCode);
    if (r.bUeberlauf != 0 && r.bFehler == 0) ModbusAusnahme(r, MODBUS_AUSNAHME_ANZAHL);
    int32_t gesamt = 0;
    if (r.bFehler != 0) {
        // Text appended behind the code (exception 100, "Fehler nicht bekannt").
        const int32_t text = r.lDatenAnfang == MODBUS_LESE_DATEN_ANFANG ? r.lDatenLaenge : 0;
        s[7] = static_cast<uint8_t>(fc | 0x80);
        s[8] = r.cFehlerCode;
        gesamt = 9 + text;
    } else {
        s[7] = fc;
        switch (r.eAntwort) {
            case ModbusAntwortArt::Leer:
                s[8] = 0;
                gesamt = 9;
                break;
            case ModbusAntwortArt::Lesen:
                s[8] = static_cast<uint8_t>(r.lDatenLaenge > 255 ? 255 : r.lDatenLaenge);
                gesamt = MODBUS_LESE_DATEN_ANFANG + r.lDatenLaenge;
                break;
            case ModbusAntwortArt::Schreiben:
                std::memcpy(s + 8, r.acEmpfang + 8, 4);
                gesamt = 12;
                break;
            case ModbusAntwortArt::Roh:
                gesamt = MODBUS_KOPF_LAENGE + r.lDatenLaenge;
                break;
        }
    }
    std::memcpy(s, r.acEmpfang, 4);
    s[6] = r.acEmpfang[6];
    WortSchreiben(s + 4, static_cast<uint16_t>(gesamt - 6));
    return gesamt;
}

// ---- receiving requests on a connection ------------------------------------------------

namespace {

// Moves the first `laenge` buffered bytes into the frame as the request.
int32_t AnfrageUebernehmen(ModbusEmpfangsStrom& strom, ModbusRahmen& r, int32_t laenge) {
    std::memcpy(r.acEmpfang, strom.acDaten, static_cast<size_t>(laenge));
    strom.lAnzahl -= laenge;
    if (strom.lAnzahl > 0) std::memmove(strom.acDaten, strom.acDaten + laenge, static_cast<size_t>(strom.lAnzahl));
    ModbusAnfrageZerlegen(r, laenge);
    return laenge;
}

}  // namespace

int32_t ModbusAnfrageEmpfangen(tSocket s, ModbusEmpfangsStrom& strom, ModbusRahmen& r, int32_t grenze,
                               int32_t timeoutMs) {
    if (grenze > MODBUS_PUFFER_GROESSE) grenze = MODBUS_PUFFER_GROESSE;
    if (grenze < MODBUS_KOPF_LAENGE) grenze = MODBUS_KOPF_LAENGE;
    if (strom.lAnzahl < 0 || strom.lAnzahl > static_cast<int32_t>(sizeof strom.acDaten)) strom.lAnzahl = 0;
    for (;;) {
        if (strom.lAnzahl > 0) {
            const int32_t laenge = ModbusAnfrageLaenge(strom.acDaten, strom.lAnzahl, grenze);
            if (laenge > 0) return AnfrageUebernehmen(strom, r, laenge);
            if (laenge < 0) return AnfrageUebernehmen(strom, r, strom.lAnzahl < grenze ? strom.lAnzahl : grenze);
        }
        // Room for one more receive of up to `grenze` bytes: the buffer holds
        // less than one whole request here.
        const int32_t platz = static_cast<int32_t>(sizeof strom.acDaten) - strom.lAnzahl;
        const int32_t wartezeit = strom.lAnzahl > 0 ? MODBUS_REST_WARTEZEIT_MS : timeoutMs;
        const int32_t n = TcpEmpfangen(s, strom.acDaten + strom.lAnzahl, platz < grenze ? platz : grenze, wartezeit);
        if (n > 0) {
            strom.lAnzahl += n;
            continue;
        }
        if (n == TCP_ZEITABLAUF && strom.lAnzahl > 0) {
            // The rest of a request stays away: serve the part that came.
            return AnfrageUebernehmen(strom, r, strom.lAnzahl < grenze ? strom.lAnzahl : grenze);
        }
        strom.lAnzahl = 0;
        ModbusAnfrageZerlegen(r, 0);
        return n == 0 ? 0 : (n == TCP_ZEITABLAUF ? -1 : -2);
    }
}

bool ModbusAnfrageGanz(const ModbusRahmen& r, int32_t grenze) {
    if (grenze > MODBUS_PUFFER_GROESSE) grenze = MODBUS_PUFFER_GROESSE;
    return r.lEmpfangen > 0 && ModbusAnfrageLaenge(r.acEmpfang, r.lEmpfangen, grenze) == r.lEmpfangen;
}

// ---- unit tables -------------------------------------------------------------------

void ModbusDatenEinheit(ModbusRahmen& r) {
    const int32_t einheit = r.cUnitId;
    if (einheit >= 1 && einheit <= 16) {
        TCPModbusAchse(r, einheit - 1);
        return;
    }
    if (einheit >= 17 && einheit <= 32) {
        const int32_t k = einheit - 17;
        TCPModbusCanModul(r, 16 * k, 4 * k);
        return;
    }
    switch (einheit) {
        case 91: TCPModbusProgrammVerzeichnis(r); break;
        case 92: TCPModbusProgrammText(r); break;
        case 93: TCPModbusProgrammLoeschen(r); break;
        case 99: TCPModbusSystemDaten(r); break;
        case 100: TCPModbusNRegister(r); break;
        case 101: TCPModbusRRegister(r); break;
        case 103: TCPModbusStrings(r); break;
        case 104: TCPModbusNRegisterBytes(r); break;
        case 105: TCPModbusStringsGetauscht(r); break;
        case 110: TCPModbusEingaenge(r); break;
        case 120: TCPModbusAusgaenge(r); break;
        case 130: TCPModbusMerker(r); break;
        case 131: TCPModbusMerkerWorte(r); break;
        case 149: TCPModbusBedienzustand(r); break;
        case 160: TCPModbusSystemMerker(r); break;
        case 161: TCPModbusSystemNRegister(r); break;
        case 162: TCPModbusSystemRRegister(r); break;
        case 200: TCPModbusHuellkurveStatus(r, 0); break;
        case 210: TCPModbusHuellkurveStatus(r, 1); break;
        case 201: TCPModbusHuellkurveDaten(r, 0); break;
        case 211: TCPModbusHuellkurveDaten(r, 1); break;
        default: ModbusAusnahme(r, MODBUS_AUSNAHME_ADRESSE); break;
    }
}

void ModbusKonsolenEinheit(ModbusRahmen& r) {
    const int32_t einheit = r.cUnitId;
    if (einheit >= 1 && einheit <= 16) {
        VaduvModbusAchse(r, einheit - 1);
        return;
    }
    if (einheit >= 140 && einheit <= 148) {
        VaduvModbusListe(r, einheit);
        return;
    }
    if ((einheit >= 202 && einheit <= 205) || (einheit >= 212 && einheit <= 215)) {
        VaduvModbusHuellkurveRohdaten(r, einheit >= 212 ? 1 : 0, (einheit - 2) % 10);
        return;
    }
    switch (einheit) {
        case 90: VaduvModbusProgrammListe(r); break;
        case 99: VaduvModbusSystemDaten(r); break;
        case 100: VaduvModbusNRegister(r); break;
        case 101: VaduvModbusRRegister(r); break;
        case 103: VaduvModbusStrings(r); break;
        case 104: VaduvModbusNRegisterBytes(r); break;
        case 110: VaduvModbusEingaenge(r); break;
        case 120: VaduvModbusAusgaenge(r); break;
        case 130: VaduvModbusMerker(r); break;
        case 131: VaduvModbusMerkerWorte(r); break;
        case 149: VaduvModbusBedienzustand(r); break;
        case 160: VaduvModbusSystemMerker(r); break;
        case 161: VaduvModbusSystemNRegister(r); break;
        case 162: VaduvModbusSystemRRegister(r); break;
        case 170: VaduvModbusFehlerHistorie(r); break;
        case 171: VaduvModbusMeldungsHistorie(r); break;
        default: VaduvModbusUnbekannteEinheit(r); break;
    }
}

void VaduvModbusUnbekannteEinheit(ModbusRahmen& r) { ModbusAusnahme(r, MODBUS_AUSNAHME_ADRESSE); }

// ---- building a reply ----------------------------------------------------------------

void ModbusLeseAntwort(ModbusRahmen& r) {
    r.eAntwort = ModbusAntwortArt::Lesen;
    r.lDatenAnfang = MODBUS_LESE_DATEN_ANFANG;
    r.lDatenLaenge = 0;
}

void ModbusSchreibAntwort(ModbusRahmen& r) {
    r.eAntwort = ModbusAntwortArt::Schreiben;
    r.lDatenAnfang = MODBUS_LESE_DATEN_ANFANG;
    r.lDatenLaenge = 0;
}

void ModbusRohAntwort(ModbusRahmen& r) {
    r.eAntwort = ModbusAntwortArt::Roh;
    r.lDatenAnfang = MODBUS_KOPF_LAENGE;
    r.lDatenLaenge = 0;
}

void ModbusAusnahme(ModbusRahmen& r, uint8_t code) {
    r.bFehler = 1;
    r.cFehlerCode = code;
    r.lDatenAnfang = MODBUS_LESE_DATEN_ANFANG;
    r.lDatenLaenge = 0;
}

void ModbusLeereAntwort(ModbusRahmen& r) {
    r.bFehler = 0;
    r.cFehlerCode = 0;
    r.eAntwort = ModbusAntwortArt::Leer;
    r.lDatenAnfang = MODBUS_LESE_DATEN_ANFANG;
    r.lDatenLaenge = 0;
}

int32_t ModbusPlatz(const ModbusRahmen& r) { return MODBUS_PUFFER_GROESSE - r.lDatenAnfang - r.lDatenLaenge; }

bool ModbusBytes(ModbusRahmen& r, const void* daten, int32_t anzahl) {
    if (anzahl <= 0) return anzahl == 0;
    if (anzahl > ModbusPlatz(r)) {
        r.bUeberlauf = 1;
        return false;
    }
    std::memcpy(r.acSenden + r.lDatenAnfang + r.lDatenLaenge, daten, static_cast<size_t>(anzahl));
    r.lDatenLaenge += anzahl;
    return true;
}

bool ModbusNullen(ModbusRahmen& r, int32_t anzahl) {
    if (anzahl <= 0) return anzahl == 0;
    if (anzahl > ModbusPlatz(r)) {
        r.bUeberlauf = 1;
        return false;
    }
    std::memset(r.acSenden + r.lDatenAnfang + r.lDatenLaenge, 0, static_cast<size_t>(anzahl));
    r.lDatenLaenge += anzahl;
    return true;
}

bool ModbusByte(ModbusRahmen& r, uint8_t wert) { return ModbusBytes(r, &wert, 1); }

bool ModbusByteWert(ModbusRahmen& r, uint8_t wert) {
    const uint8_t b[2] = {0, wert};
    return ModbusBytes(r, b, 2);
}

bool ModbusWort(ModbusRahmen& r, uint16_t wert) {
    uint8_t b[2];
    WortSchreiben(b, wert);
    return ModbusBytes(r, b, 2);
}

bool ModbusLang(ModbusRahmen& r, uint32_t wert) {
    uint8_t b[4];
    WortSchreiben(b, static_cast<uint16_t>(wert));
    WortSchreiben(b + 2, static_cast<uint16_t>(wert >> 16));
    return ModbusBytes(r, b, 4);
}

bool ModbusFloat(ModbusRahmen& r, float wert) { return ModbusLang(r, std::bit_cast<uint32_t>(wert)); }

// ---- reading the request ----------------------------------------------------------------

uint8_t ModbusAnfrageByte(const ModbusRahmen& r, int32_t offset) {
    if (offset < 0 || offset >= MODBUS_PUFFER_GROESSE) return 0;
    return r.acEmpfang[offset];
}

uint16_t ModbusAnfrageWort(const ModbusRahmen& r, int32_t offset) {
    return static_cast<uint16_t>((ModbusAnfrageByte(r, offset) << 8) | ModbusAnfrageByte(r, offset + 1));
}

uint32_t ModbusAnfrageLang(const ModbusRahmen& r, int32_t offset) {
    return static_cast<uint32_t>(ModbusAnfrageWort(r, offset)) |
           (static_cast<uint32_t>(ModbusAnfrageWort(r, offset + 2)) << 16);
}

float ModbusAnfrageFloat(const ModbusRahmen& r, int32_t offset) {
    return std::bit_cast<float>(ModbusAnfrageLang(r, offset));
}

bool ModbusAnzahlGueltig(ModbusRahmen& r, int32_t anzahl, int32_t grenze) {
    if (anzahl > grenze) {
        ModbusAusnahme(r, MODBUS_AUSNAHME_ANZAHL);
        return false;
    }
    return true;
}

int32_t ModbusSchreibDatenBytes(const ModbusRahmen& r) {
    const int32_t bytes = ModbusAnfrageByte(r, 12);
    const int32_t angekommen = r.lEmpfangen - 13;
    if (angekommen <= 0) return 0;
    return bytes < angekommen ? bytes : angekommen;
}
