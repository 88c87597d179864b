// The request dispatcher of the PC service protocol and the classes that
// concern the whole system: 0 system, 1 files and program names, 6 operating-
// state requests, 10 commands into the running state, 15 the operating state;
// the identity line and the configuration report.
#include <cstring>
#include <mutex>

#include "axes/axis_record.h"
#include "can/classification.h"
#include "can/node_record.h"
#include "core/config.h"
#include "core/console.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/config.h"
#include "core/history.h"
#include "core/operating_state.h"
#include "core/program_memory.h"
#include "core/main_window.h"
#include "core/texts.h"
#include "interpreter/sequence_control.h"
#include "interpreter/slots.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "programs/program_files.h"
#include "programs/registration.h"
#include "programs/store.h"
#include "service/pc_protocol.h"
#include "service/pc_server.h"
#include "platform/mutex.h"

std::atomic<int32_t> lPcNeuinitialisierungWartezeitMs{120000};

namespace {

// How long a delete waits for the slot that runs the program to be freed,
// in polls of 1 ms.
constexpr int32_t LOESCHEN_WARTEN_MS = 100;

// ---- small helpers ---------------------------------------------------------------------------

uint32_t Zustand() { return Betriebsart.load(); }

const char* Anfrage() { return acPcEmpfang; }

// The request's value field (offset 10).
uint32_t AnfrageWert() { return PcNibble8Lesen(Anfrage() + 10); }

// The basic-position runner stops and waits before it starts again, so a
// file or state request never races the program it runs in slot 0.
void GrundstellungAnhalten() {
    MaschinenSteuerblock.lGrundstellungZustand = GRUNDSTELLUNG_ENDE;
    MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung = GRUNDSTELLUNG_VERZOEGERUNG_SPEICHER;
}

void AntwortTextGanz(const char* text) {
    PcAntwortBeginn();
    PcAntwortText(text);
    PcAntwortZeichen(PC_ETX);
    PcAntwortAbschluss();
}

void AntwortWertText(uint32_t wert) {
    char zahl[9];
    PcNibble8Schreiben(zahl, wert);
    AntwortTextGanz(zahl);
}

// Appends what a writer puts at the streamed reply's write position (it
// writes at most groesse - 1 characters and a NUL and returns the length).
template <typename Schreiber>
void AntwortAnhaengen(Schreiber schreiber) {
    char* p = PcEmpfangsZustand.pPcAntwortSchreiben;
    const size_t frei = PcAntwortFrei();
    if (frei == 0) return;
    const size_t n = schreiber(p, frei + 1);
    if (n > frei) return;
    uint8_t x = PcAuftrag.cPcAntwortPruefsumme;
    for (size_t i = 0; i < n; ++i) x ^= static_cast<uint8_t>(p[i]);
    PcAuftrag.cPcAntwortPruefsumme = x;
    PcEmpfangsZustand.pPcAntwortSchreiben = p + n;
    p[n] = 0;
}

void SlotTextSetzen(char* feld, size_t groesse, const char* text) {
    size_t i = 0;
    for (; i + 1 < groesse && text[i] != 0; ++i) Speichere(feld[i], text[i]);
    for (; i < groesse; ++i) Speichere(feld[i], 0);
}

// ---- class 0 -----------------------------------------------------------------------------------------

// The stored node entry of a 1-based index, or null (index 0 or beyond 49).
const tCanKnotenEintrag* KnotenEintrag(uint32_t index) {
    if (index < 1 || index > static_cast<uint32_t>(ANZAHL_KNOTEN)) return nullptr;
    return &Systemkonfiguration.CanKnotenEintrag[index - 1];
}

void KnotenEintragWert(uint32_t sub, uint32_t index) {
    const tCanKnotenEintrag* e = KnotenEintrag(index);
    if (e == nullptr || PcAuftrag.bSchreiben) {
        PcAntwortCode(0, PC_CODE_NICHT_ERLAUBT);
        return;
    }
    uint32_t wert = 0;
    switch (sub) {
        case 65: wert = Lade(e->wGeraeteProfil); break;
        case 66: wert = Lade(e->cGeraeteProfilType); break;
        case 67: wert = Lade(e->lProduktCode); break;
        case 68: wert = Lade(e->lHerstellerId); break;
        case 69: wert = Lade(e->lSeriennummerAntrieb); break;
        case 80: wert = Lade(e->wBlockAnzahl[0]) + 2u * Lade(e->wBlockAnzahl[2]); break;
        case 81: wert = Lade(e->wBlockAnzahl[1]) + 2u * Lade(e->wBlockAnzahl[3]); break;
        case 82: wert = Lade(e->wBlockAnzahl[4]); break;
        case 83: wert = Lade(e->wBlockAnzahl[5]); break;
        case 84: wert = Lade(e->wBlockAnzahl[6]); break;
        case 85: wert = Lade(e->wSonderklemmeTyp1); break;
        case 86: wert = Lade(e->wSonderklemmeTyp2); break;
        default: break;
    }
    PcAntwortWert(0, wert);
}

void KnotenName(uint32_t index) {
    const tCanKnotenEintrag* e = KnotenEintrag(index);
    if (e == nullptr || PcAuftrag.bSchreiben) {
        PcAntwortCode(0, PC_CODE_NICHT_ERLAUBT);
        return;
    }
    char name[sizeof e->acGeraeteName + 1];
    TextFeldLaden(name, e->acGeraeteName, sizeof e->acGeraeteName);
    AntwortTextGanz(name[0] != 0 ? name : "---");
}

// Re-initialisation: the operating-mode thread runs it and clears the request.
// A thread that never takes it leaves the server answering 21 after the wait.
void Neuinitialisieren() {
    bNeuinitialisierungAnforderung = 1;
    const int32_t grenze = lPcNeuinitialisierungWartezeitMs.load();
    for (int32_t ms = 0; bNeuinitialisierungAnforderung.load() != 0; ++ms) {
        if (ms >= grenze) {
            // Not taken (the state machine is not in start-up): withdraw it, so
            // that it does not run at some later moment unasked.
            if (Betriebsart.load() != 0) bNeuinitialisierungAnforderung = 0;
            PcAntwortCode(0, PC_CODE_NICHT_MOEGLICH);
            return;
        }
        Sleep(1);
    }
    PcAntwortQuittung(0);
}

// ---- class 1 -----------------------------------------------------------------------------------------

// Program-name slot of a subcommand (16-21, 32), or null.
tProgrammNamensSlot* ProgrammNamensSlot(uint32_t sub) {
    switch (sub) {
        case 16: return &ProgrammNamen[PN_AUTOMATIK];
        case 17: return &ProgrammNamen[PN_STOP];
        case 18: return &ProgrammNamen[PN_START_NACH_STOP];
        case 19: return &ProgrammNamen[PN_STOERUNG];
        case 20: return &ProgrammNamen[PN_PARAMETERDATEI];
        case 21: return &ProgrammNamen[PN_GRUNDSTELLUNG];
        case 32: return &ProgrammNamen[PN_PC_TOOL];
        default: return nullptr;
    }
}

char* InfoText(uint32_t sub) {
    switch (sub) {
        case 48: return PcInfoDaten.acInfoText;
        case 49: return PcInfoDaten.acInfoText2;
        case 50: return PcInfoDaten.acInfoText3;
        case 51: return PcInfoDaten.acInfoText4;
        case 52: return PcInfoDaten.acInfoText5;
        default: return nullptr;
    }
}

// NAME.EXT of the request text into acPcDateiName and acPcDateiTyp; returns
// the position after the extension and the character that stopped the name.
// The name goes through the program store's name rule (a blank ends it, it
// is upper-cased), so every request finds the program under the name a
// download stored it; *gueltig tells whether it is a valid program name.
const char* NameUndTypLesen(const char* text, char* stopZeichen, bool* gueltig = nullptr) {
    const char* p = PcNameKopieren(PcAuftrag.acPcDateiName, text);
    *stopZeichen = *p;
    if (*p == '.') ++p;
    const bool ok = PruefeProgrammName(PcAuftrag.acPcDateiName) == 0;
    if (gueltig != nullptr) *gueltig = ok;
    return PcExtensionKopieren(PcEmpfangsZustand.acPcDateiTyp, p);
}

// NAME.EXT of a request that needs a valid program name: the position after
// the extension, or nullptr once an invalid name has been answered with `code`.
const char* GueltigerNameOderAntwort(const char* text, uint32_t code) {
    char stop = 0;
    bool gueltig = false;
    const char* p = NameUndTypLesen(text, &stop, &gueltig);
    if (gueltig) return p;
    PcAntwortCode(0, code);
    return nullptr;
}

void DownloadAnmelden(const char* text) {
    if (lAnzahlProgramme.load() >= MAX_PROGRAMME) {
        PcAntwortCode(0, PC_CODE_VERZEICHNIS_VOLL);
        return;
    }
    char stop = 0;
    bool gueltig = false;
    NameUndTypLesen(text, &stop, &gueltig);
    if (stop != '.') {
        PcAntwortCode(0, PC_CODE_KEIN_PUNKT);
        return;
    }
    if (!gueltig) {
        PcAntwortCode(0, PC_CODE_NAME_UNGUELTIG);
        return;
    }
    if (PcDateiTypPruefen(PcEmpfangsZustand.acPcDateiTyp) == 0) {
        PcAntwortCode(0, PC_CODE_KEIN_TYP);
        return;
    }
    const int32_t zeile = SucheProgrammIndex(PcAuftrag.acPcDateiName);
    if (zeile >= 0) {
        char typ[4];
        TextFeldLaden(typ, TVXProgramme[zeile].Typ, sizeof typ);
        PcAntwortCode(0, std::strcmp(typ, PcEmpfangsZustand.acPcDateiTyp) != 0 ? PC_CODE_ANDERER_TYP
                                                                                : PC_CODE_PROGRAMM_VORHANDEN);
        return;
    }
    GrundstellungAnhalten();
    PcEmpfangZuruecksetzen();
    bPcDownloadAktiv = 1;
    PcAntwortQuittung(0);
}

void ProgrammTextSenden(const char* text) {
    char stop = 0;
    bool gueltig = false;
    NameUndTypLesen(text, &stop, &gueltig);
    PcAntwortBeginn();
    {
        std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
        // No program can carry a name the rule refuses.
        const char* programm = gueltig ? SucheProgrammText(PcAuftrag.acPcDateiName) : nullptr;
        if (programm == nullptr) {
            PcAntwortCode(0, PC_CODE_KEIN_PROGRAMM);
            return;
        }
        PcAntwortText(programm);
    }
    PcAntwortZeichen(PC_ETX);
    PcAntwortAbschluss();
}

// The file request has told the basic-position runner to stop; the
// operating-mode thread frees slot 0 on its next pass, about 10 ms later.
// Waits (at most LOESCHEN_WARTEN_MS) until no slot runs the program, holding
// the runner stopped meanwhile so that it does not start the program again.
void WarteBisProgrammFrei(const char* name) {
    for (int32_t i = 0; i < LOESCHEN_WARTEN_MS; ++i) {
        if (SucheProgrammIndex(name) < 0 || ProgrammNameInBenutzung(name) == 0) return;
        GrundstellungAnhalten();
        Sleep(1);
    }
}

void ProgrammLoeschen(const char* text) {
    if (GueltigerNameOderAntwort(text, PC_CODE_KEIN_PROGRAMM) == nullptr) return;
    WarteBisProgrammFrei(PcAuftrag.acPcDateiName);
    // A program that a slot still runs (a caller on a stack, or a slot that
    // was not freed in time) keeps its memory: removing it would move code
    // under the interpreter.
    std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammAenderung);
    if (SucheProgrammIndex(PcAuftrag.acPcDateiName) >= 0 && ProgrammNameInBenutzung(PcAuftrag.acPcDateiName) != 0) {
        PcAntwortCode(0, PC_CODE_NICHT_MOEGLICH);
        return;
    }
    const int32_t ergebnis = LoescheProgramm(PcAuftrag.acPcDateiName);
    if (ergebnis != 0) {
        PcAntwortCode(0, static_cast<uint32_t>(ergebnis));
        return;
    }
    PcAuftrag.acPcDateiName[0] = 0;
    PcEmpfangsZustand.acPcDateiTyp[0] = 0;
    PcAntwortQuittung(0);
}

