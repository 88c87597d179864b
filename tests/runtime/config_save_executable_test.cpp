// The deferred configuration save of the running controller against a tool
// that keeps talking to it: a change written through the PC protocol reaches
// the configuration file within a second or two whatever the tool does next,
// so a power cut (the process killed, the live copy of the battery-backed
// area gone with the memory) keeps it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "executable_fixture.h"
#include "service/pc_client.h"

namespace {

using namespace steuerungsprozess;
using Uhr = std::chrono::steady_clock;

constexpr uint32_t PARAMETER = 45;  // a general parameter (0..8192) nothing else reads
constexpr auto TAKT = std::chrono::milliseconds(500);
constexpr int TAKTE = 12;  // 6 s

uint16_t PcPort() { return static_cast<uint16_t>(PortBasisWert() + 11000); }

pcclient::Antwort ParameterFrage(pcclient::Client& werkzeug, bool schreiben, uint32_t wert) {
    return werkzeug.Frage(pcclient::Anfrage(schreiben, 7, 0, pcclient::IndexWert(PARAMETER, wert)));
}

// Takes the controller's output until `bis` (it must not block on a full pipe).
void WartenBis(Kind& kind, Uhr::time_point bis) {
    while (Uhr::now() < bis) kind.Abholen(20);
}

// Power off: the process dies at once, and the memory-backed folder loses
// the live copy of the battery-backed area.
void Stromausfall(Kind& kind, const std::string& shm) {
    ASSERT_EQ(kill(kind.pid, SIGKILL), 0);
    const int status = kind.Warten(30);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    for (const auto& eintrag : std::filesystem::directory_iterator(shm)) std::filesystem::remove_all(eintrag.path());
}

// After the power comes back: the parameter as the next start has it.
uint32_t NachDemEinschalten(const std::vector<std::string>& umgebung) {
    Kind kind;
    kind.Starten(umgebung);
    EXPECT_TRUE(kind.LesenBis([&kind] { return kind.ausText.find("state: Grundstellung") != std::string::npos; }, 90))
        << "stdout: " << kind.ausText << "\nstderr: " << kind.errText;
    pcclient::Client werkzeug(PcPort());
    const pcclient::Antwort a = ParameterFrage(werkzeug, false, 0);
    EXPECT_TRUE(a.Ok()) << a.roh;
    Beenden(kind);
    return a.Ok() ? a.Wert() : 0xFFFFFFFFu;
}

// A tool whose parameter page reads the parameters every half second does
// not keep the change it wrote from being saved.
TEST(KonfigurationSpeichern, AChangeReadEveryHalfSecondSurvivesAPowerCut) {
    const std::string ordner = KindOrdner("speichern_lesen");
    const std::string shm = KindOrdner("speichern_lesen_shm");
    const std::vector<std::string> umgebung = {"TVX_DATA=" + ordner, "TVX_SHM=" + shm, PortBasis()};
    constexpr uint32_t WERT = 1234;
    {
        Kind kind;
        StartenBisGrundstellung(kind, ordner, {"TVX_SHM=" + shm});
        if (HasFatalFailure()) return;
        pcclient::Client werkzeug(PcPort());
        ASSERT_TRUE(werkzeug.Verbunden());
        ASSERT_NE(ParameterFrage(werkzeug, false, 0).Wert(), WERT);
        ASSERT_TRUE(ParameterFrage(werkzeug, true, WERT).Ok());
        auto naechste = Uhr::now();
        for (int i = 0; i < TAKTE; ++i) {
            naechste += TAKT;
            WartenBis(kind, naechste);
            const pcclient::Antwort a = ParameterFrage(werkzeug, false, 0);
            ASSERT_TRUE(a.Ok()) << a.roh;
            ASSERT_EQ(a.Wert(), WERT);
        }
        Stromausfall(kind, shm);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(NachDemEinschalten(umgebung), WERT) << "the change written 6 s before the power cut is lost";
}

// A tool that writes the parameter every half second: each value is saved
// within a second or two, so after a power cut the parameter holds at least
// the value written two seconds before it (and none that was never written).
TEST(KonfigurationSpeichern, AStreamOfWritesKeepsTheValueOfTwoSecondsBeforeAPowerCut) {
    const std::string ordner = KindOrdner("speichern_schreiben");
    const std::string shm = KindOrdner("speichern_schreiben_shm");
    const std::vector<std::string> umgebung = {"TVX_DATA=" + ordner, "TVX_SHM=" + shm, PortBasis()};
    constexpr uint32_t ERSTER = 2001;
    struct tGeschrieben {
        uint32_t wert;
        Uhr::time_point bestaetigt;
    };
    std::vector<tGeschrieben> geschrieben;
    Uhr::time_point aus;
    {
        Kind kind;
        StartenBisGrundstellung(kind, ordner, {"TVX_SHM=" + shm});
        if (HasFatalFailure()) return;
        pcclient::Client werkzeug(PcPort());
        ASSERT_TRUE(werkzeug.Verbunden());
        auto naechste = Uhr::now();
        for (int i = 0; i < TAKTE; ++i) {
            if (i > 0) WartenBis(kind, naechste);
            naechste += TAKT;
            const uint32_t wert = ERSTER + static_cast<uint32_t>(i);
            ASSERT_TRUE(ParameterFrage(werkzeug, true, wert).Ok()) << wert;
            geschrieben.push_back({wert, Uhr::now()});
        }
        aus = Uhr::now();
        Stromausfall(kind, shm);
        if (HasFatalFailure()) return;
    }
    // The last value acknowledged at least two seconds before the cut.
    uint32_t mindestens = 0;
    for (const tGeschrieben& g : geschrieben) {
        if (g.bestaetigt <= aus - std::chrono::seconds(2)) mindestens = g.wert;
    }
    ASSERT_GE(mindestens, ERSTER);
    const uint32_t wert = NachDemEinschalten(umgebung);
    EXPECT_GE(wert, mindestens) << "the value written 2 s before the power cut is lost";
    EXPECT_LE(wert, geschrieben.back().wert);
}

}  // namespace
