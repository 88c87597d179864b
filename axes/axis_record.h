// The axis record: everything about one axis meets here (16 records, axis
// index 0..15; axis i is driven by CAN node record i).
//
// Handshake rules. Request bytes (bSchalteEin, bStarteAchse, ...) are set by
// programs, operating modes, servers and the control inputs, mostly to a
// reason code (1 operating modes and all-axes services, 2 slave mode,
// 3 sequence program, 4 PLC START/STOP input, 5 PLC ON/OFF input), and cleared
// by the axis state machine. Command bytes (bKVL...) are raised by the axis
// layer and cleared by the drive module, which answers by writing a result
// state into lStatus. Multi-byte values (targets, speeds) are written before
// the byte that makes them valid.
//
// The record has no lock: the cycle thread, the operating-mode thread, the
// interpreter and the server threads all touch it. Every field that more than
// one thread uses is therefore a std::atomic (sequentially consistent, so
// "value first, request byte last" holds). Plain fields are the text buffers,
// the drive settings restored once at start-up and the working data that only
// one drive module touches.
//
// Positions exist in drive increments (l...) and in user units (f...):
// user value = increments / fSkalierung. Speeds are increments per second
// unless stated. Times are stamps of the free-running 10-ms counter.
//
// Where a drive module or a program statement knows a field under another
// name, the field's comment gives that name.
#pragma once
#include <atomic>
#include <cstdint>

#include "can/classification.h"
#include "platform/shared.h"

constexpr int ANZAHL_ACHS_RECORDS = 16;
constexpr int ANZAHL_ACHS_STATUS = 136;        // axis states 0..135
constexpr int ANZAHL_ACHS_GRUPPEN = 4;         // axis groups 1..4
constexpr int ACHS_DATEI_TEXT_GROESSE = 22;    // drive-file name and date texts

// One entry of the drive state history that some drive modules keep.
struct tKvlStatusEintrag {
    std::atomic<uint32_t> Zeit;          // tick counter stamp
    std::atomic<int32_t> KvlStatus;      // the module's node state
    std::atomic<int32_t> KvlSubStatus;   // its sub-step
};

// One entry of the kinoTAR S2 RS232-unit job list.
struct RS232UnitEintrag {
    uint32_t lCommObjId;
    uint32_t lWert;
};

// One entry of the slave-mode command history of an axis (40 bytes).
struct tAchsHistorieEintrag {
    uint8_t cDaten[40];
};
// Byte offsets of the fields in cDaten (each stored in the machine's byte
// order, as memcpy of the value): the tick, the command block, the answer
// words and the actual position at the time of the entry, each named after the
// axis record's field it copies. The slave mode writes them, the axis units of
// the data server read them.
enum : int {
    ACHS_HISTORIE_ZEIT = 0,            // u32 tick counter
    ACHS_HISTORIE_KOMMANDO = 4,        // u16 wSlaveKommando
    ACHS_HISTORIE_EINGANG = 6,         // u16 wSlaveEingang
    ACHS_HISTORIE_ZIEL = 8,            // u32 fSlaveZielPosition (float bits)
    ACHS_HISTORIE_GESCHWINDIGKEIT = 12,  // u32 fSlaveGeschwindigkeit (float bits)
    ACHS_HISTORIE_RAMPE = 16,          // u32 fSlaveRampe (float bits)
    ACHS_HISTORIE_RESERVE = 20,        // u16 wSlaveReserve
    ACHS_HISTORIE_FEHLER = 22,         // u16 sSlaveFehler
    ACHS_HISTORIE_LETZTES_KOMMANDO = 24,  // u16 sSlaveLetztesKommando
    ACHS_HISTORIE_MELDUNG = 26,        // u16 sSlaveMeldung
    ACHS_HISTORIE_FREIGABE = 28,       // u16 sSlaveFreigabe
    ACHS_HISTORIE_ZUSTAND = 30,        // u16 sSlaveZustand
    ACHS_HISTORIE_FREI = 32,           // u32 not written
    ACHS_HISTORIE_IST_POSITION = 36,   // f32 fIstPosition
};
// Slave-mode input number written by the master for "no input": the master
// writes it 1-based, 0 is stored as this value and never names an input.
constexpr uint16_t SLAVE_KEIN_EINGANG = 0xFFFF;

struct AchsData {
    // ---- identity and state history --------------------------------------------------
    std::atomic<int32_t> lAntriebstyp;            // drive type code, 0 = no axis; 11..34
    std::atomic<uint8_t> FreigabeMode;            // enable mode 0..4 (axis parameter 49)
    std::atomic<uint8_t> bParameterUebernommen;   // the parameter set has been applied
                                                  // (drive modules: bAchsInitFreigabe)
    std::atomic<uint8_t> bHistorieAktiv;          // record the state history below; drive modules: bKvlHistorieAktiv
    std::atomic<uint8_t> cStatus[16];             // last 16 states (low byte), newest first
    std::atomic<uint32_t> lStatusZeit[16];        // tick stamp of each cStatus entry
    std::atomic<int32_t> lStatus;                 // axis state 0..135
    std::atomic<int32_t> lStatusVorher;           // state left at the last recorded transition
    std::atomic<int32_t> lStatusVorVorher;        // the state before lStatusVorher
    std::atomic<int32_t> lStatusGestoppt;         // state to return to after a stop (15, 25, 26, 37, 84, 100; 0 none)
    std::atomic<uint8_t> bOffDurch[8];            // off reasons, indexed by reason code
    std::atomic<uint8_t> bGestopptDurch[8];       // stop reasons, indexed by reason code
    int32_t lAchsIndex;                           // own axis index 0..15
    int32_t lKnotenIndex;                         // index of the node record that drives the axis (= lAchsIndex)

