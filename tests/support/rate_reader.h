// Test peers of the TCP links that read at a fixed pace, and the program that
// feeds them numbered blocks: shared by the link tests in the test process
// and those of the executable.
#pragma once
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channels/tcp_links.h"
#include "platform/sockets.h"

namespace tcpl_test {

using Bytes = std::vector<uint8_t>;

// A peer with the default receive buffer and a segment size of 1460 bytes
// that reads `rate` bytes a second (0: reads nothing): its window opens in
// steps of many kilobytes, so its side of the link takes nothing for many
// seconds at a time. It keeps what it read.
class LeserMitRate {
public:
    explicit LeserMitRate(int rate) : rate_(rate) {
        lauscher_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int segment = 1460;
        ::setsockopt(lauscher_, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t laenge = sizeof adresse;
        if (::bind(lauscher_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0 ||
            ::listen(lauscher_, 5) != 0 ||
            ::getsockname(lauscher_, reinterpret_cast<sockaddr*>(&adresse), &laenge) != 0) {
            ADD_FAILURE() << "listener " << std::strerror(errno);
        }
        port_ = ntohs(adresse.sin_port);
        thread_ = std::thread([this] { Lauf(); });
    }
    ~LeserMitRate() {
        ende_ = true;
        thread_.join();
        // Unread bytes: the close resets the connection, which ends the send.
        TcpSchliessen(peer_);
        TcpSchliessen(lauscher_);
    }
    LeserMitRate(const LeserMitRate&) = delete;
    LeserMitRate& operator=(const LeserMitRate&) = delete;

    uint16_t Port() const { return port_; }
    Bytes Gelesen() {
        std::lock_guard<std::mutex> l(m_);
        return daten_;
    }
    // The connection ended: the peer read its end or an error.
    bool Beendet() const { return beendet_.load(); }

private:
    void Lauf() {
        while (!ende_ && peer_ == KEIN_SOCKET) peer_ = TcpAnnehmen(lauscher_, 20, nullptr, nullptr);
        uint8_t puffer[TCPL_PUFFER];
        while (!ende_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (rate_ == 0) continue;
            const int32_t n = TcpEmpfangen(peer_, puffer, rate_ / 10, 0);
            if (n == 0 || n == TCP_FEHLER) {
                beendet_ = true;
                break;
            }
            if (n > 0) {
                std::lock_guard<std::mutex> l(m_);
                daten_.insert(daten_.end(), puffer, puffer + n);
            }
        }
    }
    const int rate_;
    tSocket lauscher_ = KEIN_SOCKET;
    tSocket peer_ = KEIN_SOCKET;
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> ende_{false};
    std::atomic<bool> beendet_{false};
    std::mutex m_;
    Bytes daten_;
};

// A program that SENDs numbered blocks of 4096 bytes on the link without end:
// block k starts with k (4 bytes, most significant first), the rest is 0.
// Nz counts the blocks, a failed SEND writes its code to Nf.
inline std::string BloeckeSenden(int link, uint16_t port, int z, int f) {
    const std::string l = "TCPL" + std::to_string(link);
    const std::string nz = "N" + std::to_string(z), nf = "N" + std::to_string(f);
    return l + ".CONNECT.127.0.0.1." + std::to_string(port) + ".ERR\r" + l + ".SEND.DATA.CLEAR\r$LOOP\r" + l +
           ".SEND.DATA.1:=" + nz + "\r" + l + ".SEND.4096.ERR\r" + nz + ":=" + nz + "+1\rJMP LOOP\r$ERR\r" + nf +
           ":=" + l + ".SEND.ERROR.CODE\rEND\r";
}

// The bytes a peer read are the first blocks of BloeckeSenden, in order.
inline ::testing::AssertionResult BloeckeInOrdnung(const Bytes& daten) {
    for (size_t i = 0; i < daten.size(); ++i) {
        const size_t block = i / TCPL_PUFFER, stelle = i % TCPL_PUFFER;
        const uint8_t soll = stelle < 4 ? static_cast<uint8_t>(block >> (8 * (3 - stelle))) : 0;
        if (daten[i] != soll) {
            return ::testing::AssertionFailure() << "byte " << i << " is " << int{daten[i]} << ", not " << int{soll};
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tcpl_test
