// Driver of the panel's CAN controller.
#include "can/driver.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "can/node_record.h"
#include "can/receive.h"
#include "can/routing.h"
#include "can/user_channels.h"
#include "core/errors.h"
#include "core/config.h"
#include "core/operating_state.h"
#include "core/main_window.h"
#include "platform/can_chip.h"
#include "platform/cp3api.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/mutex.h"

volatile uint8_t* CanControllerBasis = nullptr;
std::atomic<uint8_t> bCanKonfigurationLaeuft{0};
tCanSendeObjektSchluessel CanSendeObjektBelegung[ANZAHL_CAN_SENDEOBJEKTE];

std::atomic<uint32_t> lAnzahlCanLostMessage{0};
std::atomic<uint32_t> lAnzahlUnbekannteCAN_IRQ_NODE_GUARDING{0};
std::atomic<uint32_t> lAnzahlUnbekannteCAN_IRQ_09{0};
std::atomic<uint32_t> lAnzahlUnbekannteCAN_IRQ_RxPDO1{0};
std::atomic<uint32_t> lAnzahlUnversorgteCanIrq{0};
std::atomic<uint32_t> lLetzterUnversorgterCanIrq{0};
std::atomic<uint32_t> lCanSystemInterrupt{0};

const uint8_t CanBitTimingTabelle[8][2] = {
    {0x18, 0x1C},  // 0: 20 kbit/s
    {0x03, 0x1C},  // 1: 125 kbit/s
    {0x00, 0x1C},  // 2: 500 kbit/s
    {0x00, 0x14},  // 3: 1 Mbit/s
    {0x31, 0x1C},  // 4: 10 kbit/s
    {0x09, 0x1C},  // 5: 50 kbit/s
    {0x04, 0x1C},  // 6: 100 kbit/s
    {0x01, 0x1C},  // 7: 250 kbit/s
};

