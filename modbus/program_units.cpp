// The program directory and program text units of the data server: unit 91
// lists the directory, unit 92 reads a program's text or stores a new text in
// its place, unit 93 deletes a program. Units 92 and 93 carry their own layout
// in the Modbus frame: the program name at offset 8 (20 bytes), its type at
// offset 28 (4 bytes) and, for a store, the text from offset 32 (STX .. ETX).
//
// A store goes through the program store like a download from the PC tool:
// the syntax check and the compiler decide. The new text is registered in a
// new row first; only when it compiled and its program file is written does it
// take the place of the old program (row, file and metadata file), so a text
// that fails keeps the old program and its file. Stores and deletes refuse a
// program that a slot runs, and stores are taken only in the basic states
// (1, 4, 9), where no automatic is running. Every change holds the store's
// change lock, which also serialises them with the PC tool's downloads that
// share the transfer buffer and the name fields.
#include <cstring>
#include <mutex>

#include "core/operating_state.h"
#include "core/texts.h"
#include "interpreter/slots.h"
#include "modbus/modbus_frame.h"
#include "programs/program_files.h"
#include "programs/registration.h"
#include "programs/store.h"
#include "service/pc_protocol.h"
#include "platform/mutex.h"

namespace {

constexpr int32_t NAME_FELD = 8;
constexpr int32_t TYP_FELD = 28;
constexpr int32_t TEXT_FELD = 32;
constexpr int32_t TEXT_MAX = 4000;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr uint8_t AUSNAHME_SPEICHERN = MODBUS_AUSNAHME_SPEICHERN;

constexpr char FEHLER_NICHT_BEKANNT[] = "Fehler nicht bekannt";

// Name and type of a unit-92/93 request, each up to its first ETX, '.' or NUL.
// The name goes through the program store's name rule (a blank ends it, it is
// upper-cased), as for a download from the PC tool, so a read or delete finds
// the program under the name a store gave it.
struct tProgrammKennung {
    char acName[PROGRAMMNAME_MAX + 2];
    char acTyp[4];
    bool bGueltig;  // a valid program name
};

// A request shorter than name and type whose length field announces more, or
// whose name has not ended among its bytes, is the part of a request whose
// rest stayed away (the server waits for the rest in both cases, then serves
// what came): its name may be cut, so it names no program.
bool TeilAnfrage(const ModbusRahmen& r) {
    if (r.lEmpfangen >= TEXT_FELD) return false;
    const int32_t angekuendigt = 6 + ModbusAnfrageWort(r, 4);
    return angekuendigt > r.lEmpfangen || !ModbusProgrammNameBeendet(r.acEmpfang, r.lEmpfangen);
}

tProgrammKennung KennungLesen(const ModbusRahmen& r) {
    tProgrammKennung k{};
    // The request area reads 0 behind the bytes received, so both copies end.
    PcNameKopieren(k.acName, reinterpret_cast<const char*>(r.acEmpfang + NAME_FELD));
    PcExtensionKopieren(k.acTyp, reinterpret_cast<const char*>(r.acEmpfang + TYP_FELD));
    k.bGueltig = !TeilAnfrage(r) && PruefeProgrammName(k.acName) == 0;
    return k;
}

// Exception 1 with its text, for a function code the unit does not serve.
void NichtBekannt(ModbusRahmen& r) {
    ModbusAusnahme(r, MODBUS_AUSNAHME_FUNKTION);
    ModbusBytes(r, FEHLER_NICHT_BEKANNT, static_cast<int32_t>(sizeof FEHLER_NICHT_BEKANNT - 1));
}

// Exception 100 with a message behind the code (no NUL).
void NichtGespeichert(ModbusRahmen& r, const char* text) {
    ModbusAusnahme(r, AUSNAHME_SPEICHERN);
    const size_t laenge = strnlen(text, MODBUS_PUFFER_GROESSE);
    const int32_t platz = ModbusPlatz(r);
    ModbusBytes(r, text, static_cast<int32_t>(laenge) < platz ? static_cast<int32_t>(laenge) : platz);
}

void NichtGespeichert(ModbusRahmen& r, const char* deutsch, const char* englisch) {
    NichtGespeichert(r, SpracheIstDeutsch() ? deutsch : englisch);
}

// Rows a client sees: the row that a registration is filling right now, or
// that waits to replace an older program of its name, is not one yet (it is
// always the last row).
int32_t SichtbareZeilen() {
    const int32_t anzahl = lAnzahlProgramme.load();
    return (anzahl > 0 && ProgrammZeileVerborgen(anzahl - 1)) ? anzahl - 1 : anzahl;
}

size_t FeldLaenge(const char* feld, size_t groesse) { return strnlen(feld, groesse); }

// ---- unit 92, FC3 ---------------------------------------------------------------------------

void ProgrammTextLesen(ModbusRahmen& r) {
    const tProgrammKennung k = KennungLesen(r);
    std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
    const int32_t zeile = k.bGueltig ? SucheProgrammIndex(k.acName) : -1;
    if (zeile < 0) {
        ModbusAusnahme(r, MODBUS_AUSNAHME_ANZAHL);
        return;
    }
    const tTVXProgramm& z = TVXProgramme[zeile];
    ModbusRohAntwort(r);
    ModbusBytes(r, r.acEmpfang + NAME_FELD, TEXT_FELD - NAME_FELD);
    ModbusByte(r, STX);
    if (z.bText != 0 && z.pAsciiE >= z.pAsciiA) {
        const char* text = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(z.pAsciiA));
        const size_t bereich = static_cast<size_t>(z.pAsciiE - z.pAsciiA) + 1;
        size_t laenge = strnlen(text, bereich);
        if (laenge > static_cast<size_t>(TEXT_MAX)) laenge = TEXT_MAX;  // cut without notice
        ModbusBytes(r, text, static_cast<int32_t>(laenge));
    }
    ModbusByte(r, ETX);
}

