// A real CAN bus through Linux SocketCAN (raw socket).
//
// The transport sends the controller's frames on the interface and counts a
// frame as sent when the kernel hands it back as the socket's own frame
// (CAN_RAW_RECV_OWN_MSGS), i.e. once it has left on the bus. Error frames with
// CAN_ERR_BUSOFF put the controller bus-off. The bit rate is set outside the
// process (ip link set can0 type can bitrate ...); the controller's bit timing
// is only logged.
#pragma once
#include <cstdint>
#include <string>

#include "platform/can_chip.h"

// Opens the interface and starts the transport's receive thread. On failure it
// prints a message naming the interface to stderr and returns null. The
// transport lives until the process ends or SocketCanTransportSchliessen.
CanTransport* SocketCanTransportOeffnen(const char* schnittstelle);
void SocketCanTransportSchliessen(CanTransport* transport);
// Text of the last opening failure ("" when none).
std::string SocketCanLetzterFehler();

// A plain raw socket on an interface, for tools and tests that stand on the
// bus beside the controller.
class SocketCanAnschluss {
public:
    SocketCanAnschluss() = default;
    ~SocketCanAnschluss();
    SocketCanAnschluss(const SocketCanAnschluss&) = delete;
    SocketCanAnschluss& operator=(const SocketCanAnschluss&) = delete;

    // Opens and binds; false with a message in Fehler() when it cannot.
    bool Oeffnen(const char* schnittstelle, bool eigeneEmpfangen = false);
    void Schliessen();
    bool Offen() const { return fd_ >= 0; }
    // Sends one frame; false when the kernel did not take it.
    bool Senden(const CanTelegramm& telegramm);
    // Sends a frame with a raw SocketCAN identifier (flags included).
    bool SendenRoh(uint32_t canId, const uint8_t* daten, uint8_t laenge);
    // Waits up to zeitLimitMs for a frame; true with the frame. eigenes tells
    // whether it is this socket's own frame come back; fehlerRahmen tells an
    // error frame (its class bits in telegramm.id).
    bool Empfangen(CanTelegramm* telegramm, uint32_t zeitLimitMs, bool* eigenes = nullptr,
                   bool* fehlerRahmen = nullptr);
    const std::string& Fehler() const { return fehler_; }
    int Deskriptor() const { return fd_; }

private:
    int fd_ = -1;
    std::string fehler_;
};
