// The common frame of the diagnostic text dumps: SOH "0000" STX, text lines,
// ETX, check characters, EOT, written in place into PcAntwortPuffer. Every
// append stops at the buffer's end, leaving room for the closing bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "core/texts.h"
#include "service/pc_protocol.h"

class tDumpSchreiber {
public:
    // Resets the receive state and writes the frame's head.
    tDumpSchreiber() {
        PcEmpfangZuruecksetzen();
        const char kopf[6] = {PC_SOH, '0', '0', '0', '0', PC_STX};
        for (size_t i = 0; i < sizeof kopf; ++i) PcAntwortPuffer[i] = kopf[i];
        p_ = PcAntwortPuffer + sizeof kopf;
        *p_ = 0;
    }

    // One formatted piece (integer and text conversions of TextFormatieren).
    void Zeile(const char* format, std::initializer_list<tTextArg> argumente = {}) {
        if (p_ >= ende_) return;
        p_ += TextFormatieren(p_, static_cast<size_t>(ende_ - p_) + 1, format, argumente);
    }
    // One byte of a hex row: two upper-case digits and a blank.
    void Hex(uint8_t b) {
        static constexpr char ziffern[] = "0123456789ABCDEF";
        if (ende_ - p_ < 3) return;
        *p_++ = ziffern[b >> 4];
        *p_++ = ziffern[b & 15];
        *p_++ = ' ';
        *p_ = 0;
    }
    void Zeichen(char c) {
        if (p_ >= ende_) return;
        *p_++ = c;
        *p_ = 0;
    }
    // ETX and the closing bytes; the reply is then ready.
    char* Abschluss() {
        *p_++ = PC_ETX;
        *p_ = 0;
        PcAntwortBccAbschluss(PcAntwortPuffer);
        return PcAntwortPuffer;
    }

private:
    char* p_;
    // Room behind the text: ETX, two check characters, EOT, NUL.
    char* const ende_ = PcAntwortPuffer + PC_ANTWORT_GROESSE - 6;
};

// A float in printf's "%<breite>.<stellen>f" form (widened to double).
struct tFloatText {
    char text[64];
    tFloatText(float wert, int breite, int stellen = 3) {
        std::snprintf(text, sizeof text, "%*.*f", breite, stellen, static_cast<double>(wert));
    }
    operator const char*() const { return text; }
};

// An address stored with its first octet in the lowest byte, dotted.
struct tAdressText {
    char text[20];
    explicit tAdressText(uint32_t ip) {
        TextFormatieren(text, sizeof text, "%d.%d.%d.%d",
                        {ip & 0xFFu, (ip >> 8) & 0xFFu, (ip >> 16) & 0xFFu, (ip >> 24) & 0xFFu});
    }
    operator const char*() const { return text; }
};