namespace {

// ---- register map ------------------------------------------------------------------
constexpr uint32_t R_CONTROL = 0x00;
constexpr uint32_t R_STATUS = 0x01;
constexpr uint32_t R_CPU = 0x02;
constexpr uint32_t R_CLOCKOUT = 0x1F;
constexpr uint32_t R_BUSKONFIG = 0x2F;
constexpr uint32_t R_BT0 = 0x3F;
constexpr uint32_t R_BT1 = 0x4F;
constexpr uint32_t R_INTERRUPT = 0x5F;
constexpr uint32_t R_P1KONFIG = 0x9F;
constexpr uint32_t R_P2KONFIG = 0xAF;
constexpr uint32_t R_P2EIN = 0xCF;
constexpr uint32_t R_PANEL = 0x8000;

constexpr uint8_t P2_INTERRUPT = 0x04;  // port 2 input bit 2, low while an interrupt is requested
constexpr uint8_t STATUS_BOFF = 0x80;
constexpr uint8_t CPU_RSTST = 0x80;

// Offsets within a message object.
constexpr uint32_t CTRL0 = 0;
constexpr uint32_t CTRL1 = 1;
constexpr uint32_t ARB0 = 2;
constexpr uint32_t ARB1 = 3;
constexpr uint32_t ARB2 = 4;
constexpr uint32_t ARB3 = 5;
constexpr uint32_t KONFIG = 6;
constexpr uint32_t DATEN = 7;

constexpr uint32_t Objekt(uint32_t n) { return 0x10 * n; }

constexpr int32_t FEHLER_BUS_OFF = 300;

constexpr uint32_t SYSTEM_INTERRUPT_STANDARD = 33;
constexpr int PRIORITAET_INTERRUPT_THREAD = 50;
constexpr uint32_t RESET_LESEZUGRIFFE = 1000;
// A service call ends after this many passes at the latest; the interrupt
// then fires again at once, so nothing is lost, but the lock is never held
// for long and a source that cannot be cleared cannot hold the thread.
constexpr uint32_t MAX_DURCHLAEUFE = 256;
// Unexpected interrupt codes are logged this many times, then only counted.
constexpr uint32_t MAX_IRQ_MELDUNGEN = 10;

// The service routine is not reentrant: one lock for the interrupt thread,
// the poll and the simulation's device step.
PrioMutex serviceMutex;

PrioMutex startMutex;
tThread* hCanInterruptThread = nullptr;  // the interrupt thread (real time), once created
std::atomic<bool> simulationsSchrittAktiv{false};

// After a register access during the set-up the chip is given a moment.
void KonfigurationsPause() {
    if (bCanKonfigurationLaeuft.load(std::memory_order_relaxed) == 0) return;
    volatile uint32_t senke = 0;
    for (uint32_t i = 0; i < 10; ++i) senke = i;
    (void)senke;
}

uint8_t R(uint32_t adresse) { return CanRegisterLesen(adresse); }
void W(uint32_t adresse, uint8_t wert) { CanRegisterSchreiben(adresse, wert); }

// ---- set-up of the message objects ---------------------------------------------------

void ObjektZuruecksetzen(uint32_t n) {
    const uint32_t b = Objekt(n);
    W(b + CTRL0, 0x55);
    W(b + CTRL1, 0x55);
    for (uint32_t i = ARB0; i <= ARB3; ++i) W(b + i, 0);
    W(b + KONFIG, 0x08);
    for (uint32_t i = 0; i < 8; ++i) W(b + DATEN + i, 0);
}

// Receive object with RX interrupt on the arbitration byte 0 given.
void EmpfangsObjektEinrichten(uint32_t n, uint8_t arbitration0) {
    const uint32_t b = Objekt(n);
    W(b + CTRL0, 0x59);
    W(b + CTRL1, 0x55);
    W(b + ARB0, arbitration0);
    W(b + ARB1, 0);
    W(b + ARB2, 0);
    W(b + ARB3, 0);
    W(b + CTRL0, 0x99);  // valid, receive interrupt on
    W(b + CTRL1, 0x75);
    W(b + KONFIG, 0x00);  // receive, DLC 0
}

void SendeObjektEinrichten(uint32_t n, uint8_t arbitration0, uint8_t arbitration1, uint8_t control1) {
    const uint32_t b = Objekt(n);
    W(b + CTRL0, 0x55);
    W(b + CTRL1, control1);
    W(b + ARB0, arbitration0);
    W(b + ARB1, arbitration1);
    W(b + KONFIG, 0x08);
    W(b + CTRL0, 0xBF);  // valid
}

// ---- interrupt sources -----------------------------------------------------------------

bool VerlustMelden() {
    const uint32_t schritt = Startsequenzschritt.load();
    return schritt > 2 && schritt != 10;
}

void TelegrammVerloren() {
    lAnzahlCanLostMessage.fetch_add(1);
    CanTelegrammVerlorenMelden();
}

// Object 15: up to three frames into the receive ring.
void Objekt15Empfangen() {
    const uint32_t b = Objekt(15);
    for (int telegramm = 0; telegramm < 3; ++telegramm) {
        tCanEmpfangsTelegramm* slot = CanEmpfangsRingSchreibPlatz();
        slot->cArbitration0 = R(b + ARB0);
        slot->cArbitration1 = R(b + ARB1);
        slot->cLaenge = static_cast<uint8_t>(R(b + KONFIG) >> 4);
        for (uint32_t i = 0; i < 8; ++i) slot->acDaten[i] = R(b + DATEN + i);
        W(b + CTRL0, 0xFD);  // interrupt pending reset
        W(b + CTRL1, 0x7D);  // remote pending and new data reset
        const uint8_t control1 = R(b + CTRL1);
        if ((control1 & 0x0C) == 0x08) {
            // A frame was lost before this one was read: the slot is given
            // up. During the early start steps (baud-rate detection) and
            // while the programs are taken over, a loss on the first frame is
            // expected and not reported.
            W(b + CTRL1, 0xF7);  // MsgLst reset
            if (telegramm > 0 || VerlustMelden()) {
                slot->cArbitration0 = 0;
                slot->cArbitration1 = 0;
                TelegrammVerloren();
            }
            return;
        }
        CanEmpfangsRingWeiter();
        if ((control1 & 0x03) != 0x02) return;  // no further frame waiting
    }
}

// Object 6: the answer to a user channel's node-guard request.
void Objekt6Empfangen() {
    const uint32_t b = Objekt(6);
    const uint32_t cobId = static_cast<uint32_t>(R(b + ARB0)) * 8u + R(b + ARB1) / 32u;
    const tCobIdArt route = CanRouteHolen(cobId);
    if (route.cArt != CAN_ART_KANAL_NODEGUARD || route.wIndex >= ANZAHL_CAN_KANAELE) {
        lAnzahlUnbekannteCAN_IRQ_NODE_GUARDING.fetch_add(1);
    } else if ((cobId & 0x7F) == CanNodeGuardAnstehend.load()) {
        tCanKanal& kanal = CanKanalData[route.wIndex];
        kanal.cNodeGuardZustand.store(R(b + DATEN));
        kanal.bNodeGuardAntwortEmpfangen.store(1);
    }
    W(b + CTRL0, 0x7D);  // invalid, pending reset
    W(b + CTRL1, 0x55);
    CanNodeGuardAnstehend.store(0);
}

// Object 8: heartbeat, boot-up or node-guard answer of a node.
void Objekt8Empfangen() {
    const uint32_t b = Objekt(8);
    const uint32_t cobId = static_cast<uint32_t>(R(b + ARB0)) * 8u + R(b + ARB1) / 32u;
    const uint8_t zustand = R(b + DATEN);
    const tCobIdArt route = CanRouteHolen(cobId);
    if (CanIstHeartbeatArt(route.cArt) && route.wIndex < ANZAHL_KNOTEN) {
        tMCSD& knoten = atMCSD[route.wIndex];
        knoten.cHeartbeatAntwortData.store(zustand);
        knoten.cHeartbeatEmpfangen.store(2);
    } else {
        lAnzahlUnbekannteCAN_IRQ_NODE_GUARDING.fetch_add(1);
    }
    W(b + CTRL0, 0xFD);
    W(b + CTRL1, 0x7D);
}

void StatusAenderung() {
    const uint8_t status = R(R_STATUS);
    W(R_STATUS, 0);
    if ((status & STATUS_BOFF) != 0 && Fehlernummer.load() != FEHLER_BUS_OFF) FehlerMeldenNummer(FEHLER_BUS_OFF);
}

// An interrupt code the service has no use for: counted and logged, and the
// object's pending interrupt cleared, so that reception goes on. False when
// the source cannot be cleared (a code above 16).
bool UnversorgterInterrupt(uint8_t code) {
    const uint32_t anzahl = lAnzahlUnversorgteCanIrq.fetch_add(1) + 1;
    lLetzterUnversorgterCanIrq.store(code);
    if (anzahl <= MAX_IRQ_MELDUNGEN) {
        char text[64];
        std::snprintf(text, sizeof text, "CAN: unversorgter CAN-IRQ=%d\n", static_cast<int>(code));
        DebugAusgabe(text);
    }
    if (code >= 3 && code <= 16) {
        W(Objekt(code - 2u) + CTRL0, 0xFD);
        return true;
    }
    return false;
}

void Dienst() {
    for (uint32_t durchlauf = 0; durchlauf < MAX_DURCHLAEUFE; ++durchlauf) {
        if ((R(R_P2EIN) & P2_INTERRUPT) != 0) return;  // no interrupt requested
        const uint8_t code = CanLeseInterruptRegister();
        switch (code) {
            case 0:
                return;  // nothing pending
            case 1:
                StatusAenderung();
                break;
            case 2:
                Objekt15Empfangen();
                break;
            case 8:
                Objekt6Empfangen();
                break;
            case 9:
                // Object 7 (user channel frames) has no interrupt enabled.
                R(R_STATUS);
                lAnzahlUnbekannteCAN_IRQ_09.fetch_add(1);
                W(Objekt(7) + CTRL0, 0xFD);
                break;
            case 10:
                Objekt8Empfangen();
                break;
            case 11:
                // Object 9 (SYNC) has no interrupt enabled.
                R(R_STATUS);
                W(Objekt(9) + CTRL0, 0xFD);
                break;
            default:
                if (!UnversorgterInterrupt(code)) return;
                break;
        }
    }
}

}  // namespace