    // ---- requests and refusals ----------------------------------------------------------------
    std::atomic<uint8_t> bEinschaltenAbgelehnt;   // a switch-on request found reason 1, 3 or 5 set
    std::atomic<uint8_t> bStartAbgelehnt;         // a start-like request found stop reasons 1..5 set
                                                  // (programs: bStartAbgewiesen)
    std::atomic<uint8_t> bStopAnzeigeBlinken;     // the stopped-status output blinks
    std::atomic<uint8_t> bAusAnzeigeBlinken;      // the off-status output blinks
    std::atomic<uint8_t> bAnforderungReserve;     // cleared at initialisation
    std::atomic<int8_t> bSchalteEin;              // switch-on request (reason code); programs: cEinAnforderung
    std::atomic<int8_t> bSchalteAus;              // switch-off request (reason code); programs: cAusAnforderung
    std::atomic<int8_t> bMessmodeEin;             // enter measuring mode; programs: bDeaktivierAnforderung
    std::atomic<int8_t> bMessmodeAus;             // leave measuring mode with enable; programs: bAktivierAnforderung
    std::atomic<int8_t> bMessmodeBeenden;         // leave measuring mode to disabled (or safe)
    std::atomic<int8_t> bReset;                   // fault reset request
    std::atomic<int8_t> bStarteAchse;             // start the move to lZielPosition (reason code)
    std::atomic<int8_t> bSollGeladenWerden;       // load the target without starting
    std::atomic<int8_t> bGeladeneAchseSollGestartetWerden;  // start the loaded move (reason code)
    std::atomic<int8_t> bStoppeAchse;             // stop request (reason code)
    std::atomic<int8_t> bReferenzfahrt;           // homing request (reason code); programs: cReferenzfahrtAnforderung
    std::atomic<uint8_t> bReferenzfahrtGestartet; // homing mark: 1 when a homing run or set-home starts
    std::atomic<uint8_t> bReferenzfahrtFertig;    // homing mark: 0 when a homing run or set-home starts
    std::atomic<int8_t> bSetzeReferenzpunkt;      // set-home request (G26); programs: bReferenzpunktSetzenAnforderung
    std::atomic<int8_t> bFortsetzen;              // resume after a stop (reason code); programs: cFortsetzenAnforderung
    std::atomic<int8_t> bReferenzfahrtFortsetzen; // resume a stopped homing run (reason code)
                                                  // (programs: cReferenzfahrtFortsetzenAnforderung)
    std::atomic<int8_t> bUebernehmePositionUndEin;  // take the drive position over and become ready
                                                    // (programs: bAbbruchAnforderung)
    // Own displacement lock. One byte wide like the group locks, so that
    // pGruppenSperre can point at either.
    std::atomic<uint8_t> bVerschoben;
    std::atomic<int8_t> bWiederanlauf;            // a resume started the move again; programs: bFortsetzungLaeuft
    std::atomic<int8_t> bNeuStart;                // a start request started the move
    std::atomic<int8_t> bJogPositiv;              // jog positive (reason code)
    std::atomic<int8_t> bJogNegativ;              // jog negative (reason code)
    std::atomic<int8_t> bIpoStart;                // start interpolation
    std::atomic<int8_t> bIpoBeenden;              // end the running interpolation
    std::atomic<int8_t> bIpoAbbrechen;            // abort interpolation
    std::atomic<std::atomic<uint8_t>*> pGruppenSperre;         // the displacement lock that applies
                                                               // (programs: pSperrByte)
    std::atomic<std::atomic<int32_t>*> pGruppenStatus;         // own slot in the group's state table
    std::atomic<std::atomic<int32_t>*> pGruppenStatusTabelle;  // the group's 16-slot state table
    std::atomic<uint8_t> cAchsParameter33;        // axis parameters 33, 34, 35 for the drive modules
    std::atomic<uint8_t> cAchsParameter34;
    std::atomic<uint8_t> cAchsParameter35;
    std::atomic<uint32_t> lAnforderungsWort[4];   // cleared at initialisation

    // ---- drive command bytes (raised by the axis layer, cleared by the drive module) ----------
    std::atomic<uint8_t> bKVLStarteHoleSlaveDeviceType;  // identify the drive
    std::atomic<uint8_t> bKVLPruefeObSlaveDa;            // check that the drive is present (answer 4)
    std::atomic<uint8_t> bKVLStarteInitialisierung;      // initialise the drive (answer 6)
    std::atomic<uint8_t> bKVLMacheFreigabe;              // 1 enable (11), 2 enable and leave measuring mode (65), 3 gantry partner
    std::atomic<uint8_t> bKVLMacheZuruecksetzenFreigabe; // 1 disable (39), 2 disable into measuring mode (61)
    std::atomic<uint8_t> bKVLMacheResetLeistungsteil;    // reset the power stage (78)
    std::atomic<uint8_t> bKVLNeueAchsparameter;          // parameters changed (type 16: 2 at rest, 3 moving)
    std::atomic<uint8_t> bKVLSendeParameter;             // sequence command: send one drive parameter
                                                         // (programs: bAntriebsParameterSchreiben)
    std::atomic<uint8_t> bKVLNeueRampen;                 // new ramps at rest
    std::atomic<uint8_t> bKVLNeueRampenBeimFahren;       // new ramps during a move
    std::atomic<uint8_t> bKVLNeueGeschwindigkeit;        // new speed in lKVLAktuellFrequenz
    std::atomic<uint8_t> bKVLLadeAntriebsDatei;          // load the ZDR drive parameter file
                                                         // (drive modules: bKVLNeueAntriebsDatei)
    std::atomic<uint8_t> bKVLHoleParameter;              // sequence command: read one drive parameter
                                                         // (programs: bAntriebsParameterLesen)
    std::atomic<uint8_t> bKVLParameterUebertragen;       // send the parameters (type 34: read the travel range)
                                                         // (drive modules: bKVLLeseVerfahrBereich)
    std::atomic<uint8_t> bKVLLadeZielPosition;           // load lZielPosition without starting
    std::atomic<uint8_t> bKVLStarteAchse;                // start the move (answers 18, 19)
    std::atomic<uint8_t> bKVLStarteGeladeneAchse;        // start the loaded move
    std::atomic<int8_t> bKVLSollGestopptWerden;          // stop: reason code or 1 (3, 5, 7 quick stop)
    std::atomic<uint8_t> bKVLSollGestopptWerden2;        // stop by the second input-stop channel
    std::atomic<int8_t> bKVLMacheReferenzfahrt;          // 1 homing run, 2 set home
    std::atomic<int8_t> bKVLReferenzfahrtArt;            // kind of the current homing run
    std::atomic<int8_t> bKVLJogPositiv;
    std::atomic<int8_t> bKVLJogNegativ;
    std::atomic<uint8_t> bKVLIpoStart;            // drive modules: bKVLStarteIpo
    std::atomic<uint8_t> bKVLIpoStop;             // drive modules: bKVLStoppeIpo
    std::atomic<uint8_t> bKVLIpoFortsetzen;       // drive modules: bKVLSetzeIpoFort
    std::atomic<uint8_t> bKVLIpoBeenden;          // drive modules: bKVLBeendeIpo
    std::atomic<uint8_t> bKVLIpoAbbrechen;        // drive modules: bKVLBrecheIpoAb
    std::atomic<int8_t> bKVLGantryAuftrag;               // gantry coupling order 2, 11, 12
                                                         // (drive modules: cKVLSynchronisation)
    std::atomic<uint8_t> bKVLGantrySchleppfehler;        // gantry following-error flag of the kinoTAR S2 module

