/*
 * Checks the text display layer: converting Windows-1252 text to UTF-8, per-field text slots where
 * the latest text wins, and the output the display writes. The tests cover three outputs: a pipe
 * (plain lines), a pseudo-terminal (24-bit colour escapes from a colour source), and standard
 * error (message boxes). SetUp empties every field and removes the colour source before each test,
 * so no text or colour from an earlier test is still pending. The pipe and terminal tests run the
 * display in a forked child and read its output in the parent.
 */
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform_fixture.h"

namespace {

class AnzeigeTest : public PlattformTest {
protected:
    void SetUp() override {
        PlattformTest::SetUp();
        for (int f = 0; f < ANZAHL_FELDER; ++f) AnzeigeTextSetzen(static_cast<AnzeigeFeld>(f), "");
        AnzeigeFarbQuelleSetzen(nullptr);
    }
    void TearDown() override {
        // Drops the pointer to TestFarben so a later test does not draw with this test's colours.
        AnzeigeFarbQuelleSetzen(nullptr);
        PlattformTest::TearDown();
    }

    static std::string Feld(AnzeigeFeld feld) {
        // 300 bytes holds more than the 255 characters a field keeps (see the 400-character case),
        // so Feld always returns the whole text.
        char puffer[300];
        AnzeigeTextHolen(feld, puffer, sizeof puffer);
        return puffer;
    }

