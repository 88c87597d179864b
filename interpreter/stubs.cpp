// Services of the sequence interpreter that later work fills in.
#include "interpreter/executors.h"
#include "interpreter/sequence.h"
#include "interpreter/sequence_control.h"
#include "platform/platform.h"

void InitHuellkurven() {}
// The envelope monitors capture nothing until their family is built.
void HuellkurvenZyklus() {}
// The file blocks of the slots (file commands) hold nothing to clear yet.
void AutomatikFileDatenLoeschen() {}
void AutomatikFileAnforderungenLoeschen() {}
uint32_t ThreadCreateAutomatikFileThread(void*) {
    for (;;) Sleep(1000);
}

// Command families whose executors are not built yet: their opcodes end with
// sequence error 514 until the family's own file registers them.
void RegistriereDateiBefehle() {}
void RegistriereKonsolenBefehle() {}
void RegistriereHuellkurvenBefehle() {}