// ---- unit 92, FC16 ---------------------------------------------------------------------------

// The text of the request into the transfer buffer: from offset 32 up to (not
// including) the first NUL or ETX among the bytes received, at most 4000
// characters, then an ETX and a NUL. Returns false when it holds no STX (the
// store takes the text from the first STX and must not search beyond it).
bool TextUebernehmen(const ModbusRahmen& r) {
    const uint8_t* quelle = r.acEmpfang + TEXT_FELD;
    const int32_t vorhanden = r.lEmpfangen > TEXT_FELD ? r.lEmpfangen - TEXT_FELD : 0;
    int32_t n = 0;
    bool stx = false;
    while (n < vorhanden && n < TEXT_MAX && quelle[n] != 0 && quelle[n] != ETX) {
        if (quelle[n] == STX) stx = true;
        ++n;
    }
    if (!stx) return false;
    std::memcpy(acUebertragungsPuffer, quelle, static_cast<size_t>(n));
    acUebertragungsPuffer[n] = ETX;
    acUebertragungsPuffer[n + 1] = 0;
    return true;
}

void ProgrammTextSpeichern(ModbusRahmen& r) {
    const tProgrammKennung k = KennungLesen(r);
    // The name becomes a file name: only what the store accepts as a program
    // name, and one of the eight types.
    if (!k.bGueltig) {
        NichtGespeichert(r, "Programmname ung\xFCltig", "Invalid program name");
        return;
    }
    if (PcDateiTypPruefen(k.acTyp) == 0) {
        NichtGespeichert(r, "Programmtyp ung\xFCltig", "Invalid program type");
        return;
    }

    std::lock_guard<PrioMutexRekursiv> aenderung(mtxProgrammAenderung);
    if (!IstGrundZustand(Betriebsart.load())) {
        NichtGespeichert(r, "Nicht im Grundzustand", "Not in basic mode");
        return;
    }
    if (ProgrammNameInBenutzung(k.acName) != 0) {
        NichtGespeichert(r, "Programm in Benutzung", "Program in use");
        return;
    }
    if (!TextUebernehmen(r)) {
        NichtGespeichert(r, "Kein Programmtext (STX fehlt)", "No program text (STX missing)");
        return;
    }
    TextFeldSetzen(acProgrammName, sizeof acProgrammName, k.acName);
    TextFeldSetzen(acProgrammTyp, sizeof acProgrammTyp, k.acTyp);
    const int32_t alt = SucheProgrammIndex(k.acName);

    // The new text goes into a new row behind the old one. While the old row
    // is there, the new one stays out of look-ups and listings (the row the
    // registration fills is the next one; no other change runs meanwhile).
    if (alt >= 0) {
        std::lock_guard<PrioMutexRekursiv> speicher(mtxProgrammSpeicher);
        lZeileErsatz = lAnzahlProgramme.load();
    }
    if (ProgrammAnmelden() != 0) {
        lZeileErsatz = -1;
        NichtGespeichert(r, acKompilerFehlerText);
        return;
    }
    const int32_t neu = lAnzahlProgramme.load() - 1;
    if (SchreibeProgrammDatei(neu) != 0) {
        // Without its file the program would be gone at the next start: the
        // old program and its file stay.
        std::lock_guard<PrioMutexRekursiv> speicher(mtxProgrammSpeicher);
        EntferneProgrammZeile(neu);
        lZeileErsatz = -1;
        ZNXListeNachfuehren();
        NichtGespeichert(r, "Programmdatei nicht geschrieben", "Program file not written");
        return;
    }
    if (alt >= 0) {
        // The new program takes the old one's place. Its file has replaced the
        // old file when the types agree; a file of another type goes.
        const bool gleicherTyp = std::strncmp(TVXProgramme[alt].Typ, k.acTyp, sizeof TVXProgramme[alt].Typ) == 0;
        if (!gleicherTyp) LoescheProgrammDatei(alt);
        LoescheMetadatenDatei(alt);
    }
    // The old row goes and the new one shows in one step.
    std::lock_guard<PrioMutexRekursiv> speicher(mtxProgrammSpeicher);
    if (alt >= 0) EntferneProgrammZeile(alt);
    lZeileErsatz = -1;
    ZNXListeNachfuehren();
    ModbusLeereAntwort(r);
}

}  // namespace

