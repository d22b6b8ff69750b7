/*
 * Turns a compiler type name into readable form for reuse identifiers, falling back to the raw
 * name when demangling fails.
 */
#include "kit/ui/TableCellClass.h"

#include <cstdlib>
#include <cxxabi.h>

namespace kit {

std::string TableCellClass::demangle(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || readable == nullptr) {
        return name;
    }
    std::string out(readable);
    std::free(readable);
    return out;
}

}
