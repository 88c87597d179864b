// The listeners of the three network servers (PC server, Modbus data and
// console servers) on a port that another socket already holds: each shows
// the bind message in the message box, and its status shows how far the
// set-up came. A free port gives no message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/server_messages.h"
#include "modbus/servers.h"
#include "platform/display.h"
#include "platform/sockets.h"
#include "service/pc_server.h"

namespace {

// Sets TVX_PORT_BASE for the life of the object and puts the old value back.
class PortBasisSetzen {
public:
    explicit PortBasisSetzen(int32_t basis) {
        const char* alt = std::getenv("TVX_PORT_BASE");
        hatteWert_ = alt != nullptr;
        if (hatteWert_) alt_ = alt;
        setenv("TVX_PORT_BASE", std::to_string(basis).c_str(), 1);
    }
    ~PortBasisSetzen() {
        if (hatteWert_) setenv("TVX_PORT_BASE", alt_.c_str(), 1); else unsetenv("TVX_PORT_BASE");
    }
    PortBasisSetzen(const PortBasisSetzen&) = delete;
    PortBasisSetzen& operator=(const PortBasisSetzen&) = delete;

private:
    bool hatteWert_ = false;
    std::string alt_;
};

std::string Status(AnzeigeFeld feld) {
    char text[256];
    AnzeigeTextHolen(feld, text, sizeof text);
    return text;
}
std::string Status(int modbusFeld) {
    char text[256];
    ModbusStatusHolen(modbusFeld, text, sizeof text);
    return text;
}

struct ServerFall {
    const char* name;
    int32_t festerPort;
    // Sets the listener up as the server's thread does; true when it listens.
    bool (*einrichten)();
    // The server's status text (null: it has none).
    std::string (*status)();
    const char* statusNachBind;    // the socket step was the last to succeed
    const char* statusNachListen;  // every step succeeded
};

bool PcServerEinrichten() {
    // Returns only when the listener could not be set up.
    return PcSchnittstelleServer() != -1;
}
bool DatenServerEinrichten() {
    LauschSchritt gemeldet = LauschSchritt::Keiner;
    const tSocket s = DatenServerLauscherEinrichten(gemeldet);
    TcpSchliessen(s);
    return s != KEIN_SOCKET;
}
bool KonsolenServerEinrichten() {
    LauschSchritt gemeldet = LauschSchritt::Keiner;
    const tSocket s = KonsolenServerLauscherEinrichten(gemeldet);
    TcpSchliessen(s);
    return s != KEIN_SOCKET;
}

const ServerFall SERVER[] = {
    {"PC server", PC_SERVER_PORT, PcServerEinrichten, [] { return Status(FELD_PCLINK); }, "2", "4"},
    {"Modbus data server", 11001, DatenServerEinrichten, [] { return Status(MODBUS_STATUS_DATENSERVER); }, "socket",
     "listen"},
    {"Modbus console server", 502, KonsolenServerEinrichten, nullptr, nullptr, nullptr},
};

TEST(ServerMessages, APortInUseShowsTheBindMessageOfEachServer) {
    for (const ServerFall& f : SERVER) {
        SCOPED_TRACE(f.name);
        // Another socket holds the port the server is moved to.
        const tSocket belegt = TcpLauschen(0, 1);
        ASSERT_NE(belegt, KEIN_SOCKET);
        const int32_t port = TcpLokalerPort(belegt);
        ASSERT_GT(port, f.festerPort);
        {
            PortBasisSetzen basis(port - f.festerPort);
            ASSERT_EQ(TcpPort(f.festerPort), port);
            MeldungsfensterZeigen("-", "-");
            EXPECT_FALSE(f.einrichten());
            EXPECT_STREQ(LetzteMeldung(), "Bind ist in die Hose gegangen Server");
            // The socket was made, the bind failed: the status of the socket
            // step is the last one shown.
            if (f.status != nullptr) {
                EXPECT_EQ(f.status(), f.statusNachBind);
            }
        }
        TcpSchliessen(belegt);
    }
}

TEST(ServerMessages, AFreePortGivesNoMessage) {
    for (const ServerFall& f : SERVER) {
        if (f.festerPort == PC_SERVER_PORT) continue;  // listens until stopped; its own tests start it
        SCOPED_TRACE(f.name);
        // A port that was free a moment ago.
        const tSocket frei = TcpLauschen(0, 1);
        ASSERT_NE(frei, KEIN_SOCKET);
        const int32_t port = TcpLokalerPort(frei);
        TcpSchliessen(frei);
        PortBasisSetzen basis(port - f.festerPort);
        MeldungsfensterZeigen("-", "-");
        EXPECT_TRUE(f.einrichten());
        EXPECT_STREQ(LetzteMeldung(), "-");
        if (f.status != nullptr) {
            EXPECT_EQ(f.status(), f.statusNachListen);
        }
    }
}

TEST(ServerMessages, EachFailedStepHasItsOwnTextAndTitle) {
    struct Fall {
        LauschSchritt schritt;
        const char* text;
    } faelle[] = {
        {LauschSchritt::Socket, "Socket-aufbau ist in die Hose gegangen"},
        {LauschSchritt::Bind, "Bind ist in die Hose gegangen Server"},
        {LauschSchritt::Listen, "Listen ist in die Hose gegangen Server "},
    };
    for (const Fall& f : faelle) {
        MeldungsfensterZeigen("-", "-");
        ServerFehlerZeigen(f.schritt);
        EXPECT_STREQ(LetzteMeldung(), f.text);
    }
    MeldungsfensterZeigen("-", "-");
    ServerFehlerZeigen(LauschSchritt::Keiner);
    EXPECT_STREQ(LetzteMeldung(), "-");
    ServerAcceptFehlerZeigen();
    EXPECT_STREQ(LetzteMeldung(), "accept ist in die Hose gegangen Server");
}

}  // namespace
