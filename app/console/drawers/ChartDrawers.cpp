#include "console/drawers/ChartDrawers.h"

#include "console/text/Lines.h"
#include "console/pictures/PictureCanvases.h"
#include "console/pictures/PictureModes.h"
#include "console/frame/RenderContext.h"
#include "console/frame/ViewRenderers.h"

#include "kit/base/Bundle.h"
#include "kit/base/Log.h"
#include "kit/image/ImageDecoder.h"
#include "kit/ui/Display.h"
#include "kit/ui/GraphHostingView.h"
#include "kit/ui/ImageLoader.h"
#include "kit/ui/PieChart.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace console {

namespace {

// What a chart's picture is drawn from, taken on the loop: the graph's
// looks, its size and its slices. The workers draw a copy of the graph made
// from it, which shares nothing with the screen's.
struct ChartData {
    std::string theme;
    kit::EdgeInsets padding;
    bool axesHidden = false;
    kit::Size size;
    struct Plot {
        double radius = 0;
        double startAngle = 0;
        kit::PieChart::Direction direction = kit::PieChart::Direction::Clockwise;
        kit::Point anchor;
        std::vector<kit::PieSlice> slices;
    };
    std::vector<Plot> plots;

    bool operator==(const ChartData& o) const
    {
        auto sameSlice = [](const kit::PieSlice& a, const kit::PieSlice& b) {
            return a.value == b.value && a.fill == b.fill && a.title == b.title;
        };
        auto samePlot = [&](const Plot& a, const Plot& b) {
            return a.radius == b.radius && a.startAngle == b.startAngle && a.direction == b.direction && a.anchor == b.anchor
                && std::equal(a.slices.begin(), a.slices.end(), b.slices.begin(), b.slices.end(), sameSlice);
        };
        return theme == o.theme && padding == o.padding && axesHidden == o.axesHidden && size == o.size
            && std::equal(plots.begin(), plots.end(), o.plots.begin(), o.plots.end(), samePlot);
    }
};

// The slices as they were taken, for the copy's pie charts.
class TakenSlices : public kit::PieChartDataSource {
public:
    explicit TakenSlices(std::vector<kit::PieSlice> slices)
        : slices_(std::move(slices))
    {
    }
    int numberOfRecordsForPlot(kit::PieChart&) override { return static_cast<int>(slices_.size()); }
    std::optional<double> numberForPlot(kit::PieChart&, kit::PieChartField, int index) override
    {
        return slices_[static_cast<std::size_t>(index)].value;
    }
    std::optional<kit::Color> sliceFillForPieChart(kit::PieChart&, int index) override { return slices_[static_cast<std::size_t>(index)].fill; }
    std::string legendTitleForPieChart(kit::PieChart&, int index) override { return slices_[static_cast<std::size_t>(index)].title; }

private:
    std::vector<kit::PieSlice> slices_;
};

// The chart's data, each plot asked for its slices once.
std::optional<ChartData> take(kit::GraphHostingView& view)
{
    const auto& graph = view.hostedGraph();
    if (!graph)
        return std::nullopt;
    ChartData data;
    data.theme = graph->themeName();
    data.padding = graph->plotAreaPadding();
    data.axesHidden = graph->axesHidden();
    data.size = view.frame().size();
    for (const auto& plot : graph->plots())
        data.plots.push_back({ plot->pieRadius(), plot->startAngle(), plot->sliceDirection(), plot->centerAnchor(), plot->slices() });
    return data;
}

// Pure work, for a worker: the picture of a copy of the chart.
kit::Bytes drawChart(const ChartData& data)
{
    auto graph = std::make_shared<kit::XYGraph>(kit::Rect::make({}, data.size));
    graph->applyTheme(data.theme);
    graph->setPlotAreaPadding(data.padding);
    graph->setAxesHidden(data.axesHidden);
    std::vector<std::shared_ptr<TakenSlices>> sources;
    for (const auto& plot : data.plots) {
        auto pie = std::make_shared<kit::PieChart>();
        pie->setPieRadius(plot.radius);
        pie->setStartAngle(plot.startAngle);
        pie->setSliceDirection(plot.direction);
        pie->setCenterAnchor(plot.anchor);
        sources.push_back(std::make_shared<TakenSlices>(plot.slices));
        pie->setDataSource(sources.back());
        graph->addPlot(pie);
    }
    return graph->drawPNG(data.size);
}

// Each chart on screen: the data its picture shows, and the data being drawn.
struct Chart {
    std::optional<ChartData> drawn;
    kit::Bytes png;
    std::optional<ChartData> drawing;
    std::optional<std::filesystem::path> saved;
};

struct Charts {
    std::map<std::weak_ptr<const kit::Object>, std::shared_ptr<Chart>, std::owner_less<>> byView;
    int drawn = 0;
};

Charts& charts()
{
    static Charts all;
    return all;
}

// The chart's picture as far as it is drawn; a change of its data or size
// starts drawing it again, off the loop. Null while there is none.
std::shared_ptr<Chart> pictureOf(kit::GraphHostingView& view, const ChartData& data)
{
    auto& all = charts();
    const std::weak_ptr<const kit::Object> key = view.weak_from_this();
    auto it = all.byView.find(key);
    if (it == all.byView.end()) {
        std::erase_if(all.byView, [](const auto& entry) { return entry.first.expired(); });
        it = all.byView.emplace(key, std::make_shared<Chart>()).first;
    }
    std::shared_ptr<Chart> chart = it->second;
    const bool current = chart->drawing ? *chart->drawing == data : chart->drawn && *chart->drawn == data;
    if (!current) {
        chart->drawing = data;
        std::weak_ptr<Chart> weak = chart;
        kit::ImageLoader::shared()->decoder()->perform<kit::Bytes>([data] { return drawChart(data); },
            [weak, data](kit::Bytes png) {
                ++charts().drawn;
                auto chart = weak.lock();
                // A newer change is being drawn: this one is stale.
                if (!chart || !chart->drawing || !(*chart->drawing == data))
                    return;
                chart->drawing.reset();
                chart->drawn = data;
                chart->png = std::move(png);
                chart->saved.reset();
                if (!chart->png.empty()) {
                    std::error_code error;
                    const auto folder = kit::Bundle::main().cachesDir() / "charts";
                    std::filesystem::create_directories(folder, error);
                    chart->saved = ChartDrawers::savePicture(chart->png, folder);
                }
                kit::Display::setNeeded();
            });
    }
    return chart;
}

// The chart's picture above its bars, where the terminal draws pictures in
// its own pixels and the chart has room; nothing while it is being made. A
// pie's slices and legend in symbols are noise: the bars say it in text.
std::vector<TextLine> picture(kit::GraphHostingView& view, const Chart& chart, int width, RenderContext& context)
{
    const PictureMode& mode = PictureModes::current();
    if (mode.output == PictureOutput::Name || mode.output == PictureOutput::Symbols || width < 16 || chart.png.empty())
        return {};
    int rows = static_cast<int>(std::lround(view.frame().height / (context.pointsPerColumn() * 2)));
    if (context.viewportHeight() > 0)
        rows = std::min(rows, context.viewportHeight() / 2);
    if (rows < 3)
        return {};
    auto canvas = PictureCanvases::shared().pictureLines("chart.png", chart.png, width, rows, mode);
    return canvas ? std::move(*canvas) : std::vector<TextLine> {};
}

std::vector<TextLine> barsOf(const ChartData& data, int width)
{
    std::vector<TextLine> out;
    // "Yes  ████████      42%": what the record stands for (its number when
    // the chart gives no title), the bar, the share.
    std::vector<const kit::PieSlice*> slices;
    for (const auto& plot : data.plots)
        for (const auto& slice : plot.slices)
            slices.push_back(&slice);
    auto labelOf = [](const kit::PieSlice& slice) {
        if (!slice.title.empty())
            return TextLine(slice.title);
        const std::string number = std::to_string(slice.index + 1);
        return TextLine(std::string(static_cast<std::size_t>(std::max(0, 3 - static_cast<int>(number.size()))), ' ') + number);
    };
    int labelWidth = 3;
    for (const auto* slice : slices)
        labelWidth = std::max(labelWidth, labelOf(*slice).width());
    labelWidth = std::min(labelWidth, std::max(3, width / 3));
    const int barWidth = std::max(4, width - labelWidth - 9);
    for (const auto* slice : slices) {
        const int filled = static_cast<int>(std::lround(slice->fraction * barWidth));
        const int percent = static_cast<int>(std::lround(slice->fraction * 100));
        TextLine line = labelOf(*slice).padded(labelWidth);
        line.append(" ");
        TextAttr bar;
        bar.colour = slice->fill.clamped();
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

std::optional<Drawing> drawGraph(kit::GraphHostingView& view, int width, RenderContext& context)
{
    const auto data = take(view);
    if (!data)
        return Drawing {};
    Drawing drawing(barsOf(*data, width));
    if (drawing.lines.empty())
        return drawing;
    const auto chart = pictureOf(view, *data);
    auto drawn = picture(view, *chart, width, context);
    drawing.lines.insert(drawing.lines.begin(), drawn.begin(), drawn.end());
    if (chart->saved) {
        // The whole path, broken over as many lines as it needs.
        const TextLine text("Chart picture: " + chart->saved->string(), TextAttr::faint());
        for (int from = 0; from < text.width() && width > 0; from += width)
            drawing.lines.push_back(text.slice(from, width));
    }
    return drawing;
}

}

void ChartDrawers::install()
{
    static const int id = ViewRenderers::addFor<kit::GraphHostingView>(drawGraph);
    (void)id;
}

std::vector<TextLine> ChartDrawers::bars(kit::GraphHostingView& view, int width)
{
    const auto data = take(view);
    return data ? barsOf(*data, width) : std::vector<TextLine> {};
}

int ChartDrawers::picturesDrawn()
{
    return charts().drawn;
}

std::optional<std::filesystem::path> ChartDrawers::savePicture(const kit::Bytes& png, const std::filesystem::path& folder)
{
    if (png.empty())
        return std::nullopt;
    const auto path = folder / "chart.png";
    // Another chart (or an earlier look of this one) may have been saved there.
    std::error_code error;
    if (std::filesystem::file_size(path, error) == png.size() && !error) {
        std::ifstream file(path, std::ios::binary);
        const kit::Bytes there((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (there == png)
            return path;
    }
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
    return path;
}

}
