// The configuration block, its file "TvxKonfiguration.cfg", the deferred save,
// the version check of the start-up and the registry values of the product.
#include "core/config.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/battery_area.h"
#include "core/console.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/main_window.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/shared.h"
#include "platform/mutex.h"

tKonfigurationsBlock Konfiguration;
tSystemkonfiguration& Systemkonfiguration = Konfiguration.System;
int32_t (&AllgParameter)[80] = Konfiguration.AllgParameter;
int32_t (&AllgParameterMin)[80] = Konfiguration.AllgParameterMin;
int32_t (&AllgParameterMax)[80] = Konfiguration.AllgParameterMax;
tProgrammNamensSlot (&ProgrammNamen)[7] = Konfiguration.ProgrammNamen;
tAntriebsparamterInfoData (&AntriebsparamterInfoData)[ANZAHL_ACHSEN] = Konfiguration.AntriebsparamterInfoData;
std::atomic<int32_t> KonfigSpeicherZaehler{0};
char acSeriennummer[256];
std::atomic<uint8_t> Neuinitialisierung{0};
std::atomic<uint8_t> bKonfigSpeicherFehler{0};
std::atomic<int32_t> lKonfigSpeicherFehlerCode{0};

namespace {

constexpr size_t PUFFER_GROESSE = 512000;
constexpr long REG_MEHR_DATEN = 234;        // ERROR_MORE_DATA: the value does not fit the buffer
constexpr long REG_FALSCHER_PARAMETER = 87;  // ERROR_INVALID_PARAMETER

constexpr uint32_t GROESSTER_TYPCODE = 99;  // node type 99 = "identify now"; no valid code lies above
constexpr uint32_t ANZAHL_ZAEHLERKANAELE = 32;
constexpr uint32_t ANZAHL_COM_PORTS = 4;

static_assert(KONFIGURATIONS_GROESSE % 4 == 0);
static_assert(alignof(tKonfigurationsBlock) >= 4);

// Load and save share the staging buffer; they never run at the same time
// (the save can run inside a re-initialisation while the start-up loads).
PrioMutex PufferSperre;
alignas(8) uint8_t KonfigurationsPuffer[PUFFER_GROESSE];
// A loaded file is checked here before it replaces the running block.
tKonfigurationsBlock Pruefblock;

// The end's save is made by the saving thread, next after the step it may be
// making, so the end waits for a save under way and then saves what is still
// pending, and it waits only as long as it chooses (a stalled disk holds
// the saving thread, not the end).
std::mutex endeMutex;
std::condition_variable endeCv;
bool endeAngefordert = false;
bool endeErledigt = false;
int endeErgebnis = 0;
std::atomic<bool> speicherThreadLaeuft{false};

std::string KonfigurationsPfad() {
    return std::string(wcProduktPfad, strnlen(wcProduktPfad, sizeof wcProduktPfad)) + KONFIGURATIONS_DATEINAME;
}

// Word-wise copies: other threads change single words of the running block
// (with Lade/Speichere) while a save reads it; copying whole aligned words
// keeps each of them intact.
void BlockLesen(uint8_t* ziel) {
    const auto* quelle = reinterpret_cast<const uint32_t*>(&Konfiguration);
    for (size_t i = 0; i < KONFIGURATIONS_GROESSE / 4; ++i) {
        const uint32_t wort = Lade(quelle[i]);
        std::memcpy(ziel + 4 * i, &wort, 4);
    }
}

void BlockSchreiben(const tKonfigurationsBlock& quelle) {
    const auto* von = reinterpret_cast<const uint32_t*>(&quelle);
    auto* nach = reinterpret_cast<uint32_t*>(&Konfiguration);
    for (size_t i = 0; i < KONFIGURATIONS_GROESSE / 4; ++i) Speichere(nach[i], von[i]);
}

template <size_t N>
void Abschliessen(char (&text)[N]) {
    text[N - 1] = '\0';
}

bool Abgelehnt(const char* feld) {
    std::string zeile = "TvxKonfiguration.cfg: ";
    zeile += feld;
    zeile += " out of range, file rejected\n";
    DebugAusgabe(zeile.c_str());
    return false;
}

// Checks a loaded block before it is taken. Counts and codes that index fixed
// arrays must lie in range, else the whole file is refused (the start-up then
// re-initialises as for a short file). Text slots are terminated in place, and
// a CommObj list offset that cannot lie inside its axis's 8-KB block marks the
// list as not built, so the drive module builds it again.
bool KonfigurationPruefen(tKonfigurationsBlock& k) {
    tSystemkonfiguration& s = k.System;
    if (s.lAnzahlAchsen > ANZAHL_ACHSEN) return Abgelehnt("lAnzahlAchsen");
    if (s.lAnzahlZaehlerKanaele > ANZAHL_ZAEHLERKANAELE) return Abgelehnt("lAnzahlZaehlerKanaele");
    for (const tZaehlerKanal& kanal : s.ZaehlerKanal) {
        if (kanal.lBenutzt == 0) continue;
        if (kanal.wKnoten >= ANZAHL_KNOTEN || kanal.cKlemme < 1 || kanal.cKlemme > 2) return Abgelehnt("ZaehlerKanal");
    }
    if (s.lAnzahlComPorts > ANZAHL_COM_PORTS) return Abgelehnt("lAnzahlComPorts");
    for (uint32_t typ : s.CanIoTypInKonfiguration) {
        if (typ > GROESSTER_TYPCODE) return Abgelehnt("CanIoTypInKonfiguration");
    }
    for (int a = 0; a < ANZAHL_ACHSEN; ++a) {
        if (s.AntriebsTypInKonfiguration[a] > GROESSTER_TYPCODE) return Abgelehnt("AntriebsTypInKonfiguration");
        if (s.AntriebsTypAktiv[a] > GROESSTER_TYPCODE) return Abgelehnt("AntriebsTypAktiv");
    }
    for (uint32_t typ : s.RfidTypInKonfiguration) {
        if (typ > GROESSTER_TYPCODE) return Abgelehnt("RfidTypInKonfiguration");
    }
    // 1-based node record of the process controller, 0 = none.
    // A CAN-ID of a node record: 1..48, or 53 for the last record (0 = none).
    if (s.lCanIdProzessregler > 48 && s.lCanIdProzessregler != 53) return Abgelehnt("lCanIdProzessregler");

    for (tCanKnotenEintrag& eintrag : s.CanKnotenEintrag) Abschliessen(eintrag.acGeraeteName);
    for (tProgrammNamensSlot& slot : k.ProgrammNamen) {
        Abschliessen(slot.acName);
        Abschliessen(slot.acTyp);
    }
    for (tProgrammNamensSlot& slot : k.PcProgrammNamen) Abschliessen(slot.acTyp);  // ends the 26-byte text
    for (auto& name : k.ParametersatzNamen) Abschliessen(name);
    for (auto& name : k.AntriebsNamen) Abschliessen(name);
    for (tAntriebsparamterInfoData& info : k.AntriebsparamterInfoData) {
        // Word 3: offset of the CommObj list within the axis's AchsDatenblock.
        if (info.lWort[3] >= sizeof(AchsDatenblock)) {
            info.lWort[0] = 0;
            info.lWort[2] = 0;
            info.lWort[3] = 0;
        }
    }
    return true;
}

}  // namespace

