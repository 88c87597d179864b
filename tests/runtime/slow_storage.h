// Slow storage for the controller in a child process: its fsync and fdatasync
// calls are handed to the test process through a seccomp listener, which lets
// each of them go on at once, or holds it while the file it syncs has a name
// the test holds: a disk that stalls inside a write, one call at a time,
// without any change to the controller.
//
//     LangsamerSpeicher speicher;
//     kind.Starten(umgebung, {}, &LangsamerSpeicher::ImKind, &speicher);
//     speicher.Uebernehmen();          // in the test process, after the start
//     speicher.Halten("battery.ram.tmp");
//
// x86-64 only (the filter names the calls by their numbers there).
#pragma once
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace steuerungsprozess {

class LangsamerSpeicher {
public:
    LangsamerSpeicher() {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, rohr_) != 0) rohr_[0] = rohr_[1] = -1;
    }

    ~LangsamerSpeicher() {
        ende_.store(true);
        if (waechter_.joinable()) waechter_.join();
        Freigeben();
        if (hoerer_ >= 0) close(hoerer_);
        for (int fd : rohr_) {
            if (fd >= 0) close(fd);
        }
    }

    LangsamerSpeicher(const LangsamerSpeicher&) = delete;
    LangsamerSpeicher& operator=(const LangsamerSpeicher&) = delete;

    // In the forked child before its execve (system calls only): installs the
    // filter and hands its listener to the test process. The filter stays
    // across the execve.
    static void ImKind(void* selbst) {
        auto* s = static_cast<LangsamerSpeicher*>(selbst);
        close(s->rohr_[0]);
        int hoerer = -1;
#if defined(__x86_64__)
        sock_filter programm[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 2, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fdatasync, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        };
        sock_fprog fprog{static_cast<unsigned short>(sizeof programm / sizeof programm[0]), programm};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0) {
            hoerer = static_cast<int>(
                syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &fprog));
        }
#endif
        // One byte, with the listener when there is one.
        char byte = hoerer >= 0 ? 1 : 0;
        iovec iov{&byte, 1};
        alignas(cmsghdr) char steuer[CMSG_SPACE(sizeof(int))] = {};
        msghdr nachricht{};
        nachricht.msg_iov = &iov;
        nachricht.msg_iovlen = 1;
        if (hoerer >= 0) {
            nachricht.msg_control = steuer;
            nachricht.msg_controllen = sizeof steuer;
            cmsghdr* c = CMSG_FIRSTHDR(&nachricht);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &hoerer, sizeof(int));
        }
        while (sendmsg(s->rohr_[1], &nachricht, 0) < 0 && errno == EINTR) {
        }
        if (hoerer >= 0) close(hoerer);
        close(s->rohr_[1]);
    }

    // In the test process after the fork: takes the listener and lets every
    // call go on until Halten. False where the child could not install the
    // filter (no seccomp listener on this system).
    bool Uebernehmen() {
        if (rohr_[1] >= 0) {
            close(rohr_[1]);
            rohr_[1] = -1;
        }
        char byte = 0;
        iovec iov{&byte, 1};
        alignas(cmsghdr) char steuer[CMSG_SPACE(sizeof(int))] = {};
        msghdr nachricht{};
        nachricht.msg_iov = &iov;
        nachricht.msg_iovlen = 1;
        nachricht.msg_control = steuer;
        nachricht.msg_controllen = sizeof steuer;
        ssize_t n;
        do {
            n = recvmsg(rohr_[0], &nachricht, MSG_CMSG_CLOEXEC);
        } while (n < 0 && errno == EINTR);
        if (n != 1 || byte != 1) return false;
        cmsghdr* c = CMSG_FIRSTHDR(&nachricht);
        if (c == nullptr || c->cmsg_type != SCM_RIGHTS) return false;
        std::memcpy(&hoerer_, CMSG_DATA(c), sizeof(int));
        waechter_ = std::thread([this] { Schleife(); });
        return true;
    }

    // From now on every sync of a file whose path contains `namensteil` is
    // held until Freigeben.
    void Halten(const std::string& namensteil) {
        std::lock_guard<std::mutex> lock(mutex_);
        muster_.push_back(namensteil);
    }

    // Holds nothing more, and lets the held calls go on.
    void Freigeben() {
        std::vector<uint64_t> ids;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            muster_.clear();
            ids.swap(gehalten_);
        }
        for (uint64_t id : ids) Weiter(id);
    }

    // The calls held now, and the paths of every call held so far.
    int Gehalten() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(gehalten_.size());
    }
    std::vector<std::string> GehaltenePfade() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return pfade_;
    }

private:
    int rohr_[2] = {-1, -1};
    int hoerer_ = -1;
    std::thread waechter_;
    std::atomic<bool> ende_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> muster_;
    std::vector<uint64_t> gehalten_;
    std::vector<std::string> pfade_;

    void Weiter(uint64_t id) const {
        seccomp_notif_resp antwort{};
        antwort.id = id;
        antwort.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ioctl(hoerer_, SECCOMP_IOCTL_NOTIF_SEND, &antwort);  // fails only when the caller is gone
    }

    void Schleife() {
        while (!ende_.load()) {
            pollfd p{hoerer_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            if ((p.revents & POLLIN) == 0) {
                // The child has ended: nothing more comes.
                usleep(50000);
                continue;
            }
            seccomp_notif anfrage;
            std::memset(&anfrage, 0, sizeof anfrage);
            if (ioctl(hoerer_, SECCOMP_IOCTL_NOTIF_RECV, &anfrage) != 0) continue;
            // The file the call syncs, through the calling thread's descriptor.
            const std::string link =
                "/proc/" + std::to_string(anfrage.pid) + "/fd/" + std::to_string(anfrage.data.args[0]);
            char pfad[4096];
            const ssize_t laenge = readlink(link.c_str(), pfad, sizeof pfad - 1);
            const std::string datei = laenge > 0 ? std::string(pfad, static_cast<size_t>(laenge)) : std::string();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                bool halten = false;
                for (const std::string& m : muster_) halten = halten || datei.find(m) != std::string::npos;
                if (halten) {
                    gehalten_.push_back(anfrage.id);
                    pfade_.push_back(datei);
                    continue;
                }
            }
            Weiter(anfrage.id);
        }
    }
};

}  // namespace steuerungsprozess
