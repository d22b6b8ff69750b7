/*
 * Converts the text to the requested encoding before percent-escaping it, because
 * escapeQueryComponent escapes the bytes it is given.
 */
#include "styledtext/URLEncoding.h"

#include "kit/base/Text.h"
#include "kit/base/URL.h"

namespace cq {

std::string urlEncodeUsingEncoding(std::string_view text, StringEncoding encoding)
{
    if (encoding == StringEncoding::UTF8) return kit::escapeQueryComponent(text);
    std::string latin1;
    latin1.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto glyph = kit::decodeUtf8At(text, i);
        // "é" (U+00E9) becomes the single byte E9, while "€" (U+20AC) becomes "?".
        latin1 += glyph.cp <= 0xFF ? static_cast<char>(glyph.cp) : '?';
        i += glyph.length;
    }
    return kit::escapeQueryComponent(latin1);
}

}