// Metadata file: NAME.EXT, one separator, the text.
void MetadatenSchreiben(const char* text) {
    const char* p = GueltigerNameOderAntwort(text, PC_CODE_NAME_UNGUELTIG);
    if (p == nullptr) return;
    if (*p != PC_ETX && *p != 0) ++p;
    PcFeldKopieren(PcAuftrag.acPcText, p, PC_TEXT_MAX);
    std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammAenderung);
    TextFeldSetzen(acProgrammName, sizeof acProgrammName, PcAuftrag.acPcDateiName);
    std::memset(acMetadatenText, 0, sizeof acMetadatenText);
    std::memcpy(acMetadatenText, PcAuftrag.acPcText, std::strlen(PcAuftrag.acPcText));
    if (SchreibeMetadatenDatei() != 0) {
        PcAntwortCode(0, PC_CODE_NICHT_MOEGLICH);
        return;
    }
    PcAntwortQuittung(0);
}

void MetadatenLesen(const char* text) {
    if (GueltigerNameOderAntwort(text, PC_CODE_NAME_UNGUELTIG) == nullptr) return;
    {
        std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammAenderung);
        TextFeldSetzen(acProgrammName, sizeof acProgrammName, PcAuftrag.acPcDateiName);
        // A missing file reads as an empty text, never as the previous one.
        std::memset(acMetadatenText, 0, sizeof acMetadatenText);
        LeseMetadatenDatei();
        const size_t n = strnlen(acMetadatenText, PC_TEXT_MAX);
        std::memcpy(PcAuftrag.acPcText, acMetadatenText, n);
        PcAuftrag.acPcText[n] = 0;
    }
    AntwortTextGanz(PcAuftrag.acPcText);
}

