/*
 * Tests how the console draws a pie chart hosted in a graph view. It draws one text bar per slice
 * that has votes, each with its share as a percentage, its colour and a label. It also draws a PNG
 * picture off the main loop and saves it under the caches directory. The fixture makes Votes the
 * pie's data source, puts the pie into an XY graph and hosts the graph in a 300 by 260 view. Tests
 * either put the host on a screen and render it through a Presenter, or call ChartDrawers::bars
 * directly, then check the saved file and the draw counter across changes of data, size and
 * picture mode.
 */
#include "support/ScreenTest.h"

#include "console/drawers/ChartDrawers.h"
#include "console/pictures/PictureCanvases.h"
#include "console/pictures/PictureModes.h"
#include "console/presenter/Presenter.h"

#include "kit/base/Bundle.h"
#include "kit/image/Image.h"
#include "kit/ui/Display.h"
#include "kit/ui/GraphHostingView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PieChart.h"
#include "kit/ui/XYGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Votes of one, three and no option.
struct Votes : kit::PieChartDataSource {
    // Four votes in all, so the bars read 1/4 = 25% and 3/4 = 75%, and the third slice has none.
    std::vector<double> values { 1, 3, 0 };
    // Times the chart was asked for its records.
    int asked = 0;
    int numberOfRecordsForPlot(kit::PieChart&) override
    {
        ++asked;
        return static_cast<int>(values.size());
    }
    std::optional<double> numberForPlot(kit::PieChart&, kit::PieChartField, int index) override
    {
        return values[static_cast<std::size_t>(index)];
    }
    std::optional<kit::Color> sliceFillForPieChart(kit::PieChart&, int index) override
    {
        // Slice 0 is red; the others carry a green of 1.1, outside 0..1, which the drawing is
        // expected to clamp to 1.
        return index == 0 ? kit::Color::red() : kit::Color { 0.1, 1.1, 0.1, 1 };
    }
    // Empty by default, so slices are labelled by number; an index past the end gets an empty
    // title.
    std::vector<std::string> titles;
    std::string legendTitleForPieChart(kit::PieChart&, int index) override
    {
        return static_cast<std::size_t>(index) < titles.size() ? titles[static_cast<std::size_t>(index)] : std::string();
    }
};

class ChartDrawersTest : public cqtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        auto pie = std::make_shared<kit::PieChart>();
        pie->setDataSource(votes);
        pie->setPieRadius(100);
        graph->addPlot(pie);
        host->setHostedGraph(graph);
    }

    std::shared_ptr<Votes> votes = std::make_shared<Votes>();
    std::shared_ptr<kit::XYGraph> graph = std::make_shared<kit::XYGraph>();
    // The host's 300 by 260 frame is the size the saved picture is checked against.
    std::shared_ptr<kit::GraphHostingView> host = std::make_shared<kit::GraphHostingView>(kit::Rect { 0, 0, 300, 260 });
};