    // ---- drive-side values (written by the drive modules and their parsers) -------------------
    std::atomic<uint32_t> lKVLControlwort;        // controlword sent by the CiA-402 RPDO1 senders
    std::atomic<int32_t> lKVLZielPosition;        // target as sent to the drive (increments)
    std::atomic<int32_t> lKVLIstPosition;         // actual position from the drive (increments)
    std::atomic<int32_t> lKVLAktuellFrequenz;     // speed value to send, in the drive type's unit
    std::atomic<uint16_t> wKVLFrequenzHigh;       // types 11, 23: (increments/s / 10) bits 16..31
                                                  // (drive modules: wKVLGeschwindigkeitHigh)
    std::atomic<uint16_t> wKVLFrequenzLow;        // ... bits 0..15; drive modules: wKVLGeschwindigkeitLow
    std::atomic<int32_t> lKVLBeschleunigung;      // ramps in the drive's unit
    std::atomic<int32_t> lKVLVerzoegerung;
    std::atomic<int32_t> lKVLNotVerzoegerung;     // quick-stop deceleration; drive modules: lKVLStopVerzoegerung
    std::atomic<int32_t> lKVLReferenzGeschwindigkeit1;  // homing speeds in the drive's unit
                                                        // (drive modules: lReferenzfahrtGeschwindigkeit1)
    std::atomic<int32_t> lKVLReferenzGeschwindigkeit2; // drive modules: lReferenzfahrtGeschwindigkeit2
    std::atomic<uint8_t> bKVLNeueIstPosition;     // a new actual position arrived (position parser)
                                                  // (drive modules: bKVLPositionEmpfangen)
    std::atomic<int8_t> cKVLSyncZaehler;          // SYNC periods without position answer
                                                  // (drive modules: bKVLSyncZaehler)
    std::atomic<uint8_t> bKVLSyncTimeout;         // the SYNC answer supervision tripped
    std::atomic<uint32_t> lTimeBeiSyncMessageErkannt;   // tick of the last SYNC answer
    std::atomic<uint32_t> lTimeAchseIstInitialisiert;   // stamp when the axis became initialised
    std::atomic<uint16_t> sEmergencyErrorCode;    // last EMCY error code
    std::atomic<uint8_t> cErrorRegister;          // EMCY error register
    std::atomic<uint8_t> cKategorieError;         // EMCY category byte
    std::atomic<uint8_t> bEmergencyEmpfangen;     // an EMCY frame was received
    std::atomic<uint32_t> lKVLDiagnoseWort;       // cleared at initialisation; shown by the PC tool's dump
    std::atomic<uint16_t> sKVLStatus;             // drive status word
    std::atomic<uint16_t> sKVLStatusAlt;          // previous status word
    std::atomic<uint8_t> bKVLModesOfOperation;    // modes-of-operation display
    std::atomic<uint8_t> cKVLHauptzustand;        // main state of the linear-motor drives
                                                  // (drive modules: cKVLHauptZustand)
    std::atomic<uint8_t> bKVLZusatzStatus;        // working bytes of the drive modules
    std::atomic<uint8_t> cKVLFahrbefehlEcho;
    std::atomic<uint8_t> cKVLFahrauftragZaehler;  // motion-command counter of the linear-motor drives
                                                  // (drive modules: cKVLFahrbefehlZaehler)
    std::atomic<uint16_t> cErrorcode;             // the drive's own error code
    std::atomic<uint16_t> sWarnings;              // the drive's warning word
    std::atomic<uint32_t> lKVLTrennzeit;          // cleared at initialisation (module wait between enable steps)
    std::atomic<uint8_t> bKVLReferenziert;        // the drive reports homing done
    std::atomic<uint8_t> bKVLInPosition;          // the drive reports target reached
    std::atomic<uint8_t> bKVLLaeuft;              // the drive reports moving
    std::atomic<uint8_t> bKVLFehler;              // the drive reports a fault
    std::atomic<uint8_t> bKVLEndschalterPositiv;  // positive limit switch active
    std::atomic<uint8_t> bKVLEndschalterNegativ;  // negative limit switch active
    std::atomic<uint8_t> bKVLAntriebReferenziert; // working bytes of the drive modules (7)
    std::atomic<uint8_t> bKVLHerstellerStatusBit8;
    std::atomic<uint8_t> bKVLInterlock;           // interlock bit of the kinoTAR S2 drive (slave-mode enable condition)
    std::atomic<uint8_t> bKVLAktualisiereSynchronlage; // programs: bSynchronlageAnforderung
    std::atomic<uint8_t> bKVLNachParameterUebertragung;
    std::atomic<uint8_t> bKVLArbeitsByte6;
    std::atomic<uint8_t> bKVLArbeitsByte7;
    std::atomic<int32_t> lKVLFehlerNummer;        // drive or axis error number (also 582)
    std::atomic<uint8_t> bKVLFehlerReserve;       // cleared at initialisation
    // A single SDO access to the drive requested by sequence commands.
    std::atomic<uint8_t> bParameterSubIndex;      // programs: cAntriebsParameterSubIndex
    std::atomic<uint8_t> bParameterGroesse;       // programs: cAntriebsParameterGroesse
    std::atomic<uint8_t> bSdoDienstSchreiben;     // write request
    std::atomic<uint8_t> bSdoDienstLesen;         // read request
    std::atomic<uint8_t> cAntriebsParameterUmrechnung;  // conversion of a program's drive parameter read (0, 1 divide, 2 multiply)
    std::atomic<int32_t> lAntriebsParameterFaktor;      // factor of that conversion
    std::atomic<int32_t> lParameterIndex;         // parameter index of the send/read-parameter commands
                                                  // (programs: lAntriebsParameterIndex)
    std::atomic<int32_t> lParameterWert;          // value written or read; programs: lAntriebsParameterWert
    std::atomic<uint8_t> bDigitaleAusgaengeSenden;  // the drive's digital outputs are to be sent
                                                    // (drive modules: bKVLNeueDigitaleAusgaenge)
    std::atomic<int32_t> lKvlVerfahrBereichMin;   // travel range in increments
    std::atomic<int32_t> lKvlVerfahrBereichMax;
    std::atomic<int32_t> DrehzahlProMinuteLinkslaufMax;  // maximum speed in reverse, from the drive
    std::atomic<int32_t> lKVLObjekt2004;          // QJRT: object 0x2004 as read during homing
    std::atomic<int32_t> lKVLObjekt2020;          // QJRT: objects 0x2020 and 0x2021 read with the travel range
    std::atomic<int32_t> lKVLObjekt2021;
    std::atomic<uint32_t> lPositionsFenster;      // working word of the CiA-402 modules (drive's position window)
    std::atomic<int8_t> bKVLParameterGeaendert;   // the PC tool wrote an axis parameter
                                                  // (drive modules: bAchsParameterGeschrieben)

