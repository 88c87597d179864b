// Class 9, subcommand 110 of the PC protocol: one RFID unit's record.
#pragma once

// Reply for the unit in the request's index field (1..16; any other number
// is refused with code 41): SOH "0000" STX, 64 nibble characters (status,
// read, write and tag error, EMCY code high byte first, error register,
// manufacturer code, UID 0..7, data 0..15), ETX, check characters, EOT.
void SendeDtmStatus();
