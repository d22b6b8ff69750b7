/*
 * Declares text alignment, line breaking and a font description: family, size and bold or italic
 * flags, with factories for the system family and a copy at a new size.
 */
#pragma once

#include <string>
#include <utility>

namespace kit {

enum class TextAlignment { Left, Center, Right };

enum class LineBreakMode { WordWrap, CharacterWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

// A font is a description only; the text measurer decides what it measures.
struct Font {
    std::string family = "System";
    double size = 17;
    bool bold = false;
    bool italic = false;

    static Font system(double size) { return { "System", size, false, false }; }
    static Font boldSystem(double size) { return { "System", size, true, false }; }
    static Font italicSystem(double size) { return { "System", size, false, true }; }
    static Font named(std::string family, double size) { return { std::move(family), size, false, false }; }

    // Every other field is copied, so a bold font stays bold at its new size.
    Font withSize(double s) const
    {
        Font f = *this;
        f.size = s;
        return f;
    }
    bool operator==(const Font&) const = default;

    // "System 17", "System bold 14".
    std::string describe() const;
};

}
