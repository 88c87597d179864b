// Registration of program texts: the text layout in program memory, line
// counts, checksums, the refusals and what a failure leaves behind.
#include <thread>

#include "programs_fixture.h"
#include "platform/mutex.h"

namespace {

using RegistrierungTest = ProgrammSpeicherTest;

uint8_t Xor8(const std::string& s) {
    uint8_t x = 0;
    for (char c : s) x ^= static_cast<uint8_t>(c);
    return x;
}

// A text of two lines ended by CR LF, 13 characters, sent after some bytes and
// an STX into an empty (so 4-aligned) store: 11 bytes are stored, 2 lines
// counted, the NUL lands on offset 11 without further zero bytes, and the next
// program would start at offset 12.
TEST_F(RegistrierungTest, WorkedExampleOfTwoCrLfLines) {
    const std::string text = "LINE1\r\nLINE\r\n";
    ASSERT_EQ(text.size(), 13u);
    ASSERT_EQ(Anmelden("TEXT", "ZTX", text, "\x01garbage\x03"), 0);

    ASSERT_EQ(lAnzahlProgramme.load(), 1);
    const tTVXProgramm& z = TVXProgramme[0];
    EXPECT_STREQ(z.Name, "TEXT");
    EXPECT_STREQ(z.Typ, "ZTX");
    EXPECT_EQ(z.lTypIndex, 1u);
    EXPECT_EQ(z.cStatus, 0);
    EXPECT_EQ(z.bText, 1);
    EXPECT_EQ(z.bCode, 0);
    EXPECT_EQ(z.pAsciiA, 0u);
    EXPECT_EQ(z.pAsciiE, z.pAsciiA + 11);
    EXPECT_EQ(z.lTextBytes, 11u);
    EXPECT_EQ(z.lZeilen, 2u);
    EXPECT_EQ(z.pCodeA, 0u);
    EXPECT_EQ(z.pCodeE, 0u);
    const std::string gespeichert(reinterpret_cast<const char*>(pProgrammSpeicherAnfang), 12);
    EXPECT_EQ(gespeichert, std::string("LINE1\rLINE\r\0", 12));
    EXPECT_EQ(z.cTextPruefsumme, Xor8(gespeichert));
    EXPECT_EQ(NaechsteFreieAdresse(), z.pAsciiA + 12);
    EXPECT_STREQ(acKompilerFehlerText, "");
}

// What is stored of a text and how many lines are counted: LF is dropped, a
// missing final CR is added (but not counted), the text ends at the first ETX
// or NUL, and the text area is padded with zero bytes to a multiple of 4.
TEST_F(RegistrierungTest, TextFormsAreStoredAndCounted) {
    struct Fall {
        std::string text;
        std::string gespeichert;
        uint32_t zeilen;
    };
    const Fall faelle[] = {
        {"A\rB", "A\rB\r", 1},
        {"", "\r", 0},
        {"AB\r\nCD\r\n", "AB\rCD\r", 2},
        {"A\nB\n", "AB\r", 0},              // LF alone: one line without line ends
        {"A\r\n\r\nB\r\n", "A\r\rB\r", 2},  // the empty line is stored, not counted
        {std::string("A\rB\x03" "C\rD"), "A\rB\r", 1},
        {std::string("A\r\0B\r", 5), "A\r", 1},
        {"\rA\r", "\rA\r", 1},              // a CR right behind the STX is not counted
        {"ABC\r", "ABC\r", 1},
        {"ABCDEFG\r", "ABCDEFG\r", 1},
    };
    for (const Fall& f : faelle) {
        SpeicherZuruecksetzen();
        std::memset(pProgrammSpeicherAnfang, 0xEE, 64);
        ASSERT_EQ(Anmelden("T", "ZTX", f.text), 0) << f.gespeichert;
        const tTVXProgramm& z = TVXProgramme[0];
        const uint32_t laenge = static_cast<uint32_t>(f.gespeichert.size());
        // The NUL and zero bytes up to the last byte before a multiple of 4.
        const uint32_t ende = laenge | 3u;
        EXPECT_EQ(z.pAsciiE, ende) << f.gespeichert;
        EXPECT_EQ(z.lTextBytes, ende) << f.gespeichert;
        EXPECT_EQ(z.lZeilen, f.zeilen) << f.gespeichert;
        std::string erwartet = f.gespeichert + std::string(ende - laenge + 1, '\0');
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pProgrammSpeicherAnfang), ende + 1), erwartet);
        EXPECT_EQ(z.cTextPruefsumme, Xor8(erwartet));
        EXPECT_EQ(NaechsteFreieAdresse(), ende + 1);
    }
}