    // ---- settings from the axis parameter set, control inputs -----------------------------------
    std::atomic<int32_t> Einschaltverfahrmode;    // axis parameter 50, 0..4
    std::atomic<int32_t> lEinschaltVerzoegerung;  // 10-ms units, at least 2
    std::atomic<int32_t> lAusschaltVerzoegerung;  // 10-ms units, at least 1
    std::atomic<int32_t> lBremsVerzoegerung;      // 10-ms units (10)
    std::atomic<uint32_t> lKVLArbeitsWort2;       // working word of the CiA-402 modules
    std::atomic<uint8_t> cAchsParameter56;        // axis parameter 56
    std::atomic<uint8_t> bSteuerEingaengeAktiv;   // at least one control input configured
    std::atomic<uint8_t> bErsteEinschaltung;      // the next switch-on only records the position
    std::atomic<float> fVerschiebungsFenster;     // displacement window (user units, axis parameter 51)
                                                  // (drive modules: fEinschaltToleranz)
    std::atomic<int32_t> lAchsGruppe;             // axis group 1..4, other values none
    std::atomic<uint8_t> bSteuerEingaengeAusMerkern;  // control inputs and status outputs are markers
    // The four control inputs: bit number (1-based, 0 none), its 16-bit word
    // (read with Lade), its mask. The word pointers always point somewhere.
    std::atomic<int32_t> lStopEingang;
    std::atomic<const uint16_t*> pStopEingangWort;
    std::atomic<uint16_t> wStopEingangMaske;
    std::atomic<int32_t> lStartEingang;
    std::atomic<const uint16_t*> pStartEingangWort;
    std::atomic<uint16_t> wStartEingangMaske;
    std::atomic<int32_t> lAusEingang;
    std::atomic<const uint16_t*> pAusEingangWort;
    std::atomic<uint16_t> wAusEingangMaske;
    std::atomic<int32_t> lEinEingang;
    std::atomic<const uint16_t*> pEinEingangWort;
    std::atomic<uint16_t> wEinEingangMaske;
    std::atomic<int32_t> lGestopptAusgang;        // output/marker showing "stopped" (0 none)
    std::atomic<int32_t> lAusAusgang;             // output/marker showing "off"
    std::atomic<int32_t> lSafeAusgang;            // safe output
    std::atomic<uint16_t> wStopEingangAlt;        // last masked input values; 0xFFFF forces a re-evaluation
    std::atomic<uint16_t> wStartEingangAlt;
    std::atomic<uint16_t> wAusEingangAlt;
    std::atomic<uint16_t> wEinEingangAlt;
    std::atomic<uint32_t> lKVLArbeitsWort3;       // working word of the CiA-402 modules

