// The hardware-options file "TORVEX_HardwareOptions.ini": a small hand-edited
// text file in the product folder with a few options of the installation that
// the configuration file does not hold (kinoTAR S2 analogue input and output
// masks, the CAN baud rate, the diagnostics dump of the PC tool).
//
// The reader is no general INI parser: a cursor (the syntax checker's
// pcKompilerQuelle) walks the text, recognises a fixed set of section headers
// and keys by the literal text at the start of a line, and skips every line it
// does not know. Letters are compared case-sensitively; the two kinoTAR
// sections need CR LF directly after their header.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/config.h"

// The file's name in the product folder, and the most bytes read of it.
inline constexpr const char* HARDWARE_OPTIONEN_DATEI = "TORVEX_HardwareOptions.ini";
inline constexpr size_t HARDWARE_OPTIONEN_MAX = 512000;

// Sets the defaults, then reads and scans the file when it exists. Called once
// by the start-up, after the axis records have their start values and before
// the CAN master starts.
void LeseHardwareOptionen();

// Scans a NUL-terminated text (it ends at its first NUL) as the file's
// contents; the defaults are not touched. LeseHardwareOptionen uses it after
// the read; tests may call it directly.
void HardwareOptionenAuswerten(const char* text);

// ---- scanner helpers, all on pcKompilerQuelle up to the end of the text ----------
// 1 and the cursor behind the literal when the text at the cursor begins with
// it; else 0 and the cursor stays.
int32_t IniVergleiche(const char* literal);
// The number formed by the decimal digits of the rest of the line (at most 255
// characters, every other character skipped); the cursor stops at CR, LF or the
// end of the text. 0 without digits; a number beyond 2^31 - 1 gives 2^31 - 1.
int32_t IniLeseZahl();
// 1 and the cursor behind CR LF when it stands on CR followed by LF, else 0.
int32_t IniZeilenende();
// The cursor to the start of the next non-empty line (or the end of the text).
void IniNaechsteZeile();
// At the cursor behind a mask section header: CR LF, "Digital_outputs_mask=0x"
// and up to 9 hexadecimal digits set the digital-output mask of axis record
// `achse` (0..15). Without CR LF nothing happens and the cursor stays.
void IniLeseAusgangsmaske(int32_t achse);