// ---- register access -----------------------------------------------------------------

uint8_t CanRegisterLesen(uint32_t adresse) {
    uint8_t wert = 0;
    switch (Speichermedium.load(std::memory_order_relaxed)) {
        case 0:
            wert = Can82527Lesen(adresse);
            break;
        case 2:
            if ((adresse & 1u) != 0) {
                // Odd offsets are read through the panel register, with the
                // panel's interrupts off.
                CP3DisableInts();
                Can82527Schreiben(R_PANEL, 0x80);
                wert = Can82527Lesen(adresse);
                CP3EnableInts();
            } else {
                wert = Can82527Lesen(adresse);
            }
            break;
        default:
            return 0;
    }
    KonfigurationsPause();
    return wert;
}

void CanRegisterSchreiben(uint32_t adresse, uint8_t wert) {
    Can82527Schreiben(adresse, wert);
    KonfigurationsPause();
}

// ---- set-up ----------------------------------------------------------------------------

void CanStarteMitBaudrate() {
    const uint32_t code = CanBaudrateEinstellung.load();
    const uint32_t paar = (code == 1 || code == 2 || code == 7) ? code : 2;
    CanControllerInitialisieren(CanBitTimingTabelle[paar][0], CanBitTimingTabelle[paar][1]);
}

void CanControllerInitialisieren(uint8_t bitTiming0, uint8_t bitTiming1) {
    uint32_t fenster = 0;
    CanControllerBasis = CP3BusModulPointer(&fenster);
    bCanKonfigurationLaeuft = 1;

    // Wait for the end of the controller's reset; go on after 1000 reads.
    for (uint32_t i = 0; i < RESET_LESEZUGRIFFE; ++i) {
        if ((R(R_CPU) & CPU_RSTST) == 0) break;
    }

    W(R_CONTROL, 0x41);  // Init and CCE: off the bus, configuration open
    W(R_CLOCKOUT, 0x20);
    W(R_CPU, 0x61);
    W(R_P1KONFIG, 0xFF);
    W(R_P2KONFIG, 0x03);
    W(R_BUSKONFIG, 0x00);
    W(R_BT0, bitTiming0);
    W(R_BT1, bitTiming1);

    // Global masks compare ID bits 10..7; the message-15 mask only bit 7.
    const uint8_t masken[10] = {0xF0, 0x00, 0xF0, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00};
    for (uint32_t i = 0; i < 10; ++i) W(0x06 + i, masken[i]);

    for (uint32_t n = 1; n <= 15; ++n) ObjektZuruecksetzen(n);
    EmpfangsObjektEinrichten(8, 0xE0);   // 0x700..0x77F
    EmpfangsObjektEinrichten(15, 0xF0);  // every COB-ID with bit 7 set

    // Object 9: SYNC, COB-ID 0x080, DLC 0.
    const uint32_t sync = Objekt(9);
    W(sync + CTRL0, 0x55);
    W(sync + CTRL1, 0x59);
    W(sync + ARB0, 0x10);
    W(sync + ARB1, 0x00);
    W(sync + KONFIG, 0x08);
    W(sync + CTRL0, 0xBF);
    for (uint32_t i = 0; i < 8; ++i) W(sync + DATEN + i, 0);
    W(sync + CTRL1, 0xD7);

    bCanKonfigurationLaeuft = 0;

    // The general transmit objects 10..14 on 0x500..0x504.
    for (uint32_t n = 10; n <= 14; ++n) SendeObjektEinrichten(n, 0xA0, static_cast<uint8_t>((n - 10) * 0x20), 0x5B);
    for (auto& schluessel : CanSendeObjektBelegung) schluessel = tCanSendeObjektSchluessel{0, 0};

    // Object 7 (user channels, 0x57F) and object 6 (node guard, 0x27F).
    SendeObjektEinrichten(7, 0xAF, 0xF0, 0x59);
    SendeObjektEinrichten(6, 0x4F, 0xF0, 0x59);

    W(R_CONTROL, 0x0A);  // IE and EIE; Init cleared: the controller joins the bus

    // The ring starts empty, with the counters of its own losses.
    CanEmpfangsRingLoeschen();
    lAnzahlCanEmpfangsRingVoll = 0;
    lAnzahlCanAnalogPdoVerworfen = 0;
    lAnzahlUnversorgteCanIrq = 0;
    lLetzterUnversorgterCanIrq = 0;
    CanInterruptStarten();
}

