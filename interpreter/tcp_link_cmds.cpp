// Executors of the TCP link statements: requests to the link's threads
// (connect, server start, send, close) with their waits, the send area filled
// byte by byte from registers, markers, STRINGs and constants in either byte
// order, and the receive area taken apart into N, R, M and S.
#include <bit>
#include <cstring>

#include "channels/tcp_links.h"
#include "core/errors.h"
#include "interpreter/executors.h"
#include "interpreter/extended_bits.h"
#include "interpreter/operands.h"
#include "interpreter/slots.h"
#include "interpreter/system_operands.h"
#include "platform/shared.h"
#include "platform/sockets.h"
#include "programs/opcodes.h"

namespace {

// Sequence error raised by Bereichsfehler for counts and positions outside their range.
constexpr int32_t FEHLER_BEREICH = 700;
constexpr int32_t SCHLIESSEN_COUNTDOWN = 1000;  // 10 s in 10-ms units
constexpr int32_t ABBAU_GRENZE = 100;           // 1 s for the link's threads to end a close
// Highest 1-based position a text may start at.
constexpr int32_t STRING_POSITION_MAX = 4016;
// Longest text copied; string targets are written at indices 0..80, the 81st byte being the
// terminator.
constexpr int32_t TEXT_MAX = 80;

// The executing slot; lAktuellerAblauf must name a valid slot when a statement runs.
tAblauf& Slot() { return atAblauf[lAktuellerAblauf.load()]; }

// The 32-bit jump distance from word 4 (low) and word 5 (high), returned by the waits on failure.
// Example: words 0x0010 and 0x0000 give 16.
int32_t Sprungweite(const uint16_t* b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[4]) | (static_cast<uint32_t>(b[5]) << 16));
}

// The link of an index word; null (sequence error 532) outside 0..15.
tTcpl* LinkVon(uint16_t index) {
    // Each executor returns 0 on null, so the statement ends with the sequence error raised here.
    if (index >= ANZAHL_TCPL) {
        SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
        return nullptr;
    }
    return &TCPL[index];
}

// Raises the range error and returns 0, the value the executors return to stay on the statement.
int32_t Bereichsfehler() {
    SetzeAblaufFehlerInline(FEHLER_BEREICH);
    return 0;
}

// ---- connect, server start, close -------------------------------------------------------------

int32_t Verbinden(const uint16_t* b, bool server) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    // A close of the link still in work (a DISCONNECT whose wait ran out):
    // the statement waits until the link's threads have ended it and set the
    // link free, rather than find it still set up with a cleared port.
    if (t->bTcplSchliessen.load() != 0 && t->hClientThread.load() != 0) {
        TcplWecken(*t);
        return 0;
    }
    // Four address operands from words 7..10; each keeps only its low byte, so 256 becomes 0.
    uint8_t adresse[4];
    for (int i = 0; i < 4; ++i) {
        int32_t wert = 0;
        if (!HoleOperandWert(b[7 + i], &wert)) return 0;
        adresse[i] = static_cast<uint8_t>(wert & 0xFF);
    }
    int32_t port = 0;
    // The port is either a literal in word 12 or, for any other code in word 11, an operand.
    if (b[11] == TCPL_PORT_IN_WORT_12) {
        port = b[12];
    } else if (!HoleOperandWert(b[11], &port)) {
        return 0;
    }
    uint32_t ip = 0;
    // adresse[0] lands at the lowest byte of lIpAdresse, so the bytes keep the written order in
    // memory.
    std::memcpy(&ip, adresse, 4);
    t->lIpAdresse = ip;
    // The statement's line, kept for the error-line statements.
    t->lFehlerZeile = b[2];
    // Only a server start clears the three error codes here; a client connect keeps the previous
    // ones until its thread reports.
    if (server) {
        TcplFehlerSetzen(t->lFehler, t->acFehlerText, 0);
        TcplFehlerSetzen(t->lFehlerSend, t->acFehlerTextSend, 0);
        TcplFehlerSetzen(t->lFehlerReceive, t->acFehlerTextReceive, 0);
    }
    std::atomic<uint8_t>& anfrage = server ? t->bMacheServStart : t->bMacheConnect;
    std::atomic<uint8_t>& inBearbeitung = server ? t->bMacheServStartInBearbeit : t->bMacheConnectInBearbeitun;
    const uint32_t typ = t->lTcplType.load();
    const uint32_t inaktiv = server ? TCPL_TYPE_SEVER_INAKTIV : TCPL_TYPE_CLIENT_INAKTIV;
    const uint32_t aktiv = server ? TCPL_TYPE_SEVER_AKTIV : TCPL_TYPE_CLIENT_AKTIV;
    int32_t fehler = 0;
    // First use fixes the link's role (inactive) and its port.
    if (typ == TCPL_TYPE_NICHT_DEFINIERT) {
        t->wIPPort = static_cast<uint32_t>(port);
        t->lTcplType = inaktiv;
    } else if (typ == inaktiv || typ == aktiv) {
        if (static_cast<uint32_t>(port) != t->wIPPort.load()) fehler = TCPL_FEHLER_FALSCHER_PORT;
    } else {
        fehler = TCPL_FEHLER_FALSCHER_TYP;
    }
    // Both flags are cleared so the wait statement does not stay; it sees lFehlerSend set and
    // takes the jump.
    if (fehler != 0) {
        TcplFehlerSetzen(t->lFehlerSend, t->acFehlerTextSend, fehler);
        anfrage = 0;
        inBearbeitung = 0;
    } else {
        // In progress before the request: the thread clears both when done.
        inBearbeitung = 1;
        anfrage = 1;
        TcplWecken(*t);
    }
    // The length is returned even after an error; the wait that follows reports it.
    return b[1];
}

