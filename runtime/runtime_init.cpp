// Start state of every working record, the resets of the system
// configuration, the virtual axes, the per-axis drive settings that survive a
// restart, and the drive-type texts.
#include "runtime/runtime_init.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/parameter_sets.h"
#include "can/classification.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "can/user_channels.h"
#include "channels/channels.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "runtime/operating_mode.h"
#include "core/process_image.h"
#include "runtime/startup.h"
#include "core/symbols.h"
#include "devices/devices.h"
#include "interpreter/sequence.h"
#include "platform/shared.h"
#include "programs/store.h"
#include "service/pc_server.h"


namespace {

// Static program memory for the case that the allocation fails.
uint8_t ProgrammSpeicherNotbereich[PROGRAMMSPEICHER_NOTBEREICH];
// The heap allocation of the program memory (null when the static area is in use).
uint8_t* pProgrammSpeicherAllokation = nullptr;
bool bAllokationVerweigern = false;

constexpr int ANZAHL_ACHS_EINSTELLUNGEN = ANZAHL_ACHSEN;
constexpr uint32_t ACHS_DATENBLOCK_GROESSE = sizeof(AchsDatenblock);
constexpr uint32_t COMMOBJ_EINTRAG_GROESSE = 8;

// Obtains the program memory: 4,000,000 bytes with the product folder on the
// storage card, else 2,000,000; the static 800,000-byte area when the
// allocation fails. The memory starts zeroed.
void ProgrammSpeicherAnlegen() {
    delete[] pProgrammSpeicherAllokation;  // only a second initialisation (tests) finds one
    pProgrammSpeicherAllokation = nullptr;

    const uint32_t groesse = Speichermedium.load() == 2 ? PROGRAMMSPEICHER_SPEICHERKARTE : PROGRAMMSPEICHER_FLASH;
    uint8_t* speicher = bAllokationVerweigern ? nullptr : new (std::nothrow) uint8_t[groesse]();
    if (speicher != nullptr) {
        pProgrammSpeicherAllokation = speicher;
        pProgrammSpeicherAnfang = speicher;
        pProgrammSpeicherEnde = speicher + groesse;
    } else {
        std::memset(ProgrammSpeicherNotbereich, 0, sizeof(ProgrammSpeicherNotbereich));
        pProgrammSpeicherAnfang = ProgrammSpeicherNotbereich;
        pProgrammSpeicherEnde = ProgrammSpeicherNotbereich + sizeof(ProgrammSpeicherNotbereich);
    }
}

// The record of the axis's drive settings: its own axis index, or `ersatz`
// when that index is outside 0..15.
int EinstellungsIndex(const AchsData& achse, int ersatz) {
    const int32_t index = achse.lAchsIndex;
    return (index >= 0 && index < ANZAHL_ACHS_EINSTELLUNGEN) ? index : ersatz;
}

// The CommObj list's location, count and value locations are offsets within
// the axis's 8-KB data block. A record read from a file that would place any
// of them outside the block is taken as "no list built", so the drive module
// builds the list anew instead of reading beyond the block.
bool CommObjListeImBlock(const tAntriebsparamterInfoData& info) {
    const uint64_t anzahl = Lade(info.lWort[2]);
    const uint64_t offset = Lade(info.lWort[3]);
    if (offset > ACHS_DATENBLOCK_GROESSE) return false;
    if (offset + anzahl * COMMOBJ_EINTRAG_GROESSE > ACHS_DATENBLOCK_GROESSE) return false;
    for (int w = 4; w <= 6; ++w) {
        if (Lade(info.lWort[w]) > ACHS_DATENBLOCK_GROESSE - sizeof(uint32_t)) return false;
    }
    return true;
}

}  // namespace

void ProgrammSpeicherAllokationVerweigern(bool verweigern) { bAllokationVerweigern = verweigern; }

// ---- runtime initialisation ------------------------------------------------------