// A text that fills the transfer buffer (499,998 bytes between STX and ETX)
// is stored whole.
TEST_F(RegistrierungTest, TextFillingTheTransferBufferIsStored) {
    std::string zeile(99, 'A');
    zeile += '\r';
    std::string text;
    for (int i = 0; i < 4999; ++i) text += zeile;
    text += std::string(97, 'B') + "\r";
    ASSERT_EQ(text.size(), 499998u);
    PufferFuellen(text);
    ASSERT_EQ(acUebertragungsPuffer[499999], '\x03');
    TextFeldSetzen(acProgrammName, sizeof acProgrammName, "GROSS");
    TextFeldSetzen(acProgrammTyp, sizeof acProgrammTyp, "ZTX");
    ASSERT_EQ(ProgrammAnmelden(), 0);
    EXPECT_EQ(TVXProgramme[0].lZeilen, 5000u);
    EXPECT_EQ(TVXProgramme[0].pAsciiE, 499999u);
    EXPECT_EQ(TVXProgramme[0].lTextBytes, 499999u);
    EXPECT_EQ(std::memcmp(pProgrammSpeicherAnfang, text.data(), text.size()), 0);
}

// The refusals 'X' (text too long or not whole in the buffer) and 'Y' (memory
// short): the row goes again, the next free address stays, no message is left,
// and nothing is written past program memory.
TEST_F(RegistrierungTest, TooLongTextsAreRefusedWithX) {
    ASSERT_EQ(Anmelden("ERST", "ZTX", "A\r"), 0);
    const uint32_t frei = NaechsteFreieAdresse();

    // 499,998 bytes without a final CR would need 499,999 with it.
    std::string ohneCr(499998, 'A');
    for (size_t i = 99; i < ohneCr.size(); i += 100) ohneCr[i] = '\r';
    ohneCr.back() = 'Z';
    EXPECT_EQ(Anmelden("LANG", "ZTX", ohneCr), 'X');
    EXPECT_EQ(lAnzahlProgramme.load(), 1);
    EXPECT_EQ(NaechsteFreieAdresse(), frei);

    // No ETX and no NUL anywhere in the buffer.
    std::memset(acUebertragungsPuffer, 'A', sizeof acUebertragungsPuffer);
    acUebertragungsPuffer[0] = '\x02';
    TextFeldSetzen(acProgrammName, sizeof acProgrammName, "OHNEENDE");
    EXPECT_EQ(ProgrammAnmelden(), 'X');
    EXPECT_EQ(lAnzahlProgramme.load(), 1);
    EXPECT_EQ(NaechsteFreieAdresse(), frei);

    // No STX anywhere in the buffer.
    std::memset(acUebertragungsPuffer, 'A', sizeof acUebertragungsPuffer);
    acUebertragungsPuffer[10] = '\x03';
    EXPECT_EQ(ProgrammAnmelden(), 'X');
    EXPECT_EQ(lAnzahlProgramme.load(), 1);
    EXPECT_EQ(NaechsteFreieAdresse(), frei);
    EXPECT_STREQ(acKompilerFehlerText, "");
    EXPECT_EQ(TVXProgramme[1].Name[0], 0);
}

TEST_F(RegistrierungTest, ShortMemoryIsRefusedWithY) {
    SpeicherAnlegen(600000);
    ASSERT_EQ(Anmelden("ERST", "ZTX", "A\r"), 0);
    ASSERT_EQ(Anmelden("MITTE", "ZTX", std::string(450000, 'M')), 0);
    const uint32_t frei = NaechsteFreieAdresse();
    const std::vector<uint8_t> vorher(pProgrammSpeicherAnfang, pProgrammSpeicherAnfang + frei);

    // The copy stops 100 bytes before the end of program memory.
    EXPECT_EQ(Anmelden("VOLL", "ZTX", std::string(200000, 'B')), 'Y');
    EXPECT_EQ(lAnzahlProgramme.load(), 2);
    EXPECT_EQ(NaechsteFreieAdresse(), frei);
    EXPECT_STREQ(acKompilerFehlerText, "");
    EXPECT_TRUE(WaechterUnberuehrt());
    EXPECT_EQ(std::vector<uint8_t>(pProgrammSpeicherAnfang, pProgrammSpeicherAnfang + frei), vorher);
    EXPECT_EQ(TVXProgramme[2].Name[0], 0);

    // A text that fits goes in afterwards at the same place.
    EXPECT_EQ(Anmelden("DANACH", "ZTX", "B\r"), 0);
    EXPECT_EQ(TVXProgramme[2].pAsciiA, frei);
}

