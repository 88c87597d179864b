// Start values and resets of the axis records.
#include "axes/axis_init.h"

#include <cstddef>
#include <cstring>

#include "axes/axis_record.h"
#include "core/process_image.h"

namespace {

// Stores a value-initialised T into one atomic: zero for numbers, 0.0 for floats, null for the
// pointer fields such as pGantryMaster. The array overload below does the same for every element,
// so one name clears both single fields and arrays such as cStatus[16] or bOffDurch[8].
template <typename T>
void Null(std::atomic<T>& feld) {
    feld.store(T{});
}
template <typename T, std::size_t N>
void Null(std::atomic<T> (&feld)[N]) {
    for (auto& f : feld) f.store(T{});
}

// Placeholder text for both drive-file date fields. Its 17 characters plus the terminator fit in
// the 22-byte buffers.
constexpr char DATUM_LEER[] = "00:00:00-00:00:00";

// Clears the whole buffer first, then copies at most 21 characters. The last byte therefore stays
// zero and the text is always terminated, even for an over-long source, and no old bytes remain
// after a shorter text.
void TextSetzen(char (&ziel)[ACHS_DATEI_TEXT_GROESSE], const char* text) {
    std::memset(ziel, 0, sizeof ziel);
    std::strncpy(ziel, text, sizeof ziel - 1);
}

// The first word of the input image, where the control-input word pointers
// point while no input is configured.
const uint16_t* ErstesEingangsWort() { return reinterpret_cast<const uint16_t*>(&Eingaenge[0]); }

// The fields that only the full reset touches.
void VollstaendigZuruecksetzen(AchsData& a) {
    // Drive type 0 marks the record as having no axis.
    Null(a.lAntriebstyp);
    Null(a.bAbsolutGeber);
    Null(a.bReferenzGespeichert);
    Null(a.lGespeicherteReferenz);
    Null(a.bGespeicherteReferenz);
    Null(a.bAntriebsDateiGeladen);
    // The whole name buffer is zeroed, which leaves an empty name.
    std::memset(a.acAntriebsDateiName, 0, sizeof a.acAntriebsDateiName);
    TextSetzen(a.acAntriebsDateiDatum, DATUM_LEER);
    // Zuruecksetzen writes the same placeholder into acAntriebsDateiDatumAlt again, so that field
    // is cleared by both resets, while acAntriebsDateiDatum is cleared only here.
    TextSetzen(a.acAntriebsDateiDatumAlt, DATUM_LEER);
    // The drive settings of the CommObj list: the value locations point at
    // nothing until the list is built again.
    a.bCommObjListeAngelegt = 0;
    a.lAnzahlCommObj = 0;
    a.lCommObjWert39 = 0;
    a.lCommObjWert38 = 0;
    a.lCommObjWert822 = 0;
    // The two drive configuration words of the kinoTAR S2 drive are cleared only by the full
    // reset.
    a.lAP_stat_conf2_1 = 0;
    a.lAP_stat_conf2_1_V4p0a = 0;
}

// Both resets: start values and zeros. Fields kept by both resets (the values
// parameter application recomputes, the drive's last reported limits, time
// stamps, emergency data, the control-input masks and last values, the
// slave-mode words and histories, the hardware-options fields) are not
// touched here.
void Zuruecksetzen(AchsData& a, int index) {
    // Identity and state history.
    Null(a.FreigabeMode);
    // After either reset the parameter set counts as not applied.
    Null(a.bParameterUebernommen);
    Null(a.bHistorieAktiv);
    // The array overload clears all 16 history entries, and the next line clears all 16 of their
    // tick stamps.
    Null(a.cStatus);
    Null(a.lStatusZeit);
    Null(a.lStatus);
    Null(a.lStatusVorher);
    Null(a.lStatusVorVorher);
    Null(a.lStatusGestoppt);
    Null(a.bOffDurch);
    Null(a.bGestopptDurch);
    // The driving node record has the same index as the axis, so axis 3 is driven by node record
    // 3.
    a.lKnotenIndex = index;

    // Requests and refusals.
    Null(a.bEinschaltenAbgelehnt);
    Null(a.bStartAbgelehnt);
    Null(a.bStopAnzeigeBlinken);
    Null(a.bAusAnzeigeBlinken);
    Null(a.bAnforderungReserve);
    Null(a.bSchalteEin);
    Null(a.bSchalteAus);
    Null(a.bMessmodeEin);
    Null(a.bMessmodeAus);
    Null(a.bMessmodeBeenden);
    Null(a.bReset);
    Null(a.bStarteAchse);
    Null(a.bSollGeladenWerden);
    Null(a.bGeladeneAchseSollGestartetWerden);
    Null(a.bStoppeAchse);
    Null(a.bReferenzfahrt);
    Null(a.bReferenzfahrtGestartet);
    Null(a.bReferenzfahrtFertig);
    Null(a.bSetzeReferenzpunkt);
    Null(a.bFortsetzen);
    Null(a.bReferenzfahrtFortsetzen);
    Null(a.bUebernehmePositionUndEin);
    Null(a.bVerschoben);
    Null(a.bWiederanlauf);
    Null(a.bNeuStart);
    Null(a.bJogPositiv);
    Null(a.bJogNegativ);
    Null(a.bIpoStart);
    Null(a.bIpoBeenden);
    Null(a.bIpoAbbrechen);
    // With no group, the axis uses its own displacement lock.
    a.pGruppenSperre = &a.bVerschoben;
    // Both pointers aim at slot 0 of list 0, the list of ungrouped axes, whatever the axis index
    // is.
    a.pGruppenStatusTabelle = &AchsGruppenStatusTabelle[0][0];
    a.pGruppenStatus = &AchsGruppenStatusTabelle[0][0];
    Null(a.cAchsParameter33);
    Null(a.cAchsParameter34);
    Null(a.cAchsParameter35);
    Null(a.lAnforderungsWort);

    // Drive command bytes.
    Null(a.bKVLStarteHoleSlaveDeviceType);
    Null(a.bKVLPruefeObSlaveDa);
    Null(a.bKVLStarteInitialisierung);
    Null(a.bKVLMacheFreigabe);
    Null(a.bKVLMacheZuruecksetzenFreigabe);
    Null(a.bKVLMacheResetLeistungsteil);
    Null(a.bKVLNeueAchsparameter);
    Null(a.bKVLSendeParameter);
    Null(a.bKVLNeueRampen);
    Null(a.bKVLNeueRampenBeimFahren);
    Null(a.bKVLNeueGeschwindigkeit);
    Null(a.bKVLLadeAntriebsDatei);
    Null(a.bKVLHoleParameter);
    Null(a.bKVLParameterUebertragen);
    Null(a.bKVLLadeZielPosition);
    Null(a.bKVLStarteAchse);
    Null(a.bKVLStarteGeladeneAchse);
    Null(a.bKVLSollGestopptWerden);
    Null(a.bKVLSollGestopptWerden2);
    Null(a.bKVLMacheReferenzfahrt);
    Null(a.bKVLReferenzfahrtArt);
    Null(a.bKVLJogPositiv);
    Null(a.bKVLJogNegativ);
    Null(a.bKVLIpoStart);
    Null(a.bKVLIpoStop);
    Null(a.bKVLIpoFortsetzen);
    Null(a.bKVLIpoBeenden);
    Null(a.bKVLIpoAbbrechen);
    Null(a.bKVLGantryAuftrag);
    Null(a.bKVLGantrySchleppfehler);

    // Drive-side values (the last speed, ramps and travel range sent to or
    // reported by the drive, the time stamps and the emergency data stay).
    Null(a.lKVLControlwort);
    Null(a.lKVLIstPosition);
    Null(a.wKVLFrequenzHigh);
    Null(a.wKVLFrequenzLow);
    Null(a.lKVLBeschleunigung);
    Null(a.lKVLVerzoegerung);
    Null(a.bKVLNeueIstPosition);
    Null(a.cKVLSyncZaehler);
    Null(a.bKVLSyncTimeout);
    Null(a.lKVLDiagnoseWort);
    Null(a.sKVLStatus);
    Null(a.bKVLModesOfOperation);
    Null(a.cKVLHauptzustand);
    Null(a.bKVLZusatzStatus);
    Null(a.cKVLFahrbefehlEcho);
    Null(a.cKVLFahrauftragZaehler);
    Null(a.cErrorcode);
    Null(a.sWarnings);
    Null(a.lKVLTrennzeit);
    Null(a.bKVLReferenziert);
    Null(a.bKVLInPosition);
    Null(a.bKVLLaeuft);
    Null(a.bKVLFehler);
    Null(a.bKVLAntriebReferenziert);
    Null(a.bKVLHerstellerStatusBit8);
    Null(a.bKVLInterlock);
    Null(a.bKVLAktualisiereSynchronlage);
    Null(a.bKVLNachParameterUebertragung);
    Null(a.bKVLArbeitsByte6);
    Null(a.bKVLArbeitsByte7);
    Null(a.lKVLFehlerNummer);
    Null(a.bKVLFehlerReserve);
    Null(a.bParameterSubIndex);
    Null(a.bParameterGroesse);
    Null(a.bSdoDienstSchreiben);
    Null(a.bSdoDienstLesen);
    Null(a.cAntriebsParameterUmrechnung);
    Null(a.lAntriebsParameterFaktor);
    Null(a.lParameterIndex);
    Null(a.lParameterWert);
    Null(a.bDigitaleAusgaengeSenden);
    Null(a.lPositionsFenster);
    Null(a.bKVLParameterGeaendert);

    // Settings and control inputs (the masks and the last input values stay).
    Null(a.Einschaltverfahrmode);
    Null(a.lEinschaltVerzoegerung);
    Null(a.lAusschaltVerzoegerung);
    // The brake delay starts at 10 ten-ms units, which is 100 ms.
    a.lBremsVerzoegerung = 10;
    Null(a.lKVLArbeitsWort2);
    Null(a.cAchsParameter56);
    Null(a.bSteuerEingaengeAktiv);
    Null(a.bErsteEinschaltung);
    Null(a.fVerschiebungsFenster);
    Null(a.lAchsGruppe);
    Null(a.bSteuerEingaengeAusMerkern);
    Null(a.lStopEingang);
    Null(a.lStartEingang);
    Null(a.lAusEingang);
    Null(a.lEinEingang);
    // The input bit numbers above are 0 (none), but the word pointers still aim at a real word,
    // keeping the rule that these pointers always point somewhere.
    a.pStopEingangWort = ErstesEingangsWort();
    a.pStartEingangWort = ErstesEingangsWort();
    a.pAusEingangWort = ErstesEingangsWort();
    a.pEinEingangWort = ErstesEingangsWort();
    Null(a.lGestopptAusgang);
    Null(a.lAusAusgang);
    Null(a.lSafeAusgang);
    Null(a.lKVLArbeitsWort3);

    // Positions (limits, home position and offsets from the parameters stay).
    Null(a.lIstPosition);
    Null(a.fIstPosition);
    Null(a.lZielPosition);
    Null(a.fZielPosition);
    Null(a.fGespeichertePosition);
    Null(a.fReferenzSetzPosition);
    Null(a.fPositionsOffset);
    Null(a.cAchsParameter29);
    Null(a.bPositionGueltig);
    Null(a.bReferenziert);
    Null(a.bReferenzReserve1);
    Null(a.bReferenzErhalten);
    Null(a.bReferenzReserve2);
    Null(a.cPositionsReserve);
    Null(a.lPositionsReserve);
    a.cPcAchsMerker = 1;
    Null(a.bG210Modus);
    // Targets are absolute by default.
    a.bAbsolutMass = 1;
    Null(a.cFahrtrichtung);
    Null(a.bDrehrichtungUmkehr);
    Null(a.cEndschalterOption);
    Null(a.bEndschalterPolaritaet);
    a.lReferenzfahrtMethode = 17;
    Null(a.cAchsParameter24);
    Null(a.cAchsParameter24b);
    Null(a.cAchsParameter30);
    Null(a.bMesswertSperre);
    Null(a.bMesswertReserve);
    Null(a.lAchsParameter14);
    // Only the integer copy gets this start value; fInkrementeProUmdrehung is left untouched by
    // both resets.
    a.lInkrementeProUmdrehung = 2000;
    Null(a.lS2Wert);
    Null(a.lMessposition);
    Null(a.lMessReserve);
    // Both input-stop channels go back to 0, which means off.
    Null(a.lEingangsStop1Modus);
    Null(a.lEingangsStop2Modus);
    // The watched word is aimed at the zero word rather than left null, so a
    // channel armed without a word never dereferences null.
    a.pEingangsStopWort = &AchsDummyWort;
    Null(a.cEingangsStopBit);
    Null(a.cEingangsStopPegel);
    Null(a.bEingangsStopAusgeloest);
    Null(a.cSystemOperandByte);
    Null(a.lParameterWorte);
    // A scale of 1 makes user units equal to increments: 2000 increments read as 2000.0. It also
    // keeps the divisor of user value = increments / fSkalierung non-zero.
    a.fSkalierung = 1.0f;
    Null(a.sEinheitenAuswahl);
    Null(a.lMaxGeschwindigkeitTyp);
    Null(a.lMinGeschwindigkeitTyp);
    Null(a.lBetragInkremente);
    Null(a.lStatusZeitstempel);
    Null(a.lCountdown);

    // Drive files and the kinoTAR S2 values.
    Null(a.lAntriebsDateiModus);
    TextSetzen(a.acAntriebsDateiDatumAlt, DATUM_LEER);
    Null(a.cDateiReserve);
    Null(a.lDateiReserve);
    Null(a.fAchsParameter9Kopie);
    Null(a.fAchsParameter10Kopie);
    Null(a.lS2Reserve);
    Null(a.lMotorNennstrom);
    Null(a.lSynchronlage);
    Null(a.lPositionDemandValue);
    Null(a.bG143Anforderung);
    Null(a.bG142Anforderung);
    Null(a.bKVLNeuerStromwert);
    Null(a.bKVLHoleMessposition);
    Null(a.lNeuerStromwert);
    Null(a.lStromwert);
    Null(a.bStromwertGesendet);
    Null(a.bGantryFolger);
    a.lCommObjListeOffset = 0;  // the list starts at the beginning of the axis's data block
    Null(a.lAchsEinstellung);
    Null(a.lParameterMinusEins);
    Null(a.lIpoReserve);

    // Gantry coupling and the rest.
    Null(a.cKopplungsArt);
    Null(a.bGantryMaster);
    Null(a.bGantrySlave);
    Null(a.bGantryGekoppelt);
    Null(a.bGantryReferenziert);
    Null(a.fAchsParameter70);
    // Null stores nullptr here, so neither gantry partner record is linked after a reset.
    Null(a.pGantryMaster);
    Null(a.pGantrySlave);
    Null(a.lGantryPhase);
    Null(a.lKopplungsEingang);
    Null(a.lKopplungsAusgang);
    // Like the control inputs, the coupling input word aims at the first input word rather than
    // null.
    a.pKopplungsEingangWort = ErstesEingangsWort();
    // 0xFFFF marks the last written value as unknown, so the next coupling-output pass writes the
    // output.
    a.wKopplungsAusgangAlt = 0xFFFF;
    Null(a.wKopplungsEingangMaske);
    Null(a.bStopNachKopplung);
    Null(a.bGantryReferenzfahrt);
    Null(a.cBetriebsartByte);
    Null(a.cAchsParameter71);
    Null(a.lBetriebsartWorte);
    Null(a.bCommObj548Bit7Loeschen);
    Null(a.cCommObj1475Bit8Setzen);
    Null(a.lCommObj1476Wert);
    Null(a.lCommObj1477Wert);
    Null(a.cAchsParameter77);
    Null(a.lMotorVarianteEingang1);
    Null(a.lMotorVarianteEingang2);
    Null(a.lMotorVarianteEingang3);
    Null(a.lMotorVariante);
    Null(a.bSperreCode688);
    Null(a.bSperreCode689);
    // The job list is emptied, the next-entry pointer returns to its first entry and the count of
    // entries left becomes 0, so nothing remains to send.
    std::memset(a.atRS232UnitsListe, 0, sizeof a.atRS232UnitsListe);
    a.pRS232UnitsEintrag = a.atRS232UnitsListe;
    a.lAnzahlRS232Units = 0;
    Null(a.bKVLNeueRS232Units);
    Null(a.bKVLRS232UnitsStandard);
    Null(a.lPositionsBereichMin);
    Null(a.lPositionsBereichMax);
    Null(a.wRundachsModus);
    Null(a.sAchsParameter85);
    Null(a.bInPositionsFensterPruefen);
    Null(a.bKVLZielRelativZurSynchronlage);
    Null(a.bKVLSynchronlageGueltig);
    Null(a.wHandModusWort);
    Null(a.lHandModusWort);
    Null(a.bManuellReferenziert);
    Null(a.lManuellDemandPosition);
    Null(a.fManuellIstPosition);
    Null(a.sSBStatusArray);
    Null(a.lSBArrayStatZeitArray);
    Null(a.cS2Reserve);
    Null(a.cAchsParameter92);
    a.fS2Parameter93 = 1.0f;
    a.fS2Parameter94 = 1.0f;
    a.fS2Parameter95 = 1.0f;
    a.fS2Parameter96 = 3.0f;
    a.fS2Parameter97 = 0.0f;
    a.fS2Parameter98 = 0.0f;
    // The kinoTAR S2 factors are kept as numerator and denominator pairs. The start denominators
    // 625, 1 and 1 are non-zero.
    a.fPositionsFaktorZaehler = 4096.0f;
    a.fPositionsFaktorNenner = 625.0f;
    a.fGeschwindigkeitsFaktorZaehler = 24576.0f;
    a.fGeschwindigkeitsFaktorNenner = 1.0f;
    a.fBeschleunigungsFaktorZaehler = 1536.0f;
    a.fBeschleunigungsFaktorNenner = 1.0f;
    Null(a.sKVLStatusKopie);
    Null(a.bKVLInterlockKopie);
    Null(a.bKVLReglerfreigabeMoeglichKopie);
    Null(a.bTPDO4Empfangen);
    Null(a.AnalogInput0);
    Null(a.TorqueActualValue);
    Null(a.cGeberKlasse);
    Null(a.lGeberTyp);
    Null(a.lGeberTypMaske);
    Null(a.lInterlockZaehler);
    Null(a.bKVLReglerfreigabeMoeglich);
    Null(a.bKVLEndstufeFreigegeben);
    Null(a.bKVLSchleppfehler);
    Null(a.bKVLG123Quickstopp);
    Null(a.fBeschleunigungParameter);
    Null(a.lQuickStopVerzoegerung);
    Null(a.lStromwertAchsparameter);
    Null(a.lBetriebsartCodeAutomatik);
    Null(a.lBetriebsartCodeSonst);
    Null(a.bAbsolutDatenGespeichert);
    Null(a.fReferenzfahrtGeschwindigkeit1);
    Null(a.fReferenzfahrtGeschwindigkeit2);
}

}  // namespace

