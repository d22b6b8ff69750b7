/*
 * Palette.h's macro expands tint(4) to ((4) * 2), so tinted() returns 8.
 */
#include "Palette.h"

int tinted() { return tint(4); }
