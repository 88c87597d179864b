// Services of the axis layer that later work fills in; until then they do
// nothing.
#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/parameter_sets.h"


