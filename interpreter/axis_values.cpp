// Axis commands: axis values into registers (actual position, set speed, axis
// parameters, measured position), axis parameters written by RA, the current
// value of a kinoTAR S2 drive (G101.), and drive parameters written and read
// through the drive modules (PARAMETER.LT., PARAMETER.S2. and their N and R
// read forms).
//
// A drive parameter access is a request: the executor fills the fields of the
// axis record and raises bKVLSendeParameter or bKVLHoleParameter; the drive
// module clears the byte when the transfer has ended, and a following wait
// record goes on then.
#include "axes/axis_record.h"
#include "axes/axis_services.h"
#include "axes/parameter_apply.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "interpreter/axis_cmds.h"
#include "interpreter/executors.h"
#include "interpreter/operands.h"
#include "platform/shared.h"
#include "programs/opcodes.h"

namespace {

using namespace achsbefehle;

// ---- axis values into registers -----------------------------------------------------------------------

// 75: R{t}:=A{n} / R{t}:=AX, the actual position in user units with offset.
int32_t Exec075_R_IstPosition(const uint16_t* b) {
    float* r = HoleRRegister(static_cast<int16_t>(b[3]));
    if (r == nullptr) return 0;
    const int achse = AchseAufloesen(b[4]);
    if (achse < 0) return 0;
    *r = AchseHoleIstPosition(achse);
    return Laenge(b);
}

// 226: N{t}:=A{n}, the actual position in increments.
int32_t Exec226_N_IstPositionInkremente(const uint16_t* b) {
    int32_t* n = HoleNRegister(static_cast<int16_t>(b[3]));
    if (n == nullptr) return 0;
    const int achse = AchseDirekt(b[4]);
    if (achse < 0) return 0;
    *n = AchseHoleIstPositionInkremente(achse);
    return Laenge(b);
}

// 430: R{t}:=FA{n}, the speed last set.
int32_t Exec430_R_Geschwindigkeit(const uint16_t* b) {
    float* r = HoleRRegister(static_cast<int16_t>(b[3]));
    if (r == nullptr) return 0;
    const int achse = AchseDirekt(b[4]);
    if (achse < 0) return 0;
    *r = atA[achse].fGeschwindigkeit.load();
    return Laenge(b);
}

// 165: R{t}:=RA{n}.{k} / RAX.{k}: the software limits with offset (k 7, 8),
// else value k of the axis's parameter set.
int32_t Exec165_R_AchsParameter(const uint16_t* b) {
    float* r = HoleRRegister(static_cast<int16_t>(b[3]));
    if (r == nullptr) return 0;
    const int achse = AchseAufloesen(b[4]);
    if (achse < 0) return 0;
    const uint16_t k = b[5];
    if (k == 7) {
        *r = AchseHoleSoftwareEndlageMin(achse);
    } else if (k == 8) {
        *r = AchseHoleSoftwareEndlageMax(achse);
    } else {
        if (k >= ANZAHL_AP_PARAMETER) return Fehler(FEHLER_WERT_AUSSERHALB_BEREICH, achse);
        *r = Lade(HoleAntriebsParameterBlock(achse)->fP[k]);
    }
    return Laenge(b);
}

// ---- RA: axis parameters ---------------------------------------------------------------------------------------

// Parameter k (0-based) of the axis := wert, in the parameter set and in the
// record field that holds it. 0; an index without such a field raises 514
// and gives 1.
int32_t SetzeAchsParameter(int achse, uint16_t k, float wert) {
    if (k < ANZAHL_AP_PARAMETER) Speichere(HoleAntriebsParameterBlock(achse)->fP[k], wert);
    AchsData& a = atA[achse];
    const float skalierung = a.fSkalierung.load();
    switch (k) {
        case 0: a.fVerfahrGeschwindigkeit = wert; break;
        case 1: a.fReferenzGeschwindigkeit = wert; break;
        case 2: a.fManuellGeschwindigkeit = wert; break;
        case 3: a.fSchleichgangGeschwindigkeit = wert; break;
        case 5: a.fBeschleunigung = wert; break;
        case 6: a.fSkalierung = wert; break;
        case 7:
            a.fSoftwareEndlageMin = wert;
            a.fPositionsOffset = 0.0f;
            break;
        case 8:
            a.fSoftwareEndlageMax = wert;
            a.fPositionsOffset = 0.0f;
            break;
        case 22: a.lReferenzfahrtMethode = SaettigeZuInt32(wert); break;
        case 23: a.bDrehrichtungUmkehr = static_cast<int8_t>(SaettigeZuInt32(wert)); break;
        case 27: a.cEndschalterOption = static_cast<int8_t>(SaettigeZuInt32(wert)); break;
        case 61:
            a.fReferenzpunkt = wert;
            a.lReferenzpunkt = SaettigeZuInt32(static_cast<double>(wert * skalierung));
            break;
        case 65: a.lOffRampe = SaettigeZuInt32(static_cast<double>(wert * skalierung / 1000.0f)); break;
        default:
            Fehler(FEHLER_UNBEKANNTER_BEFEHL, achse);
            return 1;
    }
    return 0;
}

// 335: RA{n}.{p}:=value (axis word 3, k word 4, float words 6-7).
int32_t Exec335_RA_Konst(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    return SetzeAchsParameter(achse, b[4], Real(b, 6)) == 0 ? Laenge(b) : 0;
}

// 334: RA{n}.{p}:=R{k} (R word 5).
int32_t Exec334_RA_R(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    const float* r = HoleRRegister(static_cast<int16_t>(b[5]));
    if (r == nullptr) return 0;
    return SetzeAchsParameter(achse, b[4], *r) == 0 ? Laenge(b) : 0;
}

// ---- G101.: the current value of a kinoTAR S2 drive -------------------------------------------------------------------

int32_t S2Wert(const uint16_t* b, int achse, int32_t wert) {
    if (!IstKinoTarS2Typ(atA[achse].lAntriebstyp.load()))
        return Fehler(FEHLER_BEFEHL_MIT_ACHSTYP_NICHT_MOEGLICH, achse);
    if (wert < 1 || wert > 300) return Fehler(FEHLER_WERT_AUSSERHALB_BEREICH, achse);
    AchseSetzeS2Wert(achse, static_cast<uint16_t>(wert));
    return Laenge(b);
}

int32_t Exec224_G101_AntriebsWertKonst(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    return S2Wert(b, achse, b[4]);
}

int32_t Exec225_G101_N(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    const int32_t* n = HoleNRegister(static_cast<int16_t>(b[4]));
    if (n == nullptr) return 0;
    return S2Wert(b, achse, *n);
}

int32_t Exec354_G101_Warte(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    return AchseHoleS2Status(achse) == -1 ? 0 : Laenge(b);
}

// ---- measured position (PEA) -------------------------------------------------------------------------------------------

int32_t Exec351_A_HoleMesspositionAnfordern(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    atA[achse].bKVLHoleMessposition = 1;
    return Laenge(b);
}

int32_t Exec352_N_Messposition(const uint16_t* b) {
    int32_t* n = HoleNRegister(static_cast<int16_t>(b[3]));
    if (n == nullptr) return 0;
    const int achse = AchseDirekt(b[4]);
    if (achse < 0) return 0;
    int32_t wert = 0;
    if (AchseHoleMessposition(achse, &wert) == -1) return 0;
    *n = wert;
    return Laenge(b);
}

int32_t Exec353_R_Messposition(const uint16_t* b) {
    float* r = HoleRRegister(static_cast<int16_t>(b[3]));
    if (r == nullptr) return 0;
    const int achse = AchseDirekt(b[4]);
    if (achse < 0) return 0;
    int32_t wert = 0;
    if (AchseHoleMessposition(achse, &wert) == -1) return 0;
    const float skalierung = atA[achse].fSkalierung.load();
    // A scale of 0 (no parameter set) gives no position in user units.
    if (skalierung == 0.0f) return Fehler(FEHLER_WERT_AUSSERHALB_BEREICH, achse);
    *r = static_cast<float>(wert) / skalierung;
    return Laenge(b);
}

// 350 and the SSI reads: never finish.
int32_t Exec350_SSI(const uint16_t*) { return 0; }

// ---- drive parameters -------------------------------------------------------------------------------------------------------

bool S2Achse(const AchsData& a) { return IstKinoTarS2Typ(a.lAntriebstyp.load()); }

// The value, then the request byte that makes it valid.
void SchreibAuftrag(AchsData& a, int32_t index, int32_t wert) {
    a.lParameterIndex = index;
    a.lParameterWert = wert;
    a.bKVLSendeParameter = 1;
}

// 417: from an N-Register (S2: index w4, sub-index w5, size w6, N w7; other
// types: index w4, N w5).
int32_t Exec417_PARAMETER_AusN(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    AchsData& a = atA[achse];
    const bool s2 = S2Achse(a);
    const int32_t* n = HoleNRegister(static_cast<int16_t>(b[s2 ? 7 : 5]));
    if (n == nullptr) return 0;
    if (s2) {
        a.bParameterSubIndex = static_cast<uint8_t>(b[5] & 0xFF);
        a.bParameterGroesse = static_cast<uint8_t>(b[6] & 0xFF);
    }
    SchreibAuftrag(a, b[4], *n);
    return Laenge(b);
}

// 418: PARAMETER.LT. from an R-Register (index w4, R w5), truncated toward zero.
int32_t Exec418_PARAMETER_AusR(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    const float* r = HoleRRegister(static_cast<int16_t>(b[5]));
    if (r == nullptr) return 0;
    SchreibAuftrag(atA[achse], b[4], SaettigeZuInt32(*r));
    return Laenge(b);
}

// 419: a literal (S2: index, sub-index, size w4-6, integer w8-9; other types:
// index w4, float w6-7 truncated toward zero).
int32_t Exec419_PARAMETER_AusKonst(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    AchsData& a = atA[achse];
    if (S2Achse(a)) {
        a.bParameterSubIndex = static_cast<uint8_t>(b[5] & 0xFF);
        a.bParameterGroesse = static_cast<uint8_t>(b[6] & 0xFF);
        SchreibAuftrag(a, b[4], Lang(b, 8));
    } else {
        SchreibAuftrag(a, b[4], SaettigeZuInt32(Real(b, 6)));
    }
    return Laenge(b);
}

// 420: the wait for the write. On a kinoTAR S2 drive, switching its
// synchronisation off (0 to 0x202F) also waits for the synchronous position and
// takes the drive's demand position as target, so that the next relative
// move starts from there.
int32_t Exec420_PARAMETER_Uebernehmen(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    AchsData& a = atA[achse];
    if (a.bKVLSendeParameter.load() != 0) return 0;
    if (S2Achse(a) && a.lParameterIndex.load() == S2_OBJEKT_SYNCHRONISATION && a.lParameterWert.load() == 0) {
        if (a.bKVLSynchronlageGueltig.load() == 0) return 0;
        const float ziel = AchseHoleSollPosition(achse);
        a.fZielPosition = ziel;
        a.lZielPosition = SaettigeZuInt32(static_cast<double>(ziel) * a.fSkalierung.load());
    }
    return Laenge(b);
}

// 421: the read request (S2: index w4, sub-index w5, size w6, conversion w7,
// factor w8-9; other types: index w4).
int32_t Exec421_A_ParameterKonst(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    AchsData& a = atA[achse];
    a.lParameterIndex = b[4];
    if (S2Achse(a)) {
        a.bParameterSubIndex = static_cast<uint8_t>(b[5] & 0xFF);
        a.bParameterGroesse = static_cast<uint8_t>(b[6] & 0xFF);
        a.cAntriebsParameterUmrechnung = static_cast<uint8_t>(b[7] & 0xFF);
        a.lAntriebsParameterFaktor = Lang(b, 8);
    }
    a.bKVLHoleParameter = 1;
    return Laenge(b);
}

// The value read, converted for a kinoTAR S2 drive: 1 divides by the factor
// (truncating; a factor of 0 leaves the value unchanged), 2 multiplies (with
// the wrap of 32-bit arithmetic).
int32_t GelesenerWert(const AchsData& a) {
    const int32_t x = a.lParameterWert.load();
    if (!S2Achse(a)) return x;
    const int32_t faktor = a.lAntriebsParameterFaktor.load();
    switch (a.cAntriebsParameterUmrechnung.load()) {
        case 1:
            if (faktor == 0) return x;
            if (faktor == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(x));
            return x / faktor;
        case 2:
            return static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(faktor));
        default:
            return x;
    }
}

