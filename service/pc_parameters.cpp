// The parameter classes of the PC protocol: class 7 (general parameters, the
// COM port settings and the process data: markers, N- and R-registers, string
// variables), class 8 (axis parameters and the drive-parameter services) and
// class 11 (the read-only pair of general and axis parameter reads), with the
// process-data accessors that class 9 shares.
//
// Every handler parses its own fields from the request before it answers: a
// reply builder clears the receive area, so nothing of the request is left to
// read once the reply has begun.
#include <bit>
#include <cstring>

#include "axes/parameter_apply.h"
#include "axes/parameter_sets.h"
#include "channels/serial.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/process_image.h"
#include "drives/servo/kinotar_s2_parameter.h"
#include "platform/shared.h"
#include "programs/drive_files.h"
#include "service/pc_protocol.h"

namespace {

constexpr uint32_t ANZAHL_PROZESSDATEN = 8192;
constexpr int ANZAHL_COM_PORTS = 4;

// Start of the request being served.
const char* Anfrage() { return PcEmpfangsZustand.pAnfang != nullptr ? PcEmpfangsZustand.pAnfang : acPcEmpfang; }

// Direction, subcommand and, for a write, the value from bytes 10-17.
void KopfLesen(const char* b) {
    PcAuftrag.bSchreiben = b[1] == '0' ? 1 : 0;
    PcAuftrag.lSubBefehl = PcNibble2Lesen(b + 3);
    PcAuftrag.lWert = PcAuftrag.bSchreiben ? PcNibble8Lesen(b + 10) : 0;
    PcAuftrag.pDaten = b + 10;
}

// Second index in bytes 5-6 and index in bytes 7-8.
void ZweiIndizesLesen(const char* b) {
    PcAuftrag.lIndex2 = PcNibble2Lesen(b + 5);
    PcAuftrag.lIndex = PcNibble2Lesen(b + 7);
}

// A zero result goes out as the result field, any other as its code.
void WertOderCode(uint32_t code) {
    if (code != 0)
        PcAntwortFehler(0, code);
    else
        PcAntwortWert(0, PcAuftrag.lErgebnis.load());
}

bool Schreiben(const tPcAuftrag& a) { return a.bSchreiben.load() != 0; }

// The value of a character pair: high nibble first.
uint8_t NibblePaar(const char* p) {
    return static_cast<uint8_t>(((static_cast<uint8_t>(p[0]) & 15u) << 4) | (static_cast<uint8_t>(p[1]) & 15u));
}

// ---- COM port settings ----------------------------------------------------------------------------
// Kept in the configuration block; a changed baud or format code is applied
// at once to an open port, a changed handshake only when it becomes 1.
uint32_t PcComEinstellungen(tPcAuftrag& a) {
    const uint32_t port = a.lIndex2.load();
    const uint32_t einstellung = a.lIndex.load();
    if (port < 1 || port > ANZAHL_COM_PORTS) return 34;
    tComPortEinstellungen& com = Systemkonfiguration.ComPortEinstellungen;
    const int p = static_cast<int>(port - 1);
    const bool schreiben = Schreiben(a);
    const uint32_t wert = a.lWert.load();
    // Settings 2-4: the stored word with its range.
    uint32_t* feld = nullptr;
    uint32_t minimum = 0, maximum = 0;
    switch (einstellung) {
        case 1:
            if (!schreiben) a.lErgebnis = Lade(com.lComTyp[p]);
            return 0;  // the port kind is read-only; a write is ignored
        case 2: feld = &com.lComBaudCode[p]; minimum = 1; maximum = 7; break;
        case 3: feld = &com.lComFormatCode[p]; minimum = 1; maximum = 12; break;
        case 4: feld = &com.lComHandshake[p]; minimum = 0; maximum = 1; break;
        case 5:
            // The end character of the port's receive rule, sign-extended.
            if (!schreiben)
                a.lErgebnis = static_cast<uint32_t>(static_cast<int32_t>(SerielleSchnittStelle[p].cEndeKennungZeichen.load()));
            return 0;
        case 6:
            a.lErgebnis = 0;
            return 0;
        default:
            return 34;
    }
    if (!schreiben) {
        a.lErgebnis = Lade(*feld);
        return 0;
    }
    if (wert < minimum || wert > maximum) return 41;
    const bool geaendert = Lade(*feld) != wert;
    Speichere(*feld, wert);
    KonfigurationSpeichernAnfordern();
    if (!geaendert) return 0;
    if (einstellung == 4) {
        if (wert == 1) (void)SerielleParameterUebernehmen(p);
    } else if (Lade(com.lComStatus[p]) != 0) {
        (void)SerielleParameterUebernehmen(p);
    }
    return 0;
}

}  // namespace