// Sets only these two fields on every record. Neither reset touches them, so values written later,
// for example from the hardware-options file, survive InitAchsData.
void SetzeAchsStartwerte() {
    for (AchsData& a : atA) {
        a.bAnalogEingangZyklisch = 0;
        a.lDigitalAusgangMaske = 0x0EFF0000u;
    }
}

int InitAchsData(int achse, int vollstaendig) {
    // The locks of all four groups are cleared on every call, even when a single axis is reset or
    // the index is out of range.
    for (auto& sperre : AchsGruppenSperre) sperre = 0;
    // For an index of 16 or more, no record and no interpolation entry changes, yet the call still
    // returns 1.
    if (achse >= ANZAHL_ACHS_RECORDS) return 1;  // no such record: only the locks are cleared

    // A negative index covers records 0..15. For achse = 3, erste and letzte are both 3, so the
    // loop runs once.
    const int erste = achse < 0 ? 0 : achse;
    const int letzte = achse < 0 ? ANZAHL_ACHS_RECORDS - 1 : achse;
    for (int i = erste; i <= letzte; ++i) {
        AchsData& a = atA[i];
        a.lAchsIndex = i;
        // The full reset runs before Zuruecksetzen, so a field that both write ends with
        // Zuruecksetzen's value.
        if (vollstaendig != 0) VollstaendigZuruecksetzen(a);
        Zuruecksetzen(a, i);
    }

    // No interpolation group survives the reset of its axes.
    for (auto& eintrag : IpoAchsenTabelle) {
        // Only the entries naming the reset axis are cleared; the others stay. For achse 2, the
        // table {2, 5, -1, -1} becomes {-1, 5, -1, -1}. A negative index clears all four entries.
        if (achse < 0 || eintrag.load() == achse) eintrag = -1;
    }
    return 1;
}
