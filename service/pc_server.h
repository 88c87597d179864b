// The PC service protocol server on TCP port 11000: one tool at a time, one
// reply per request, and the program download.
#pragma once
#include <atomic>
#include <cstdint>

// Port of the server (TcpPort adds TVX_PORT_BASE).
constexpr int32_t PC_SERVER_PORT = 11000;

// Thread procedure: runs PcSchnittstelleServer for ever.
uint32_t ThreadPcSchnittstelle(void* argument);
// The server: listens, serves one connection after the other. Returns -1 when
// it cannot listen, after the message box of the failed step (the thread
// calls it again after a pause and tells each failure once), 0 after
// PcServerStoppen.
int32_t PcSchnittstelleServer();
// Makes a running PcSchnittstelleServer return within about 100 ms (tests,
// benchmarks); the next call of PcSchnittstelleServer clears the request.
void PcServerStoppen();
// The end of the program, in three steps (the end closes the gates of every
// server before it waits for any of them):
// from now on the server acts on no request and registers no download's
// text (the connection ends without a reply); returns at once;
void PcServerTorSchliessen();
// waits up to `grenzeMs` (real time) for a request being served or a
// download's text being registered; true when none is left;
bool PcServerAnfrageAbwarten(int32_t grenzeMs);
// the listener and the tool's connection are shut down, so that no reply can
// go out after the end's final saves, and the server does not listen again
// (closes the gate too, if it is open). The server reports none of this as a
// failure.
void PcServerBeenden();
// 1 while the server's socket listens.
extern std::atomic<uint8_t> bPcServerLauscht;

// Limits of the server, in real milliseconds:
// a reply that a later thread owes is awaited this long, then code 21 goes out;
extern std::atomic<int32_t> lPcAntwortWartezeitMs;
// a connection without a complete request (a telegram from SOH to ETX) for
// this long gives way to a waiting tool, whether it is silent or sends bytes
// that make no request;
extern std::atomic<int32_t> lPcLeerlaufZeitMs;
// a download that receives nothing this long is abandoned and its connection closed;
extern std::atomic<int32_t> lPcDownloadStilleMs;
// class 0 subcommand 5 waits this long for the re-initialisation, then answers 21.
extern std::atomic<int32_t> lPcNeuinitialisierungWartezeitMs;

// Durations of the last download, in nanoseconds: receiving the text up to its
// EOT, its registration (check and compilation) and the program file.
struct tPcDownloadZeiten {
    std::atomic<int64_t> lUebertragungNs;
    std::atomic<int64_t> lAnmeldungNs;
    std::atomic<int64_t> lDateiNs;
    std::atomic<uint32_t> lBytes;
};
extern tPcDownloadZeiten PcDownloadZeiten;
// Start state of the request mailbox, the receive state and the protocol's flags.
void PcProtokollInitialisieren();
// Points the protocol's receive descriptor at [anfang, ende) in free program
// memory for a program download, and clears the protocol's flag behind it.
void PcEmpfangsBereichSetzen(uint8_t* anfang, uint8_t* ende);
// Points the receive descriptor into the free program memory behind the
// store's last row; returns NaechsteFreieAdresse.
uint32_t SetzeAntwortPufferFrei();