// ---- unit 91 ----------------------------------------------------------------------------------

void TCPModbusProgrammVerzeichnis(ModbusRahmen& r) {
    if (r.cFunctionCode != 3) return;  // empty reply
    ModbusRohAntwort(r);
    ModbusByte(r, 0);
    std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
    const int32_t anzahl = SichtbareZeilen();
    if (r.wStartAdresse == 0) {
        ModbusWort(r, static_cast<uint16_t>(anzahl));
        return;
    }
    // Rows from start - 1 on, "Name.Typ;" each; the reply stops behind the last
    // whole entry that fits, and the client asks again from there.
    for (int32_t zeile = r.wStartAdresse - 1; zeile < anzahl; ++zeile) {
        const tTVXProgramm& z = TVXProgramme[zeile];
        const int32_t name = static_cast<int32_t>(FeldLaenge(z.Name, sizeof z.Name));
        const int32_t typ = static_cast<int32_t>(FeldLaenge(z.Typ, sizeof z.Typ));
        if (name + typ + 2 > ModbusPlatz(r)) break;
        ModbusBytes(r, z.Name, name);
        ModbusByte(r, '.');
        ModbusBytes(r, z.Typ, typ);
        ModbusByte(r, ';');
    }
}

// ---- unit 92 ----------------------------------------------------------------------------------

void TCPModbusProgrammText(ModbusRahmen& r) {
    switch (r.cFunctionCode) {
        case 3: ProgrammTextLesen(r); return;
        case 16: ProgrammTextSpeichern(r); return;
        default: NichtBekannt(r); return;
    }
}

// ---- unit 93 ----------------------------------------------------------------------------------

void TCPModbusProgrammLoeschen(ModbusRahmen& r) {
    if (r.cFunctionCode != 3) {
        NichtBekannt(r);
        return;
    }
    const tProgrammKennung k = KennungLesen(r);
    std::lock_guard<PrioMutexRekursiv> aenderung(mtxProgrammAenderung);
    if (!k.bGueltig || SucheProgrammIndex(k.acName) < 0) {
        ModbusAusnahme(r, MODBUS_AUSNAHME_ANZAHL);
        return;
    }
    // Removing a program that a slot runs would move code under the interpreter.
    if (ProgrammNameInBenutzung(k.acName) != 0) {
        NichtGespeichert(r, "Programm in Benutzung", "Program in use");
        return;
    }
    // A program file that stays would bring the program back at the next
    // start: the client learns that the delete failed (the store then keeps
    // the program as it was).
    if (LoescheProgramm(k.acName) != 0) {
        NichtGespeichert(r, "Programmdatei nicht gel\xF6scht", "Program file not deleted");
        return;
    }
    ModbusLeereAntwort(r);
}
