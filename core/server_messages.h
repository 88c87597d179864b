// The set-up of the network servers' listeners (PC server, Modbus data and
// console servers) with the operator's messages at each failing step.
#pragma once
#include <cstdint>

#include "platform/sockets.h"

// Message box texts and titles of the servers.
inline constexpr const char* SERVER_TEXT_SOCKET = "Socket-aufbau ist in die Hose gegangen";
inline constexpr const char* SERVER_TITEL_SOCKET = "socket";
inline constexpr const char* SERVER_TEXT_BIND = "Bind ist in die Hose gegangen Server";
inline constexpr const char* SERVER_TITEL_BIND = "bind";
inline constexpr const char* SERVER_TEXT_LISTEN = "Listen ist in die Hose gegangen Server ";
inline constexpr const char* SERVER_TITEL_LISTEN = "listen";
inline constexpr const char* SERVER_TEXT_ACCEPT = "accept ist in die Hose gegangen Server";
inline constexpr const char* SERVER_TITEL_ACCEPT = "accept";

// Status texts a server shows after its socket, bind and listen steps
// succeeded (a null entry or array: none).
struct tServerStatusTexte {
    const char* socket;
    const char* bind;
    const char* listen;
};
using ServerStatusSetzer = void (*)(const char* text);

// Creates the listener of the fixed port `port` (moved by TVX_PORT_BASE):
// socket, bind to any local address, listen with `warteschlange`; the status
// text of each step that succeeded goes to `status`. A failing step ends the
// set-up, so a later step never works on a socket that an earlier one left
// unusable. Returns the listener, or KEIN_SOCKET with the failed step in
// `fehlschlag`.
tSocket ServerLauscherEinrichten(int32_t port, int32_t warteschlange, ServerStatusSetzer status,
                                 const tServerStatusTexte* texte, LauschSchritt& fehlschlag);
// The message box of a failed set-up step (none for Keiner).
void ServerFehlerZeigen(LauschSchritt fehlschlag);
// The message box of a failed accept.
void ServerAcceptFehlerZeigen();
