/*
 * A file-local greeting returns "hello", and plain() passes it on as a std::string.
 */
#include <string>

namespace {
std::string greeting() { return "hello"; }
}

std::string plain() { return greeting(); }
