// A file-level directive: in a batch, Ruler.cpp's measure(3) would call kit::measure.
#include "Measure.h"

using namespace kit;

int measured() { return measure(3); }