int32_t Exec623_TCPL_ClientVerbinden(const uint16_t* b) { return Verbinden(b, false); }
int32_t Exec709_TCPL_ServerStarten(const uint16_t* b) { return Verbinden(b, true); }

int32_t WarteVerbunden(const uint16_t* b, bool server) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    const std::atomic<uint8_t>& inBearbeitung = server ? t->bMacheServStartInBearbeit : t->bMacheConnectInBearbeitun;
    // Stays while the link's thread is still working on the request.
    if (inBearbeitung.load() != 0) return 0;
    // Success needs no send error and a connection; anything else jumps, and the server wait uses
    // the same two fields.
    if (t->lFehlerSend.load() == 0 && t->bIstConnected.load() != 0) return b[1];
    return Sprungweite(b);
}

int32_t Exec642_TCPL_WarteVerbunden(const uint16_t* b) { return WarteVerbunden(b, false); }
int32_t Exec710_TCPL_WarteServerVerbunden(const uint16_t* b) { return WarteVerbunden(b, true); }

// The close request (624: only to a connected link, 711: always), then the
// slot's countdown of the wait for the disconnection.
int32_t Schliessen(const uint16_t* b, bool nurVerbunden) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    // 624 leaves a link without a connection alone; 711 always asks the threads to close.
    if (!nurVerbunden || t->bIstConnected.load() != 0) {
        t->bTcplSchliessen = 1;
        TcplWecken(*t);
    }
    // The countdown is set even when no close was requested; WarteGetrennt and Exec713 read it.
    Slot().lZaehler10ms = SCHLIESSEN_COUNTDOWN;
    return b[1];
}

int32_t Exec624_TCPL_Schliessen(const uint16_t* b) { return Schliessen(b, true); }
int32_t Exec711_TCPL_Schliessen2(const uint16_t* b) { return Schliessen(b, false); }

int32_t WarteGetrennt(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    // Goes on once the link is disconnected or the countdown has reached 0, even if still
    // connected.
    if (Slot().lZaehler10ms.load() > 0 && t->bIstConnected.load() != 0) return 0;
    return b[1];
}

int32_t Exec643_TCPL_WarteGetrennt(const uint16_t* b) { return WarteGetrennt(b); }
int32_t Exec712_TCPL_WarteGetrennt2(const uint16_t* b) { return WarteGetrennt(b); }

