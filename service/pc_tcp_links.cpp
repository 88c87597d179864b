// PC protocol class 9, subcommands 107 to 109: a TCP link's send area, its
// receive area (the first 100 bytes, two nibble characters each) and its
// errors. The link number is the request's index, 1..16.
#include <cstdio>

#include "channels/tcp_links.h"
#include "platform/shared.h"
#include "service/pc_protocol.h"
#include "service/pc_tcp_links.h"

namespace {

constexpr uint32_t DUMP_BYTES = 100;

// The link of the request, or null after the refusal has been sent.
tTcpl* AngefragterLink() {
    const uint32_t n = PcAuftrag.lIndex.load();
    if (n < 1 || n > ANZAHL_TCPL) {
        PcAntwortFehler(0, PC_CODE_NICHT_ERLAUBT);
        return nullptr;
    }
    return &TCPL[n - 1];
}

void BereichDump(const uint8_t* bereich) {
    PcAntwortBeginn();
    for (uint32_t i = 0; i < DUMP_BYTES; ++i) {
        const uint8_t b = Lade(bereich[i]);
        PcAntwortZeichen(static_cast<char>((b >> 4) | 0x30));
        PcAntwortZeichen(static_cast<char>((b & 0x0F) | 0x30));
    }
    PcAntwortZeichen(PC_ETX);
    PcAntwortAbschluss();
}

const char* Text(const std::atomic<const char*>& text) {
    const char* t = text.load();
    return t != nullptr ? t : "";
}

}  // namespace

void TcplSendeDatenDump() {
    if (tTcpl* t = AngefragterLink()) BereichDump(t->acSendeDaten);
}

void TcplEmpfangsDatenDump() {
    if (tTcpl* t = AngefragterLink()) BereichDump(t->acEmpfangsDaten);
}

void TcplFehlerDump() {
    tTcpl* t = AngefragterLink();
    if (t == nullptr) return;
    char zeile[400];
    const int32_t fehler = t->lFehler.load();
    const int32_t send = t->lFehlerSend.load();
    const int32_t receive = t->lFehlerReceive.load();
    const int zeileNr = static_cast<int>(t->lFehlerZeile.load());
    if (fehler != 0) {
        std::snprintf(zeile, sizeof zeile, "%d;%d;%s", static_cast<int>(fehler), zeileNr, Text(t->acFehlerText));
    } else if (send != 0) {
        std::snprintf(zeile, sizeof zeile, "SE: %d;%d;SE: %s", static_cast<int>(send), zeileNr,
                      Text(t->acFehlerTextSend));
    } else if (receive != 0) {
        std::snprintf(zeile, sizeof zeile, "RE: %d;%d;RE: %s", static_cast<int>(receive), zeileNr,
                      Text(t->acFehlerTextReceive));
    } else {
        std::snprintf(zeile, sizeof zeile, ".;.;.");
    }
    PcAntwortBeginn();
    PcAntwortText(zeile);
    PcAntwortZeichen(PC_ETX);
    PcAntwortAbschluss();
}
