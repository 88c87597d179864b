// The program store's look-up of message tables for the message history.
#pragma once

// Registers the look-up with the history (start-up).
void RegistriereMeldungsTabellenSuche();
