// A QJRT drive whose cable is pulled while the automatic homes it, through
// the whole controller in simulated time: the simulated QJRT alone on the bus
// at CAN-ID 1, the first start classifies it, the second applies the stored
// configuration, and the panel's start key (over the data server's system
// unit) runs a program that homes the axis and moves it. The cable is pulled
// while the module sends the homing list: the lost drive is reported, the
// automatic stops with the error, and the drive is not homed behind the
// operator's back when the cable comes back. With the cable back, one
// acknowledge of the panel brings the machine to basic mode without error,
// the drive initialised again, and the next start runs the program to its
// end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/operating_state.h"
#include "drives/cia402/qjrt.h"
#include "interpreter/slots.h"
#include "modbus/modbus_test_hilfen.h"
#include "platform/platform.h"
#include "programs/store.h"
#include "sim/devices.h"
#include "drive_families.h"
#include "power_on_fixture.h"

namespace {

constexpr int32_t FEHLER_SYNC_TIMEOUT_NR = 305;

// The drive loses its cable the first time the module sends the homing list.
SimBefehlsAntrieb* gAntrieb = nullptr;
bool gGezogen = false;
void KabelBeimReferenzieren() {
    if (gAntrieb == nullptr || gGezogen) return;
    if (atMCSD[0].lAktionUndKommunikationStatus.load() != QJ_LADE_REFERENZFAHRT) return;
    gAntrieb->Stumm(true);
    gGezogen = true;
}

bool InHistorie(int32_t nummer) {
    for (int i = 0; i < HISTORIE_LAENGE; ++i)
        if (FehlerHistorie[i].lFehlernummer == nummer) return true;
    return false;
}

// The panel's keys over the data server's system unit (unit 99).
void Taste(uint16_t reg) {
    const modbus_test::Bytes anfrage = modbus_test::Anfrage(99, 6, reg, 1);
    ASSERT_EQ(modbus_test::Hex(modbus_test::Bearbeiten(anfrage)), modbus_test::Hex(anfrage));
}
constexpr uint16_t REG_START = 3;
constexpr uint16_t REG_QUITTIEREN = 6;

class QjrtKabel : public SimSteuerung {
protected:
    void TearDown() override {
        gAntrieb = nullptr;
        gGezogen = false;
        SimSteuerung::TearDown();
    }
    std::string Lage() const {
        return "state " + std::to_string(Betriebsart.load()) + " node " +
               std::to_string(atMCSD[0].lAktionUndKommunikationStatus.load()) + " axis " +
               std::to_string(atA[0].lStatus.load()) + " error " + std::to_string(Fehlernummer.load()) + " " +
               Fehlermeldungstext + " sequence error " + std::to_string(lAblaufFehlernummer.load());
    }
};

TEST_F(QjrtKabel, ACablePulledDuringHomingEndsWithAnErrorAndTheNextStartRuns) {
    const tFamilie* qjrt = nullptr;
    for (const tFamilie& f : FAMILIEN)
        if (f.typ == 34) qjrt = &f;
    ASSERT_NE(qjrt, nullptr);
    const std::string bus = FamilienBus(*qjrt);

    // First start classifies the drive, the second applies its parameters;
    // the program is taken over from the program folder.
    Einschalten(bus.c_str());
    BisZumEnde();
    ASSERT_EQ(Betriebsart.load(), 1u) << Lage();
    Laufen([] { return false; }, 2000);
    ASSERT_EQ(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[0]), 34u);
    {
        FILE* datei = std::fopen((Pfad(wcProgrammePfad) + "/START.ZNC").c_str(), "wb");
        ASSERT_NE(datei, nullptr);
        std::fputs(FamilienProgramm(*qjrt).c_str(), datei);
        std::fclose(datei);
    }
    Einschalten(bus.c_str());
    BisZumEnde();
    ASSERT_EQ(Betriebsart.load(), 1u) << Lage();
    Laufen([] { return false; }, 500);
    ASSERT_EQ(Fehlernummer.load(), 0) << Lage();
    ASSERT_GE(SucheProgrammIndex("START"), 0);
    gAntrieb = static_cast<SimBefehlsAntrieb*>(geraete.at(0).get());

    // The start; the cable is pulled in the homing list.
    simTaktZusatz = KabelBeimReferenzieren;
    ASSERT_NO_FATAL_FAILURE(Taste(REG_START));
    ASSERT_TRUE(Laufen([] { return AutomatikAktiv.load() != 0; }, 1000)) << Lage();
    ASSERT_TRUE(Laufen([] { return gGezogen; }, 5000)) << Lage();

    // The lost drive is reported within seconds, and the automatic stops
    // with the error (state 19).
    ASSERT_TRUE(Laufen([] { return Fehlernummer.load() == FEHLER_SYNC_TIMEOUT_NR; }, 5000)) << Lage();
    EXPECT_TRUE(InHistorie(QJRT_FEHLER_HEARTBEAT));
    EXPECT_EQ(atMCSD[0].lAktionUndKommunikationStatus.load(), QJ_SYNC_TIMEOUT) << Lage();
    ASSERT_TRUE(Laufen([] { return Betriebsart.load() == 19; }, 10000)) << Lage();

    // The cable comes back: the drive is not homed while the machine is
    // stopped with the error.
    gAntrieb->DownloadsLoeschen();
    gAntrieb->Stumm(false);
    Laufen([] { return false; }, 5000);
    for (const SimBefehlsAntrieb::Geschrieben& w : gAntrieb->Downloads()) {
        EXPECT_NE(w.index, 0x2003) << "homing position sent";
        EXPECT_NE(w.index, 0x204F) << "homing started";
    }
    EXPECT_EQ(Betriebsart.load(), 19u) << Lage();

    // The panel's acknowledge: the node is checked and initialised again,
    // basic mode without error.
    ASSERT_NO_FATAL_FAILURE(Taste(REG_QUITTIEREN));
    ASSERT_TRUE(Laufen(
        [] {
            return Betriebsart.load() == 1 && Fehlernummer.load() == 0 &&
                   atMCSD[0].lAktionUndKommunikationStatus.load() == QJ_INITIALISIERT;
        },
        20000))
        << Lage();
    simTaktZusatz = nullptr;

    // The next start runs the program: homed, moved, the position stored.
    NRegister[FAMILIEN_REGISTER - 1] = -1;
    ASSERT_NO_FATAL_FAILURE(Taste(REG_START));
    ASSERT_TRUE(Laufen([] { return AutomatikAktiv.load() != 0; }, 1000)) << Lage();
    ASSERT_TRUE(Laufen([] { return AutomatikAktiv.load() == 0 && Betriebsart.load() == 1; }, 30000)) << Lage();
    EXPECT_EQ(Fehlernummer.load(), 0) << Lage();
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(NRegister[FAMILIEN_REGISTER - 1], FamilienZielInkremente(*qjrt));
}

}  // namespace