    // ---- positions, limits, speeds and scale -------------------------------------------------------
    std::atomic<int32_t> lIstPosition;            // actual position (increments)
    std::atomic<float> fIstPosition;              // actual position (user units)
    std::atomic<int32_t> lZielPosition;           // target (increments)
    std::atomic<float> fZielPosition;             // target (user units, without offset)
    std::atomic<float> fGespeichertePosition;     // position at switch-off/stop/switch-on (with offset)
    // Home position (axis parameter 61) in increments; drive modules:
    // lReferenzPosition. The RQ3, vennaFLUX, QJRT and kinoTAR S2 list
    // builders recompute it from the position of the run they load, the
    // set-home position for a set-home.
    std::atomic<int32_t> lReferenzpunkt;
    std::atomic<float> fReferenzpunkt;            // drive modules: fReferenzfahrtPosition
                                                  // (programs: fReferenzfahrtPosition)
    // The set-home position in user units: the position that the next
    // set-home request gives the axis. G26 and the PC tool's manual mode
    // write it, the drive modules' set-home lists read it; a homing run goes
    // to the home position above instead.
    // (drive modules: fReferenzpunktPosition; programs: fReferenzPosition)
    std::atomic<float> fReferenzSetzPosition;
    std::atomic<float> fSoftwareEndlageMin;       // software limits (axis parameters 7, 8)
    std::atomic<float> fSoftwareEndlageMax;
    std::atomic<float> fPositionsOffset;          // added to every position read out
    std::atomic<float> fReferenzOffset;           // home offset (axis parameter 32)
    std::atomic<int32_t> lReferenzOffset;
    std::atomic<uint8_t> cAchsParameter29;        // axis parameter 29
    std::atomic<uint8_t> bPositionGueltig;        // the position is valid
    std::atomic<uint8_t> bReferenziert;           // the axis is referenced; programs: bAchseReferenziert
    std::atomic<int8_t> bAbsolutGeber;            // the drive has an absolute encoder; drive modules: cAbsolutGeber
    std::atomic<uint8_t> bReferenzReserve1;       // cleared at initialisation
    std::atomic<int8_t> bReferenzErhalten;        // the reference survives a restart
    std::atomic<uint8_t> bReferenzReserve2;       // cleared at initialisation
    std::atomic<uint32_t> lGespeicherteReferenz[7];  // retained reference data (full reset only)
    std::atomic<uint8_t> bGespeicherteReferenz;
    std::atomic<uint8_t> bReferenzGespeichert;    // a retained reference is valid
    std::atomic<uint8_t> cPositionsReserve[8];    // cleared at initialisation
    std::atomic<uint32_t> lPositionsReserve[2];
    std::atomic<uint8_t> cPcAchsMerker;           // only the PC tool reads and writes it
    std::atomic<int8_t> bG210Modus;               // set and cleared by G210 / G213; programs: bOhneInPositionWarten
    std::atomic<int8_t> bAbsolutMass;             // targets absolute (1) or relative (0)
    std::atomic<int8_t> cFahrtrichtung;           // direction of the last target: 1 positive
                                                  // (drive modules: bKVLFahrtrichtungPositiv;
                                                  // programs: bFahrtrichtungPositiv)
    std::atomic<int8_t> bDrehrichtungUmkehr;      // axis parameter 23 (types 11 and 23)
                                                  // (drive modules: cDrehrichtungUmkehren)
    std::atomic<int8_t> cEndschalterOption;       // axis parameter 27 (type 16 limit switches)
    std::atomic<int8_t> bEndschalterPolaritaet;   // axis parameter 31; drive modules: cEndschalterPolaritaet
    std::atomic<int32_t> lReferenzfahrtMethode;   // homing method (axis parameter 22)
    std::atomic<uint8_t> cAchsParameter24;        // axis parameter 24 as 0/1
    std::atomic<uint8_t> cAchsParameter24b;       // axis parameter 24 as 0/1 (second copy)
    std::atomic<int8_t> cAchsParameter30;         // axis parameter 30
    std::atomic<int8_t> bMesswertSperre;          // measured values are being cleared
    std::atomic<uint8_t> bMesswertReserve;        // cleared at initialisation
    std::atomic<int32_t> lAchsParameter14;        // axis parameter 14
    std::atomic<float> fInkrementeProUmdrehung;   // axis parameter 25 as float; drive modules: fGeberInkremente
    std::atomic<int32_t> lInkrementeProUmdrehung; // encoder increments per revolution (axis parameter 25)
                                                  // (drive modules: lGeberInkremente)
    std::atomic<int32_t> lS2Wert;                 // kinoTAR S2 value read by the PC tool
    std::atomic<int32_t> lMessposition;           // measured position latched by the kinoTAR S2 module
    std::atomic<uint32_t> lMessReserve;           // cleared at initialisation
    std::atomic<int32_t> lEingangsStop2Modus;     // input-stop channels: 0 off, 1 armed, 2 armed for the move, 4 tripped
                                                  // (programs: lStartBedingungB)
    std::atomic<int32_t> lEingangsStop1Modus;     // programs: lStartBedingungA
    std::atomic<const uint16_t*> pEingangsStopWort;  // input word watched by the input stop
                                                     // (programs: pStartBedingungWort)
    std::atomic<int8_t> cEingangsStopBit;         // bit 0..15; programs: cStartBedingungBit
    std::atomic<int8_t> cEingangsStopPegel;       // the level that does not stop; programs: cStartBedingungWert
    std::atomic<int8_t> bEingangsStopAusgeloest;  // an input stop tripped during the last move
                                                  // (programs: bStartBedingungVerletzt)
    std::atomic<uint8_t> cSystemOperandByte;      // read by the system operands
    std::atomic<uint32_t> lParameterWorte[7];     // cleared by parameter application
    std::atomic<float> fGeschwindigkeit;          // last speed set (user units per second)
    std::atomic<float> fVerfahrGeschwindigkeit;   // axis parameter 0 (maximum traverse speed)
                                                  // (drive modules: fMaxGeschwindigkeit)
    std::atomic<float> fReferenzGeschwindigkeit;  // axis parameter 1
    std::atomic<float> fSchleichgangBegrenzt;     // creep speed limited to one revolution per second
    std::atomic<float> fManuellGeschwindigkeit;   // axis parameter 2
    std::atomic<float> fSchleichgangGeschwindigkeit;  // axis parameter 3
    std::atomic<float> fStartStopGeschwindigkeit;
    std::atomic<float> fBeschleunigung;           // axis parameter 5
    std::atomic<float> fOffRampe;                 // axis parameter 65
    std::atomic<float> fBeschleunigungAktuell;    // acceleration in use: axis parameter 5 until a ramp service sets
                                                  // another (drive modules: fBeschleunigung)
    std::atomic<float> fSkalierung;               // increments per user unit
    std::atomic<uint16_t> sEinheitenAuswahl;      // axis parameter 28
    std::atomic<int32_t> lInPositionsFenster;     // in-position window (increments)
    std::atomic<int32_t> lMaxGeschwindigkeitTyp;  // speed limits of the drive type (increments/s)
    std::atomic<int32_t> lMinGeschwindigkeitTyp;
    std::atomic<int32_t> lGeschwindigkeit;        // current traverse speed (increments/s)
    std::atomic<int32_t> lMaxGeschwindigkeit;     // axis parameter 0 x scale; drive modules: lGeschwindigkeitMax
    std::atomic<int32_t> lReferenzGeschwindigkeit;
    std::atomic<int32_t> lHandGeschwindigkeit;
    std::atomic<int32_t> lSchleichGeschwindigkeit;
    std::atomic<int32_t> lStartStopGeschwindigkeit; // drive modules: lGeschwindigkeitParameter4
    std::atomic<int32_t> lBeschleunigungInkremente;  // axis parameter 5 x scale / 1000
    std::atomic<int32_t> lOffRampe;               // axis parameter 65 x scale / 1000
    std::atomic<int32_t> lBetragInkremente;       // absolute distance in increments (G101 family)
    std::atomic<float> fMaxWegPositiv;            // travel limits in user units
    std::atomic<float> fMaxWegNegativ;
    std::atomic<uint32_t> lStatusZeitstempel;     // stamp of the current timed state (10-ms counter)
    std::atomic<int32_t> lCountdown;              // interpolation restart / in-position window countdown