void InitLaufzeitdaten() {
    // 1. Console watchdog reload by the layout of the panel.
    const uint32_t layout = Layoutvariante.load();
    lVaduvLebenszeichenStart = (layout == 2 || layout == 3) ? 100 : 120;

    // 2. Axis start values.
    SetzeAchsStartwerte();

    // 3. No deferred save pending, battery not low.
    KonfigSpeicherZaehler = 0;
    bBatterieLeer = 0;

    // 4.
    LoescheSystemkonfigurationKurz();

    // 5. Process image.
    for (auto& wort : Ausgaenge) wort = 0;
    for (auto& flag : AusgangGeaendert) flag = 0;
    EingaengeLoeschen();

    // 6.
    InitZyklusZaehler();

    // 7.
    LoescheSystemkonfigurationKurz();

    // 8. Version stamp of the running block and the start marker.
    Speichere(Systemkonfiguration.lKonfigurationsVersion, KONFIGURATIONS_VERSION);
    Speichere(Systemkonfiguration.cByte5321, 0);
    Speichere(Systemkonfiguration.cByte5322, 0);
    Speichere(Systemkonfiguration.bStartMerker, 1);

    // 9. Error state.
    FehlerZustandLoeschen();

    // 10. Requests and state flags of the other threads. The PC protocol's
    // flags get their start values with its mailbox in step 14.
    cAutomatikStartAnforderung = 0;
    bPcManuellAnforderung = 0;
    sEditorStartAnforderung = 0;
    sToolStartAnforderung = 0;
    bAntriebsfehlerInAchse = 0;
    std::memset(acCanServerTasten, 0, sizeof(acCanServerTasten));
    bCanServerTastenNeu = 0;
    bCanServerAnforderung5 = 0;
    AchsAnforderungsTabellenLoeschen();

    // 11. Axis records, keeping the drive-file fields.
    InitAchsData(-1, 0);

    // 12. Drive settings kept in the configuration block.
    UebernehmeAchsCanEinstellungen();

    // 13. Sequence error state and the machine control block's flags.
    FehlerStatusLoeschen();

    // 14. Service records of the other subsystems.
    PcProtokollInitialisieren();
    SerielleEmpfangAlleLoeschen();
    CanKanaeleInitialisieren();
    bGeraeteProfilAnforderung = 0;
    CanServerInitialisieren();
    CanZaehlerDatenInitialisieren();
    bZNXListeGueltig = 0;

    // 15. Program memory.
    ProgrammSpeicherAnlegen();

    // 16.
    LoescheProgrammAnzahl();

    // 17.
    InitSymboltabellen();

    // 18. Working copy of the limits of drive type 32.
    AntriebsFamilienGrenzenInitialisieren();

    // 19. RFID records and envelope curves.
    InitRFIDGeraetData();
    InitHuellkurven();
}

// ---- resets of the system configuration ----------------------------------------

void LoescheSystemkonfigurationKurz() {
    tSystemkonfiguration& s = Systemkonfiguration;
    Speichere(s.lSystemWert7, 7);
    for (int a = 0; a < ANZAHL_ACHSEN; ++a) {
        Speichere(s.AntriebsTypAktiv[a], 0);
        Speichere(s.bAntriebsParameterUebertragen[a], 0);
    }
    Speichere(s.bSyncFreigabe, 0);
    Speichere(s.bAnalogEingaengeVorhanden, 0);
    Speichere(s.lSystemWert22, 2);
    Speichere(s.lSystemWert34, 0);
}

