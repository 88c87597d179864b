// Compile handlers of the Modbus client statements G301 to G334, G390 and
// G300.ERROR. A job statement yields the job record (16 words), the check
// record (6) and, but for G302 and G312, the wait record (4).
//
// Job record: 0 opcode, 1 16, 2 line, 3 0, 4-5 label number, 6-9 value
// operands of the address bytes, 10 port, 11 unit, 12-14 the job's numbers,
// 15 the status register code. The fixed forms (540-547) carry port 11001 and
// the unit of the data kind; the generic forms (548-555) port, unit and server
// register as written.
#include "programs/compile_handlers.h"
#include "programs/compile_nrs.h"
#include "programs/compiler.h"
#include "programs/link.h"
#include "programs/opcodes.h"

namespace {

using namespace nrs;

constexpr uint16_t PORT_DATENSERVER = 11001;
constexpr uint16_t UNIT_MERKER = 130;
constexpr uint16_t UNIT_N = 100;
constexpr uint16_t UNIT_R = 101;
constexpr uint16_t UNIT_STRING = 103;

// What a written operand becomes in words 12 and 14.
enum class Art {
    Zahl,          // a number as written (server register, count)
    Index,         // M, N or R with its letter: number - 1
    StringNummer,  // S with its letter: the number as written
};

// Reads ".{number}" or ".{letter}{number}".
uint16_t HoleOperand(Art art) {
    Ueberspringe(1);
    if (art != Art::Zahl) Ueberspringe(1);
    const int32_t zahl = HoleDezimal();
    return static_cast<uint16_t>(art == Art::Index ? zahl - 1 : zahl);
}

// Words 6 to 9 of the record at `anfang` from the four address bytes; the
// cursor stands on the first byte and ends behind the last.
void KodiereIpAdresse(uint16_t* anfang) {
    for (int i = 0; i < 4; ++i) {
        if (i > 0) Ueberspringe(1);
        anfang[6 + i] = HoleWert();
    }
}

void KompiliereAuftrag(uint16_t opcode, bool generisch, uint16_t unit, Art erstes, Art drittes, bool warten) {
    uint16_t* anfang = pwKompilerCode;
    SchreibeKopf(opcode, 16);
    SchreibeLeer(13);
    pcKompilerQuelle = pcBefehlsEnde;
    Ueberspringe(1);
    KodiereIpAdresse(anfang);
    if (generisch) {
        Ueberspringe(1);
        anfang[10] = static_cast<uint16_t>(HoleDezimal());
        Ueberspringe(1);
        anfang[11] = static_cast<uint16_t>(HoleDezimal());
    } else {
        anfang[10] = PORT_DATENSERVER;
        anfang[11] = unit;
    }
    anfang[12] = HoleOperand(erstes);
    anfang[13] = HoleOperand(Art::Zahl);
    anfang[14] = HoleOperand(drittes);
    anfang[15] = HoleOperand(Art::Index);
    Ueberspringe(1);
    const auto marke = static_cast<uint32_t>(HoleSprungmarkenNummer());
    anfang[4] = static_cast<uint16_t>(marke & 0xFFFFu);
    anfang[5] = static_cast<uint16_t>(marke >> 16);
    SchreibeKopf(OP_G300_ANTWORT_PRUEFEN, 6);
    SchreibeWort(anfang[15]);
    SchreibeWort(anfang[4]);
    SchreibeWort(anfang[5]);
    if (warten) {
        SchreibeKopf(OP_G300_WARTE_TIMEOUT, 4);
        SchreibeWort(0);
    }
}

}  // namespace

void Kompiliere_G301() { KompiliereAuftrag(OP_G301_AUFTRAG, false, UNIT_MERKER, Art::Index, Art::Index, true); }
void Kompiliere_G311() { KompiliereAuftrag(OP_G311_AUFTRAG, false, UNIT_MERKER, Art::Index, Art::Index, true); }
void Kompiliere_G302() { KompiliereAuftrag(OP_G302_AUFTRAG, false, UNIT_N, Art::Index, Art::Index, false); }
void Kompiliere_G312() { KompiliereAuftrag(OP_G312_AUFTRAG, false, UNIT_N, Art::Index, Art::Index, false); }
void Kompiliere_G303() { KompiliereAuftrag(OP_G303_AUFTRAG, false, UNIT_R, Art::Index, Art::Index, true); }
void Kompiliere_G313() { KompiliereAuftrag(OP_G313_AUFTRAG, false, UNIT_R, Art::Index, Art::Index, true); }
void Kompiliere_G304() {
    KompiliereAuftrag(OP_G304_AUFTRAG, false, UNIT_STRING, Art::StringNummer, Art::StringNummer, true);
}
void Kompiliere_G314() {
    KompiliereAuftrag(OP_G314_AUFTRAG, false, UNIT_STRING, Art::StringNummer, Art::StringNummer, true);
}
void Kompiliere_G321() { KompiliereAuftrag(OP_G321_AUFTRAG, true, 0, Art::Index, Art::Zahl, true); }
void Kompiliere_G322() { KompiliereAuftrag(OP_G322_AUFTRAG, true, 0, Art::Index, Art::Zahl, true); }
void Kompiliere_G323() { KompiliereAuftrag(OP_G323_AUFTRAG, true, 0, Art::Index, Art::Zahl, true); }
void Kompiliere_G324() { KompiliereAuftrag(OP_G324_AUFTRAG, true, 0, Art::StringNummer, Art::Zahl, true); }
void Kompiliere_G331() { KompiliereAuftrag(OP_G331_AUFTRAG, true, 0, Art::Zahl, Art::Index, true); }
void Kompiliere_G332() { KompiliereAuftrag(OP_G332_AUFTRAG, true, 0, Art::Zahl, Art::Index, true); }
void Kompiliere_G333() { KompiliereAuftrag(OP_G333_AUFTRAG, true, 0, Art::Zahl, Art::Index, true); }
void Kompiliere_G334() { KompiliereAuftrag(OP_G334_AUFTRAG, true, 0, Art::Zahl, Art::StringNummer, true); }

void Kompiliere_G390() {
    pcKompilerQuelle = pcBefehlsEnde;
    const bool alle = pcKompilerQuelle[0] == '.' && pcKompilerQuelle[1] == '0';
    if (alle) Ueberspringe(2);
    SchreibeKopf(alle ? OP_G390_ALLE_BEENDEN : OP_G390_BEENDEN, 4);
    SchreibeWort(0);
    SchreibeKopf(alle ? OP_G300_SOCKET_SCHLIESSEN2 : OP_G300_SOCKET_SCHLIESSEN, 4);
    SchreibeWort(0);
}

void Kompiliere_G300_ERROR() {
    pcKompilerQuelle = pcBefehlsEnde;
    const char wort = *pcKompilerQuelle;
    if (wort != 'T' && wort != 'C' && wort != 'L') return;
    Ueberspringe(6);  // TEXT.S, CODE.N, LINE.N
    if (wort == 'T') {
        SchreibeKopf(OP_S_G300_FEHLERTEXT, 4);
        SchreibeWort(static_cast<uint16_t>(HoleDezimal()));
        return;
    }
    SchreibeKopf(wort == 'C' ? OP_N_G300_FEHLERCODE : OP_N_G300_FEHLER_ZEILE, 4);
    SchreibeWort(HoleRegister());
}
