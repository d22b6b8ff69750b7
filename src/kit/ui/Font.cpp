/*
 * Spells a font as family, bold and italic marks, then size.
 */
#include "kit/ui/Font.h"

#include "kit/ui/Geometry.h"

namespace kit {

std::string Font::describe() const
{
    std::string s = family;
    if (bold) s += " bold";
    if (italic) s += " italic";
    return s + " " + formatNumber(size);
}

}