void LoescheSystemkonfiguration() {
    tSystemkonfiguration& s = Systemkonfiguration;
    Speichere(s.lSystemWert7, 7);
    Speichere(s.lAnzahlAchsen, 0);
    for (int a = 0; a < ANZAHL_ACHSEN; ++a) {
        Speichere(s.AntriebsTypInKonfiguration[a], 0);
        Speichere(s.bAntriebsParameterUebertragen[a], 0);
    }
    for (int k = 0; k < ANZAHL_KNOTEN; ++k) Speichere(s.CanIoTypInKonfiguration[k], 0);
    for (auto& typ : s.RfidTypInKonfiguration) Speichere(typ, 0);
    Speichere(s.bCanProzessdaten, 0);

    tComPortEinstellungen& com = s.ComPortEinstellungen;
    for (int p = 0; p < 4; ++p) {
        Speichere(com.lComTyp[p], 0);
        Speichere(com.lComStatus[p], 0);
        Speichere(com.lComBelegt[p], 0);
        Speichere(com.lComBaudCode[p], 6);
        Speichere(com.lComFormatCode[p], 1);
        Speichere(com.lComHandshake[p], 0);
    }

    Speichere(s.bAnalogEingaengeVorhanden, 0);
    for (auto& art : s.lAnalogEingangArt) Speichere(art, 0);
    Speichere(s.bAnalogAusgaengeVorhanden, 0);
    for (auto& da : s.lAnalogAusgangVorhanden) Speichere(da, 0);

    for (auto& e : s.CanKnotenEintrag) {
        e.acGeraeteName[0] = 0;
        e.lSeriennummerAntrieb = 0;
        e.wGeraeteProfil = 0;
        e.cGeraeteProfilType = 0;
        e.lProduktCode = 0;
        e.lHerstellerId = 0;
        for (auto& b : e.wBlockAnzahl) b = 0;
        e.wSonderklemmeTyp1 = 0;
        e.wSonderklemmeTyp2 = 0;
    }

    Speichere(s.lAnzahlZaehlerKanaele, 0);
    for (auto& z : s.ZaehlerKanal) {
        Speichere(z.lBenutzt, 0);
        Speichere(z.wKnoten, 0);
        Speichere(z.cKlemme, 0);
    }

    Speichere(s.lCanIdProzessregler, 0);
    Speichere(s.lSystemWert34, 0);
    Speichere(s.lWort6224, 0);
    Speichere(s.lWort6228, 0);
}

// ---- drive types ------------------------------------------------------------------

int UebernehmeAntriebstypen() {
    tSystemkonfiguration& s = Systemkonfiguration;
    Speichere(s.lWort5248, 0);
    // The count comes from the configuration file; more than 16 axes cannot exist.
    uint32_t anzahl = Lade(s.lAnzahlAchsen);
    if (anzahl > static_cast<uint32_t>(ANZAHL_ACHSEN)) anzahl = ANZAHL_ACHSEN;
    for (uint32_t a = 0; a < anzahl; ++a) {
        Speichere(s.lAchsWort5052[a], 0);
        Speichere(s.AntriebsTypAktiv[a], Lade(s.AntriebsTypInKonfiguration[a]));
    }
    return 0;
}

int LoescheAntriebstypen() {
    tSystemkonfiguration& s = Systemkonfiguration;
    Speichere(s.lAnzahlAchsen, 0);
    for (auto& typ : s.AntriebsTypInKonfiguration) Speichere(typ, 0);
    return 0;
}

// ---- virtual axes -------------------------------------------------------------------

