#include "support/ScreenTest.h"

#include "console/pictures/GraphicsLayer.h"
#include "console/drawers/ImageViewDrawer.h"
#include "console/pictures/PictureCanvases.h"
#include "console/pictures/PictureModes.h"
#include "console/presenter/Presenter.h"

#include "kit/ui/Display.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"

#include "PngWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using console::PictureColours;
using console::PictureMode;
using console::PictureModes;
using console::PictureOutput;

// The %20 becomes a space and the query is dropped, giving the name harbour view.png that the
// tests look for.
const std::string kAddress = "http://forum.example/albums/harbour%20view.png?size=large";

// A 160 by 120 RGBA image: red 240 above row 60 and 20 from it on, green equal to the column, blue
// 60, fully opaque; e.g. pixel (10, 70) is 20, 10, 60, 255.
std::string sunset()
{
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            rgba.insert(rgba.end(), { std::uint8_t(y < 60 ? 240 : 20), std::uint8_t(x), 60, 255 });
    return sample::PngWriter::encode(160, 120, rgba);
}

class ImageViewDrawerTest : public cqtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The canvas cache and picture mode are shared by the program, so each test starts them
        // afresh.
        console::PictureCanvases::shared().clear();
        PictureModes::setCurrent({ PictureOutput::Symbols, PictureColours::Palette });
        transport().replyToURL(kAddress, cqtest::FakeReply::text(sunset(), "image/png"));
        screen->setTitle("Photo");
        picture->setURLPath(kAddress);
        screen->view()->addSubview(picture);
        window().setRootViewController(kit::NavigationController::withRoot(screen));
        presenter = std::make_unique<console::Presenter>(kit::Window::shared());
        presenter->setColumns(40);
    }

    void TearDown() override
    {
        presenter.reset();
        PictureModes::setCurrent({});
        console::PictureCanvases::shared().clear();
        ScreenTest::TearDown();
    }

    // Lines of the frame drawn in a picture's colours.
    static int colouredLines(const console::Frame& frame)
    {
        return static_cast<int>(std::count_if(frame.body.begin(), frame.body.end(), [](const console::TextLine& line) {
            // A line counts once however many of its spans carry a background.
            return std::any_of(line.spans().begin(), line.spans().end(), [](const auto& span) { return span.attr.background.has_value(); });
        }));
    }

    // Lines of the frame that hold more than text (block symbols).
    static int symbolLines(const console::Frame& frame)
    {
        return static_cast<int>(std::count_if(frame.body.begin(), frame.body.end(), [](const console::TextLine& line) {
            const std::string text = line.plain();
            // Any byte of 0x80 or more is non-ASCII, which is how block symbols appear in UTF-8
            // text.
            return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        }));
    }

    // Until the picture is loaded and its canvas made, as the program's loop would.
    const console::Frame& settled()
    {
        for (int i = 0; i < 4; ++i) {
            runUntilIdle();
            presenter->render();
        }
        // Returns the last frame rendered after four rounds of running queued work and drawing.
        return presenter->frame();
    }

    std::shared_ptr<kit::ViewController> screen = std::make_shared<kit::ViewController>();
    std::shared_ptr<kit::ImageView> picture = std::make_shared<kit::ImageView>(kit::Rect { 0, 0, 320, 240 });
    std::unique_ptr<console::Presenter> presenter;
};

TEST_F(ImageViewDrawerTest, APictureIsNamedUntilItArrivesThenDrawnWithoutAKey)
{
    // Holding leaves the fetch unanswered, so the first frame can only name the picture.
    transport().setHolding(true);
    const std::string first = presenter->render().text();
    EXPECT_NE(first.find("Picture: harbour view.png"), std::string::npos) << first;
    EXPECT_EQ(colouredLines(presenter->frame()), 0);

    // The fetch, and then the canvas made on a worker, each mark the
    // display: the loop draws again without a key.
    kit::Display::take();
    transport().releaseAllHeld();
    runUntilIdle();
    EXPECT_TRUE(kit::Display::take()) << "the picture's arrival";
    EXPECT_EQ(colouredLines(presenter->render()), 0) << "its canvas is being made";
    runUntilIdle();
    EXPECT_TRUE(kit::Display::take()) << "the canvas's arrival";
    const auto& frame = presenter->render();
    EXPECT_GE(colouredLines(frame), 5) << frame.text();
    EXPECT_NE(frame.text().find("Picture: harbour view.png"), std::string::npos) << "named below the picture";

    // Drawn again unchanged: from the cache, at once.
    EXPECT_EQ(colouredLines(presenter->render()), colouredLines(frame));
    EXPECT_EQ(console::PictureCanvases::shared().makingCount(), 0);
}

