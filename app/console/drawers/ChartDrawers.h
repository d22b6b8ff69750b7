#pragma once

#include "console/text/TextLine.h"

#include "kit/base/Value.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace kit {
class GraphHostingView;
}

namespace console {

// A chart-kit graph draws as one horizontal bar per slice, in the slice's
// colour, with its share in percent; above them, where the terminal draws
// pictures, the graph's picture, and below them where that picture was
// saved for a person to look at. The picture is drawn (with cairo, as a
// PNG) on the image loader's workers from a copy of the chart's data, once
// for each change of its data or size; frames in between reuse it.
class ChartDrawers {
public:
    static void install();

    // The bars of the graph's pie charts, `width` columns wide.
    static std::vector<TextLine> bars(kit::GraphHostingView& view, int width);
    // Writes the picture to `folder`/chart.png unless that file holds it
    // already; answers the file, or nothing when it could not be written.
    static std::optional<std::filesystem::path> savePicture(const kit::Bytes& png, const std::filesystem::path& folder);
    // Charts' pictures drawn so far.
    static int picturesDrawn();
};

}