long LeseRegistryDword(uint32_t wurzel, const char* schluessel, const char* name, uint32_t* wert) {
    if (wurzel != HKEY_LOCAL_MACHINE || schluessel == nullptr || name == nullptr || wert == nullptr) {
        return REG_NICHT_GEFUNDEN;
    }
    std::string text;
    const long ergebnis = RegistryLesen(schluessel, name, text);
    if (ergebnis != REG_OK) return ergebnis;
    char* ende = nullptr;
    const unsigned long zahl = std::strtoul(text.c_str(), &ende, 0);
    if (text.empty() || ende == nullptr || *ende != '\0' || zahl > 0xFFFFFFFFul) return REG_UNGUELTIG;
    *wert = static_cast<uint32_t>(zahl);
    return REG_OK;
}

void CanInterruptStarten() {
    std::lock_guard<PrioMutex> lock(startMutex);
    R(R_STATUS);  // read once; the value is not kept

    // The interrupt number by storage medium. A card-booted panel names it in
    // the registry; when the value is missing the standard number is used.
    uint32_t systemInterrupt = 0;
    switch (Speichermedium.load()) {
        case 0:
            systemInterrupt = SYSTEM_INTERRUPT_STANDARD;
            break;
        case 2: {
            uint32_t wert = 0;
            if (LeseRegistryDword(HKEY_LOCAL_MACHINE, "Software\\Vezovad\\Ruruvez", "sysintr", &wert) == REG_OK) {
                systemInterrupt = wert;
            } else {
                DebugAusgabe("CAN: \"sysintr\" fehlt, Systeminterrupt 33\n");
                systemInterrupt = SYSTEM_INTERRUPT_STANDARD;
            }
            break;
        }
        default:
            break;  // no interrupt is registered: reception only through the poll
    }
    lCanSystemInterrupt.store(systemInterrupt);

    // On the simulated bus the service also runs after every frame the
    // controller takes, as the most urgent thread of the panel would.
    Can82527EmpfangsRueckrufSetzen(systemInterrupt != 0 && Can82527StandardTransportAktiv()
                                       ? &CanInterruptNachEmpfang
                                       : nullptr);

    if (SimulationAktiv()) {
        // No free-running thread: the device step runs the service once per
        // simulated millisecond, after the bus's step. Choosing the transport
        // brings up the simulated bus, which registers its step first.
        Can82527Transport();
        GeraeteTaktEntfernen(&CanInterruptSimulationsSchritt);
        simulationsSchrittAktiv.store(systemInterrupt != 0);
        if (systemInterrupt != 0) GeraeteTaktRegistrieren(&CanInterruptSimulationsSchritt);
        return;
    }

    if (hCanInterruptThread != nullptr) return;  // one interrupt thread per process
    if (systemInterrupt == 0) return;
    // Its stack: the receive path's few frames (deepest use about 10 KiB).
    tThread* thread = ThreadErzeugenAngehalten(&CanInterruptThread, nullptr, "CAN-IRQ", 64 * 1024);
    if (thread == nullptr) return;
    ThreadPrioritaetSetzen(thread, PRIORITAET_INTERRUPT_THREAD);
    hCanInterruptThread = thread;
    ThreadFortsetzen(thread);
}