// ---- nibble-pair texts into a fixed field -----------------------------------------------------------

uint32_t PcNibbleTextInFeld(char* feld, size_t feldGroesse, const char* quelle, const char* ende) {
    const size_t max = PC_NIBBLE_TEXT_MAX < feldGroesse ? PC_NIBBLE_TEXT_MAX : feldGroesse - 1;
    uint32_t code = 0;
    size_t n = 0;
    const char* p = quelle;
    auto Ende = [&](const char* q) { return q >= ende || *q == PC_ETX || *q == 0; };
    while (!Ende(p)) {
        if (Ende(p + 1)) {  // a lone character: the count is odd
            code = PC_CODE_NIBBLE_TEXT;
            break;
        }
        if (n >= max) {  // an 81st byte
            code = PC_CODE_NIBBLE_TEXT;
            break;
        }
        Speichere(feld[n++], static_cast<char>(NibblePaar(p)));
        p += 2;
    }
    // NUL from the end of the decoded text through the 81st byte.
    for (size_t i = n; i <= max; ++i) Speichere(feld[i], '\0');
    return code;
}

// ---- process-data accessors ------------------------------------------------------------------------

uint32_t PcMerkerBit(tPcAuftrag& a) {
    const uint32_t n = a.lIndex.load();
    if (n < 1 || n > ANZAHL_PROZESSDATEN) return PC_CODE_MERKER;
    if (Schreiben(a))
        MerkerSetzen(n - 1, a.lWert.load() != 0 ? 1 : 0);
    else
        a.lErgebnis = MerkerLesen(n - 1);
    return 0;
}

uint32_t PcMerkerWort(tPcAuftrag& a) {
    const uint32_t n = a.lIndex.load();
    if (n < 1 || n > ANZAHL_PROZESSDATEN) return PC_CODE_MERKER;
    if (Schreiben(a))
        MerkerWortSchreiben(n, static_cast<uint16_t>(a.lWert.load() & 0xFFFFu));
    else
        a.lErgebnis = MerkerWortLesen(n);
    return 0;
}

uint32_t PcNRegister(tPcAuftrag& a) {
    const uint32_t n = a.lIndex.load();
    if (n < 1 || n > ANZAHL_PROZESSDATEN) return PC_CODE_N_REGISTER;
    if (NRegister == nullptr) {  // the battery-backed area is not there
        if (!Schreiben(a)) a.lErgebnis = 0;
        return 0;
    }
    if (Schreiben(a))
        Speichere(NRegister[n - 1], static_cast<int32_t>(a.lWert.load()));
    else
        a.lErgebnis = static_cast<uint32_t>(Lade(NRegister[n - 1]));
    return 0;
}

uint32_t PcRRegister(tPcAuftrag& a) {
    const uint32_t n = a.lIndex.load();
    if (n < 1 || n > ANZAHL_PROZESSDATEN) return PC_CODE_R_REGISTER;
    if (RRegister == nullptr) {
        if (!Schreiben(a)) a.lErgebnis = 0;
        return 0;
    }
    if (Schreiben(a))
        Speichere(RRegister[n - 1], std::bit_cast<float>(a.lWert.load()));
    else
        a.lErgebnis = std::bit_cast<uint32_t>(Lade(RRegister[n - 1]));
    return 0;
}

