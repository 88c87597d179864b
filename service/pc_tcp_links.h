// PC protocol class 9, subcommands 107 to 109: the dumps of a TCP link. The
// request's index (1..16) names the link; any other index is refused with 20.
#pragma once

void TcplSendeDatenDump();     // 107: the first 100 bytes of the send area
void TcplEmpfangsDatenDump();  // 108: the first 100 bytes of the receive area
void TcplFehlerDump();         // 109: the link's errors