// 422 / 423: wait for the read, then N := value / R := value as float.
int32_t Exec422_A_ParameterN(const uint16_t* b) {
    int32_t* n = HoleNRegister(static_cast<int16_t>(b[3]));
    if (n == nullptr) return 0;
    const int achse = AchseDirekt(b[4]);
    if (achse < 0) return 0;
    const AchsData& a = atA[achse];
    if (a.bKVLHoleParameter.load() != 0) return 0;
    *n = GelesenerWert(a);
    return Laenge(b);
}

int32_t Exec423_A_ParameterR(const uint16_t* b) {
    float* r = HoleRRegister(static_cast<int16_t>(b[3]));
    if (r == nullptr) return 0;
    const int achse = AchseDirekt(b[4]);
    if (achse < 0) return 0;
    const AchsData& a = atA[achse];
    if (a.bKVLHoleParameter.load() != 0) return 0;
    *r = static_cast<float>(GelesenerWert(a));
    return Laenge(b);
}

}  // namespace

namespace achsbefehle {

void RegistriereWertBefehle() {
    BefehlRegistrieren(OP_R_IST_POSITION, Exec075_R_IstPosition);
    BefehlRegistrieren(OP_N_IST_POSITION_INKREMENTE, Exec226_N_IstPositionInkremente);
    BefehlRegistrieren(OP_R_GESCHWINDIGKEIT, Exec430_R_Geschwindigkeit);
    BefehlRegistrieren(OP_R_ACHS_PARAMETER, Exec165_R_AchsParameter);
    BefehlRegistrieren(OP_RA_KONST, Exec335_RA_Konst);
    BefehlRegistrieren(OP_RA_R, Exec334_RA_R);
    BefehlRegistrieren(OP_G101_KONST, Exec224_G101_AntriebsWertKonst);
    BefehlRegistrieren(OP_G101_N, Exec225_G101_N);
    BefehlRegistrieren(OP_G101_WARTE, Exec354_G101_Warte);
    BefehlRegistrieren(OP_PEA_ANFORDERN, Exec351_A_HoleMesspositionAnfordern);
    BefehlRegistrieren(OP_N_MESSPOSITION, Exec352_N_Messposition);
    BefehlRegistrieren(OP_R_MESSPOSITION, Exec353_R_Messposition);
    BefehlRegistrieren(OP_N_SSI, Exec350_SSI);
    BefehlRegistrieren(OP_PARAMETER_AUS_N, Exec417_PARAMETER_AusN);
    BefehlRegistrieren(OP_PARAMETER_AUS_R, Exec418_PARAMETER_AusR);
    BefehlRegistrieren(OP_PARAMETER_AUS_KONST, Exec419_PARAMETER_AusKonst);
    BefehlRegistrieren(OP_PARAMETER_WARTE, Exec420_PARAMETER_Uebernehmen);
    BefehlRegistrieren(OP_PARAMETER_LESEN, Exec421_A_ParameterKonst);
    BefehlRegistrieren(OP_N_PARAMETER, Exec422_A_ParameterN);
    BefehlRegistrieren(OP_R_PARAMETER, Exec423_A_ParameterR);
}

}  // namespace achsbefehle