// Once the countdown has run out, an open connection is shut down from here,
// which also ends a send that waits on a peer that stopped reading; the
// link's threads close the socket and reset the link. A link without a
// connection that is still set up (a connect or server start in work, a
// connect that failed) is reset by them as well. The statement ends when
// they have (at most ABBAU_GRENZE later), so the next CONNECT of the link
// finds it free.
int32_t Exec713_TCPL_SofortSchliessen(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    // Teardown already requested by an earlier pass: stay until the link is reset or the 1-s limit
    // has run out.
    if (t->bSofortAbbau.load() != 0) {
        if (!TcplZurueckgesetzt(*t) && Slot().lZaehler10ms.load() > 0) {
            // A close request the threads dropped before they acted on it
            // (a server thread clears it on a link not yet active), or a
            // connection that came up meanwhile: ask again.
            if (t->bTcplSchliessen.load() == 0) TcplSofortAbbauen(*t);
            return 0;
        }
        // Cleared once the reset is seen or the limit has passed; in both cases the link's fields
        // are cleared below.
        t->bSofortAbbau = 0;
    } else if (t->Sock.load() != KEIN_SOCKET) {
        // With a socket open, the statement first waits for the countdown left by a preceding
        // close.
        if (Slot().lZaehler10ms.load() > 0) return 0;
        TcplSofortAbbauen(*t);
        t->bSofortAbbau = 1;
        Slot().lZaehler10ms = ABBAU_GRENZE;
        return 0;
    } else if (!TcplZurueckgesetzt(*t) && t->hClientThread.load() != 0) {
        // No connection, but the link is still set up or a close the link's
        // threads have not yet ended.
        TcplSofortAbbauen(*t);
        t->bSofortAbbau = 1;
        Slot().lZaehler10ms = ABBAU_GRENZE;
        return 0;
    }
    // Address, port and all three error codes are cleared, so a following CONNECT sees a port of
    // 0.
    t->lIpAdresse = 0;
    t->wIPPort = 0;
    TcplFehlerSetzen(t->lFehler, t->acFehlerText, 0);
    TcplFehlerSetzen(t->lFehlerSend, t->acFehlerTextSend, 0);
    TcplFehlerSetzen(t->lFehlerReceive, t->acFehlerTextReceive, 0);
    return b[1];
}

// ---- send and receive -------------------------------------------------------------------------

int32_t Exec625_TCPL_Senden(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    int32_t anzahl = 0;
    if (!HoleOperandWert(b[6], &anzahl)) return 0;
    // The count must lie in 1..TCPL_PUFFER; the send area must already hold the bytes.
    if (anzahl < 1 || anzahl > TCPL_PUFFER) return Bereichsfehler();
    t->lFehlerZeile = b[2];
    // The count is stored before the send flag is raised and the thread woken, so the thread sees
    // the count of this send.
    t->lAnzahlZeichenSenden = static_cast<uint32_t>(anzahl);
    t->bTcplSende = 1;
    TcplWecken(*t);
    return b[1];
}

int32_t Exec644_TCPL_WarteGesendet(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    // Without a connection the wait never stays.
    if (t->bIstConnected.load() == 0) {
        // A send that failed has ended the connection: its own code stays.
        if (t->bTcplSende.load() == 0 && t->lFehlerSend.load() != 0 && t->lFehler.load() != 0) {
            return Sprungweite(b);
        }
        // Clears the pending request so the thread does not send later, and reports no connection
        // in both codes.
        t->bTcplSende = 0;
        TcplFehlerSetzen(t->lFehler, t->acFehlerText, TCPL_FEHLER_KEINE_VERBINDUNG);
        TcplFehlerSetzen(t->lFehlerSend, t->acFehlerTextSend, TCPL_FEHLER_KEINE_VERBINDUNG);
        return Sprungweite(b);
    }
    // Stays while the send thread has not cleared its flag.
    if (t->bTcplSende.load() != 0) return 0;
    // The general error code, not the send code, decides the jump here.
    if (t->lFehler.load() != 0) return Sprungweite(b);
    return b[1];
}

int32_t Exec626_TCPL_EmpfangStarten(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    t->lFehlerZeile = b[2];
    // Word 12 sets the limit; the statement only arms the limit and does not start a receive.
    const uint16_t zeit = b[12];
    if (zeit != 0) {
        // Example: 5 gives 50; WarteEmpfangen takes one off per pass and times out on the pass
        // that finds 0, the 51st.
        t->lEmpfangTimeout = int32_t{zeit} * 10;
        t->bOhneEmpfangTimeout = 0;
    } else {
        t->bOhneEmpfangTimeout = 1;
    }
    return b[1];
}

