// Building the checker's messages in acKompilerFehlerText: appends that never
// write past the buffer and always leave the text NUL-terminated.
#pragma once
#include <cstddef>
#include <cstdint>

class tMeldungsText {
public:
    tMeldungsText(char* ziel, size_t groesse);
    void Text(const char* text);
    void Text(const char* text, size_t anzahl);
    void Zeichen(char c);
    void Zeichen(char c, size_t anzahl);
    void Zahl(int32_t wert);
    // "%d, %d" of two line numbers.
    void ZahlenPaar(int32_t erste, int32_t zweite);
    // The text of an error code in the language of general parameter 0.
    void FehlerText(int32_t code);
    // Characters that still fit.
    size_t Frei() const { return groesse_ > laenge_ ? groesse_ - 1 - laenge_ : 0; }
    // Characters that still fit when `schluss` more must fit behind them.
    size_t FreiVor(size_t schluss) const { return Frei() > schluss ? Frei() - schluss : 0; }
    // Length of the text of an error code in the current language.
    static size_t FehlerTextLaenge(int32_t code);

private:
    char* ziel_;
    size_t groesse_;
    size_t laenge_;
};