    // ---- drive files --------------------------------------------------------------------------------
    std::atomic<uint8_t> bAntriebsDateiGeladen;
    std::atomic<int32_t> lAntriebsDateiModus;     // axis parameter 64
    char acAntriebsDateiName[ACHS_DATEI_TEXT_GROESSE];
    char acAntriebsDateiDatum[ACHS_DATEI_TEXT_GROESSE];     // date from the file
    char acAntriebsDateiDatumAlt[ACHS_DATEI_TEXT_GROESSE];  // date last sent to the drive
                                                            // (drive modules: acAntriebsDateiDatumGesendet)
    std::atomic<uint8_t> cDateiReserve[3];        // cleared at initialisation
    std::atomic<uint32_t> lDateiReserve[2];
    std::atomic<float> fAchsParameter9Kopie;      // copies of axis parameters 9 and 10 after application
    std::atomic<float> fAchsParameter10Kopie;
    std::atomic<int32_t> lAntriebsNennwert;       // a constant of the drive type
    std::atomic<uint32_t> lS2Reserve;             // cleared at initialisation
    std::atomic<uint32_t> lMotorNennstrom;        // written by the kinoTAR S2 module
    std::atomic<int32_t> lSynchronlage;           // synchronous position of the kinoTAR S2 drive
    std::atomic<int32_t> lPositionDemandValue;    // demand position of the drive (increments)
    // Requests of sequence commands to the kinoTAR S2 module (cleared by it).
    std::atomic<uint8_t> bG143Anforderung;
    std::atomic<uint8_t> bG142Anforderung;
    std::atomic<uint8_t> bKVLNeuerStromwert;      // a new current value is being transferred
    std::atomic<uint8_t> bKVLHoleMessposition;    // a measurement is pending; programs: bMesspositionAnforderung
    std::atomic<int32_t> lNeuerStromwert;         // the current value to send (per cent of rated current)
    std::atomic<int32_t> lStromwert;              // the value written to the drive
    std::atomic<uint8_t> bStromwertGesendet;      // a current setting reached the drive: the
                                                  // axis-parameter list sends it again
    std::atomic<uint8_t> bGantryFolger;           // follows its gantry partner (targets from demand position)

    // ---- drive settings kept in the configuration block ------------------------------------------
    // The CommObj list lies inside the axis's AchsDatenblock; its location and
    // the locations of the values of CommObj 39, 38 and 822 are byte offsets
    // within that block, so a new process finds the same list.
    uint8_t bCommObjListeAngelegt;
    uint32_t lAnzahlCommObj;
    uint32_t lCommObjListeOffset;                 // the list pCommObjListe, kept as an offset
    uint32_t lCommObjWert39;                      // the value pCommObjWert39, kept as an offset
    uint32_t lCommObjWert38;                      // the value pCommObjWert38, kept as an offset
    uint32_t lCommObjWert822;                     // the value pCommObjWert822, kept as an offset
    std::atomic<uint32_t> lAchsEinstellung[4];    // copied at start-up from the configuration block
    uint32_t lAP_stat_conf2_1;                    // drive configuration words of the kinoTAR S2 drive
    uint32_t lAP_stat_conf2_1_V4p0a;
    std::atomic<int32_t> lParameterMinusEins[2];  // set to -1 by parameter application
    std::atomic<int32_t> lIpoNeustartVerzoegerung;  // cycles before interpolation resumes after a stop
    std::atomic<uint32_t> lIpoReserve;            // cleared at initialisation