void NamensSlot(uint32_t sub, const char* text) {
    tProgrammNamensSlot* slot = ProgrammNamensSlot(sub);
    // A written slot arms the deferred save once it holds the new text; a
    // read or a refused name arms nothing.
    if (sub == 20) {
        // The parameter-set file name: the whole text, bounded to the slot's name field.
        if (PcAuftrag.bSchreiben) {
            char name[sizeof slot->acName];
            PcFeldKopieren(name, text, sizeof name - 1);
            SlotTextSetzen(slot->acName, sizeof slot->acName, name);
            SlotTextSetzen(slot->acTyp, sizeof slot->acTyp, "");
            KonfigurationSpeichernAnfordern();
            PcAntwortQuittung(0);
        } else {
            char name[sizeof slot->acName];
            TextFeldLaden(name, slot->acName, sizeof name);
            AntwortTextGanz(name);
        }
        return;
    }
    if (PcAuftrag.bSchreiben) {
        char name[PROGRAMMNAME_MAX + 1];
        char typ[4] = {0};
        const char* p = PcNameKopieren(name, text);
        if (*p == '.') PcExtensionKopieren(typ, p + 1);
        // The slot names a program the controller starts: the same name rule
        // as a download, so the start finds what the download stored. An
        // empty name clears the slot.
        if (name[0] != 0 && PruefeProgrammName(name) != 0) {
            PcAntwortCode(0, PC_CODE_NAME_UNGUELTIG);
            return;
        }
        SlotTextSetzen(slot->acName, sizeof slot->acName, name);
        SlotTextSetzen(slot->acTyp, sizeof slot->acTyp, typ);
        KonfigurationSpeichernAnfordern();
        PcAntwortQuittung(0);
        return;
    }
    char name[sizeof slot->acName];
    char typ[sizeof slot->acTyp];
    TextFeldLaden(name, slot->acName, sizeof name);
    TextFeldLaden(typ, slot->acTyp, sizeof typ);
    PcAntwortBeginn();
    PcAntwortText(name);
    PcAntwortZeichen('.');
    PcAntwortText(typ);
    PcAntwortZeichen(PC_ETX);
    PcAntwortAbschluss();
}