    // Everything a file descriptor delivers until its writer is gone.
    static std::string AllesLesen(int fd) {
        std::string s;
        char puffer[4096];
        for (;;) {
            ssize_t n = read(fd, puffer, sizeof puffer);
            if (n > 0) {
                s.append(puffer, static_cast<size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                return s;  // EOF, or EIO on a pty whose last user closed it
            }
        }
    }
};

// groesse is the whole output room including the end byte, and the result is read up to that byte.
// The 64-byte default fits the longest case: four characters of 3 bytes each plus the end byte is
// 13.
std::string Utf8(const char* cp1252, unsigned groesse = 64) {
    std::vector<char> aus(groesse);
    Cp1252NachUtf8(cp1252, aus.data(), groesse);
    return aus.data();
}

TEST_F(AnzeigeTest, Windows1252ToUtf8) {
    struct Fall {
        const char* ein;
        const char* aus;
    };
    // 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character, so each becomes U+FFFD (EF BF BD). 0xA0
    // to 0xFF keep their code point and take two bytes each.
    const Fall faelle[] = {
        {"abc", "abc"},
        {"\x80", "\xE2\x82\xAC"},           // euro sign
        {"\xFC", "\xC3\xBC"},               // u umlaut
        {"\x81", "\xEF\xBF\xBD"},           // undefined in the code page
        {"\x8D\x8F\x90\x9D", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\x9F", "\xC5\xB8"},               // Y diaeresis
        {"\x99", "\xE2\x84\xA2"},           // trade mark
        {"\xA0", "\xC2\xA0"},
        {"\xFF", "\xC3\xBF"},
        {"ST\xD6RUNG", "ST\xC3\x96RUNG"},
        {"", ""},
    };
    for (const Fall& f : faelle) EXPECT_EQ(Utf8(f.ein), f.aus) << f.ein;
}

TEST_F(AnzeigeTest, ConversionNeverSplitsACharacterAndAlwaysEnds) {
    // "a" + euro needs 5 bytes with the end byte.
    EXPECT_EQ(Utf8("a\x80", 5), "a\xE2\x82\xAC");
    // The euro sign takes 3 bytes after the 1 of "a", so with room for 4 it is dropped whole
    // rather than cut.
    EXPECT_EQ(Utf8("a\x80", 4), "a");
    EXPECT_EQ(Utf8("a\x80", 3), "a");
    // Each u umlaut takes 2 bytes, so the first takes 2 plus the end byte, while the second would
    // need 5 in all.
    EXPECT_EQ(Utf8("\xFC\xFC", 4), "\xC3\xBC");
    EXPECT_EQ(Utf8("abc", 1), "");
    char puffer[4] = {'x', 'x', 'x', 'x'};
    // A null source yields the empty string.
    Cp1252NachUtf8(nullptr, puffer, sizeof puffer);
    EXPECT_EQ(puffer[0], '\0');
    Cp1252NachUtf8("abc", puffer, 0);  // nothing may be written
    // puffer[0] was already set to the end byte by the null call, so index 1 shows whether
    // anything was written.
    EXPECT_EQ(puffer[1], 'x');
}

TEST_F(AnzeigeTest, MailboxKeepsTheLatestText) {
    AnzeigeTextSetzen(FELD_STATUS1, "erster");
    AnzeigeTextSetzen(FELD_STATUS1, "zweiter");
    AnzeigeTextSetzen(FELD_STATUS2, "anderes Feld");
    EXPECT_EQ(Feld(FELD_STATUS1), "zweiter");
    EXPECT_EQ(Feld(FELD_STATUS2), "anderes Feld");

    std::string lang(400, 'L');
    AnzeigeTextSetzen(FELD_ZUSTAND, lang.c_str());
    // A 400-character text is kept as its first 255 characters.
    EXPECT_EQ(Feld(FELD_ZUSTAND), std::string(255, 'L'));
    char klein[4];
    AnzeigeTextHolen(FELD_ZUSTAND, klein, sizeof klein);
    EXPECT_STREQ(klein, "LLL");

    AnzeigeTextSetzen(FELD_ZUSTAND, nullptr);
    EXPECT_EQ(Feld(FELD_ZUSTAND), "");
    // ANZAHL_FELDER is one past the last field, so both the set and the get on it do nothing.
    AnzeigeTextSetzen(static_cast<AnzeigeFeld>(ANZAHL_FELDER), "ignoriert");
    EXPECT_EQ(Feld(static_cast<AnzeigeFeld>(ANZAHL_FELDER)), "");
}

TEST_F(AnzeigeTest, ConcurrentWritersNeverLeaveAMixedText) {
    // Each writer writes texts of one letter whose length belongs to it; a
    // reader must always see one whole text.
    std::atomic<bool> ende{false};
    std::vector<std::thread> schreiber;
    for (int w = 0; w < 3; ++w) {
        schreiber.emplace_back([w, &ende] {
            // The lengths are 50, 150 and 250, all under the 255 cap, so a length and letter
            // identify exactly one writer.
            const std::string text(static_cast<size_t>(50 + 100 * w), static_cast<char>('a' + w));
            while (!ende.load()) AnzeigeTextSetzen(FELD_STATUS1, text.c_str());
        });
    }
    int fehler = 0;
    for (int i = 0; i < 20000 && fehler == 0; ++i) {
        std::string t = Feld(FELD_STATUS1);
        // An empty read means no writer has stored yet, since SetUp cleared the field.
        if (t.empty()) continue;
        const int w = t[0] - 'a';
        if (w < 0 || w > 2 || t.size() != static_cast<size_t>(50 + 100 * w) ||
            t.find_first_not_of(t[0]) != std::string::npos) {
            ++fehler;
        }
    }
    ende.store(true);
    for (auto& t : schreiber) t.join();
    EXPECT_EQ(fehler, 0);
}

TEST_F(AnzeigeTest, MessageBoxGoesToStderrTheFieldAndTheLastMessage) {
    ::testing::internal::CaptureStderr();
    MeldungsfensterZeigen("zu wenig batteriegepuffertes RAM\nnot enough RAM with battery \x80",
                          "TORVEX - Fehler / Error");
    const std::string fehlerAusgabe = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(fehlerAusgabe,
              "TORVEX - Fehler / Error: zu wenig batteriegepuffertes RAM\nnot enough RAM with battery "
              "\xE2\x82\xAC\n");
    EXPECT_STREQ(LetzteMeldung(), "zu wenig batteriegepuffertes RAM\nnot enough RAM with battery \x80");
    EXPECT_EQ(Feld(FELD_MELDUNGEN), "zu wenig batteriegepuffertes RAM\nnot enough RAM with battery \x80");

    // Another thread's message does not change the copy held by this one.
    const char* meine = LetzteMeldung();
    ::testing::internal::CaptureStderr();
    std::thread([] { MeldungsfensterZeigen("andere", "T"); }).join();
    ::testing::internal::GetCapturedStderr();
    EXPECT_STREQ(meine, "zu wenig batteriegepuffertes RAM\nnot enough RAM with battery \x80");
    EXPECT_STREQ(LetzteMeldung(), "andere");
}

TEST_F(AnzeigeTest, PipeGetsOnePlainLinePerChangedField) {
    int rohr[2];
    ASSERT_EQ(pipe(rohr), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(rohr[0]);
        dup2(rohr[1], STDOUT_FILENO);
        close(rohr[1]);
        AnzeigeStarten();
        AnzeigeTextSetzen(FELD_ZUSTAND, "Grundstellung");
        // The literal is split because 'b' and 'e' are hex digits and would otherwise extend the
        // \xDC escape.
        AnzeigeTextSetzen(FELD_STATUS1, "Fehler \xDC" "berlauf\x1b[2J");
        AnzeigeBeenden();  // draws what is still pending
        // _exit ends the child without running atexit handlers or the test framework's shutdown a
        // second time.
        _exit(0);
    }
    // The parent closes its write end so that AllesLesen reaches end of file once the child exits.
    close(rohr[1]);
    const std::string aus = AllesLesen(rohr[0]);
    close(rohr[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(aus.find("state: Grundstellung\n"), std::string::npos) << aus;
    // UTF-8, and an escape byte of a text reaches no terminal.
    EXPECT_NE(aus.find("status1: Fehler \xC3\x9C" "berlauf [2J\n"), std::string::npos) << aus;
    EXPECT_EQ(aus.find("status2:"), std::string::npos) << "unchanged fields print nothing";
}

// In each pair the first colour is the background and the second the foreground, as the escapes
// checked in the terminal test show.
tFeldFarben TestFarben(AnzeigeFeld feld) {
    if (feld == FELD_TITEL) return {{0, 0, 139}, {255, 255, 255}};
    if (feld == FELD_ZUSTAND) return {{0, 255, 0}, {0, 0, 0}};
    return {{211, 211, 211}, {128, 128, 128}};
}

TEST_F(AnzeigeTest, TerminalGetsAColouredScreen) {
    // grantpt and unlockpt must succeed before the slave side named by ptsname can be opened. The
    // child then writes to a terminal rather than a pipe.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slaveName = ptsname(master);
    pid_t pid = fork();
    if (pid == 0) {
        int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
        if (slave < 0) _exit(2);
        dup2(slave, STDOUT_FILENO);
        close(slave);
        close(master);
        // The colour source and texts are set before AnzeigeStarten, so the first drawing already
        // carries them.
        AnzeigeFarbQuelleSetzen(TestFarben);
        AnzeigeTextSetzen(FELD_TITEL, " TORVEX Vaduv V6.25");
        AnzeigeTextSetzen(FELD_ZUSTAND, "Grundstellung");
        AnzeigeTextSetzen(FELD_MELDUNGEN, "erste Zeile\nzweite Zeile \xE4");
        AnzeigeStarten();
        AnzeigeBeenden();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The child is gone; read what waits in the pty without blocking.
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string aus;
    char puffer[4096];
    ssize_t n;
    while ((n = read(master, puffer, sizeof puffer)) > 0) aus.append(puffer, static_cast<size_t>(n));
    close(master);
    EXPECT_NE(aus.find("\x1b[48;2;0;0;139m\x1b[38;2;255;255;255m TORVEX Vaduv V6.25"), std::string::npos) << aus;
    EXPECT_NE(aus.find("\x1b[48;2;0;255;0m\x1b[38;2;0;0;0mGrundstellung"), std::string::npos) << aus;
    EXPECT_NE(aus.find("erste Zeile"), std::string::npos);
    EXPECT_NE(aus.find("zweite Zeile \xC3\xA4"), std::string::npos);
}

}  // namespace