    // ---- gantry coupling ---------------------------------------------------------------------------
    std::atomic<uint8_t> cGantryRolle;            // axis parameter 66
    std::atomic<uint8_t> cKopplungsArt;           // 0 none, 1..7 coupled kinds
    std::atomic<uint8_t> bGantryMaster;
    std::atomic<uint8_t> bGantrySlave;            // programs cannot move it
    std::atomic<uint8_t> bGantryGekoppelt;        // the axis belongs to a coupled pair
    std::atomic<int8_t> bGantryReferenziert;      // the coupled pair is referenced
    std::atomic<float> fAchsParameter70;
    std::atomic<AchsData*> pGantryMaster;         // on a slave: the master's record; drive modules: pGantryMasterAchse
    std::atomic<AchsData*> pGantrySlave;          // on a master: the slave's record; drive modules: pGantrySlaveAchse
    std::atomic<int32_t> lGantryPhase;            // 0, 1, 2
    std::atomic<int32_t> lKopplungsEingang;       // coupling input bit (axis parameter 68)
    std::atomic<int32_t> lKopplungsAusgang;       // coupling output bit (axis parameter 69)
    std::atomic<const uint16_t*> pKopplungsEingangWort;
    std::atomic<uint16_t> wKopplungsAusgangAlt;   // last output value written (0xFF/0xFFFF force a write)
    std::atomic<uint16_t> wKopplungsEingangMaske;
    std::atomic<uint8_t> bStopNachKopplung;       // the stop came from the coupling-role stop service
    std::atomic<uint8_t> bGantryReferenzfahrt;    // a coupled gantry homing is running
    std::atomic<uint8_t> cBetriebsartByte;        // used by the operating modes
    std::atomic<uint8_t> cAchsParameter71;
    std::atomic<uint32_t> lBetriebsartWorte[2];   // used by the operating modes and the CiA-402 modules
    std::atomic<uint8_t> bCommObj548Bit7Loeschen; // axis parameter 73
    std::atomic<int8_t> cCommObj1475Bit8Setzen;   // kinoTAR S2: axis parameter 75
    std::atomic<int32_t> lCommObj1476Wert;        // axis parameter 74 x 92682.0
    std::atomic<int32_t> lCommObj1477Wert;        // axis parameter 76 x 10000.0
    std::atomic<uint8_t> cAchsParameter77;
    std::atomic<int32_t> lMotorVarianteEingang1;  // input bits that select the motor variant (0 none)
    std::atomic<int32_t> lMotorVarianteEingang2;
    std::atomic<int32_t> lMotorVarianteEingang3;
    std::atomic<int32_t> lMotorVariante;          // 0..7
    std::atomic<uint8_t> bSperreCode688;          // kinoTAR S2 flags cleared at switch-on and end of homing
    std::atomic<uint8_t> bSperreCode689;
    RS232UnitEintrag atRS232UnitsListe[16];       // RS232-unit job list of the kinoTAR S2 drive
    RS232UnitEintrag* pRS232UnitsEintrag;         // next entry to send
    int32_t lAnzahlRS232Units;                    // entries left
    std::atomic<uint8_t> bKVLNeueRS232Units;      // send the computed unit list
    std::atomic<uint8_t> bKVLRS232UnitsStandard;  // send the standard unit list
    std::atomic<int32_t> lPositionsBereichMin;    // axis parameters 82 and 83 x scale
    std::atomic<int32_t> lPositionsBereichMax;
    std::atomic<uint16_t> wRundachsModus;         // axis parameter 84: 4/5 rotary axis
    std::atomic<uint16_t> sAchsParameter85;
    std::atomic<uint8_t> bInPositionsFensterPruefen;  // axis parameter 86
    std::atomic<uint8_t> bKVLZielRelativZurSynchronlage;  // kinoTAR S2: targets relative to the synchronous position
                                                          // (programs: bSynchronBetrieb)
    std::atomic<uint8_t> bKVLSynchronlageGueltig;  // kinoTAR S2: the synchronous position has been read
                                                   // (programs: bSynchronlageGueltig)
    std::atomic<uint16_t> wHandModusWort;         // manual-mode and slave-mode working fields
    std::atomic<uint32_t> lHandModusWort;
    std::atomic<int16_t> sSBStatusArray[3];       // status words of the kinoTAR S2 drive (PC tool)
    std::atomic<int32_t> lSBArrayStatZeitArray[3];
    // Slave mode: the master's command block, written by the data server's
    // axis units, and the answer words of the slave automaton.
    std::atomic<uint16_t> wSlaveKommando;         // command word
    std::atomic<uint16_t> wSlaveEingang;          // input of commands 8 and 9, 0-based
    std::atomic<float> fSlaveZielPosition;        // target in user units (commands 6 to 9)
    std::atomic<float> fSlaveGeschwindigkeit;     // speed of the moves
    std::atomic<float> fSlaveRampe;               // acceleration and deceleration of the moves
    std::atomic<uint16_t> wSlaveReserve;          // spare word, always 0
    std::atomic<int16_t> sSlaveFehler;            // result of the axis service that refused the last move
    std::atomic<int16_t> sSlaveLetztesKommando;   // the command word as last taken
    std::atomic<int16_t> sSlaveMeldung;           // status word to the master
    std::atomic<int16_t> sSlaveFreigabe;          // 1 when the axis may run in slave mode
    std::atomic<int16_t> sSlaveZustand;           // state of the slave automaton
    // The last 16 states of the slave automaton with the command word and the
    // tick of each, newest first (recorded while bHistorieAktiv is set).
    std::atomic<uint16_t> wSlaveKommandoHistorie[16];
    std::atomic<uint16_t> wSlaveZustandHistorie[16];
    std::atomic<uint32_t> lSlaveZustandZeit[16];
    tAchsHistorieEintrag AchsHistorie[20];        // slave-mode command history
    std::atomic<uint32_t> lAchsHistorieIndex;
    // The PC tool's manual mode: homed by a homing run started there, and the
    // position snapshot (demand and actual position). The position that the
    // next set-home gives the axis is fReferenzSetzPosition.
    std::atomic<uint8_t> bManuellReferenziert;
    std::atomic<int32_t> lManuellDemandPosition;
    std::atomic<float> fManuellIstPosition;       // drive modules: fIstPositionBezug
    std::atomic<uint8_t> cS2Reserve;              // cleared at initialisation
    std::atomic<uint8_t> bSkalierungAusWahl;      // axis parameter 91: scale from parameter 96; ramps as floats
                                                  // (drive modules: bWerteAlsFloat)
    std::atomic<uint8_t> cAchsParameter92;        // axis parameter 92 set
    // Axis parameters 93 to 104 for the kinoTAR S2 module; the last six are
    // its position, speed and acceleration factors.
    std::atomic<float> fS2Parameter93;
    std::atomic<float> fS2Parameter94;
    std::atomic<float> fS2Parameter95;
    std::atomic<float> fS2Parameter96;
    std::atomic<float> fS2Parameter97;
    std::atomic<float> fS2Parameter98;
    std::atomic<float> fPositionsFaktorZaehler;
    std::atomic<float> fPositionsFaktorNenner;
    std::atomic<float> fGeschwindigkeitsFaktorZaehler;
    std::atomic<float> fGeschwindigkeitsFaktorNenner;
    std::atomic<float> fBeschleunigungsFaktorZaehler;
    std::atomic<float> fBeschleunigungsFaktorNenner;
    std::atomic<int16_t> sKVLStatusKopie;         // copies of kinoTAR S2 status values (PC tool)
    std::atomic<uint8_t> bKVLInterlockKopie;
    std::atomic<uint8_t> bKVLReglerfreigabeMoeglichKopie;
    std::atomic<uint8_t> bAnalogEingangZyklisch;  // the kinoTAR S2 drive sends analogue input 0 cyclically
                                                  // (drive modules: bTPDO4Option)
    std::atomic<uint8_t> bTPDO4Empfangen;         // new TPDO4 data (system operands)
    std::atomic<int32_t> AnalogInput0;
    std::atomic<int32_t> TorqueActualValue;
    std::atomic<uint32_t> lDigitalAusgangMaske;   // digital-output mask of the drive
                                                  // (drive modules: lDigitalAusgaengeMaske)
    tKvlStatusEintrag KvlStatus[20];              // drive state history, newest first
    std::atomic<uint8_t> bProfilTyp;              // motion profile type sent as 0x6086 (0 trapezoidal)
    // kinoTAR S2 drive values.
    std::atomic<uint8_t> cGeberKlasse;            // encoder class 0 (no information), 1, 2, 3
    std::atomic<uint32_t> lGeberTyp;              // CommObj 731 as read
    std::atomic<uint32_t> lGeberTypMaske;         // its top byte
    std::atomic<int32_t> lInterlockZaehler;       // calls seen with bKVLInterlock set
    std::atomic<uint8_t> bKVLReglerfreigabeMoeglich;  // drive status bits (TPDO2, 0x2000:1)
    std::atomic<uint8_t> bKVLEndstufeFreigegeben;
    std::atomic<uint8_t> bKVLSchleppfehler;       // statusword bit 13
    std::atomic<int8_t> bKVLG123Quickstopp;       // quick stop of the running move by G123
    std::atomic<float> fBeschleunigungParameter;  // ramps of the axis-parameter list in float mode
    std::atomic<int32_t> lQuickStopVerzoegerung;  // quick-stop deceleration in float mode
    std::atomic<uint32_t> lStromwertAchsparameter;  // current value of the axis parameters (0x2415:2)
    std::atomic<uint16_t> lBetriebsartCodeAutomatik;  // 0x6510:0x20 in the automatic operating states
    std::atomic<uint16_t> lBetriebsartCodeSonst;      // ... in the others
    std::atomic<uint8_t> bAbsolutDatenGespeichert;    // the homed position is stored in the encoder
    // Homing speeds sent in float mode (bSkalierungAusWahl), converted to
    // integer, in place of lKVLReferenzGeschwindigkeit1/2.
    std::atomic<float> fReferenzfahrtGeschwindigkeit1;
    std::atomic<float> fReferenzfahrtGeschwindigkeit2;
    // Counted by a drive module at each answered step of a switch-on wait it
    // bounds itself (kinoTAR S2: each answered read of the drive status while
    // it still has reads left); the operating mode's switch-on bound starts
    // anew when it moves. Only its changes count, so no reset touches it.
    std::atomic<uint32_t> lEinschaltFortschritt;
};

