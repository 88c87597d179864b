// Once-per-second node supervision and the I/O configuration check.
#pragma once

void CanKnotenUeberwachen();