int32_t Exec645_TCPL_WarteEmpfangen(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    // Checked before the receive flag, so an expired limit wins over data that arrived in the same
    // pass.
    if (t->bOhneEmpfangTimeout.load() == 0 && t->lEmpfangTimeout.fetch_sub(1) <= 0) {
        t->bTcplZeichenEmpfangen = 0;
        TcplFehlerSetzen(t->lFehlerReceive, t->acFehlerTextReceive, TCPL_FEHLER_EMPFANG_TIMEOUT);
        TcplFehlerSetzen(t->lFehler, t->acFehlerText, TCPL_FEHLER_EMPFANG_TIMEOUT);
        return Sprungweite(b);
    }
    if (t->bTcplZeichenEmpfangen.load() == 0) return 0;
    // The flag is consumed so the next wait waits for new data.
    t->bTcplZeichenEmpfangen = 0;
    // A received block with a receive error takes the jump.
    return t->lFehlerReceive.load() == 0 ? b[1] : Sprungweite(b);
}

int32_t Exec627_TCPL_SendepufferLoeschen(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    // Every byte of the send area is set to 0.
    for (uint8_t& c : t->acSendeDaten) Speichere(c, uint8_t{0});
    return b[1];
}

int32_t Exec628_TCPL_EmpfangspufferLoeschen(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    for (uint8_t& c : t->acEmpfangsDaten) Speichere(c, uint8_t{0});
    // Count and flag are reset with the area, so a wait started afterwards waits for new data.
    t->lAnzahlZeichenEmpfangen = 0;
    t->bTcplZeichenEmpfangen = 0;
    return b[1];
}

// ---- putting values into the send area --------------------------------------------------------

// The 1-based position of word 4; false after an operand error.
bool Position(const uint16_t* b, int32_t& p) { return HoleOperandWert(b[4], &p) != 0; }

// The n low bytes of v at index i, in the link's byte order.
void WertEintragen(tTcpl& t, int32_t i, uint32_t v, int32_t n) {
    // Network order puts the highest of the n bytes first. Example: v 0x11223344, n 2 gives 0x33,
    // 0x44; otherwise 0x44, 0x33.
    const bool netz = t.bNetzwerkByteFolge.load() != 0;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t schiebe = 8 * (netz ? n - 1 - k : k);
        Speichere(t.acSendeDaten[i + k], static_cast<uint8_t>(v >> schiebe));
    }
}

int32_t TextEintragen(tTcpl& t, const uint16_t* b, const char* text, size_t platz) {
    int32_t p = 0;
    if (!Position(b, p)) return 0;
    // Position 1..STRING_POSITION_MAX; the text then occupies p-1 onward.
    if (p < 1 || p > STRING_POSITION_MAX) return Bereichsfehler();
    // The text with its terminator, at most 81 bytes.
    const size_t n = strnlen(text, platz < TEXT_MAX ? platz : TEXT_MAX);
    for (size_t k = 0; k < n; ++k) Speichere(t.acSendeDaten[p - 1 + k], static_cast<uint8_t>(Lade(text[k])));
    Speichere(t.acSendeDaten[p - 1 + n], uint8_t{0});
    return b[1];
}

int32_t Exec629_TCPL_StringEintragen(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    // Word 5 names the STRING variable; a failed lookup returns 0.
    const char* s = HoleStringVariable(static_cast<int16_t>(b[5]));
    if (s == nullptr) return 0;
    return TextEintragen(*t, b, s, TEXT_MAX);
}

int32_t Exec633_TCPL_TextEintragen(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    // The constant text is stored inline from word 7 to the end of the record.
    const auto* text = reinterpret_cast<const char*>(b + 7);
    // Bytes available from the record length. Example: length 12 gives (12 - 7) x 2 = 10 bytes; a
    // length of 7 or less gives only the terminator.
    const size_t platz = b[1] > 7 ? (b[1] - 7u) * 2u : 0u;
    return TextEintragen(*t, b, text, platz);
}

int32_t Exec634_TCPL_ByteEintragen(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    int32_t p = 0;
    if (!Position(b, p)) return 0;
    if (p < 1 || p > TCPL_PUFFER) return Bereichsfehler();
    // Word 5 holds the byte as a constant; only its low byte is used.
    Speichere(t->acSendeDaten[p - 1], static_cast<uint8_t>(b[5] & 0xFF));
    return b[1];
}

