// Placeholders of the kinoTAR S2 work still to come: the motor-variant files
// and the CommObj lists.
#include "drives/servo/modules.h"

// No motor-variant text can be read yet: nothing is requested.
int32_t kinoTARS2_LeseMotypAnparaDatei(int) { return 0; }
// No CommObj list can be built yet: the axis keeps the list it has.
void kinoTARS2_LadeCommObjListe(AchsData&) {}