void ErzeugeVirtuelleAchsen() {
    for (const auto& knoten : atMCSD) {
        if (knoten.lType.load() != 0) return;  // a bus node is in use
    }

    tSystemkonfiguration& s = Systemkonfiguration;
    // Without any node the controller simulates 16 axes ...
    for (int a = 0; a < ANZAHL_ACHSEN; ++a) {
        tMCSD& knoten = atMCSD[a];
        knoten.lType = 15;
        knoten.lAktionUndKommunikationStatus = 0;
        knoten.lAktionUndKommunikationStatusGespeichert = 0;
        knoten.bStarteHoleSlaveDeviceType = 0;
        knoten.bPruefeObSlaveDa = 0;
        knoten.bStarteInitialisierung = 0;
        knoten.lSDOSubStep = 0;

        Speichere(s.AntriebsTypInKonfiguration[a], 15);
        atA[a].lAntriebstyp = 15;

        tCanKnotenEintrag& e = s.CanKnotenEintrag[a];
        e.wGeraeteProfil = 0;
        e.cGeraeteProfilType = 0;
        e.lProduktCode = 0;
        e.lHerstellerId = 0;
        e.lSeriennummerAntrieb = 0;
        std::memcpy(e.acGeraeteName, "VirtuELL", sizeof("VirtuELL"));

        AchsParameterSatz(a);
        Speichere(s.lAnzahlAchsen, a + 1);
    }
    // ... 16 RFID units ...
    for (int r = 0; r < 16; ++r) {
        Speichere(s.RfidTypInKonfiguration[r], 12);
        RFIDGeraetData[r].lType = 12;
    }
    // ... and 64 analogue inputs and outputs.
    Speichere(s.bAnalogEingaengeVorhanden, 1);
    for (auto& art : s.lAnalogEingangArt) Speichere(art, 2);
    Speichere(s.bAnalogAusgaengeVorhanden, 1);
    for (auto& da : s.lAnalogAusgangVorhanden) Speichere(da, 1);
}

// ---- drive settings that survive a restart ------------------------------------------

void UebernehmeAchsCanEinstellungen() {
    for (int i = 0; i < ANZAHL_ACHSEN; ++i) {
        AchsData& achse = atA[i];
        const int index = EinstellungsIndex(achse, i);
        const tAntriebsparamterInfoData& info = AntriebsparamterInfoData[index];
        tMCSD& knoten = atMCSD[index];

        knoten.lVersionsKennungAntriebsParamter = Lade(info.lWort[1]);
        if (CommObjListeImBlock(info)) {
            achse.bCommObjListeAngelegt = static_cast<uint8_t>(Lade(info.lWort[0]) & 0xFF);
            achse.lAnzahlCommObj = Lade(info.lWort[2]);
            achse.lCommObjListeOffset = Lade(info.lWort[3]);
            achse.lCommObjWert39 = Lade(info.lWort[4]);
            achse.lCommObjWert38 = Lade(info.lWort[5]);
            achse.lCommObjWert822 = Lade(info.lWort[6]);
        } else {
            achse.bCommObjListeAngelegt = 0;
            achse.lAnzahlCommObj = 0;
            achse.lCommObjListeOffset = 0;
            achse.lCommObjWert39 = 0;
            achse.lCommObjWert38 = 0;
            achse.lCommObjWert822 = 0;
        }
        achse.lAP_stat_conf2_1 = Lade(info.lWort[7]);
        achse.lAP_stat_conf2_1_V4p0a = Lade(info.lWort[8]);
    }
}

void SpeichereAchsCanEinstellungen(AchsData* achse) {
    if (achse == nullptr) return;
    const int index = EinstellungsIndex(*achse, 0);
    tAntriebsparamterInfoData& info = AntriebsparamterInfoData[index];
    const tMCSD& knoten = atMCSD[index];

    Speichere(info.lWort[0], achse->bCommObjListeAngelegt);
    Speichere(info.lWort[1], knoten.lVersionsKennungAntriebsParamter);
    Speichere(info.lWort[2], achse->lAnzahlCommObj);
    Speichere(info.lWort[3], achse->lCommObjListeOffset);
    Speichere(info.lWort[4], achse->lCommObjWert39);
    Speichere(info.lWort[5], achse->lCommObjWert38);
    Speichere(info.lWort[6], achse->lCommObjWert822);
    Speichere(info.lWort[7], achse->lAP_stat_conf2_1);
    Speichere(info.lWort[8], achse->lAP_stat_conf2_1_V4p0a);
}

// ---- drive-type texts -------------------------------------------------------------------

