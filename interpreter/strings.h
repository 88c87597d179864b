// The STRING commands: copies, literal texts, substrings, the length, numbers
// formatted into texts, concatenation, the comment texts of operands from the
// symbol tables, the comparison of texts into a marker and the line display
// switch G11. of slot 0. Executors are registered by RegistriereStringBefehle
// (interpreter/executors.h).
//
// A STRING holds at most 80 characters and a NUL in 82 bytes. Every text that
// a command composes is built in a work buffer first; longer than 80
// characters it raises sequence error 574 and the target keeps its old text.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t STRING_ZEICHEN = 80;

// Stores a text of `laenge` characters (at most 80 are taken) into a STRING:
// the characters, NUL up to byte 79 and a NUL in byte 80. Byte 81 is never
// written.
void StringKopieren80(char* ziel, const char* text, size_t laenge);
// Characters of a STRING before its NUL, at most 80 (a STRING written by a
// client without a NUL ends at its 80th character).
size_t StringLaenge(const char* text);
// The text of an integer right-aligned in at least `breite` characters
// ("%*d"); `ziel` holds at least 32 bytes. Returns the length.
size_t GanzzahlText(char* ziel, size_t groesse, int32_t wert, int32_t breite);
// A real with `breite` 1..20 and `nachkomma` 0..3 decimals ("%*.*f" of the
// value widened to double), or with width 0 the seven-digit form of
// FloatZuText. `ziel` holds at least 64 bytes. Returns the length.
size_t RealText(char* ziel, size_t groesse, float wert, int32_t breite, int32_t nachkomma);

// The date and time text of S0:=TIME., POS., GET., GETI., PUT. and PUTI. on
// the slot's own STRING (interpreter/byte_texts.cpp); part of
// RegistriereStringBefehle.
void RegistriereByteTextBefehle();