uint32_t BildeIpAdresse(int32_t a, int32_t b, int32_t c, int32_t d) {
    return (static_cast<uint32_t>(d) & 0xFFu) << 24 | (static_cast<uint32_t>(c) & 0xFFu) << 16 |
           (static_cast<uint32_t>(b) & 0xFFu) << 8 | (static_cast<uint32_t>(a) & 0xFFu);
}

void BerechneIpAdressen() {
    // Consoles 0..4 from general parameters 49..68; record 5 (the data server) has none.
    for (int k = 0; k < 5; ++k) {
        const int p = 49 + 4 * k;
        BedienkonsoleData[k].lIpAdresse.store(BildeIpAdresse(Lade(AllgParameter[p]), Lade(AllgParameter[p + 1]),
                                                             Lade(AllgParameter[p + 2]), Lade(AllgParameter[p + 3])));
    }
}

int LadeKonfiguration() {
    std::lock_guard<PrioMutex> sperre(PufferSperre);
    const long gelesen = DateiLesen(KonfigurationsPfad(), KonfigurationsPuffer, PUFFER_GROESSE);
    if (gelesen < 0) return 9000;
    if (gelesen < static_cast<long>(KONFIGURATIONS_GROESSE)) return 9001;
    uint32_t stempel;
    std::memcpy(&stempel, KonfigurationsPuffer, sizeof stempel);
    if (stempel != KONFIGURATIONS_VERSION) return 9002;
    // Longer files are taken: their first 147,568 bytes are the block.
    std::memcpy(&Pruefblock, KonfigurationsPuffer, KONFIGURATIONS_GROESSE);
    if (!KonfigurationPruefen(Pruefblock)) return 9001;
    BlockSchreiben(Pruefblock);
    BerechneIpAdressen();
    return 0;
}