// Memory so full that even the first byte has no room.
TEST_F(RegistrierungTest, FullMemoryRefusesWithoutWriting) {
    SpeicherAnlegen(256);
    ASSERT_EQ(Anmelden("A", "ZTX", std::string(152, 'x') + "\r"), 0);
    const uint32_t frei = NaechsteFreieAdresse();
    ASSERT_GE(frei, 256u - 100);
    EXPECT_EQ(Anmelden("B", "ZTX", "C\r"), 'Y');
    EXPECT_EQ(lAnzahlProgramme.load(), 1);
    EXPECT_EQ(NaechsteFreieAdresse(), frei);
    EXPECT_TRUE(WaechterUnberuehrt());
}

// The directory holds 10,000 rows; the 10,001st registration is refused and
// changes nothing.
TEST_F(RegistrierungTest, FullDirectoryIsRefused) {
    PufferFuellen("A\r");
    TextFeldSetzen(acProgrammTyp, sizeof acProgrammTyp, "ZTX");
    for (int i = 0; i < MAX_PROGRAMME; ++i) {
        TextFormatieren(acProgrammName, sizeof acProgrammName, "P%d", {i});
        ASSERT_EQ(ProgrammAnmelden(), 0) << i;
    }
    const uint32_t frei = NaechsteFreieAdresse();
    TextFeldSetzen(acProgrammName, sizeof acProgrammName, "ZUVIEL");
    EXPECT_EQ(ProgrammAnmelden(), ANMELDUNG_VERZEICHNIS_VOLL);
    EXPECT_EQ(lAnzahlProgramme.load(), MAX_PROGRAMME);
    EXPECT_EQ(NaechsteFreieAdresse(), frei);
    EXPECT_EQ(SucheProgrammIndex("ZUVIEL"), -1);
    EXPECT_EQ(SucheProgrammIndex("P9999"), 9999);
    EXPECT_EQ(KopiereProgramm("P1", "KOPIE"), PROGRAMM_VERZEICHNIS_VOLL);
    EXPECT_EQ(lAnzahlProgramme.load(), MAX_PROGRAMME);
}

// A failed check or compilation: 'Q', the message stays, the row goes.
TEST_F(RegistrierungTest, FailedCheckOrCompilationRemovesTheRow) {
    ASSERT_EQ(Anmelden("GUT", "ZNC", "END\r"), 0);
    const uint32_t frei = NaechsteFreieAdresse();

    EXPECT_EQ(Anmelden("P1", "ZNC", "JMP X\rEND\r"), 'Q');
    EXPECT_NE(std::string(acKompilerFehlerText).find("Sprungmarke nicht gefunden"), std::string::npos)
        << acKompilerFehlerText;
    EXPECT_EQ(lAnzahlProgramme.load(), 1);
    EXPECT_EQ(NaechsteFreieAdresse(), frei);

    // LD-LD passes the check but compiles to no record.
    EXPECT_EQ(Anmelden("P1", "ZNC", "LD-LD\rEND\r"), 'Q');
    EXPECT_STREQ(acKompilerFehlerText, "P1\n1\nLD-LD\n+\nCompiler meldet unbekannter Befehl");
    EXPECT_EQ(lAnzahlProgramme.load(), 1);
    EXPECT_EQ(NaechsteFreieAdresse(), frei);
    EXPECT_EQ(SucheProgrammIndex("P1"), -1);

    // An empty text of a checked type fails for the missing END.
    EXPECT_EQ(Anmelden("LEER", "ZNC", ""), 'Q');
    EXPECT_EQ(lAnzahlProgramme.load(), 1);
}

// A type text that is none of the eight keeps the text only, whatever was
// registered before.
TEST_F(RegistrierungTest, UnknownTypeIsStoredAsTextOnly) {
    ASSERT_EQ(Anmelden("VORHER", "ZNC", "END\r"), 0);
    ASSERT_EQ(Anmelden("FREMD", "ZZZ", "kein Programm\r"), 0);
    EXPECT_EQ(TVXProgramme[1].lTypIndex, static_cast<uint32_t>(PROGRAMMTYP_UNBEKANNT));
    EXPECT_EQ(TVXProgramme[1].bCode, 0);
    EXPECT_EQ(bSyntaxPruefen, 0u);
}