int32_t DezimalLesen(const char* text) {
    bool negativ = false;
    size_t i = 0;
    if (text[i] == '-' || text[i] == '+') negativ = text[i++] == '-';
    int64_t wert = 0;
    for (; text[i] >= '0' && text[i] <= '9'; ++i) {
        wert = wert * 10 + (text[i] - '0');
        if (wert > INT32_MAX) wert = int64_t{INT32_MAX} + 1;
    }
    if (negativ) wert = -wert;
    if (wert > INT32_MAX) wert = INT32_MAX;
    if (wert < INT32_MIN) wert = INT32_MIN;
    return static_cast<int32_t>(wert);
}

void InfoDaten(uint32_t sub, const char* text) {
    if (PcAuftrag.bSchreiben) {
        if (char* ziel = InfoText(sub)) {
            PcFeldKopieren(ziel, text, 40);
        } else if (sub == 53) {
            PcInfoDaten.bInfoFlag = text[0] == '1' ? 1 : 0;
        } else {
            char zahl[11];
            PcFeldKopieren(zahl, text, 10);
            PcInfoDaten.lInfoZahl = static_cast<uint32_t>(DezimalLesen(zahl));
        }
        KonfigurationSpeichernAnfordern();
        PcAntwortQuittung(0);
        return;
    }
    if (const char* quelle = InfoText(sub)) {
        AntwortTextGanz(quelle);
    } else if (sub == 53) {
        AntwortTextGanz(PcInfoDaten.bInfoFlag != 0 ? "1" : "0");
    } else {
        char zahl[16];
        TextFormatieren(zahl, sizeof zahl, "%d", {static_cast<int32_t>(PcInfoDaten.lInfoZahl)});
        AntwortTextGanz(zahl);
    }
}

void PcNamensSlot(uint32_t sub, const char* text) {
    tProgrammNamensSlot& slot = Konfiguration.PcProgrammNamen[sub - 65];
    if (PcAuftrag.bSchreiben) {
        char name[PROGRAMMNAME_MAX + 1];
        PcNameKopieren(name, text);
        SlotTextSetzen(slot.acName, sizeof slot.acName, name);
        KonfigurationSpeichernAnfordern();
        PcAntwortQuittung(0);
        return;
    }
    char name[sizeof slot.acName];
    TextFeldLaden(name, slot.acName, sizeof name);
    AntwortTextGanz(name);
}

// ---- configuration report --------------------------------------------------------------------

// Appends a formatted line to the report being built in place.
struct tBericht {
    char* p;
    char* ende;  // where the text must stop (room for ETX, check characters, EOT, NUL)
    void Zeile(const char* format, std::initializer_list<tTextArg> argumente = {}) {
        if (p >= ende) return;
        p += TextFormatieren(p, static_cast<size_t>(ende - p) + 1, format, argumente);
    }
};

void NameAusTabelle(char* ziel, size_t groesse, const char (*tabelle)[32], int32_t anzahl, int32_t index) {
    char zeile[33];
    if (index < 0 || index >= anzahl) {
        TextFeldSetzen(ziel, groesse, "?");
        return;
    }
    std::memcpy(zeile, tabelle[index], 32);
    zeile[32] = 0;
    TextFeldSetzen(ziel, groesse, zeile);
}

void EintragName(char* ziel, size_t groesse, const tCanKnotenEintrag& e) {
    TextFeldLaden(ziel, e.acGeraeteName, groesse < sizeof e.acGeraeteName ? groesse : sizeof e.acGeraeteName);
}

// The first lines of a node in the report: `kopf` with the node's number and
// the name of its type in `tabelle`, then its device name and vendor id.
void KnotenZeilen(tBericht& b, const char* kopf, int32_t id, const char (*tabelle)[32], int32_t anzahl, int32_t typ,
                  const tCanKnotenEintrag& e) {
    char name[64];
    char eintrag[64];
    NameAusTabelle(name, sizeof name, tabelle, anzahl, typ);
    EintragName(eintrag, sizeof eintrag, e);
    b.Zeile(kopf, {id, name});
    b.Zeile("  DeviceName : %s\n", {eintrag});
    b.Zeile("  Vendor-ID  : %d\n", {Lade(e.lHerstellerId)});
}

}  // namespace

// ---- dispatcher -----------------------------------------------------------------------------------

std::atomic<uint32_t> lAntwortZeitPc{0};

