#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cq {

// Turns smiley codes in post HTML into the styled-text engine's image
// element. Codes are replaced in text only: tags (with their attributes),
// comments and character references pass through untouched, so a code can
// neither break markup nor be made of an entity's characters.
class SmileyParser {
public:
    // (code, image file), applied in this order.
    static const std::vector<std::pair<std::string, std::string>>& table();
    static std::string parse(std::string_view html);
    // "<cqimg src=\"bundle://Smilies.bundle/<file>\"/>".
    static std::string imageMarkup(std::string_view file);
};

}