void PcStringVariable(tPcAuftrag& a) {
    const uint32_t n = a.lIndex.load();
    if (n < 1 || n > ANZAHL_STRINGVARIABLEN) {
        PcAntwortFehler(0, PC_CODE_ABLAUF);
        return;
    }
    if (StringVariablen == nullptr) {
        PcAntwortFehler(0, PC_CODE_NICHT_MOEGLICH);
        return;
    }
    char* feld = StringVariablen[n - 1];
    if (Schreiben(a)) {
        const char* quelle = a.pDaten != nullptr ? a.pDaten : Anfrage() + 10;
        const uint32_t code = PcNibbleTextInFeld(feld, STRINGVARIABLE_LAENGE, quelle, acPcEmpfang + PC_EMPFANG_MAX);
        if (code != 0)
            PcAntwortFehler(0, code);
        else
            PcAntwortWert(0, 0);
        return;
    }
    PcNibbleFeldSenden(feld, PC_NIBBLE_TEXT_MAX);
}

void PcNibbleFeldSenden(const char* feld, size_t anzahl) {
    static const char ZIFFER[] = "0123456789:;<=>?";
    PcAntwortBeginn();
    for (size_t i = 0; i < anzahl; ++i) {
        const uint8_t byte = static_cast<uint8_t>(Lade(feld[i]));
        PcAntwortZeichen(ZIFFER[byte >> 4]);
        PcAntwortZeichen(ZIFFER[byte & 15]);
    }
    PcAntwortZeichen(PC_ETX);
    PcAntwortAbschluss();
}

// ---- class 7 ---------------------------------------------------------------------------------------------

void PcAllgParameterBefehl() {
    const char* b = Anfrage();
    tPcAuftrag& a = PcAuftrag;
    KopfLesen(b);
    const uint32_t sub = a.lSubBefehl.load();
    if (sub >= 3 && sub <= 5) {
        ZweiIndizesLesen(b);
    } else {
        a.lIndex = PcNibble4Lesen(b + 5);
    }
    const bool schreiben = Schreiben(a);
    int32_t antwort = 0;
    uint32_t code = 0;
    switch (sub) {
        case 0:
            // An accepted write arms the deferred save itself; a read arms nothing.
            code = static_cast<uint32_t>(
                AllgParameterZugriff(schreiben, a.lIndex.load(), static_cast<int32_t>(a.lWert.load()), &antwort));
            if (code == 0 && !schreiben) a.lErgebnis = static_cast<uint32_t>(antwort);
            break;
        case 1:
        case 2:
            code = static_cast<uint32_t>(sub == 1 ? AllgParameterMaxZugriff(schreiben, a.lIndex.load(), &antwort)
                                                  : AllgParameterMinZugriff(schreiben, a.lIndex.load(), &antwort));
            if (code == 0) a.lErgebnis = static_cast<uint32_t>(antwort);
            break;
        case 3:
            code = PcComEinstellungen(a);
            break;
        case 240: code = PcMerkerWort(a); break;
        case 241: code = PcNRegister(a); break;
        case 242: code = PcRRegister(a); break;
        case 243: PcStringVariable(a); return;
        case 244: code = PcMerkerBit(a); break;
        default: code = PC_CODE_UNBEKANNT; break;
    }
    WertOderCode(code);
}

// ---- class 8 ---------------------------------------------------------------------------------------------

