/*
 * Builds a default cq::Home and returns its rooms, so homely() returns 3.
 */
#include "Home.h"

int homely() { return cq::Home().rooms; }
