/*
 * A file-local farewell returns "bye", and other() passes it on as a std::string.
 */
#include <string>

namespace {
std::string farewell() { return "bye"; }
}

std::string other() { return farewell(); }