void PcBefehlAuswerten() {
    PcEmpfangsZustand.bAuftragNeu = 0;
    lAntwortZeitPc = static_cast<uint32_t>(ZyklusZaehler.lZaehler10ms.load());
    // The frame always lies in the receive area; its end comes from the server.
    const char* anfang = acPcEmpfang;
    const char* ende = PcEmpfangsZustand.pEnde;
    if (ende == nullptr || ende < anfang || ende > anfang + PC_EMPFANG_MAX) ende = anfang + strnlen(anfang, PC_EMPFANG_MAX);
    // A frame without SOH or ETX ends a download and is answered with `code`.
    const auto abweisen = [](uint32_t code) {
        bPcDownloadAktiv = 0;
        PcAuftrag.bErledigt = 1;
        PcAntwortCode(0, code);
        PcEmpfangsZustand.bErledigtKopie = PcAuftrag.bErledigt.load();
    };
    if (ende == anfang || anfang[0] != PC_SOH) {
        abweisen(PC_CODE_KEIN_SOH);
        return;
    }
    const char* p = anfang + 1;
    while (p < ende && *p != PC_ETX) ++p;
    if (p >= ende) {
        abweisen(PC_CODE_KEIN_ETX);
        return;
    }

    PcAuftrag.bSchreiben = anfang[1] == '0' ? 1 : 0;
    PcAuftrag.cKlasse = static_cast<uint8_t>(anfang[2] & 15);
    PcAuftrag.lSubBefehl = PcNibble2Lesen(anfang + 3);
    PcAuftrag.lIndex2 = 0;
    PcAuftrag.lIndex = 0;
    PcAuftrag.lWert = 0;
    // lErgebnis stays as the last read left it: a write's value reply carries it.
    PcAuftrag.pDaten = nullptr;
    PcAuftrag.bErledigt = 1;

    const uint32_t zustand = Zustand();
    // Classes 0, 1 and 7 run in a basic state only; elsewhere they are refused
    // with the answer status `status`.
    const auto imGrundZustand = [zustand](uint32_t status) {
        if (IstGrundZustand(zustand)) return true;
        PcAntwortCode(status, PC_CODE_NICHT_ERLAUBT);
        return false;
    };
    switch (PcAuftrag.cKlasse.load()) {
        case 0:
            if (imGrundZustand(0)) PcSystemBefehl();
            break;
        case 1:
            // The runner stops also for a request the state check refuses.
            GrundstellungAnhalten();
            if (imGrundZustand(0)) PcDateiBefehl();
            break;
        case 6:
            GrundstellungAnhalten();
            PcBetriebsartBefehl();
            break;
        case 7:
            if (imGrundZustand(8)) PcAllgParameterBefehl();
            break;
        case 8: PcAchsParameterBefehl(); break;
        case 11: PcParameterLesenBefehl(); break;
        case 9: PcDiagnoseBefehl(); break;
        case 10: PcKommandoBefehl(); break;
        case 15: PcBetriebszustandAntwort(); break;
        default:
            bPcDownloadAktiv = 0;
            PcAntwortCode(0, PC_CODE_UNBEKANNT);
            break;
    }
    PcEmpfangsZustand.bErledigtKopie = PcAuftrag.bErledigt.load();
}

void PcBefehlFortsetzen() {
    if (PcAuftrag.cKlasse.load() == 9) {
        PcDiagnoseFertig();
    } else {
        PcAuftrag.bErledigt = 1;
    }
    PcEmpfangsZustand.bErledigtKopie = PcAuftrag.bErledigt.load();
}

// ---- class 0 -------------------------------------------------------------------------------------------

void PcSystemBefehl() {
    const uint32_t sub = PcAuftrag.lSubBefehl;
    const bool schreiben = PcAuftrag.bSchreiben != 0;
    const uint32_t index = PcNibble4Lesen(Anfrage() + 5);
    PcAuftrag.lIndex = index;
    // The index is 1-based; 0 has no entry.
    const int64_t i = static_cast<int64_t>(index) - 1;
    auto nurLesen = [&]() {
        if (schreiben) PcAntwortCode(0, PC_CODE_NICHT_ERLAUBT);
        return !schreiben;
    };
    auto nurSchreiben = [&]() {
        if (!schreiben) PcAntwortCode(0, PC_CODE_NICHT_ERLAUBT);
        return schreiben;
    };

    switch (sub) {
        case 0:
            if (nurLesen()) KennungsText();
            return;
        case 1:
            if (!nurSchreiben()) return;
            bProgrammEndeAngefordert = 1;
            PcAntwortQuittung(0);
            return;
        case 2:
        case 3:
        case 4: PcAntwortCode(0, PC_CODE_NICHT_ERLAUBT); return;
        case 5:
            if (nurSchreiben()) Neuinitialisieren();
            return;
        case 6:
            if (schreiben) {
                LoescheFehlerHistorie();
                PcAntwortQuittung(0);
            } else {
                FehlerHistorieText();
            }
            return;
        case 7:
            if (nurLesen()) PcAntwortWert(0, Lade(Systemkonfiguration.lSystemWert7));
            return;
        case 8:
            if (nurLesen()) PcAntwortWert(0, Lade(Systemkonfiguration.lAnzahlAchsen));
            return;
        case 9:
        case 10:
        case 11:
            if (!nurLesen()) return;
            if (i < 0 || i >= ANZAHL_ACHSEN) {
                PcAntwortCode(0, PC_CODE_INDEX);
                return;
            }
            if (sub == 9) {
                PcAntwortWert(0, Lade(Systemkonfiguration.AntriebsTypInKonfiguration[i]));
            } else if (sub == 10) {
                PcAntwortWert(0, Lade(atMCSD[i].lIdentitaetWort));
            } else {
                PcAntwortWert(0, Lade(atMCSD[i].lVersionsKennungAntriebsParamter));
            }
            return;
        case 16: case 17: case 18: case 19: case 20: case 21: case 35: case 36:
            PcAntwortWert(0, 0);
            return;
        case 22:
            if (schreiben) {
                const uint32_t wert = AnfrageWert();
                PcAuftrag.lWert = wert;
                if (wert > 4) {
                    PcAntwortCode(0, PC_CODE_INDEX);
                    return;
                }
                Speichere(Systemkonfiguration.lSystemWert22, wert);
                // The value is part of the configuration file: kept across a
                // power cut and a stop like every other written setting.
                KonfigurationSpeichernAnfordern();
                PcAntwortWert(0, wert);
            } else {
                PcAntwortWert(0, Lade(Systemkonfiguration.lSystemWert22));
            }
            return;
        case 32:
            if (nurLesen()) PcAntwortWert(0, 4);
            return;
        case 33:
            if (nurLesen()) PcAntwortWert(0, Lade(Systemkonfiguration.lAnzahlComPorts));
            return;
        case 34:
            if (nurLesen()) PcAntwortWert(0, Lade(Systemkonfiguration.lSystemWert34));
            return;
        case 64: KnotenName(index); return;
        case 65: case 66: case 67: case 68: case 69:
        case 80: case 81: case 82: case 83: case 84: case 85: case 86:
            KnotenEintragWert(sub, index);
            return;
        default: PcAntwortCode(0, PC_CODE_UNBEKANNT); return;
    }
}

