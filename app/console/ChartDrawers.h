#pragma once

#include "console/TextLine.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace kit {
class GraphHostingView;
}

namespace console {

// A chart-kit graph draws as one horizontal bar per slice, in the slice's
// colour, with its share in percent; below them, where its picture (drawn
// by the kit as a PNG) was saved for a person to look at.
class ChartDrawers {
public:
    static void install();

    // The bars of the graph's pie charts, `width` columns wide.
    static std::vector<TextLine> bars(kit::GraphHostingView& view, int width);
    // Writes the graph's picture to `folder`/chart.png when it changed since
    // the last write; answers the file, or nothing when it could not be written.
    static std::optional<std::filesystem::path> savePicture(kit::GraphHostingView& view, const std::filesystem::path& folder);
};

}
