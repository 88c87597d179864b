/*
 * Tests the quit wait and the exit-signal hook. Forked children install a confirmation callback
 * with BeendenSignaleInstallieren and block in NachrichtenschleifeWarten, and the parent sends
 * SIGTERM or SIGINT. The child's exit code then tells whether the wait returned the code given to
 * PostQuitMessage. A pipe holds back each signal until the child reports it is ready. The last
 * test runs in the test process itself and checks that the first posted code stays until
 * QuitZuruecksetzen.
 */
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "platform_fixture.h"

namespace {

class ProzessTest : public PlattformTest {};

// State of the forked child.
pthread_t wartenderThread;
// These two exist only in the forked child: the number of callbacks, and whether every callback
// ran on the recorded waiting thread.
std::atomic<int> rueckrufe{0};
std::atomic<bool> imWartendenThread{true};

void Bestaetigt() {
    if (!pthread_equal(pthread_self(), wartenderThread)) imWartendenThread.store(false);
    // fetch_add returns the old count, so only the first callback posts 7; a second one shows up
    // as exit code 21.
    if (rueckrufe.fetch_add(1) == 0) PostQuitMessage(7);
}

TEST_F(ProzessTest, ExitSignalRunsTheConfirmationInTheWaitingThread) {
    int bereit[2];
    ASSERT_EQ(pipe(bereit), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(bereit[0]);
        // Recorded before the hook is installed, so Bestaetigt can compare it with the calling
        // thread.
        wartenderThread = pthread_self();
        BeendenSignaleInstallieren(Bestaetigt);
        // The signal goes to a helper thread: the waiting thread blocks it, so
        // the confirmation can only reach it through the loop.
        sigset_t menge;
        sigemptyset(&menge);
        sigaddset(&menge, SIGTERM);
        sigaddset(&menge, SIGINT);
        // A thread created after this call inherits the blocked mask, so the helper thread has to
        // unblock the signals itself.
        pthread_sigmask(SIG_BLOCK, &menge, nullptr);
        std::thread([menge] {
            pthread_sigmask(SIG_UNBLOCK, &menge, nullptr);
            for (;;) pause();
        }).detach();
        const char b = 1;
        if (write(bereit[1], &b, 1) != 1) _exit(20);
        int code = NachrichtenschleifeWarten();
        // Codes 20 to 22 keep each failure apart from the expected 7.
        if (rueckrufe.load() != 1) _exit(21);
        if (!imWartendenThread.load()) _exit(22);
        _exit(code);
    }
    close(bereit[1]);
    char b = 0;
    ASSERT_EQ(read(bereit[0], &b, 1), 1);
    close(bereit[0]);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    // If the signal's default action ran, the child would end by the signal and not by _exit.
    ASSERT_TRUE(WIFEXITED(status)) << "the signal must not kill the process";
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST_F(ProzessTest, SigintWithoutAPostingCallbackKeepsWaiting) {
    int rohr[2];
    ASSERT_EQ(pipe(rohr), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(rohr[0]);
        // These are static so the lambda, which captures nothing, can reach them.
        static std::atomic<int> zaehler{0};
        static int antwortFd = rohr[1];
        BeendenSignaleInstallieren([] {
            // First signal: a refused exit, only answered; second: the end.
            if (zaehler.fetch_add(1) == 1) PostQuitMessage(3);
            const char c = 1;
            ssize_t r = write(antwortFd, &c, 1);
            (void)r;
        });
        const char c = 0;
        // The ready byte is 0, while every answer from the callback is 1, which the loop below
        // checks.
        if (write(antwortFd, &c, 1) != 1) _exit(20);  // ready
        int code = NachrichtenschleifeWarten();
        // Any count other than two is reported as 30 plus the count.
        _exit(zaehler.load() == 2 ? code : 30 + zaehler.load());
    }
    close(rohr[1]);
    char b = 0;
    ASSERT_EQ(read(rohr[0], &b, 1), 1);
    // Each confirmation answers on the pipe before the next signal is sent.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(kill(pid, SIGINT), 0);
        ASSERT_EQ(read(rohr[0], &b, 1), 1);
        EXPECT_EQ(b, 1);
    }
    close(rohr[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST_F(ProzessTest, QuitFromAnotherThreadEndsTheWait) {
    EXPECT_FALSE(QuitGepostet());
    std::thread anderer([] { PostQuitMessage(5); });
    EXPECT_EQ(NachrichtenschleifeWarten(), 5);
    anderer.join();
    EXPECT_TRUE(QuitGepostet());
    // The wait returns at once because a quit is already posted, and it still returns 5.
    PostQuitMessage(9);  // the first code stays
    EXPECT_EQ(NachrichtenschleifeWarten(), 5);
    QuitZuruecksetzen();
    EXPECT_FALSE(QuitGepostet());
    PostQuitMessage(0);
    EXPECT_EQ(NachrichtenschleifeWarten(), 0);
}

}  // namespace
