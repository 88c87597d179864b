// Serial ports. A port name "COMn:" (any n) stands for the device named in the
// environment variable TVX_COMn; a name without its variable is a port that
// cannot be opened. The port calls go through a backend: the termios backend
// drives real devices and pseudo-terminals; tests replace it with one that can
// also deliver line errors a pseudo-terminal never reports.
#pragma once
#include <atomic>
#include <cstdint>

using tSeriellHandle = int32_t;
constexpr tSeriellHandle SERIELL_UNGUELTIG = -1;

// Events of a port (bits of the event mask).
constexpr uint32_t SER_EV_RXCHAR = 0x0001;  // bytes have arrived
constexpr uint32_t SER_EV_ERR = 0x0080;     // a line error occurred

// Error word bits.
constexpr uint32_t SER_CE_RXOVER = 0x0001;    // receive queue overflow
constexpr uint32_t SER_CE_OVERRUN = 0x0002;   // character overrun
constexpr uint32_t SER_CE_RXPARITY = 0x0004;  // parity error
constexpr uint32_t SER_CE_FRAME = 0x0008;     // framing error
constexpr uint32_t SER_CE_TXFULL = 0x0100;    // transmit queue full

// Parity and stop-bit values.
constexpr uint8_t SER_PARITAET_KEINE = 0, SER_PARITAET_UNGERADE = 1, SER_PARITAET_GERADE = 2;
constexpr uint8_t SER_STOPP_EINS = 0, SER_STOPP_ZWEI = 2;
// DTR control.
constexpr uint8_t SER_DTR_AUS = 0, SER_DTR_EIN = 1, SER_DTR_HANDSHAKE = 2;

struct tSeriellEinstellung {
    uint32_t lBaud = 9600;
    uint8_t cDatenbits = 8;
    uint8_t cParitaet = SER_PARITAET_KEINE;
    uint8_t cStoppbits = SER_STOPP_EINS;
    uint8_t cDtr = SER_DTR_AUS;
};

class tSeriellBackend {
public:
    virtual ~tSeriellBackend() = default;
    // Opens the port of `name` ("COMn:") for reading and writing.
    virtual tSeriellHandle Oeffnen(const char* name) = 0;
    // Raw mode with the given line settings, reads that never wait. False on failure.
    virtual bool Einstellen(tSeriellHandle h, const tSeriellEinstellung& e) = 0;
    // Waits up to timeoutMs for bytes or a line error; the mask of what came,
    // 0 after the time-out or on a closed line.
    virtual uint32_t WarteEreignis(tSeriellHandle h, int32_t timeoutMs) = 0;
    // Returns and clears the error word; bytes waiting in the receive queue
    // and in the transmit queue.
    virtual uint32_t FehlerHolen(tSeriellHandle h, uint32_t* rxAnzahl, uint32_t* txAnzahl) = 0;
    // Reads up to n bytes that have arrived: the count, or -1 on an error.
    virtual int32_t Lesen(tSeriellHandle h, void* ziel, uint32_t n) = 0;
    // Writes what the output queue takes of the n bytes without waiting for
    // room (partial writes are continued while room is left): the count
    // written, 0 when the queue is full, -1 on an error.
    virtual int32_t Schreiben(tSeriellHandle h, const void* daten, uint32_t n) = 0;
    // Bytes still waiting in the output queue.
    virtual uint32_t SendeWarteschlange(tSeriellHandle h) = 0;
    virtual void Schliessen(tSeriellHandle h) = 0;
};

// The termios backend.
class tTermiosBackend : public tSeriellBackend {
public:
    tSeriellHandle Oeffnen(const char* name) override;
    bool Einstellen(tSeriellHandle h, const tSeriellEinstellung& e) override;
    uint32_t WarteEreignis(tSeriellHandle h, int32_t timeoutMs) override;
    uint32_t FehlerHolen(tSeriellHandle h, uint32_t* rxAnzahl, uint32_t* txAnzahl) override;
    int32_t Lesen(tSeriellHandle h, void* ziel, uint32_t n) override;
    int32_t Schreiben(tSeriellHandle h, const void* daten, uint32_t n) override;
    uint32_t SendeWarteschlange(tSeriellHandle h) override;
    void Schliessen(tSeriellHandle h) override;
};