TEST_F(ChartDrawersTest, ThePresenterDrawsEachSliceAsABarInItsColourAndSavesThePicture)
{
    auto screen = std::make_shared<kit::ViewController>();
    screen->setTitle("Poll");
    screen->view()->addSubview(host);
    window().setRootViewController(kit::NavigationController::withRoot(screen));
    console::Presenter presenter(kit::Window::shared());
    presenter.setColumns(40);
    // Rendered, run until idle, then rendered again: the picture is made off the loop and only
    // shows in the second frame.
    presenter.render();
    runUntilIdle();
    const auto frame = presenter.render();
    const std::string text = frame.text();
    const auto path = kit::Bundle::main().cachesDir() / "charts" / "chart.png";
    // With no titles set, slices are numbered from 1; 25% and 75% are the shares of 1 and 3 out of
    // 4.
    EXPECT_NE(text.find("  1 █████                  25%\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  2 ████████████████       75%\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("  3 "), std::string::npos) << "an option without votes has no bar";
    EXPECT_NE(text.find("Chart picture: "), std::string::npos) << text;

    std::ifstream file(path, std::ios::binary);
    const kit::Bytes saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto picture = kit::Image::decode(saved);
    ASSERT_TRUE(picture) << path;
    EXPECT_EQ(picture->width(), 300);
    EXPECT_EQ(picture->height(), 260);

    const auto bars = console::ChartDrawers::bars(*host, 40);
    ASSERT_EQ(bars.size(), 2u);
    // The second span of slice 2's bar carries its colour, where 1.1 green is expected as 1.
    ASSERT_GE(bars[1].spans().size(), 2u);
    EXPECT_EQ(bars[1].spans()[1].attr.colour, (kit::Color { 0.1, 1, 0.1, 1 })) << "drawn clamped";
}

TEST_F(ChartDrawersTest, BarsAreLabelledByWhatTheyStandForInAColumnOfAThirdAtMost)
{
    // At 40 columns the label column is at most a third, 13 characters: Yes is padded to it and
    // the 30-character title is cut to twelve characters and '~'.
    votes->titles = { "Yes", "A much longer answer than fits" };
    std::vector<std::string> lines;
    for (const auto& line : console::ChartDrawers::bars(*host, 40))
        lines.push_back(line.plain());
    EXPECT_EQ(lines,
        (std::vector<std::string> { "Yes           █████               25%", "A much longe~ ██████████████      75%" }));

    // With one title at 20 columns, slice 2 falls back to its number and the label column is only
    // as wide as "  2".
    votes->titles = { "Ja" };
    lines.clear();
    for (const auto& line : console::ChartDrawers::bars(*host, 20))
        lines.push_back(line.plain());
    EXPECT_EQ(lines, (std::vector<std::string> { "Ja  ██        25%", "  2 ██████    75%" }));
}

TEST_F(ChartDrawersTest, AChartIsDrawnOffTheLoopOnceForEachChangeOfItsDataOrSize)
{
    auto screen = std::make_shared<kit::ViewController>();
    screen->view()->addSubview(host);
    window().setRootViewController(kit::NavigationController::withRoot(screen));
    console::Presenter presenter(kit::Window::shared());
    presenter.setColumns(40);
    const auto path = kit::Bundle::main().cachesDir() / "charts" / "chart.png";
    auto saved = [&] {
        std::ifstream file(path, std::ios::binary);
        return kit::Image::decode(kit::Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
    };

    // The counter is shared by the whole program, so only its growth from this value is checked.
    const int drawn = console::ChartDrawers::picturesDrawn();
    votes->asked = 0;
    EXPECT_EQ(presenter.render().text().find("Chart picture: "), std::string::npos) << "the picture is not drawn on the loop";
    EXPECT_EQ(console::ChartDrawers::picturesDrawn(), drawn);
    runUntilIdle();
    // take() reports whether a redraw was asked for.
    EXPECT_TRUE(kit::Display::take()) << "its arrival draws the frame again";
    for (int i = 0; i < 5; ++i) {
        kit::Display::setNeeded();
        EXPECT_NE(presenter.render().text().find("Chart picture: "), std::string::npos);
        runUntilIdle();
    }
    EXPECT_EQ(console::ChartDrawers::picturesDrawn(), drawn + 1) << "unchanged, it is not drawn again";
    // Six frames, the first render plus the five in the loop, each asking the data source once.
    EXPECT_EQ(votes->asked, 6) << "each frame asks the chart's data once";
    auto picture = saved();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 300);

    // Saved as it is, the picture is not written again.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type {});
    // Saving the same PNG again returns the existing path and leaves the file untouched.
    ASSERT_EQ(console::ChartDrawers::savePicture(host->drawPNG(), path.parent_path()), path);
    EXPECT_EQ(std::filesystem::last_write_time(path), std::filesystem::file_time_type {});

    // New votes, then a new size: drawn again, once each.
    votes->values = { 2, 1, 1 };
    presenter.render();
    runUntilIdle();
    EXPECT_EQ(console::ChartDrawers::picturesDrawn(), drawn + 2);
    EXPECT_NE(std::filesystem::last_write_time(path), std::filesystem::file_time_type {}) << "the new picture is saved";
    // Resizing to 200 by 150 takes a render to ask for the picture, a run to draw it, and a render
    // to pick it up.
    host->setFrame({ 0, 0, 200, 150 });
    presenter.render();
    runUntilIdle();
    presenter.render();
    EXPECT_EQ(console::ChartDrawers::picturesDrawn(), drawn + 3);
    picture = saved();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 200);

    host->setHostedGraph(nullptr);
    EXPECT_TRUE(console::ChartDrawers::bars(*host, 40).empty()) << "nothing hosted, nothing drawn";
}

TEST_F(ChartDrawersTest, WhereTheTerminalDrawsPixelsTheChartIsDrawnAboveItsBarsAndInSymbolsTheBarsSayItAlone)
{
    auto screen = std::make_shared<kit::ViewController>();
    screen->view()->addSubview(host);
    window().setRootViewController(kit::NavigationController::withRoot(screen));
    const struct {
        console::PictureOutput output;
        bool picture;
    } cases[] = { { console::PictureOutput::Sixels, true }, { console::PictureOutput::Symbols, false } };
    // Each case sets the global picture mode, renders four times so the picture can arrive, and
    // restores the mode and canvas cache before checking.
    for (const auto& c : cases) {
        console::PictureCanvases::shared().clear();
        console::PictureModes::setCurrent({ c.output, console::PictureColours::Palette, 10, 20 });
        console::Presenter presenter(kit::Window::shared());
        presenter.setColumns(40);
        for (int i = 0; i < 4; ++i) {
            presenter.render();
            runUntilIdle();
        }
        const auto frame = presenter.render();
        console::PictureModes::setCurrent({});
        console::PictureCanvases::shared().clear();

        int pictureLines = 0;
        int firstBar = -1;
        for (int i = 0; i < static_cast<int>(frame.body.size()); ++i) {
            const auto& line = frame.body[static_cast<std::size_t>(i)];
            // A line counts as picture when any span has a background colour or a picture
            // attached; the first other line starting "  1 " is slice 1's bar.
            if (std::any_of(line.spans().begin(), line.spans().end(), [](const auto& span) { return span.attr.background.has_value() || span.attr.picture; }))
                ++pictureLines;
            else if (firstBar < 0 && line.plain().find("  1 ") == 0)
                firstBar = i;
        }
        if (c.picture) {
            EXPECT_GE(pictureLines, 5) << frame.text();
            EXPECT_GE(firstBar, pictureLines) << "the bars follow the picture";
        } else {
            EXPECT_EQ(pictureLines, 0) << frame.text();
            EXPECT_GE(firstBar, 0) << frame.text();
        }
    }
}

}