int SpeichereKonfiguration() {
    BerechneIpAdressen();
    std::lock_guard<PrioMutex> sperre(PufferSperre);
    BlockLesen(KonfigurationsPuffer);
    // Temporary file, sync, rename: a crash or a full disk leaves the previous
    // file whole instead of a truncated one.
    if (DateiAtomarSchreiben(KonfigurationsPfad(), KonfigurationsPuffer, KONFIGURATIONS_GROESSE) == 0) return 0;
    lKonfigSpeicherFehlerCode.store(errno != 0 ? errno : EIO);
    // Whoever asked for this save, the deferred save tries again at its next
    // step (a change pending meanwhile keeps its own countdown).
    int32_t null = 0;
    KonfigSpeicherZaehler.compare_exchange_strong(null, 1);
    return 1;
}

void KonfigurationSpeichernAnfordern(int32_t schritte) {
    if (schritte < 1) schritte = 1;
    int32_t alt = KonfigSpeicherZaehler.load();
    while ((alt <= 0 || alt > schritte) && !KonfigSpeicherZaehler.compare_exchange_weak(alt, schritte)) {
    }
}

void KonfigurationSpeichernSchritt() {
    int32_t alt = KonfigSpeicherZaehler.load();
    while (alt > 0 && !KonfigSpeicherZaehler.compare_exchange_weak(alt, alt - 1)) {
    }
    if (alt != 1) return;
    if (SpeichereKonfiguration() == 0) {
        bKonfigSpeicherFehler.store(0);
        return;
    }
    // The changed block stays in memory and the next step tries again.
    KonfigSpeicherFehlerMelden();
}

void KonfigSpeicherFehlerMelden() {
    // The operator learns of the failure once, not at every try.
    if (bKonfigSpeicherFehler.exchange(1) == 0) {
        lFehlerAblauf.store(-1);
        FehlerMitWertNummer(FEHLER_KONFIGURATION_NICHT_GESPEICHERT, lKonfigSpeicherFehlerCode.load());
    }
}

namespace {

// The end's save: a change whose deferred save is still counting down is
// saved now, as is one whose save is failing; the countdown is taken so that
// the deferred save does not write the same block again. A save another
// thread is making is waited for first.
int EndeSpeichern() {
    { std::lock_guard<PrioMutex> sperre(PufferSperre); }
    const bool wartet = KonfigSpeicherZaehler.exchange(0) > 0;
    if (!wartet && bKonfigSpeicherFehler.load() == 0) return 0;
    if (SpeichereKonfiguration() == 0) {
        bKonfigSpeicherFehler.store(0);
        return 0;
    }
    return lKonfigSpeicherFehlerCode.load();
}

}  // namespace

int KonfigurationAmEndeSpeichern(int grenzeMs) {
    if (!speicherThreadLaeuft.load()) return EndeSpeichern();
    std::unique_lock<std::mutex> lock(endeMutex);
    endeAngefordert = true;
    endeCv.notify_all();
    if (!endeCv.wait_for(lock, std::chrono::milliseconds(grenzeMs), [] { return endeErledigt; })) {
        return KONFIGURATION_ENDE_ZEIT_UM;
    }
    return endeErgebnis;
}

uint32_t ThreadKonfigurationSpeichern(void*) {
    speicherThreadLaeuft.store(true);
    std::unique_lock<std::mutex> lock(endeMutex);
    for (;;) {
        if (endeAngefordert) {
            lock.unlock();
            const int ergebnis = EndeSpeichern();
            lock.lock();
            endeErgebnis = ergebnis;
            endeErledigt = true;
            endeCv.notify_all();
            // No further save: the program ends.
            endeCv.wait(lock, [] { return false; });
        }
        lock.unlock();
        KonfigurationSpeichernSchritt();
        lock.lock();
        endeCv.wait_for(lock, std::chrono::milliseconds(100), [] { return endeAngefordert; });
    }
}

long RegLeseWert(const char* schluessel, const char* name, char* puffer, unsigned groesse) {
    if (puffer == nullptr || groesse == 0) return REG_FALSCHER_PARAMETER;
    std::string wert;
    const long ergebnis = RegistryLesen(schluessel, name, wert);
    if (ergebnis != REG_OK) return ergebnis;
    if (wert.size() + 1 > groesse) return REG_MEHR_DATEN;
    std::memcpy(puffer, wert.c_str(), wert.size() + 1);
    return REG_OK;
}

long RegSchreibeText(const char* schluessel, const char* name, const char* text) {
    RegistrySchreiben(schluessel, name, text);  // the key is not created; the result is not reported
    return 0;
}

long RegFlush(const char* schluessel) {
    if (RegistrySchluesselVorhanden(schluessel)) RegistrySichern();
    return 0;
}

long HoleSeriennummerWert() { return std::atol(acSeriennummer); }

std::atomic<uint32_t> CanBaudrateEinstellung{2};
std::atomic<uint32_t> lDebugInfoAuswahl{0};
std::atomic<int32_t> lDebugInfoIndex{-1};