// The backend all serial calls use; null restores the termios backend.
void SeriellBackendSetzen(tSeriellBackend* backend);
tSeriellBackend& SeriellBackend();

// The device path of a port name ("COM4:" -> $TVX_COM4), or null.
const char* SeriellGeraetAusName(const char* name);
// The last error of the calling thread's serial calls (an errno value).
int32_t SeriellLetzterFehler();

// The line settings of an open termios port as the device reports them
// (false when they cannot be read); the DTR state as last set.
bool SeriellEinstellungLesen(tSeriellHandle h, tSeriellEinstellung* e);

// ---- test support --------------------------------------------------------------
// A pseudo-terminal pair: `geraet` is the path of the controller's side,
// `gegenstelle` the file descriptor of the peer end. False on failure.
bool SeriellPtyOeffnen(char* geraet, uint32_t groesse, int32_t* gegenstelle);
// Writes to / reads from a peer end (reads wait up to timeoutMs for the first byte).
bool SeriellPtySchreiben(int32_t gegenstelle, const void* daten, uint32_t n);
int32_t SeriellPtyLesen(int32_t gegenstelle, void* ziel, uint32_t n, int32_t timeoutMs);
void SeriellPtySchliessen(int32_t gegenstelle);

// The termios backend with injected line errors: an injected error word is
// delivered by the port's next event as EV_ERR (alone) or with EV_RXCHAR.
class tSeriellTestBackend : public tTermiosBackend {
public:
    // The next event of handle h reports `maske` and the next FehlerHolen `fehler`.
    void FehlerEinspeisen(tSeriellHandle h, uint32_t maske, uint32_t fehler);
    // The handle of the most recently opened port of `name`, or -1.
    tSeriellHandle HandleVon(const char* name) const;
    uint32_t WarteEreignis(tSeriellHandle h, int32_t timeoutMs) override;
    uint32_t FehlerHolen(tSeriellHandle h, uint32_t* rxAnzahl, uint32_t* txAnzahl) override;
    tSeriellHandle Oeffnen(const char* name) override;
    // Records the settings asked for (a pseudo-terminal keeps 8 data bits and
    // no parity whatever it is told).
    bool Einstellen(tSeriellHandle h, const tSeriellEinstellung& e) override;
    tSeriellEinstellung Verlangt(tSeriellHandle h) const;
    // Makes Schreiben fail (as a broken line would).
    void SchreibfehlerSetzen(bool an);
    int32_t Schreiben(tSeriellHandle h, const void* daten, uint32_t n) override;
    int32_t Lesen(tSeriellHandle h, void* ziel, uint32_t n) override;
    uint32_t SendeWarteschlange(tSeriellHandle h) override;
    void Schliessen(tSeriellHandle h) override;
    // Counts from now on every call of this backend made by the calling
    // thread (a thread that must leave the ports to their own threads).
    void ThreadBeobachten();
    uint32_t AufrufeDesBeobachtetenThreads() const;

private:
    // Per file descriptor (below 256): the pending mask and error word.
    static constexpr int MAX = 256;
    std::atomic<uint32_t> maske_[MAX]{};
    std::atomic<uint32_t> fehler_[MAX]{};
    std::atomic<int32_t> letzterHandle_[MAX / 16]{};  // by port number 0..15
    std::atomic<bool> schreibfehler_{false};
    std::atomic<uint64_t> verlangt_[MAX]{};
    std::atomic<int32_t> beobachtet_{0};
    std::atomic<uint32_t> beobachteteAufrufe_{0};
    void Aufruf();
};