void KennungsText() {
    static const char* const PANEL[4] = {"35", "43", "70", "105"};
    uint32_t layout = Layoutvariante.load();
    if (layout > 3) layout = 3;
    char zeile[160];
    const int64_t ram = pProgrammSpeicherEnde != nullptr && pProgrammSpeicherAnfang != nullptr
                            ? pProgrammSpeicherEnde - pProgrammSpeicherAnfang
                            : 0;
    PcAntwortBeginn();
    TextFormatieren(zeile, sizeof zeile, "TORVEX Vaduv%s,BOOT ---,EPROM ---,RAM %d Byte",
                    {PANEL[layout], static_cast<int32_t>(ram)});
    PcAntwortText(zeile);
    TextFormatieren(zeile, sizeof zeile, ",Serien-Nummer   %s", {acSeriennummer});
    PcAntwortText(zeile);
    TextFormatieren(zeile, sizeof zeile, ",CPU-Hardware V%d.%d", {0, 0});
    PcAntwortText(zeile);
    TextFormatieren(zeile, sizeof zeile, ",TORVEX V%s", {SOFTWARE_VERSION});
    PcAntwortText(zeile);
    PcAntwortText(",");
    char achse[ERSTE_ACHSE_TEXT_LAENGE];
    achse[0] = 0;
    HoleErsteAchseText(achse);
    achse[sizeof achse - 1] = 0;
    PcAntwortText(achse);
    PcAntwortZeichen(PC_ETX);
    PcAntwortAbschluss();
}

// ---- class 1 ---------------------------------------------------------------------------------------------

void PcDateiBefehl() {
    if (!IstGrundZustand(Zustand())) {
        PcAntwortCode(0, PC_CODE_NICHT_ERLAUBT);
        return;
    }
    const uint32_t sub = PcAuftrag.lSubBefehl;
    const bool schreiben = PcAuftrag.bSchreiben != 0;
    const char* text = Anfrage() + 6;

    switch (sub) {
        case 0:
            if (schreiben) {
                DownloadAnmelden(text);
            } else {
                PcAntwortCode(0, PC_CODE_NICHT_ERLAUBT);
            }
            return;
        case 1:
            if (schreiben) {
                bPcDownloadAktiv = 0;
                PcAntwortCode(0, PC_CODE_NICHT_MOEGLICH);
            } else {
                ProgrammTextSenden(text);
            }
            return;
        case 2:
            if (schreiben) {
                ProgrammLoeschen(text);
            } else {
                PcAntwortCode(0, PC_CODE_NICHT_ERLAUBT);
            }
            return;
        case 3: case 4: case 5: case 6: case 7: case 8:
            if (schreiben) {
                PcAntwortCode(0, PC_CODE_NICHT_ERLAUBT);
                return;
            }
            if (sub == 3) {
                PcAntwortBeginn();
                AntwortAnhaengen([](char* ziel, size_t groesse) { return SendeProgrammListe(ziel, groesse); });
                PcAntwortZeichen(PC_ETX);
                PcAntwortAbschluss();
            } else if (sub == 4) {
                char fehler[sizeof acKompilerFehlerText];
                TextFeldLaden(fehler, acKompilerFehlerText, sizeof fehler);
                AntwortTextGanz(fehler);
            } else if (sub == 5 || sub == 6) {
                AntwortWertText(FreierProgrammSpeicher() / 2);
            } else if (sub == 7) {
                AntwortWertText(SummeProgrammTexte());
            } else {
                AntwortWertText(SummeProgrammCode());
            }
            return;
        case 9:
            if (schreiben) {
                MetadatenSchreiben(text);
            } else {
                MetadatenLesen(text);
            }
            return;
        case 16: case 17: case 18: case 19: case 20: case 21: case 32:
            NamensSlot(sub, text);
            return;
        case 48: case 49: case 50: case 51: case 52: case 53: case 54:
            InfoDaten(sub, text);
            return;
        case 65: case 66: case 67: case 68: case 69: case 70: case 71:
            PcNamensSlot(sub, text);
            return;
        case 255:
            if (schreiben) {
                PcAntwortCode(0, PC_CODE_NICHT_ERLAUBT);
                return;
            }
            PcAntwortBeginn();
            {
                std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
                AntwortAnhaengen([](char* ziel, size_t groesse) { return ProgrammVerzeichnisDump(ziel, groesse); });
            }
            // The dump ends with its ETX; a dump that found no room for it is cut.
            if (PcEmpfangsZustand.pPcAntwortSchreiben[-1] != PC_ETX) PcAntwortZeichen(PC_ETX);
            PcAntwortAbschluss();
            return;
        default: PcAntwortCode(0, PC_CODE_UNBEKANNT); return;
    }
}

// ---- class 6 ---------------------------------------------------------------------------------------------