void PcAchsParameterBefehl() {
    const char* b = Anfrage();
    tPcAuftrag& a = PcAuftrag;
    KopfLesen(b);
    ZweiIndizesLesen(b);
    const uint32_t sub = a.lSubBefehl.load();
    if (sub >= 16 && sub <= 18) {
        a.lParameterNummer = PcNibble4Lesen(b + 10);
        a.lWert = Schreiben(a) ? PcNibble8Lesen(b + 14) : 0;
    }
    const bool schreiben = Schreiben(a);
    float antwort = 0.0f;
    uint32_t code = 0;
    switch (sub) {
        case 0:
            code = static_cast<uint32_t>(AchsParameterZugriff(schreiben, a.lIndex2.load(), a.lIndex.load(),
                                                              std::bit_cast<float>(a.lWert.load()), &antwort));
            if (code == 0 && !schreiben) a.lErgebnis = std::bit_cast<uint32_t>(antwort);
            break;
        case 1:
        case 2:
            code = static_cast<uint32_t>(sub == 1
                                             ? AchsParameterMaxZugriff(schreiben, a.lIndex2.load(), a.lIndex.load(), &antwort)
                                             : AchsParameterMinZugriff(schreiben, a.lIndex2.load(), a.lIndex.load(), &antwort));
            if (code == 0) a.lErgebnis = std::bit_cast<uint32_t>(antwort);
            break;
        case 224: {
            size_t laenge = 0;
            code = static_cast<uint32_t>(SendeAntriebsDateiInfo(static_cast<int32_t>(a.lIndex.load() & 0x7FFFFFFFu),
                                                                PcAntwortPuffer, PC_ANTWORT_GROESSE, &laenge));
            if (code != 0) break;
            PcEmpfangZuruecksetzen();
            PcAntwortBccAbschluss(PcAntwortPuffer);
            return;
        }
        case 225: code = PC_CODE_NICHT_MOEGLICH; break;
        case 255: code = static_cast<uint32_t>(UebernehmeAchsParameter(0)); break;
        // The kinoTAR S2 drive-parameter services: a zero result is replied by
        // the service here (writes) or later by the drive's node (reads). The
        // list entries take the axis from the second index, the names and the
        // transfer from the index.
        case 16:
        case 17:
        case 18: {
            const uint32_t wert = a.lWert.load();
            code = static_cast<uint32_t>(kinoTARS2_PcLeseSchreibeParameter(
                a.lIndex2.load(), a.lIndex.load() + (sub - 16) * 256, a.lParameterNummer.load(), wert, schreiben));
            if (code != 0) break;
            if (schreiben) PcAntwortWert(0, wert);
            return;
        }
        case 32:
        case 33: {
            char text[33];
            PcFeldKopieren(text, b + 10, 32);
            // A written name arms the deferred save in the service, a name
            // read from the drive once it has landed in the configuration.
            code = static_cast<uint32_t>(sub == 32 ? kinoTARS2_PcParametersatzName(a.lIndex.load(), schreiben, text)
                                                   : kinoTARS2_PcAntriebsName(a.lIndex.load(), schreiben, text));
            if (code != 0) break;
            if (schreiben) PcAntwortQuittung(0);
            return;
        }
        case 252:
            code = static_cast<uint32_t>(kinoTARS2_StarteParameterUebertragung(a.lIndex.load()));
            if (code != 0) break;
            return;
        default: code = PC_CODE_UNBEKANNT; break;
    }
    WertOderCode(code);
}

// ---- class 11 --------------------------------------------------------------------------------------------

void PcParameterLesenBefehl() {
    const char* b = Anfrage();
    tPcAuftrag& a = PcAuftrag;
    KopfLesen(b);
    ZweiIndizesLesen(b);
    a.lWert = 0;
    if (Schreiben(a)) {
        PcAntwortFehler(0, PC_CODE_NICHT_ERLAUBT);
        return;
    }
    uint32_t code = 0;
    switch (a.lSubBefehl.load()) {
        case 5: {
            int32_t antwort = 0;
            code = static_cast<uint32_t>(AllgParameterZugriff(false, a.lIndex.load(), 0, &antwort));
            if (code == 0) a.lErgebnis = static_cast<uint32_t>(antwort);
            break;
        }
        case 6: {
            float antwort = 0.0f;
            code = static_cast<uint32_t>(AchsParameterZugriff(false, a.lIndex2.load(), a.lIndex.load(), 0.0f, &antwort));
            if (code == 0) a.lErgebnis = std::bit_cast<uint32_t>(antwort);
            break;
        }
        default: code = PC_CODE_UNBEKANNT; break;
    }
    WertOderCode(code);
}
