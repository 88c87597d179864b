// The automatic of a controller in a child process, started as the PC tool's
// user starts it.
#pragma once
#include "executable_fixture.h"
#include "service/pc_client.h"

namespace steuerungsprozess {

// The start request of the PC tool (class 6, subcommand 2). It is refused
// while an operating state other than basic mode or a system error stands;
// on a loaded machine the start-up may still pass through one after basic
// mode was first shown: the tool asks again, as its user would, for up to
// 30 s while the controller answers.
inline pcclient::Antwort AutomatikStarten(pcclient::Client& werkzeug, Kind& kind) {
    pcclient::Antwort gestartet = werkzeug.Frage(pcclient::Anfrage(true, 6, 2, ""));
    for (int i = 0; i < 300 && gestartet.empfangen && !gestartet.Ok(); ++i) {
        kind.Abholen(100);
        gestartet = werkzeug.Frage(pcclient::Anfrage(true, 6, 2, ""));
    }
    return gestartet;
}

}  // namespace steuerungsprozess