void PcBetriebsartBefehl() {
    const uint32_t sub = PcAuftrag.lSubBefehl;
    const uint32_t zustand = Zustand();
    const bool ohneFehler = Fehlernummer.load() == 0;
    switch (sub) {
        case 0:
            MaschinenSteuerblock.lStopUrsache = 3;
            MaschinenSteuerblock.abStopUrsache[STOPURSACHE_KONSOLE] = 1;
            PcAntwortWert(0, 0);
            return;
        case 1:
            if (!ohneFehler || (zustand != 1 && zustand != 20) || Lade(Systemkonfiguration.lAnzahlAchsen) < 1) {
                PcAntwortCode(0, PC_CODE_NICHT_ERLAUBT);
                return;
            }
            if (zustand == 20) {
                // The manual mode runs already: acknowledged, nothing is kept
                // that would enter it again when it ends.
                PcAntwortQuittung(0);
                return;
            }
            // The manual mode answers once it has taken over.
            PcAuftrag.bErledigt = 0;
            bPcManuellAnforderung = 1;
            return;
        case 2:
            if (!ohneFehler || (zustand != 1 && (zustand < 11 || zustand > 19))) {
                PcAntwortCode(0, PC_CODE_NICHT_ERLAUBT);
                return;
            }
            cAutomatikStartAnforderung = 5;
            MaschinenSteuerblock.abStopMerker[STOPMERKER_KONSOLE_START] = 1;
            PcAntwortWert(0, 0);
            return;
        case 3:
            if (!ohneFehler || (zustand != 1 && (zustand < 31 || zustand > 39))) {
                PcAntwortCode(0, PC_CODE_NICHT_ERLAUBT);
                return;
            }
            PcAntwortWert(0, 0);
            return;
        default: PcAntwortCode(0, PC_CODE_UNBEKANNT); return;
    }
}

// ---- class 10 ---------------------------------------------------------------------------------------------

void PcKommandoBefehl() {
    PcAuftrag.bNeuesKommando = 0;
    const char* a = Anfrage();
    const uint32_t sub = PcAuftrag.lSubBefehl;
    PcAuftrag.lIndex = PcNibble4Lesen(a + 5);
    PcAuftrag.lWert = PcAuftrag.bSchreiben ? PcNibble8Lesen(a + 10) : 0;
    const uint32_t zustand = Zustand() & 0xFF;
    if (zustand == 20) {
        // The manual mode takes the command and builds the reply.
        PcAuftrag.bErledigt = 0;
        PcAuftrag.bNeuesKommando = 1;
        return;
    }
    if (zustand >= 10 && zustand <= 19) {
        if (sub != 65) {
            PcAntwortCode(0, PC_CODE_UNBEKANNT);
            return;
        }
        MaschinenSteuerblock.abStopUrsache[STOPURSACHE_PC_QUITT] = 1;
        PcAntwortWert(0, 0);
        return;
    }
    if (zustand >= 31 && zustand <= 39) {
        if (sub != 65 && sub != 129) {
            PcAntwortCode(0, PC_CODE_UNBEKANNT);
            return;
        }
        bSlaveStartAnforderung = 0;
        bSlaveStopAnforderung = 1;
        PcAntwortWert(0, 0);
        return;
    }
    PcAntwortCode(0, PC_CODE_NICHT_ERLAUBT);
}

// ---- class 15 ---------------------------------------------------------------------------------------------

void PcBetriebszustandAntwort() { PcAntwortWert(0, Zustand()); }

// ---- configuration report -----------------------------------------------------------------------------

