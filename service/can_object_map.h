// The object map of the CAN object server (objects 0x2000..0x4005 and the
// ZNX program list 0x3900..0x390A, 0x3910), registered with the server at
// start-up.
#pragma once

struct tCanServerKontext;

// Serves the context's request; false for an index that is not in the map.
bool CanServerObjekt(tCanServerKontext& kontext);
void RegistriereCanServerObjekte();
