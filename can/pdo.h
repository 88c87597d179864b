// PDO senders and the counter records.
#pragma once

void CanZaehlerDatenInitialisieren();
