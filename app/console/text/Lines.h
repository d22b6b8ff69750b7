#pragma once

#include "console/text/TextLine.h"

#include <string>
#include <vector>

namespace kit {
struct Color;
struct Font;
}

// Small pieces the drawers share.
namespace console::lines {

// A faint rule across the width.
TextLine rule(int width);
// Wrapped at words to at most `width` columns.
std::vector<TextLine> wrapped(const std::string& text, int width, TextAttr attr = {});
// "[####    ] 50%", `width` columns between the brackets.
std::string progressBar(double progress, int width);
TextAttr attrForFont(const kit::Font& font);
// Colours that say something; greys only dim, black is the default.
void colourInto(TextAttr& attr, const kit::Color& colour);
// A picture's name from its file ("icon-back@2x.png" -> "icon-back"), for
// buttons that only show a picture.
std::string pictureName(const std::string& path);
// The picture an address names (kit::PhotoAlbum::pictureName: its file,
// decoded; a script's "url"), with no control character left to reach the
// terminal; empty when there is none.
std::string fileName(const std::string& address);
// "f3", the tag of field 3, or nothing for 0.
std::string fieldTag(int number);
TextAttr reversed();
// At most `width` columns, ending in "…" when cut.
TextLine shortened(const std::string& text, int width, TextAttr attr = {});
// The lines in a frame of "+--+" and "| ", `innerWidth` columns inside.
std::vector<TextLine> boxed(const std::vector<TextLine>& inner, int innerWidth);

}