int32_t Exec632_TCPL_BitsEintragen(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    int32_t p = 0;
    if (!Position(b, p)) return 0;
    if (p < 1 || p > TCPL_PUFFER) return Bereichsfehler();
    // A bit-read error is detected by the sequence error number changing, which NeuerFehler
    // compares with this earlier value.
    const int32_t vorher = lAblaufFehlernummer.load();
    const uint8_t bit = BitLesenIndirekt(b[5]);
    if (NeuerFehler(vorher)) return 0;
    // The marker is stored as a byte 0 or 1.
    Speichere(t->acSendeDaten[p - 1], static_cast<uint8_t>(bit != 0 ? 1 : 0));
    return b[1];
}

// 630, 631, 679, 680: `anzahl` values of n bytes from consecutive registers
// starting at the operand of word 5. The registers must lie in their area
// (8192 registers, or the 16 locals for a local operand).
int32_t RegisterEintragen(const uint16_t* b, bool reell, bool multi) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    int32_t p = 0;
    if (!Position(b, p)) return 0;
    // R values always take 4 bytes; N values take 1..4 bytes from word 6.
    const int32_t n = reell ? 4 : static_cast<int32_t>(b[6]);
    if (n < 1 || n > 4) return Bereichsfehler();
    int32_t anzahl = 1;
    // Only the multi forms read a count from word 9; the others send one value.
    if (multi && !HoleOperandWert(b[9], &anzahl)) return 0;
    if (anzahl < 1 || anzahl > 500) return Bereichsfehler();
    // Example: p 1, anzahl 2, n 4 needs 1 + 8 no greater than TCPL_PUFFER.
    if (p < 1 || p + anzahl * n > TCPL_PUFFER) return Bereichsfehler();
    const auto operand = static_cast<int16_t>(b[5]);
    const bool lokal = b[5] >= OPERAND_KODE_LOKAL;
    const int32_t nummer = reell ? HoleRRegisterNummer(operand) : HoleNRegisterNummer(operand);
    void* erstes = reell ? static_cast<void*>(HoleRRegister(operand)) : static_cast<void*>(HoleNRegister(operand));
    if (erstes == nullptr) return 0;
    // Example: N-Register 8190 with a count of 3 gives 8193, which exceeds 8192 and raises the
    // register-number error.
    if (nummer + anzahl > (lokal ? ANZAHL_LOKALE_VARIABLEN : 8192)) {
        SetzeAblaufFehlerInline(FEHLER_REGISTERNUMMER_ZU_GROSS);
        return 0;
    }
    for (int32_t k = 0; k < anzahl; ++k) {
        // R values go as their IEEE bit pattern; N values as two's complement, of which
        // WertEintragen keeps the n low bytes.
        const uint32_t v = reell ? std::bit_cast<uint32_t>(Lade(static_cast<float*>(erstes)[k]))
                                 : static_cast<uint32_t>(Lade(static_cast<int32_t*>(erstes)[k]));
        WertEintragen(*t, p - 1 + k * n, v, n);
    }
    return b[1];
}

int32_t Exec630_TCPL_NEintragen(const uint16_t* b) { return RegisterEintragen(b, false, false); }
int32_t Exec631_TCPL_REintragen(const uint16_t* b) { return RegisterEintragen(b, true, false); }
int32_t Exec679_TCPL_NEintragen2(const uint16_t* b) { return RegisterEintragen(b, false, true); }
int32_t Exec680_TCPL_REintragen2(const uint16_t* b) { return RegisterEintragen(b, true, true); }

int32_t Exec681_TCPL_BitsEintragen2(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    int32_t p = 0;
    int32_t anzahl = 0;
    if (!Position(b, p) || !HoleOperandWert(b[9], &anzahl)) return 0;
    if (anzahl < 1 || anzahl > 500 || p < 1 || p + anzahl > TCPL_PUFFER) return Bereichsfehler();
    const uint32_t erstes = b[5];
    // A run of bits starting below ERWEITERTES_BIT_INDIREKT must not cross into it.
    if (erstes < ERWEITERTES_BIT_INDIREKT && erstes + static_cast<uint32_t>(anzahl) > ERWEITERTES_BIT_INDIREKT) {
        return Bereichsfehler();
    }
    const int32_t vorher = lAblaufFehlernummer.load();
    for (int32_t k = 0; k < anzahl; ++k) {
        const uint8_t bit = BitLesenIndirekt(erstes + static_cast<uint32_t>(k));
        // Stops at the first bit-read error; bytes written for earlier bits stay.
        if (NeuerFehler(vorher)) return 0;
        Speichere(t->acSendeDaten[p - 1 + k], static_cast<uint8_t>(bit != 0 ? 1 : 0));
    }
    return b[1];
}

