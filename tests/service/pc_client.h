// A small client of the PC service protocol, written from the protocol's
// definition alone (it shares no code with the controller's side): builds
// request telegrams, sends them over a real TCP connection and takes the reply
// apart.
//
// Request:  SOH, direction ('0' write), class character (0x30 | class),
//           2 subcommand nibbles, the class's fields, ETX, 2 check characters, EOT.
// Reply:    SOH, status, 3 code nibbles, STX, data, ETX, 2 check characters, EOT.
// Nibble: 0x30 + v, high nibble first. Check: XOR from SOH to the first ETX.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/sockets.h"

namespace pcclient {

constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char EOT = 0x04;
constexpr uint32_t LOOPBACK = 0x7F000001;

// n nibble characters of a value, high nibble first.
inline std::string Nibbles(uint32_t wert, int n) {
    std::string s(static_cast<size_t>(n), '0');
    for (int i = 0; i < n; ++i) s[static_cast<size_t>(n - 1 - i)] = static_cast<char>(0x30 + ((wert >> (4 * i)) & 15));
    return s;
}

inline uint32_t NibblesLesen(const std::string& s) {
    uint32_t wert = 0;
    for (char c : s) wert = (wert << 4) | (static_cast<uint8_t>(c) & 15);
    return wert;
}

// The two check characters of a telegram text that contains its first ETX.
inline std::string Pruefzeichen(const std::string& telegramm) {
    uint8_t x = 0;
    for (size_t i = 0; i < telegramm.size(); ++i) {
        x ^= static_cast<uint8_t>(telegramm[i]);
        if (i > 0 && telegramm[i] == ETX) break;
    }
    std::string s;
    s += static_cast<char>(0x30 | (x >> 4));
    s += static_cast<char>(0x30 | (x & 15));
    return s;
}

// A whole request: SOH, direction, class, subcommand, `felder`, ETX, check, EOT.
inline std::string Anfrage(bool schreiben, int klasse, int sub, const std::string& felder) {
    std::string t;
    t += SOH;
    t += schreiben ? '0' : '1';
    t += static_cast<char>(0x30 | (klasse & 15));
    t += Nibbles(static_cast<uint32_t>(sub), 2);
    t += felder;
    t += ETX;
    t += Pruefzeichen(t);
    t += EOT;
    return t;
}

// Fields "index (4 nibbles), STX, value (8 nibbles)" of classes 0, 9, 10.
inline std::string IndexWert(uint32_t index, uint32_t wert) { return Nibbles(index, 4) + STX + Nibbles(wert, 8); }
inline std::string Index(uint32_t index) { return Nibbles(index, 4) + STX; }
// Fields of class 1: STX at offset 5, the text from offset 6.
inline std::string DateiText(const std::string& text) { return std::string(1, STX) + text; }

// A whole reply as the controller must send it: SOH, status, 3 code
// characters, STX, data, ETX, check characters, EOT.
inline std::string Antworttelegramm(char status, uint32_t code, const std::string& daten) {
    std::string t(1, SOH);
    t += status;
    t += Nibbles(code & 0xFFF, 3);
    t += STX;
    t += daten;
    t += ETX;
    return t + Pruefzeichen(t) + EOT;
}
inline std::string Quittung() { return Antworttelegramm('0', 0, ""); }
inline std::string CodeAntwort(uint32_t code) { return Antworttelegramm('0', code, ""); }
inline std::string WertAntwort(uint32_t wert) { return Antworttelegramm('0', 0, Nibbles(wert, 8)); }
inline std::string TextAntwort(const std::string& text) { return Antworttelegramm('0', 0, text); }

// A program file as the tool sends it after the announcement.
inline std::string ProgrammStrom(const std::string& text) { return std::string(1, STX) + text + ETX + EOT; }

struct Antwort {
    bool empfangen = false;   // a whole reply arrived
    bool geschlossen = false; // the server closed the connection instead
    std::string roh;          // the bytes as received
    char status = 0;
    uint32_t code = 0;
    std::string daten;        // between STX and ETX
    bool pruefungOk = false;  // check characters right, EOT at the end

    uint32_t Wert() const { return daten.size() == 8 ? NibblesLesen(daten) : 0xDEADBEEF; }
    bool Ok() const { return empfangen && pruefungOk && status == '0' && code == 0; }
};

inline Antwort Zerlegen(const std::string& roh) {
    Antwort a;
    a.roh = roh;
    const size_t etx = roh.find(ETX, 1);
    if (roh.size() < 10 || roh[0] != SOH || roh[5] != STX || etx == std::string::npos || etx + 4 != roh.size()) {
        return a;
    }
    a.empfangen = true;
    a.status = roh[1];
    a.code = NibblesLesen(roh.substr(2, 3));
    a.daten = roh.substr(6, etx - 6);
    a.pruefungOk = roh.substr(etx + 1, 2) == Pruefzeichen(roh.substr(0, etx + 1)) && roh[etx + 3] == EOT;
    return a;
}

class Client {
public:
    Client() = default;
    explicit Client(uint16_t port, int32_t timeoutMs = 5000) { Verbinden(port, timeoutMs); }
    ~Client() { Schliessen(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Verbinden(uint16_t port, int32_t timeoutMs = 5000) {
        Schliessen();
        s_ = TcpVerbinden(LOOPBACK, port, timeoutMs);
        if (s_ != KEIN_SOCKET) TcpOhneVerzoegerung(s_);
        return s_ != KEIN_SOCKET;
    }
    bool Verbunden() const { return s_ != KEIN_SOCKET; }
    void Schliessen() {
        if (s_ != KEIN_SOCKET) TcpSchliessen(s_);
        s_ = KEIN_SOCKET;
    }

    bool Senden(const std::string& bytes) { return TcpSenden(s_, bytes.data(), static_cast<int32_t>(bytes.size())); }

    // Reads one reply: bytes up to the EOT behind the first ETX. Gives up after
    // timeoutMs of silence, or when the server closes the connection.
    Antwort Lesen(int32_t timeoutMs = 30000) {
        std::string roh;
        for (;;) {
            const size_t etx = roh.find(ETX, 1);
            if (etx != std::string::npos && roh.size() >= etx + 4) {
                rest_ = roh.substr(etx + 4);
                return Zerlegen(roh.substr(0, etx + 4));
            }
            if (!rest_.empty()) {
                roh += rest_;
                rest_.clear();
                continue;
            }
            char puffer[65536];
            const int32_t n = TcpEmpfangen(s_, puffer, sizeof puffer, timeoutMs);
            if (n <= 0) {
                Antwort a = Zerlegen(roh);
                a.roh = roh;
                a.geschlossen = n != TCP_ZEITABLAUF;
                return a;
            }
            roh.append(puffer, static_cast<size_t>(n));
        }
    }

    Antwort Frage(const std::string& anfrage, int32_t timeoutMs = 30000) {
        if (!Senden(anfrage)) {
            Antwort a;
            a.geschlossen = true;
            return a;
        }
        return Lesen(timeoutMs);
    }

    // True when the server has closed the connection (reads 0 within the wait).
    bool VomServerGeschlossen(int32_t timeoutMs = 10000) {
        char c;
        for (;;) {
            const int32_t n = TcpEmpfangen(s_, &c, 1, timeoutMs);
            if (n == 0 || n == TCP_FEHLER) return true;
            if (n == TCP_ZEITABLAUF) return false;
        }
    }

private:
    tSocket s_ = KEIN_SOCKET;
    std::string rest_;
};

}  // namespace pcclient
