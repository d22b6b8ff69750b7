#pragma once

#include "kit/ui/TextMeasurer.h"

namespace console {

// Measures text in terminal cells: every column is the same number of
// points whatever the font, so the kit's layout (which works in points)
// wraps and truncates labels exactly where the terminal will.
class CellMeasurer : public kit::TextMeasurer {
public:
    explicit CellMeasurer(double pointsPerColumn);

    double pointsPerColumn() const { return pointsPerColumn_; }
    double advance(char32_t cp, const kit::Font& font) const override;

    // Lines of at most `columns` cells, wrapped at words.
    static std::vector<std::string> wrapColumns(std::string_view text, int columns);

private:
    double pointsPerColumn_;
};

}