int32_t Exec635_TCPL_ByteFolgeSetzen(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    // The byte order applies to both the send (WertEintragen) and the receive (WertLesen) of this
    // link.
    t->bNetzwerkByteFolge = 1;
    return b[1];
}

int32_t Exec636_TCPL_ByteFolgeLoeschen(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    t->bNetzwerkByteFolge = 0;
    return b[1];
}

// ---- taking values from the receive area ------------------------------------------------------

// Index i = position - 1 and a count n whose bytes i..i+n-1 lie in the area.
bool EmpfangsBereich(const uint16_t* b, int32_t n, int32_t& i) {
    int32_t p = 0;
    if (!Position(b, p)) return false;
    i = p - 1;
    // Example: p 1 and n 4 give i 0 and need 4 bytes within TCPL_PUFFER; p 0 gives i -1 and the
    // range error.
    if (i < 0 || i > TCPL_PUFFER - 1 || i + n > TCPL_PUFFER) {
        Bereichsfehler();
        return false;
    }
    return true;
}

uint32_t WertLesen(const tTcpl& t, int32_t i, int32_t n) {
    const bool netz = t.bNetzwerkByteFolge.load() != 0;
    uint32_t v = 0;
    for (int32_t k = 0; k < n; ++k) {
        const uint32_t byte = Lade(t.acEmpfangsDaten[i + k]);
        // The inverse of WertEintragen with the same byte order rule.
        v |= byte << (8 * (netz ? n - 1 - k : k));
    }
    return v;
}

int32_t Exec637_N_TcplAnzahlEmpfangen(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    int32_t* ziel = HoleNRegister(static_cast<int16_t>(b[7]));
    if (ziel == nullptr) return 0;
    Speichere(*ziel, t->lAnzahlZeichenEmpfangen.load());
    return b[1];
}

int32_t Exec638_N_TcplLesen(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    int32_t n = 0;
    if (!HoleOperandWert(b[6], &n)) return 0;
    if (n < 1 || n > 4) return Bereichsfehler();
    int32_t i = 0;
    if (!EmpfangsBereich(b, n, i)) return 0;
    int32_t* ziel = HoleNRegister(static_cast<int16_t>(b[7]));
    if (ziel == nullptr) return 0;
    uint32_t v = WertLesen(*t, i, n);
    // With word 8 set and n below 4, the top bit of the n-byte value is copied into the upper
    // bits. Example: n 2 and 0xFF80 give 0xFFFFFF80, that is -128.
    if (b[8] != 0 && n < 4 && (v & (0x80u << (8 * (n - 1)))) != 0) v |= 0xFFFFFFFFu << (8 * n);
    Speichere(*ziel, static_cast<int32_t>(v));
    return b[1];
}

int32_t Exec639_R_TcplLesen(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    int32_t i = 0;
    if (!EmpfangsBereich(b, 4, i)) return 0;
    float* ziel = HoleRRegister(static_cast<int16_t>(b[7]));
    if (ziel == nullptr) return 0;
    // The 4 bytes are taken as the float's bit pattern.
    Speichere(*ziel, std::bit_cast<float>(WertLesen(*t, i, 4)));
    return b[1];
}

int32_t Exec640_M_TcplByte(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    int32_t i = 0;
    if (!EmpfangsBereich(b, 1, i)) return 0;
    const int32_t vorher = lAblaufFehlernummer.load();
    // Any nonzero received byte sets the marker; an error from the marker write returns 0.
    BitSetzenIndirekt(b[7], Lade(t->acEmpfangsDaten[i]) != 0 ? 1 : 0);
    return NeuerFehler(vorher) ? 0 : b[1];
}

int32_t Exec641_S_TcplLesen(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    int32_t n = 0;
    if (!HoleOperandWert(b[6], &n)) return 0;
    // At most 79 characters, so the target at index n onward is always zero-filled.
    if (n < 1 || n > 79) return Bereichsfehler();
    int32_t i = 0;
    if (!EmpfangsBereich(b, n, i)) return 0;
    char* ziel = HoleStringVariable(static_cast<int16_t>(b[7]));
    if (ziel == nullptr) return 0;
    // Writes indices 0..80 of the target: n received bytes, then zeros.
    for (int32_t k = 0; k <= TEXT_MAX; ++k) {
        Speichere(ziel[k], k < n ? static_cast<char>(Lade(t->acEmpfangsDaten[i + k])) : '\0');
    }
    return b[1];
}