TEST_F(ImageViewDrawerTest, TheOutputFollowsTheModeAndTheRoom)
{
    enum class Seen { Nothing, Name, Colours, Symbols };
    struct Case {
        const char* what;
        PictureMode mode;
        kit::Rect frame;
        int viewport;
        Seen seen;
        int maxPictureLines;
    };
    const kit::Rect large { 0, 0, 320, 240 };
    // Mode, frame and viewport stay set from case to case; the fitted case's 8-line viewport caps
    // the picture at 5 lines, and the 40 by 40 view is neither named nor drawn.
    const Case cases[] = {
        { "colours", { PictureOutput::Symbols, PictureColours::Palette }, large, 0, Seen::Colours, 40 },
        { "NO_COLOR", { PictureOutput::Symbols, PictureColours::None }, large, 0, Seen::Symbols, 40 },
        { "a protocol's terminal gets symbols under its picture", { PictureOutput::Kitty, PictureColours::Direct }, large, 0, Seen::Colours, 40 },
        { "line mode or TERM=dumb names it", { PictureOutput::Name, PictureColours::None }, large, 0, Seen::Name, 0 },
        { "fitted to the window", { PictureOutput::Symbols, PictureColours::Palette }, large, 8, Seen::Colours, 5 },
        { "an icon says nothing", { PictureOutput::Symbols, PictureColours::Palette }, { 0, 0, 40, 40 }, 0, Seen::Nothing, 0 },
    };
    for (const auto& c : cases) {
        PictureModes::setCurrent(c.mode);
        picture->setFrame(c.frame);
        presenter->setViewportHeight(c.viewport);
        const auto& frame = settled();
        const std::string text = frame.text();
        // The name shows in every case but the icon's.
        EXPECT_EQ(text.find("Picture: harbour view.png") != std::string::npos, c.seen != Seen::Nothing) << c.what << "\n" << text;
        EXPECT_EQ(colouredLines(frame) > 0, c.seen == Seen::Colours) << c.what << "\n" << text;
        if (c.seen == Seen::Symbols) {
            EXPECT_GE(symbolLines(frame), 3) << c.what << "\n" << text;
        }
        // However the picture is drawn, its lines stay within the case's cap.
        EXPECT_LE(std::max(colouredLines(frame), symbolLines(frame)), c.maxPictureLines) << c.what << "\n" << text;
    }
}

TEST_F(ImageViewDrawerTest, AWiderTerminalRedrawsThePictureWider)
{
    // Width of the widest coloured line, trailing blanks trimmed.
    auto widest = [](const console::Frame& frame) {
        int w = 0;
        for (const auto& line : frame.body)
            if (std::any_of(line.spans().begin(), line.spans().end(), [](const auto& s) { return s.attr.background.has_value(); }))
                w = std::max(w, line.trimmedRight().width());
        return w;
    };
    const int narrow = widest(settled());
    // Changing the columns alone is enough for settling to draw a wider canvas.
    presenter->setColumns(80);
    const int wide = widest(settled());
    EXPECT_GT(narrow, 10);
    EXPECT_GT(wide, narrow);
}

