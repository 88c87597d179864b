// Class 9 subcommand 76: the drive dump of one axis. First the lines of the
// axis's drive family (from its node record and axis record), then the lines
// every axis shows. The dump switches the axis's state trace on; from then on
// the drive module keeps it, so a later dump shows the states passed since.
#include <cstdint>

#include "axes/axis_record.h"
#include "axes/state_machine.h"
#include "can/classification.h"
#include "can/node_record.h"
#include "core/config.h"
#include "core/formatting.h"
#include "drives/cia402/epos.h"
#include "drives/cia402/node_states.h"
#include "drives/cia402/orbidyn.h"
#include "drives/cia402/qjrt.h"
#include "drives/cia402/skarnavel.h"
#include "drives/servo/kinotar_s2.h"
#include "drives/servo/linmot.h"
#include "platform/shared.h"
#include "service/dump_writer.h"
#include "service/pc_dumps.h"

namespace {

// A state-name row; "?" for a state outside the module's table.
const char* Zeile(const char* name) { return name != nullptr ? name : "?"; }

// Widens an 8-bit value to int32_t for a %d row. The uint8_t overload keeps 0..255 and the int8_t
// overload keeps the sign: a stored 0xFF prints as 255 from uint8_t and as -1 from int8_t.
int32_t I(uint8_t b) { return static_cast<int32_t>(b); }
int32_t I(int8_t b) { return static_cast<int32_t>(b); }

// Holds the text that FloatZuText writes for one float in a buffer of FLOAT_TEXT_LAENGE chars.
// Callers keep it as a named local, so `text` stays valid while the Zeile call that passes it
// runs.
struct tFloatZuText {
    char text[FLOAT_TEXT_LAENGE];
    explicit tFloatZuText(float wert) { FloatZuText(wert, text); }
};

// The three trace rows: module state, sub-step and time of entries 14 down
// to 1 (oldest first; entry 0 is not shown).
void SpurZeilen(tDumpSchreiber& d, const AchsData& a, const char* zustand, const char* subStep, const char* zeit) {
    // The label opens the row with no value of its own; the 14 fixed-width columns follow it on
    // the same line.
    d.Zeile(zustand);
    // Counts down, so the first column is entry 14 and the last is entry 1, each right-aligned in
    // 10 characters. All 14 entries are printed whether or not the drive module has filled them.
    for (int i = 14; i >= 1; --i) d.Zeile("%10d", {a.KvlStatus[i].KvlStatus.load()});
    d.Zeile("\r\n");
    d.Zeile(subStep);
    // The sub-step row uses the same index order, so each column lines up with the state above it.
    for (int i = 14; i >= 1; --i) d.Zeile("%10d", {a.KvlStatus[i].KvlSubStatus.load()});
    d.Zeile("\r\n");
    d.Zeile(zeit);
    // The time row closes the column: column j of all three rows belongs to the same trace entry.
    for (int i = 14; i >= 1; --i) d.Zeile("%10d", {a.KvlStatus[i].Zeit.load()});
    d.Zeile("\r\n");
}

// Puts the drive-parameter info words beside the axis's own copies. Index 7 is paired with
// lAP_stat_conf2_1 and index 8 with the _V4p0a word. The info always comes from entry 0 of
// AntriebsparamterInfoData, whichever axis is dumped. All four words print as 8 hex digits.
void StatConfZeilen(tDumpSchreiber& d, const AchsData& a) {
    const tAntriebsparamterInfoData& info = AntriebsparamterInfoData[0];
    d.Zeile("AntriebsparamterInfoData->lAP_stat_conf2_1       : 0x%08X\r\n", {Lade(info.lWort[7])});
    d.Zeile("AntriebsparamterInfoData->lAP_stat_conf2_1_V4p0a : 0x%08X\r\n", {Lade(info.lWort[8])});
    d.Zeile("A->lAP_stat_conf2_1                              : 0x%08X\r\n", {Lade(a.lAP_stat_conf2_1)});
    d.Zeile("A->lAP_stat_conf2_1_V4p0a                        : 0x%08X\r\n", {Lade(a.lAP_stat_conf2_1_V4p0a)});
}

// Picks one block by lAntriebstyp. The node record's state and sub-step are each read once here,
// so every line of a block that shows them uses the same read.
void FamilienZeilen(tDumpSchreiber& d, const AchsData& a, const tMCSD& k) {
    const int32_t typ = a.lAntriebstyp.load();
    const int32_t zustand = k.lAktionUndKommunikationStatus.load();
    const int32_t subStep = k.lSDOSubStep.load();
    // Types 11 and 23 share the block but not the name table: 11 uses the E1100 table, 23 the
    // B1100 table.
    if (typ == 11 || typ == 23) {
        const char* name = typ == 11 ? LinMotE1100_ZustandsName(zustand) : LinMotB1100_ZustandsName(zustand);
        // Zeile turns a state missing from the module's table (nullptr) into "?", so %s never gets
        // a null pointer.
        d.Zeile("LinMot->Status       : %s\r\n", {Zeile(name)});
        d.Zeile("bKVLInPosition       : %d\r\n", {I(a.bKVLInPosition.load())});
        d.Zeile("bKVLLaeuft           : %d\r\n", {I(a.bKVLLaeuft.load())});
        d.Zeile("bKVLReferenziert     : %d\r\n", {I(a.bKVLReferenziert.load())});
        // Both values are widened to uint32_t before they reach %d.
        d.Zeile("LinMot->cErrorcode   : %d\r\n", {static_cast<uint32_t>(a.cErrorcode.load())});
        d.Zeile("LinMot->sWarnings    : %d\r\n", {static_cast<uint32_t>(a.sWarnings.load())});
    } else if (typ == 12) {
        d.Zeile("SkaRna->Status      : %s\r\n", {Zeile(Skarnavel_ZustandsName(zustand))});
        d.Zeile("Skarna->lSDOSubStep : %d\r\n", {subStep});
        // Only type 12 shows the node record's repeat counter.
        d.Zeile("lAnzahlWiederholungen: %d\r\n", {Lade(k.lAnzahlWiederholungen)});
        d.Zeile("bKVLModesOfOperation : %d\r\n", {I(a.bKVLModesOfOperation.load())});
        d.Zeile("bKVLInPosition       : %d\r\n", {I(a.bKVLInPosition.load())});
        d.Zeile("bKVLLaeuft           : %d\r\n", {I(a.bKVLLaeuft.load())});
    } else if (typ == 15) {
        // Type 15 has no state-name table, so the state and sub-step below print as raw numbers.
        StatConfZeilen(d, a);
        d.Zeile("VIRTUELL->lAktionUndKommunikationStatus : %d\r\n", {zustand});
        d.Zeile("VIRTUELL->lSDOSubStep                   : %d\r\n", {subStep});
        d.Zeile("A->bKVLStarteHoleSlaveDeviceType  : %d\r\n", {I(a.bKVLStarteHoleSlaveDeviceType.load())});
        d.Zeile("A->bKVLPruefeObSlaveDa            : %d\r\n", {I(a.bKVLPruefeObSlaveDa.load())});
        d.Zeile("A->bKVLStarteInitialisierung      : %d\r\n", {I(a.bKVLStarteInitialisierung.load())});
        // Shows the same trace arrays as types 30/31, under the same labels.
        SpurZeilen(d, a, "A->KvlStatus   []:", "A->KvlSubStatus[]:", "A->........Zeit[]:");
    } else if (typ == 16) {
        d.Zeile("orbiDyn->Status      : %s\r\n", {Zeile(orbiDyn_ZustandsName(zustand))});
        d.Zeile("orbiDyn->lSDOSubStep : %d\r\n", {subStep});
        d.Zeile("A->lKVLFehlerNummer : %d\r\n", {a.lKVLFehlerNummer.load()});
    } else if (IstKinoTarS2Typ(typ)) {
        // "$" marks the hex value; unlike the other hex rows, this one has no 0x.
        d.Zeile("lCommissioningState              : $%08X\r\n", {Lade(k.lCommissioningState)});
        d.Zeile("lVersionsKennungAntriebsParamter : %X\r\n", {Lade(k.lVersionsKennungAntriebsParamter)});
        StatConfZeilen(d, a);
        d.Zeile("kinoTARS2->Status               : %s\r\n", {Zeile(kinoTARS2_ZustandsName(zustand))});
        d.Zeile("KinoTARS2->lSDOSubStep          : %d\r\n", {subStep});
        // Status words are unsigned 16 bits: bit 15 never widens to FFFF.
        d.Zeile("kinoTARS2->sKVLStatus           : %X\r\n", {static_cast<uint32_t>(a.sKVLStatus.load())});
        // Each entry is narrowed to uint16_t before widening. A stored -32767 (0x8001) prints as "
        // 8001", not FFFF8001.
        d.Zeile("sSBStatusArray                   : %10X%10X%10X\r\n",
                {static_cast<uint32_t>(static_cast<uint16_t>(a.sSBStatusArray[0].load())),
                 static_cast<uint32_t>(static_cast<uint16_t>(a.sSBStatusArray[1].load())),
                 static_cast<uint32_t>(static_cast<uint16_t>(a.sSBStatusArray[2].load()))});
        // Each time value is right-aligned in 10 characters, under its status column above.
        d.Zeile("lSBArrayStatZeitArray            : %10d%10d%10d\r\n",
                {a.lSBArrayStatZeitArray[0].load(), a.lSBArrayStatZeitArray[1].load(),
                 a.lSBArrayStatZeitArray[2].load()});
        // Printed both in decimal and hex from one read. For example, 0x8237 gives "33335 : 8237".
        const uint32_t kopie = static_cast<uint16_t>(a.sKVLStatusKopie.load());
        d.Zeile("\r\nsKVLStatusKopie                  : %d : %X\r\n", {kopie, kopie});
        d.Zeile("bKVLInterlockKopie               : %d\r\n", {I(a.bKVLInterlockKopie.load())});
        d.Zeile("bKVLReglerfreigabeMoeglichKopie  : %d\r\n\r\n", {I(a.bKVLReglerfreigabeMoeglichKopie.load())});
        // Target and sync position are read once each, so the printed difference matches the two
        // values printed above it.
        const int32_t ziel = a.lKVLZielPosition.load();
        const int32_t synchron = a.lSynchronlage.load();
        d.Zeile("lKVLZielPosition        : %d\r\n", {ziel});
        d.Zeile("lSynchronlage           : %d\r\n", {synchron});
        d.Zeile("lPositionDemandValue    : %d\r\n", {a.lPositionDemandValue.load()});
        // The difference wraps as the controller's 32-bit words do.
        const int32_t korrektur = static_cast<int32_t>(static_cast<uint32_t>(ziel) - static_cast<uint32_t>(synchron));
        // Subtracting as uint32_t avoids signed overflow. Example: ziel -2147483648 and synchron 1
        // give 2147483647, printed as "2147483647 - 7fffffff".
        d.Zeile("POSKorrektur ..         : %d - %x\r\n", {korrektur, korrektur});
        d.Zeile("AnalogInput0            : %d\r\n", {a.AnalogInput0.load()});
        d.Zeile("TorqueActualValue       : %d\r\n", {a.TorqueActualValue.load()});
    } else if (typ == 22) {
        d.Zeile("EPOS->Status                    : %s\r\n", {Zeile(EPOS_ZustandsName(zustand))});
        d.Zeile("EPOS->lSDOSubStep               : %d\r\n", {subStep});
    } else if (typ == 30 || typ == 31) {
        d.Zeile("RQ3-24->Status      : %s\r\n", {Zeile(RQ3_ZustandsName(zustand))});
        d.Zeile("RQ3-24->lSDOSubStep : %d\r\n", {subStep});
        SpurZeilen(d, a, "A->KvlStatus   []:", "A->KvlSubStatus[]:", "A->........Zeit[]:");
    } else if (typ == 32) {
        // This family has no name table, so the state prints as a number.
        d.Zeile("vennaFLUX->Status      : %d\r\n", {zustand});
        d.Zeile("vennaFLUX->lSDOSubStep : %d\r\n", {subStep});
    } else if (typ == 34) {
        d.Zeile("tMCSD->lAktionUndKommunikationStatus  : %d\r\n", {zustand});
        d.Zeile("tMCSD->lSDOSubStep                    : %d\r\n", {subStep});
        // The trace arrays are the axis record's KvlStatus entries; only the labels name the node
        // record fields.
        SpurZeilen(d, a, "tMCSD->lAktionUndKommunikationStatus[]:", "tMCSD->lSDOSubStep                  []:",
                   "A->.............................Zeit[]:");
        d.Zeile("A->bKVLFehler          : %d\r\n", {I(a.bKVLFehler.load())});
        d.Zeile("A->bKVLPruefeObSlaveDa : %d\r\n", {I(a.bKVLPruefeObSlaveDa.load())});
        // %04X pads to at least four hex digits: 0x12 prints as 0x0012.
        d.Zeile("A->sKVLStatus          : 0x%04X\r\n", {static_cast<uint32_t>(a.sKVLStatus.load())});
        d.Zeile("A->sKVLStatusAlt       : 0x%04X\r\n", {static_cast<uint32_t>(a.sKVLStatusAlt.load())});
        // Each travel limit is printed raw and also divided by fSkalierung. For example, min 20000
        // with skalierung 100.0 also prints 200 in scaled units.
        const float skalierung = a.fSkalierung.load();
        const int32_t min = a.lKvlVerfahrBereichMin.load();
        const int32_t max = a.lKvlVerfahrBereichMax.load();
        const tFloatZuText minText(static_cast<float>(min) / skalierung);
        const tFloatZuText maxText(static_cast<float>(max) / skalierung);
        d.Zeile("A->lKvlVerfahrBereichMin     : %10d    %s\r\n", {min, minText.text});
        d.Zeile("A->lKvlVerfahrBereichMax     : %10d    %s\r\n", {max, maxText.text});
        d.Zeile("DrehzahlProMinuteLinkslaufMax: %10d\r\n", {a.DrehzahlProMinuteLinkslaufMax.load()});
        // The two float limits are converted to text before the row is written, because Zeile
        // takes the text and not the float.
        const tFloatZuText negativ(a.fMaxWegNegativ.load());
        const tFloatZuText positiv(a.fMaxWegPositiv.load());
        d.Zeile("A->fMaxWegNegativ      : %s\r\n", {negativ.text});
        d.Zeile("A->fMaxWegPositiv      : %s\r\n", {positiv.text});
    }
    // 0, 13, 14, 26 and any other type: no family lines.
}

// Writes the lines shown for every axis, after the family block.
void GemeinsameZeilen(tDumpSchreiber& d, const AchsData& a) {
    const int32_t status = a.lStatus.load();
    // The status is shown as its number and then its name from AchsStatusName.
    d.Zeile("A->lStatus           : %d-%s\r\n", {status, AchsStatusName(status)});
    d.Zeile("A->cStatus[]:");
    // This history counts down from entry 15 to entry 0, giving 16 columns of width 7. Unlike the
    // drive trace, it includes entry 0.
    for (int i = 15; i >= 0; --i) d.Zeile(" %7d", {I(a.cStatus[i].load())});
    d.Zeile("\r\n");
    d.Zeile("A->...Zeit[]:");
    // The times use the same index order and width, so each time sits under its status.
    for (int i = 15; i >= 0; --i) d.Zeile(" %7d", {a.lStatusZeit[i].load()});
    d.Zeile("\r\n");
    d.Zeile("A->lStatusGestoppt   : %s\r\n", {AchsStatusName(a.lStatusGestoppt.load())});
    d.Zeile("A->bGestopptDurch[] :");
    // The stop and off sources print in index order 0..7, each in a 5-wide column.
    for (int i = 0; i < 8; ++i) d.Zeile(" %5d", {I(a.bGestopptDurch[i].load())});
    d.Zeile("\r\n");
    d.Zeile("A->bOffDurch[]      :");
    for (int i = 0; i < 8; ++i) d.Zeile(" %5d", {I(a.bOffDurch[i].load())});
    d.Zeile("\r\n");
    const int32_t fehler = a.lKVLFehlerNummer.load();
    // One read gives both forms: 255 prints as "255 - FFhex".
    d.Zeile("A->lKVLFehlerNummer   : %d - %Xhex\r\n", {fehler, fehler});
    d.Zeile("A->lKVLAktuellFrequenz: %d\r\n", {a.lKVLAktuellFrequenz.load()});
    d.Zeile("A->lKVLIstPosition    : %d\r\n", {a.lKVLIstPosition.load()});
    d.Zeile("A->lIstPosition       : %d\r\n", {a.lIstPosition.load()});
    // Each float position goes through tFloatZuText so it prints beside its integer counterpart.
    const tFloatZuText ist(a.fIstPosition.load());
    d.Zeile("A->fIstPosition       : %s\r\n", {ist.text});
    d.Zeile("A->lZielPosition      : %d\r\n", {a.lZielPosition.load()});
    const tFloatZuText ziel(a.fZielPosition.load());
    d.Zeile("A->fZielPosition      : %s\r\n", {ziel.text});
    d.Zeile("A->bKVLSollGestopptWerden             : %d\r\n", {I(a.bKVLSollGestopptWerden.load())});
    d.Zeile("A->bStoppeAchse                       : %d\r\n", {I(a.bStoppeAchse.load())});
    d.Zeile("A->bStarteAchse                       : %d\r\n", {I(a.bStarteAchse.load())});
    d.Zeile("A->bSollGeladenWerden                 : %d\r\n", {I(a.bSollGeladenWerden.load())});
    d.Zeile("A->bGeladeneAchseSollGestartetWerden  : %d\r\n", {I(a.bGeladeneAchseSollGestartetWerden.load())});
    d.Zeile("A->lTimeBeiSyncMessageErkannt         : %d\r\n", {a.lTimeBeiSyncMessageErkannt.load()});
    d.Zeile("A->lTimeAchseIstInitialisiert         : %d\r\n", {a.lTimeAchseIstInitialisiert.load()});
}

}  // namespace

// lIndex is a 1-based axis number. 0 or any value above ANZAHL_ACHS_RECORDS answers with
// PC_CODE_ACHSE and writes nothing. Because the compare is unsigned, a negative index also lands
// above the limit.
void AntriebsDiagnoseDump() {
    const uint32_t nummer = PcAuftrag.lIndex.load();
    if (nummer < 1 || nummer > static_cast<uint32_t>(ANZAHL_ACHS_RECORDS)) {
        PcAntwortFehler(0, PC_CODE_ACHSE);
        return;
    }
    // Converts to a 0-based index: axis number 1 selects atA[0] and atMCSD[0].
    const int achse = static_cast<int>(nummer - 1);
    tDumpSchreiber d;
    AchsData& a = atA[achse];
    // The state trace stays on until the axis record is initialised again.
    a.bHistorieAktiv = 1;
    // Family lines first, then the common lines; Abschluss is called last, after every line has
    // been written.
    FamilienZeilen(d, a, atMCSD[achse]);
    GemeinsameZeilen(d, a);
    d.Abschluss();
}