// A new row starts with cleared program-local variables, whatever the row that
// stood at its index held.
TEST_F(RegistrierungTest, NewRowStartsWithClearedLocals) {
    ASSERT_EQ(Anmelden("ALT", "ZNC", "END\r"), 0);
    TVXProgramme[0].abLokaleMerker[2] = 1;
    TVXProgramme[0].alLokaleN[3] = 77;
    TVXProgramme[0].afLokaleR[15] = 1.5f;
    EntferneProgrammZeile(0);
    ASSERT_EQ(TVXProgramme[0].alLokaleN[3], 77);  // removing the last row leaves its fields
    ASSERT_EQ(Anmelden("NEU", "ZNC", "END\r"), 0);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(TVXProgramme[0].abLokaleMerker[i], 0);
        EXPECT_EQ(TVXProgramme[0].alLokaleN[i], 0);
        EXPECT_EQ(TVXProgramme[0].afLokaleR[i], 0.0f);
    }
}

// The line copy around a text position, by mode.
TEST_F(RegistrierungTest, LineCopyByMode) {
    ASSERT_EQ(Anmelden("T", "ZTX", "ERSTE\rZWEITE ZEILE\rDRITTE\r"), 0);
    pQuelltextAnfang = reinterpret_cast<const char*>(pProgrammSpeicherAnfang);
    pQuelltextEnde = pQuelltextAnfang + TVXProgramme[0].pAsciiE;
    const char* zweite = pQuelltextAnfang + 6;
    struct Fall {
        const char* position;
        char modus;
        const char* erwartet;
    };
    const Fall faelle[] = {
        {zweite + 7, 0, "ZWEITE ZEILE\r"},
        {zweite + 7, 13, "ZWEITE "},
        {zweite + 7, 'Z', "ZWEITE ZEILE"},
        {pQuelltextAnfang, 0, "ERSTE\r"},
        {zweite + 12, 13, "ZWEITE ZEILE"},  // the cursor on the line's CR
        {zweite, 0, "ZWEITE ZEILE\r"},
    };
    for (const Fall& f : faelle) {
        pQuellPosition = f.position;
        const int32_t n = HoleQuellZeile(f.modus);
        EXPECT_STREQ(acZeilenPuffer, f.erwartet);
        EXPECT_EQ(n, static_cast<int32_t>(std::strlen(f.erwartet)));
    }
}


// Registrations from two threads (the PC protocol and the Modbus data server)
// are served one after the other: every row is whole and the rows lie back to
// back, while a third thread looks programs up.
TEST_F(RegistrierungTest, RegistrationsFromTwoThreadsStayWhole) {
    constexpr int JE_THREAD = 150;
    std::atomic<bool> fertig{false};
    auto anmelden = [](const char* praefix) {
        for (int i = 0; i < JE_THREAD; ++i) {
            std::lock_guard<PrioMutexRekursiv> aenderung(mtxProgrammAenderung);
            PufferFuellen("$A\rJMP B\r$B\rJMP A\rEND\r");
            TextFormatieren(acProgrammName, sizeof acProgrammName, "%s%d", {praefix, i});
            TextFeldSetzen(acProgrammTyp, sizeof acProgrammTyp, "ZNC");
            ASSERT_EQ(ProgrammAnmelden(), 0);
        }
    };
    std::thread leser([&fertig] {
        while (!fertig.load()) {
            int32_t typ = 0, zeile = 0;
            const uint8_t* code = SucheProgrammCode("PC7", &typ, &zeile);
            if (code != nullptr) {
                EXPECT_EQ(code[0], 12);  // the label record, never a half-built row
            }
        }
    });
    std::thread pc(anmelden, "PC");
    std::thread modbus(anmelden, "MB");
    pc.join();
    modbus.join();
    fertig = true;
    leser.join();

    ASSERT_EQ(lAnzahlProgramme.load(), 2 * JE_THREAD);
    const std::vector<uint16_t> erwartet = {12, 4, 1, 1, 11, 6, 2, 0, 10, 0, 12, 4, 3, 2,
                                            11, 6, 4, 0, 0xFFF6, 0xFFFF, 13, 4, 5, 0, 0};
    uint32_t anfang = 0;
    for (int32_t i = 0; i < lAnzahlProgramme.load(); ++i) {
        const tTVXProgramm& z = TVXProgramme[i];
        EXPECT_EQ(z.pAsciiA, anfang) << i;
        EXPECT_EQ(Text(i), std::string("$A\rJMP B\r$B\rJMP A\rEND\r\0", 23)) << i;
        EXPECT_EQ(Code(i), erwartet) << i;
        EXPECT_EQ(ProgrammCodePruefsumme(i), z.wCodePruefsumme) << i;
        anfang = (z.pCodeE + 2 + 3) & ~3u;
    }
    EXPECT_EQ(NaechsteFreieAdresse(), anfang);
}

}  // namespace