TEST_F(ImageViewDrawerTest, AProtocolsPictureIsMarkedOnEachRowOfItsSymbols)
{
    // With Sixels output the picture rides on spans, each marked with the picture row it stands
    // on.
    PictureModes::setCurrent({ PictureOutput::Sixels, PictureColours::Direct, 9, 18 });
    const auto& frame = settled();
    std::shared_ptr<const console::GraphicsPicture> picture;
    std::vector<int> rows;
    for (const auto& line : frame.body)
        for (const auto& span : line.spans())
            if (span.attr.picture) {
                picture = span.attr.picture;
                rows.push_back(span.attr.pictureRow);
            }
    ASSERT_TRUE(picture) << frame.text();
    // The sequence opens with ESC P, the device control string that sixel data is sent in.
    EXPECT_EQ(picture->sequence.rfind("\x1bP", 0), 0u);
    // One marked span for each row of the picture.
    EXPECT_EQ(static_cast<int>(rows.size()), picture->rows);
    EXPECT_EQ(colouredLines(frame), picture->rows) << "symbols stand under it, for when it cannot be drawn";
    // The graphics layer finds exactly one placement in the body for the one picture.
    EXPECT_EQ(console::GraphicsLayer::placements(frame.body, 100, 40).size(), 1u);
}

TEST_F(ImageViewDrawerTest, APictureThatCannotBeHadIsAskedForOnceAndNamed)
{
    const std::string gone = "http://forum.example/albums/gone.png";
    // A 404 leaves the view with no image to draw.
    transport().replyToURL(gone, cqtest::FakeReply::text("Not Found", "text/plain", 404));
    picture->setURLPath(gone);
    transport().clearRequests();
    // Twenty rounds of work and drawing in all, yet the failed address is asked for only once.
    for (int i = 0; i < 5; ++i)
        settled();
    const auto& requests = transport().requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return r.url == gone; }), 1);
    kit::Display::take();
    EXPECT_NE(presenter->render().text().find("Picture: gone.png"), std::string::npos);
    runUntilIdle();
    // With nothing left to fetch or make, running the work asks for no further frame.
    EXPECT_FALSE(kit::Display::take()) << "the frames come to rest";
}

TEST_F(ImageViewDrawerTest, APictureGivenWithoutAnAddressIsDrawnUnnamed)
{
    const std::string png = sunset();
    auto image = kit::Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
    ASSERT_TRUE(image);
    // An empty address with an image given directly: drawn, with no name line at all.
    picture->setURLPath({});
    picture->setImage(image);
    const auto& frame = settled();
    EXPECT_GE(colouredLines(frame), 5) << frame.text();
    EXPECT_EQ(frame.text().find("Picture"), std::string::npos) << frame.text();
}

TEST_F(ImageViewDrawerTest, APictureServedByAScriptIsFetchedAndDrawnThoughItHasNoName)
{
    // An album's uploaded photo: its address names no file.
    const std::string script = "http://forum.example/colloquo/picture.php?id=7";
    // Served as a PNG although the address ends in a script with a query.
    transport().replyToURL(script, cqtest::FakeReply::text(sunset(), "image/png"));
    picture->setURLPath(script);
    const auto& frame = settled();
    EXPECT_GE(colouredLines(frame), 5) << frame.text();
}

TEST(ImageViewDrawerNameTest, ThePictureIsNamedByItsFileWithoutControlCharacters)
{
    struct Case {
        const char* url;
        const char* name;
    };
    // Percent escapes are decoded and fragments dropped; decoded control characters are removed or
    // shown as '?', as each expected name shows, and a script address gives an empty name.
    const Case cases[] = {
        { "http://forum.example/pics/IMG_0042.JPG", "IMG_0042.JPG" },
        // A script names no picture.
        { "http://forum.example/attachment.php?id=7", "" },
        { "http://forum.example/pics/%E2%80%AEgnp.evil.png", "gnp.evil.png" },
        { "http://forum.example/pics/sunset%20walk.jpg#top", "sunset walk.jpg" },
        { "http://forum.example/pics/a%1B%5B2Jb.png", "a?[2Jb.png" },
        { "http://forum.example/pics/a%C2%9Bb.png", "a?b.png" },
        { "bundle://icons/dot.png", "dot.png" },
    };
    for (const auto& c : cases) {
        // A fresh view per case, since the name is taken only from its address.
        kit::ImageView view;
        view.setURLPath(c.url);
        EXPECT_EQ(console::ImageViewDrawer::pictureName(view), c.name) << c.url;
    }
}

}