// ---- error fields -----------------------------------------------------------------------------

int32_t NFeld(const uint16_t* b, int32_t wert) {
    // In the error-field statements the target N operand is word 3 and the link index word 4.
    int32_t* ziel = HoleNRegister(static_cast<int16_t>(b[3]));
    if (ziel == nullptr) return 0;
    Speichere(*ziel, wert);
    return b[1];
}

template <std::atomic<int32_t> tTcpl::*feld>
int32_t NFehlerFeld(const uint16_t* b) {
    // The link index comes from word 4, unlike the other statements, which read word 3.
    tTcpl* t = LinkVon(b[4]);
    if (t == nullptr) return 0;
    return NFeld(b, (t->*feld).load());
}

int32_t Exec646_N_TcplFehler(const uint16_t* b) { return NFehlerFeld<&tTcpl::lFehler>(b); }
int32_t Exec647_N_TcplFehlerZeile(const uint16_t* b) { return NFehlerFeld<&tTcpl::lFehlerZeile>(b); }
int32_t Exec705_N_TcplFehlerSend(const uint16_t* b) { return NFehlerFeld<&tTcpl::lFehlerSend>(b); }
int32_t Exec706_N_TcplFehlerZeile2(const uint16_t* b) { return NFehlerFeld<&tTcpl::lFehlerZeile>(b); }
int32_t Exec707_N_TcplFehlerReceive(const uint16_t* b) { return NFehlerFeld<&tTcpl::lFehlerReceive>(b); }
int32_t Exec708_N_TcplFehlerZeile3(const uint16_t* b) { return NFehlerFeld<&tTcpl::lFehlerZeile>(b); }

template <std::atomic<const char*> tTcpl::*feld>
int32_t STextFeld(const uint16_t* b) {
    tTcpl* t = LinkVon(b[3]);
    if (t == nullptr) return 0;
    char* ziel = HoleStringVariable(static_cast<int16_t>(b[7]));
    if (ziel == nullptr) return 0;
    const char* text = (t->*feld).load();
    // A link without an error text writes an empty string.
    if (text == nullptr) text = "";
    const size_t n = strnlen(text, TEXT_MAX);
    // Up to 80 characters, then zeros through index 80.
    for (size_t k = 0; k <= TEXT_MAX; ++k) Speichere(ziel[k], k < n ? text[k] : '\0');
    return b[1];
}

int32_t Exec648_S_TcplFehlerText(const uint16_t* b) { return STextFeld<&tTcpl::acFehlerText>(b); }
int32_t Exec703_S_TcplFehlerTextSend(const uint16_t* b) { return STextFeld<&tTcpl::acFehlerTextSend>(b); }
int32_t Exec704_S_TcplFehlerTextReceive(const uint16_t* b) { return STextFeld<&tTcpl::acFehlerTextReceive>(b); }

}  // namespace

uint8_t SysOpTcpLinkVerbunden(int32_t link) {
    // Numbers outside 0..ANZAHL_TCPL-1 read 0; System-Merker 661..676 read links 0..15 through
    // here.
    if (link < 0 || link >= ANZAHL_TCPL) return 0;
    return TCPL[link].bIstConnected.load() != 0 ? 1 : 0;
}