// ---- interrupt -----------------------------------------------------------------------------

uint32_t CanInterruptThread(void*) {
    for (;;) {
        if (SimulationAktiv()) {
            // The simulation's device step serves the controller.
            Sleep(2);
            continue;
        }
        if (!Can82527InterruptWarten(100)) continue;
        if (SimulationAktiv()) {
            Can82527InterruptDone();  // fires again for the device step
            continue;
        }
        CanInterruptBearbeiten();
    }
    return 0;
}

void CanInterruptBearbeiten() {
    std::lock_guard<PrioMutex> lock(serviceMutex);
    Dienst();
    InterruptDone(lCanSystemInterrupt.load(std::memory_order_relaxed));
}

uint8_t CanLeseInterruptRegister() { return R(R_INTERRUPT); }

void CanInterruptPollen() {
    if ((R(R_P2EIN) & P2_INTERRUPT) == 0) CanInterruptBearbeiten();
}

void CanInterruptSimulationsSchritt() {
    if (!simulationsSchrittAktiv.load()) return;
    if (Can82527InterruptWarten(0)) CanInterruptBearbeiten();
}

void CanInterruptNachEmpfang() {
    if (lCanSystemInterrupt.load(std::memory_order_relaxed) == 0) return;
    if (Can82527InterruptWarten(0)) CanInterruptBearbeiten();
}

void CanTreiberZuruecksetzen() {
    std::lock_guard<PrioMutex> lock(startMutex);
    Can82527EmpfangsRueckrufSetzen(nullptr);
    GeraeteTaktEntfernen(&CanInterruptSimulationsSchritt);
    simulationsSchrittAktiv.store(false);
    lCanSystemInterrupt.store(0);
}
