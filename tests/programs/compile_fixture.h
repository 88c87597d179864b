// Helpers of the compile handler tests: code words written as the compiler
// lays them out, and a fixture that compiles a statement text through the
// compile driver and gives the words of the statements.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "programs_fixture.h"

namespace codeworte {

using W = std::vector<uint16_t>;

// The words of `a` followed by those of `b`.
inline W operator+(W a, const W& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A 32-bit value as two words, low half first.
inline W L(int32_t wert) {
    const auto u = static_cast<uint32_t>(wert);
    return {static_cast<uint16_t>(u & 0xFFFF), static_cast<uint16_t>(u >> 16)};
}

// A float as its IEEE bits in two words.
inline W F(float wert) {
    uint32_t bits = 0;
    std::memcpy(&bits, &wert, sizeof bits);
    return L(static_cast<int32_t>(bits));
}

// Text bytes in words of two (little-endian), NUL-filled to `bytes`.
inline W T(const std::string& text, size_t bytes) {
    std::string b = text;
    b.resize(bytes, '\0');
    W w;
    for (size_t i = 0; i < bytes; i += 2) {
        w.push_back(static_cast<uint16_t>(static_cast<uint8_t>(b[i]) | (static_cast<uint8_t>(b[i + 1]) << 8)));
    }
    return w;
}

inline constexpr uint16_t K = 0x4000;  // immediate constant

}  // namespace codeworte

// Compiles statement texts registered as text programs (which are not
// checked), so every form compiles whatever the checks of the statements
// accept on this machine.
class TextKompilerTest : public ProgrammSpeicherTest {
protected:
    using W = codeworte::W;

    // Compiles `text` (a statement list followed by END on its own line) and
    // gives the code words without the END record and the terminating 0 word.
    // Program memory behind the text holds 0xEEEE words first, so that a word
    // the handler does not write shows. Empty on failure (lKompilerFehler set).
    W Kompilieren(const std::string& text) {
        SpeicherZuruecksetzen();
        const std::string ganz = text + "\rEND\r";
        if (Anmelden("P", "ZTX", ganz) != 0) {
            ADD_FAILURE() << "registration of " << text;
            return {};
        }
        const uint32_t frei = NaechsteFreieAdresse();
        std::memset(ProgrammSpeicherAdresse(frei), 0xEE, 4096);
        pQuelltextEnde = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(TVXProgramme[0].pAsciiE));
        lAktuellerProgrammTyp = 0;
        lKompilerFehler = 0;
        if (KompiliereProgramm(0, 0) != 1) return {};
        W code = Code(0);
        size_t zeilen = 1;
        for (char c : text) zeilen += c == '\r';
        const W ende = {13, 4, static_cast<uint16_t>(zeilen + 1), 0, 0};
        if (code.size() < ende.size() || !std::equal(ende.begin(), ende.end(), code.end() - 5)) {
            ADD_FAILURE() << "no END record behind " << text;
            return code;
        }
        code.resize(code.size() - ende.size());
        return code;
    }

    struct Fall {
        std::string text;
        W code;
    };
    void PruefeFaelle(const std::vector<Fall>& faelle) {
        for (const Fall& f : faelle) EXPECT_EQ(Kompilieren(f.text), f.code) << f.text << "\n" << acKompilerFehlerText;
    }
};