extern AchsData atA[ANZAHL_ACHS_RECORDS];

// Displacement locks of the axis groups 1..4 (system markers 207..210);
// an axis without a group uses its own bVerschoben.
extern std::atomic<uint8_t> AchsGruppenSperre[ANZAHL_ACHS_GRUPPEN];
// State tables of the axes: list 0 for the ungrouped axes, lists 1..4 for the
// groups; the state machine copies each axis's state into its slot.
extern std::atomic<int32_t> AchsGruppenStatusTabelle[ANZAHL_ACHS_GRUPPEN + 1][ANZAHL_ACHS_RECORDS];
// A word holding 0 that pointer fields with nothing to point at aim at.
extern uint16_t AchsDummyWort;
// The four axis indexes (-1 none) of the axes that interpolate together;
// written by the interpolation commands, read by the axis state machine,
// reset to -1 with the axis records.
extern std::atomic<int32_t> IpoAchsenTabelle[4];

// Reads a 16-bit input or marker word through one of the record's word
// pointers (pStopEingangWort, pKopplungsEingangWort, ...); 0 for none.
inline uint16_t LeseAchsWort(const uint16_t* wort) { return wort != nullptr ? Lade(*wort) : 0; }

// The number of configured axes (axis count of Systemkonfiguration, at most 16).
int32_t AnzahlKonfigurierteAchsen();

// Float to signed 32-bit: truncated toward zero, saturated at the limits,
// NaN gives 0. Every conversion of a computed position, speed or ramp into
// increments goes through it.
constexpr int32_t SaettigeZuInt32(double wert) {
    if (!(wert == wert)) return 0;  // NaN
    if (wert >= 2147483647.0) return INT32_MAX;
    if (wert <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(wert);
}
// A 64-bit intermediate into signed 32 bits, saturated.
constexpr int32_t SaettigeInt64ZuInt32(int64_t wert) {
    return wert > INT32_MAX ? INT32_MAX : (wert < INT32_MIN ? INT32_MIN : static_cast<int32_t>(wert));
}

// ---- drive-type groups ---------------------------------------------------------------------

// The kinoTAR S2 types: IstKinoTarS2Typ (can/classification.h).
// LinMot types 11 and 23.
constexpr bool IstLinMotTyp(int32_t typ) { return typ == 11 || typ == 23; }
// True for the drive types that have a drive module (11, 12, 15, 16, 22, 23,
// 30-32, 34 and the kinoTAR S2 types); 13, 14 and 26 have none.
constexpr bool HatAntriebsModul(int32_t typ) {
    return typ == 11 || typ == 12 || typ == 15 || typ == 16 || typ == 22 || typ == 23 || typ == 30 ||
           typ == 31 || typ == 32 || typ == 34 || IstKinoTarS2Typ(typ);
}
