/*
 * Tests how a post's pictures appear in the console. The fixture loads HTML into a web view under
 * a navigation controller, the fake transport answers the image addresses, and the presenter's
 * rendered frames are searched line by line. A picture keeps a box of its size while it is fetched
 * and then fills it with symbol rows without moving the text around it, while a failed fetch names
 * the file and says it is not available.
 */
#include "app/ConsoleFixture.h"

#include "console/pictures/FetchedPictures.h"
#include "console/pictures/PictureCanvases.h"
#include "console/pictures/PictureModes.h"

#include "kit/ui/Display.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/WebView.h"

#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A post on its own (a page made from the post's HTML) with a photo in it.
class FetchedPicturesTest : public ConsoleFixture {
protected:
    // Each test starts at 80 columns in symbols with the palette, with no canvases left from an
    // earlier test, and with both image addresses answered: a 160 x 100 PNG and a 404.
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        presenter_->setColumns(80);
        console::PictureCanvases::shared().clear();
        console::PictureModes::setCurrent({ console::PictureOutput::Symbols, console::PictureColours::Palette });
        // The PNG is served as text with an image/png type, so its bytes reach the page as a
        // fetched image.
        transport().replyToURL("http://forum.test/images/sunset.png", cqtest::FakeReply::text(cqtest::sunsetPng(160, 100), "image/png"));
        transport().replyToURL("http://forum.test/images/gone.png", cqtest::FakeReply::text("Not Found", "text/plain", 404));
    }
    // The picture mode and the shared canvases outlive a test, so both are put back before the
    // fixture ends.
    void TearDown() override
    {
        console::PictureModes::setCurrent({});
        console::PictureCanvases::shared().clear();
        ConsoleFixture::TearDown();
    }

    // A lone screen with a 320 x 400 web view; the base address lets relative sources such as
    // images/sunset.png resolve to the addresses SetUp answered.
    void showPost(const std::string& html)
    {
        auto screen = std::make_shared<kit::ViewController>();
        auto web = std::make_shared<kit::WebView>(kit::Rect { 0, 0, 320, 400 });
        screen->view()->addSubview(web);
        window().setRootViewController(kit::NavigationController::withRoot(screen));
        web->loadHTMLString(html, "http://forum.test/");
    }

    // Counts the body lines drawn with picture symbols; zero means no picture is shown yet.
    static int symbolRows(const console::Frame& frame)
    {
        return static_cast<int>(std::count_if(frame.body.begin(), frame.body.end(), [](const console::TextLine& line) { return line.holdsSymbols(); }));
    }
    // The line that holds `text`, or -1.
    static int lineOf(const console::Frame& frame, const std::string& text)
    {
        for (std::size_t i = 0; i < frame.body.size(); ++i)
            if (frame.body[i].plain().find(text) != std::string::npos)
                return static_cast<int>(i);
        return -1;
    }
};

TEST_F(FetchedPicturesTest, APostOnItsOwnDrawsItsPictureInTheBoxItKeptForIt)
{
    // A 320 x 200 photo, which is expected to get a box, and a 16 x 16 smiley inside the
    // paragraph, which is expected to stay inline as its alt text.
    showPost(R"html(<p>Mine:</p><img src="images/sunset.png" width="320" height="200"><p>From the harbour wall.<img src="smile.gif" alt=":)" width="16" height="16"></p>)html");
    // Holding the transport leaves the image fetch unanswered, so the frames below show the post
    // while its picture is still coming.
    transport().setHolding(true);
    presenter_->render();
    // Rendered a second time with the fetch still held; this frame is the one compared with the
    // drawn frame later.
    const console::Frame waiting = presenter_->render();
    // The caption must sit below the first line, the one the post's opening paragraph starts on.
    const int caption = lineOf(waiting, "sunset.png");
    ASSERT_GT(caption, 0) << waiting.text();
    EXPECT_EQ(lineOf(waiting, "[image: sunset.png]"), -1) << "no longer a one-line name\n" << waiting.text();
    EXPECT_NE(waiting.text().find("From the harbour wall.[:)]"), std::string::npos) << "a smiley stays a word\n" << waiting.text();
    EXPECT_EQ(symbolRows(waiting), 0);

    // Takes any display request already pending, so each later take answers only for what happened
    // since.
    kit::Display::take();
    transport().releaseAllHeld();
    runUntilIdle();
    EXPECT_TRUE(kit::Display::take()) << "the picture's arrival";
    presenter_->render();
    runUntilIdle();
    // The render starts the canvas and the idle run finishes it, which asks for one more display.
    EXPECT_TRUE(kit::Display::take()) << "the canvas's arrival";
    const console::Frame drawn = presenter_->render();
    EXPECT_GE(symbolRows(drawn), 5) << drawn.text();
    // The box kept while waiting has the picture's height, so the text after it stays on the same
    // line and the body keeps its length.
    EXPECT_EQ(lineOf(drawn, "From the harbour wall."), lineOf(waiting, "From the harbour wall.")) << "nothing moves when it arrives";
    EXPECT_EQ(drawn.body.size(), waiting.body.size());
}

// A 404 for the image still leaves a box with the file name and a note, and the text after it is
// shown.
TEST_F(FetchedPicturesTest, APictureThatCannotBeHadSaysSoInItsBox)
{
    showPost(R"(<img src="images/gone.png" width="320" height="200"><p>After.</p>)");
    presenter_->render();
    runUntilIdle();
    const std::string text = presenter_->render().text();
    EXPECT_NE(text.find("gone.png"), std::string::npos) << text;
    EXPECT_NE(text.find("not available"), std::string::npos) << text;
    EXPECT_NE(text.find("After."), std::string::npos) << text;
}

}
