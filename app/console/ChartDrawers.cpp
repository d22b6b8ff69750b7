/*
 * Draws a chart-kit graph as terminal text: a bar for each pie slice, the graph's PNG above them
 * as picture lines where the picture mode and the space allow, and below them the path where the
 * PNG was saved. install registers drawGraph once, and drawGraph calls bars, then picture, then
 * savePicture. savePicture keeps the last bytes it wrote so that an unchanged file is not written
 * again.
 */
#include "console/ChartDrawers.h"

#include "console/Lines.h"
#include "console/PictureCanvases.h"
#include "console/PictureModes.h"
#include "console/RenderContext.h"
#include "console/ViewRenderers.h"

#include "kit/base/Bundle.h"
#include "kit/base/Log.h"
#include "kit/ui/GraphHostingView.h"
#include "kit/ui/PieChart.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace console {

namespace {

// The chart's picture above its bars, where the terminal draws pictures and
// the chart has room; nothing while it is being made.
std::vector<TextLine> picture(kit::GraphHostingView& view, int width, RenderContext& context)
{
    const PictureMode& mode = PictureModes::current();
    // In name-only mode, or with fewer than 16 columns, no picture is drawn.
    if (mode.output == PictureOutput::Name || width < 16)
        return {};
    // One row takes twice the points per column. A 240-point frame at 8 points per column gives 15
    // rows, and a 20-row viewport cuts that to 10.
    int rows = static_cast<int>(std::lround(view.frame().height / (context.pointsPerColumn() * 2)));
    if (context.viewportHeight() > 0)
        rows = std::min(rows, context.viewportHeight() / 2);
    if (rows < 3)
        return {};
    const auto png = view.drawPNG();
    if (png.empty())
        return {};
    auto canvas = PictureCanvases::shared().pictureLines("chart.png", png, width, rows, mode);
    return canvas ? std::move(*canvas) : std::vector<TextLine> {};
}

std::optional<Drawing> drawGraph(kit::GraphHostingView& view, int width, RenderContext& context)
{
    Drawing drawing(ChartDrawers::bars(view, width));
    // A graph with no slices gives no bars, and then no picture and no saved file.
    if (drawing.lines.empty())
        return drawing;
    auto drawn = picture(view, width, context);
    drawing.lines.insert(drawing.lines.begin(), drawn.begin(), drawn.end());
    std::error_code error;
    const auto folder = kit::Bundle::main().cachesDir() / "charts";
    std::filesystem::create_directories(folder, error);
    if (auto saved = ChartDrawers::savePicture(view, folder)) {
        // The whole path, broken over as many lines as it needs.
        const TextLine text("Chart picture: " + saved->string(), TextAttr::faint());
        // Cuts the faint path line into pieces of width columns. The width check ends the loop
        // when width is 0 or less.
        for (int from = 0; from < text.width() && width > 0; from += width)
            drawing.lines.push_back(text.slice(from, width));
    }
    return drawing;
}

}

void ChartDrawers::install()
{
    // The static makes the registration run only on the first call.
    static const int id = ViewRenderers::addFor<kit::GraphHostingView>(drawGraph);
    (void)id;
}

std::vector<TextLine> ChartDrawers::bars(kit::GraphHostingView& view, int width)
{
    std::vector<TextLine> out;
    const auto& graph = view.hostedGraph();
    if (!graph)
        return out;
    // "Yes  ████████      42%": what the record stands for (its number when
    // the chart gives no title), the bar, the share.
    std::vector<kit::PieSlice> slices;
    for (const auto& plot : graph->plots())
        for (auto& slice : plot->slices())
            slices.push_back(std::move(slice));
    auto labelOf = [](const kit::PieSlice& slice) {
        if (!slice.title.empty())
            return TextLine(slice.title);
        const std::string number = std::to_string(slice.index + 1);
        // An untitled slice shows its index plus one, right-aligned in three columns: index 4
        // gives "  5".
        return TextLine(std::string(static_cast<std::size_t>(std::max(0, 3 - static_cast<int>(number.size()))), ' ') + number);
    };
    int labelWidth = 3;
    for (const auto& slice : slices)
        labelWidth = std::max(labelWidth, labelOf(slice).width());
    labelWidth = std::min(labelWidth, std::max(3, width / 3));
    // Trace: width 60 with a 20-column label leaves a 31-column bar. The line is then label,
    // space, bar and a five-column share, 57 columns in all. clipped trims it when the bar's
    // minimum of 4 pushes it past width.
    const int barWidth = std::max(4, width - labelWidth - 9);
    for (const auto& slice : slices) {
        // A 0.42 slice fills lround(13.02) = 13 of 31 columns and shows 42%.
        const int filled = static_cast<int>(std::lround(slice.fraction * barWidth));
        const int percent = static_cast<int>(std::lround(slice.fraction * 100));
        TextLine line = labelOf(slice).padded(labelWidth);
        line.append(" ");
        TextAttr bar;
        bar.colour = slice.fill.clamped();
        std::string blocks;
        for (int i = 0; i < filled; ++i)
            blocks += "\u2588";
        line.append(blocks, bar);
        line.append(std::string(static_cast<std::size_t>(barWidth - filled), ' '));
        std::string share = std::to_string(percent) + "%";
        line.append(std::string(static_cast<std::size_t>(std::max(1, 5 - static_cast<int>(share.size()))), ' ') + share);
        out.push_back(line.clipped(width));
    }
    return out;
}

std::optional<std::filesystem::path> ChartDrawers::savePicture(kit::GraphHostingView& view, const std::filesystem::path& folder)
{
    const auto png = view.drawPNG();
    if (png.empty())
        return std::nullopt;
    const auto path = folder / "chart.png";
    // The frame is drawn again on every change of the screen: the file is
    // written only when the picture differs.
    static kit::Bytes last;
    static std::filesystem::path lastPath;
    std::error_code error;
    // When the same bytes go to the same path and that file still exists, the file is left as it
    // is.
    if (png == last && path == lastPath && std::filesystem::exists(path, error))
        return path;
    // The picture is written to a .part file first and then renamed over chart.png, so the file is
    // replaced in one step.
    const auto partial = folder / "chart.png.part";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        if (!file) {
            kit::Log::warning("The chart's picture could not be written to " + partial.string() + ".");
            return std::nullopt;
        }
    }
    std::filesystem::rename(partial, path, error);
    if (error) {
        kit::Log::warning("The chart's picture could not be saved as " + path.string() + ": " + error.message());
        return std::nullopt;
    }
    // The bytes and path are remembered only after a successful rename, so a failed write is tried
    // again on the next frame.
    last = png;
    lastPath = path;
    return path;
}

}
