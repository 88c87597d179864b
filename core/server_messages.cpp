#include "core/server_messages.h"

#include "platform/display.h"

tSocket ServerLauscherEinrichten(int32_t port, int32_t warteschlange, ServerStatusSetzer status,
                                 const tServerStatusTexte* texte, LauschSchritt& fehlschlag) {
    const int32_t tcpPort = TcpPort(port);
    tSocket s = KEIN_SOCKET;
    // A base that moves the port out of range leaves a port that cannot be
    // bound (port 0 would have the system choose one).
    if (tcpPort > 0 && tcpPort < 65536) {
        s = TcpLauschenSchritte(static_cast<uint16_t>(tcpPort), warteschlange, fehlschlag);
    } else {
        fehlschlag = LauschSchritt::Bind;
    }
    if (status == nullptr || texte == nullptr) return s;
    const char* schritte[] = {texte->socket, texte->bind, texte->listen};
    // The steps before the failed one succeeded and show their status.
    const int erfolgreich = fehlschlag == LauschSchritt::Keiner ? 3 : static_cast<int>(fehlschlag) - 1;
    for (int i = 0; i < erfolgreich; ++i) {
        if (schritte[i] != nullptr) status(schritte[i]);
    }
    return s;
}

void ServerFehlerZeigen(LauschSchritt fehlschlag) {
    switch (fehlschlag) {
        case LauschSchritt::Socket: MeldungsfensterZeigen(SERVER_TEXT_SOCKET, SERVER_TITEL_SOCKET); break;
        case LauschSchritt::Bind: MeldungsfensterZeigen(SERVER_TEXT_BIND, SERVER_TITEL_BIND); break;
        case LauschSchritt::Listen: MeldungsfensterZeigen(SERVER_TEXT_LISTEN, SERVER_TITEL_LISTEN); break;
        case LauschSchritt::Keiner: break;
    }
}

void ServerAcceptFehlerZeigen() { MeldungsfensterZeigen(SERVER_TEXT_ACCEPT, SERVER_TITEL_ACCEPT); }