// Binds each opcode to its executor; the three error-line opcodes all read the same lFehlerZeile
// field.
void RegistriereTcpLinkBefehle() {
    BefehlRegistrieren(OP_TCPL_CLIENT_VERBINDEN, Exec623_TCPL_ClientVerbinden);
    BefehlRegistrieren(OP_TCPL_WARTE_VERBUNDEN, Exec642_TCPL_WarteVerbunden);
    BefehlRegistrieren(OP_TCPL_SERVER_STARTEN, Exec709_TCPL_ServerStarten);
    BefehlRegistrieren(OP_TCPL_WARTE_SERVER_VERBUNDEN, Exec710_TCPL_WarteServerVerbunden);
    BefehlRegistrieren(OP_TCPL_SCHLIESSEN, Exec624_TCPL_Schliessen);
    BefehlRegistrieren(OP_TCPL_SCHLIESSEN2, Exec711_TCPL_Schliessen2);
    BefehlRegistrieren(OP_TCPL_WARTE_GETRENNT, Exec643_TCPL_WarteGetrennt);
    BefehlRegistrieren(OP_TCPL_WARTE_GETRENNT2, Exec712_TCPL_WarteGetrennt2);
    BefehlRegistrieren(OP_TCPL_SOFORT_SCHLIESSEN, Exec713_TCPL_SofortSchliessen);
    BefehlRegistrieren(OP_TCPL_SENDEN, Exec625_TCPL_Senden);
    BefehlRegistrieren(OP_TCPL_WARTE_GESENDET, Exec644_TCPL_WarteGesendet);
    BefehlRegistrieren(OP_TCPL_EMPFANG_STARTEN, Exec626_TCPL_EmpfangStarten);
    BefehlRegistrieren(OP_TCPL_WARTE_EMPFANGEN, Exec645_TCPL_WarteEmpfangen);
    BefehlRegistrieren(OP_TCPL_SENDEPUFFER_LOESCHEN, Exec627_TCPL_SendepufferLoeschen);
    BefehlRegistrieren(OP_TCPL_EMPFANGSPUFFER_LOESCHEN, Exec628_TCPL_EmpfangspufferLoeschen);
    BefehlRegistrieren(OP_TCPL_STRING_EINTRAGEN, Exec629_TCPL_StringEintragen);
    BefehlRegistrieren(OP_TCPL_N_EINTRAGEN, Exec630_TCPL_NEintragen);
    BefehlRegistrieren(OP_TCPL_R_EINTRAGEN, Exec631_TCPL_REintragen);
    BefehlRegistrieren(OP_TCPL_BITS_EINTRAGEN, Exec632_TCPL_BitsEintragen);
    BefehlRegistrieren(OP_TCPL_TEXT_EINTRAGEN, Exec633_TCPL_TextEintragen);
    BefehlRegistrieren(OP_TCPL_BYTE_EINTRAGEN, Exec634_TCPL_ByteEintragen);
    BefehlRegistrieren(OP_TCPL_N_EINTRAGEN2, Exec679_TCPL_NEintragen2);
    BefehlRegistrieren(OP_TCPL_R_EINTRAGEN2, Exec680_TCPL_REintragen2);
    BefehlRegistrieren(OP_TCPL_BITS_EINTRAGEN2, Exec681_TCPL_BitsEintragen2);
    BefehlRegistrieren(OP_TCPL_BYTEFOLGE_SETZEN, Exec635_TCPL_ByteFolgeSetzen);
    BefehlRegistrieren(OP_TCPL_BYTEFOLGE_LOESCHEN, Exec636_TCPL_ByteFolgeLoeschen);
    BefehlRegistrieren(OP_N_TCPL_ANZAHL_EMPFANGEN, Exec637_N_TcplAnzahlEmpfangen);
    BefehlRegistrieren(OP_N_TCPL_LESEN, Exec638_N_TcplLesen);
    BefehlRegistrieren(OP_R_TCPL_LESEN, Exec639_R_TcplLesen);
    BefehlRegistrieren(OP_M_TCPL_EMPFANGSBYTE, Exec640_M_TcplByte);
    BefehlRegistrieren(OP_S_TCPL_LESEN, Exec641_S_TcplLesen);
    BefehlRegistrieren(OP_N_TCPL_FEHLER, Exec646_N_TcplFehler);
    BefehlRegistrieren(OP_N_TCPL_FEHLER_ZEILE, Exec647_N_TcplFehlerZeile);
    BefehlRegistrieren(OP_N_TCPL_FEHLER_SEND, Exec705_N_TcplFehlerSend);
    BefehlRegistrieren(OP_N_TCPL_FEHLER_ZEILE2, Exec706_N_TcplFehlerZeile2);
    BefehlRegistrieren(OP_N_TCPL_FEHLER_RECEIVE, Exec707_N_TcplFehlerReceive);
    BefehlRegistrieren(OP_N_TCPL_FEHLER_ZEILE3, Exec708_N_TcplFehlerZeile3);
    BefehlRegistrieren(OP_S_TCPL_FEHLER_TEXT, Exec648_S_TcplFehlerText);
    BefehlRegistrieren(OP_S_TCPL_FEHLER_TEXT_SEND, Exec703_S_TcplFehlerTextSend);
    BefehlRegistrieren(OP_S_TCPL_FEHLER_TEXT_RECEIVE, Exec704_S_TcplFehlerTextReceive);
}