void KonfigurationsInfoText() {
    PcEmpfangZuruecksetzen();
    char* puffer = PcAntwortPuffer;
    const char kopf[6] = {PC_SOH, '0', '0', '0', '0', PC_STX};
    std::memcpy(puffer, kopf, sizeof kopf);
    // Room behind the text: ETX, two check characters, EOT, NUL.
    tBericht b{puffer + 6, puffer + PC_ANTWORT_GROESSE - 6};
    *b.p = 0;

    const int64_t groesse = pProgrammSpeicherEnde != nullptr && pProgrammSpeicherAnfang != nullptr
                                ? pProgrammSpeicherEnde - pProgrammSpeicherAnfang
                                : 0;
    b.Zeile("TORVEX-Vaduv V%s", {SOFTWARE_VERSION});
    b.Zeile("  S-Nr.: %s\n", {acSeriennummer});
    // Program memory is addressed by offsets from its start.
    b.Zeile("Programmspeicher : %d\n", {static_cast<int32_t>(groesse)});
    b.Zeile(" - Anfang        : 0x%08X\n", {0});
    b.Zeile(" - Ende          : 0x%08X\n", {static_cast<uint32_t>(groesse)});
    switch (CanBaudrateEinstellung.load()) {
        case 2: b.Zeile("CAN-Baudrate : 500KBaud\n"); break;
        case 7: b.Zeile("CAN-Baudrate : 250KBaud\n"); break;
        case 1: b.Zeile("CAN-Baudrate : 125KBaud\n"); break;
        default: break;
    }
    const uint32_t comPorts = Lade(Systemkonfiguration.lAnzahlComPorts);
    if (comPorts != 0) b.Zeile("\nCOM (RS232) : %d\n", {comPorts});

    b.Zeile("\nACHSEN am CAN-BUS : CAN-ID[1..16]\n");
    int32_t achsen = 0;
    for (int a = 0; a < ANZAHL_ACHS_RECORDS; ++a) {
        const int32_t typ = atA[a].lAntriebstyp.load();
        if (typ == 0) continue;
        ++achsen;
        const tCanKnotenEintrag& e = Systemkonfiguration.CanKnotenEintrag[a];
        KnotenZeilen(b, "A (ID) %2d : %s\n", a + 1, AntriebsTypNamen, ANZAHL_ANTRIEBSTYP_NAMEN, typ, e);
        b.Zeile("  Serien-Nr  : %d\n", {Lade(e.lSeriennummerAntrieb)});
        b.Zeile("  OPTION.kinoTAR_S2_AnalogInput0_Zyklisch  : %d\n",
                {static_cast<int32_t>(atA[a].bAnalogEingangZyklisch.load())});
        b.Zeile("  OPTION.lKinoTorS2DigitalOutputMask       : 0x%08X\n", {atA[a].lDigitalAusgangMaske.load()});
    }
    if (achsen == 0) b.Zeile("-\n");

    int32_t module = 0;
    uint32_t summeAd = 0;
    uint32_t summeDa = 0;
    b.Zeile("\n\nI/O-MODULE  am CAN-BUS: CAN-ID[17..32]\n");
    for (int k = 16; k < 32; ++k) {
        const tMCSD& m = atMCSD[k];
        const int32_t typ = m.lType.load();
        if (typ == 0) continue;
        ++module;
        const tCanKnotenEintrag& e = Systemkonfiguration.CanKnotenEintrag[k];
        KnotenZeilen(b, "ID %2d : %s\n", k + 1, IoModulTypNamen, ANZAHL_IO_MODUL_TYP_NAMEN, typ, e);
        b.Zeile("   Elemente am CAN-BUS / [in der Konfiguration]\n");
        b.Zeile("  - dig.EIN-Bl\xF6" "cke : %d / [%d]\n", {uint32_t{m.wAnzahlDigitalEinBloecke}, uint32_t{Lade(e.wBlockAnzahl[0])}});
        b.Zeile("  - dig.AUS-Bl\xF6" "cke : %d / [%d]\n", {uint32_t{m.wAnzahlDigitalAusBloecke}, uint32_t{Lade(e.wBlockAnzahl[1])}});
        b.Zeile("  - dig.16B-EIN-Bl.: %d / [%d]\n", {uint32_t{m.wAnzahl16BitEinBloecke}, uint32_t{Lade(e.wBlockAnzahl[2])}});
        b.Zeile("  - dig.16B-AUS-Bl.: %d / [%d]\n", {uint32_t{m.wAnzahl16BitAusBloecke}, uint32_t{Lade(e.wBlockAnzahl[3])}});
        b.Zeile("  - AD-Wandler     : %d / [%d]\n", {uint32_t{m.wAnzahlAdWandler}, uint32_t{Lade(e.wBlockAnzahl[4])}});
        b.Zeile("  - DA-Wandler     : %d / [%d]\n", {uint32_t{m.wAnzahlDaWandler}, uint32_t{Lade(e.wBlockAnzahl[5])}});
        b.Zeile("  - Counter        : %d / [%d]\n", {uint32_t{m.wAnzahlSonderklemmen}, uint32_t{Lade(e.wBlockAnzahl[6])}});
        summeAd += m.wAnzahlAdWandler;
        summeDa += m.wAnzahlDaWandler;
    }

    b.Zeile("\n\nRFID-Ger\xE4" "te  am CAN-BUS: CAN-ID[33..48]\n");
    for (int k = 32; k < 48; ++k) {
        const int32_t typ = atMCSD[k].lType.load();
        if (typ == 0) continue;
        const tCanKnotenEintrag& e = Systemkonfiguration.CanKnotenEintrag[k];
        KnotenZeilen(b, "ID %2d : %s\n", k + 1, IoModulTypNamen, ANZAHL_IO_MODUL_TYP_NAMEN, typ, e);
    }

    b.Zeile("\n\nPNOZ-Ger\xE4" "te  am CAN-BUS: CAN-ID[53...53]\n");
    bool pnoz = false;
    {
        const int32_t typ = atMCSD[KNOTEN_INDEX_SICHERHEITSRELAIS].lType.load();
        if (typ == 10) {
            pnoz = true;
            const tCanKnotenEintrag& e = Systemkonfiguration.CanKnotenEintrag[KNOTEN_INDEX_SICHERHEITSRELAIS];
            KnotenZeilen(b, "ID %2d : %s\n", KNOTEN_ID_SICHERHEITSRELAIS, IoModulTypNamen, ANZAHL_IO_MODUL_TYP_NAMEN,
                         typ, e);
        }
    }

    b.Zeile("\n\nTORVEX :");
    if (module > 0 || pnoz) {
        b.Zeile("\nAnzahl Achsen     : %d", {achsen});
        b.Zeile("\nAnzahl AD-Wandler : %d", {summeAd});
        b.Zeile("\nAnzahl DA-Wandler : %d", {summeDa});
        b.Zeile("\nAnzahl Counter    : %d\n", {Lade(Systemkonfiguration.lAnzahlZaehlerKanaele)});
    } else {
        b.Zeile("-\n");
    }

    b.Zeile("\n\nBedienkonsolen - ModbusTCP Datenserver:\n");
    for (int k = 0; k < ANZAHL_BEDIENKONSOLEN; ++k) {
        if (k < 5) {
            b.Zeile("SCREEN.%d   ", {k});
        } else {
            b.Zeile("Datenserver");
        }
        const uint32_t ip = BedienkonsoleData[k].lIpAdresse.load();
        char adresse[20];
        TextFormatieren(adresse, sizeof adresse, "%d.%d.%d.%d",
                        {ip & 0xFF, (ip >> 8) & 0xFF, (ip >> 16) & 0xFF, (ip >> 24) & 0xFF});
        b.Zeile("  IP-Adresse: %s", {adresse});
        b.Zeile("\n");
    }
    *b.p++ = PC_ETX;
    *b.p = 0;
    PcAntwortBccAbschluss(puffer);
}
