/*
 * Tests how a ThumbView avatar is drawn in the console. It shows as a bracketed title button until
 * its picture is fetched, then as picture cells above that button, and pressing the title still
 * works. A failed load is not asked for again, and small thumbs, thumbs in a grid, or modes
 * without pictures keep only the button and fetch nothing. SetUp clears the canvases, selects
 * Symbols with Palette, serves a generated face for kAvatar and makes an 80-column presenter;
 * TearDown undoes this in reverse order. settled stands in for the program's loop, alternating
 * loop runs with renders until the fetch and the canvas have both landed.
 */
#include "messaging/ProfileFixture.h"

#include "console/input/ConsoleActions.h"
#include "console/pictures/PictureCanvases.h"
#include "console/pictures/PictureModes.h"
#include "console/presenter/Presenter.h"

#include "kit/ui/ActionSheet.h"
#include "kit/ui/Display.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/ThumbView.h"
#include "kit/ui/Window.h"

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

const std::string kAvatar = "https://forum.example.com/pictures/avatar-olaf.png";

// A face: a light disc on a dark ground.
std::string face()
{
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = (x - 32) * (x - 32) + (y - 32) * (y - 32) < 26 * 26;
            rgba.insert(rgba.end(), { std::uint8_t(inside ? 230 : 30), std::uint8_t(inside ? 200 : 40), std::uint8_t(inside ? 170 : 90), 255 });
        }
    return sample::PngWriter::encode(64, 64, rgba);
}

// Picture cells are the spans with a background colour set; spans of plain text have none.
bool hasPictureCells(const console::TextLine& line)
{
    return std::any_of(line.spans().begin(), line.spans().end(), [](const auto& span) { return span.attr.background.has_value(); });
}

class ThumbViewDrawerTest : public cqtest::ProfileFixture {
protected:
    void SetUp() override
    {
        ProfileFixture::SetUp();
        console::PictureCanvases::shared().clear();
        PictureModes::setCurrent({ PictureOutput::Symbols, PictureColours::Palette });
        transport().replyToURL(kAvatar, cqtest::FakeReply::text(face(), "image/png"));
        presenter = std::make_unique<console::Presenter>(kit::Window::shared());
        presenter->setColumns(80);
    }

    void TearDown() override
    {
        // The presenter is released first, before the picture mode and canvases it drew with are
        // reset.
        presenter.reset();
        PictureModes::setCurrent({});
        console::PictureCanvases::shared().clear();
        ProfileFixture::TearDown();
    }

    // The own profile, whose avatar can be changed.
    void openOwnProfile()
    {
        // avatar_upload true is what makes this the own profile, whose avatar press offers an
        // upload.
        answer("get_profile", R"({"success":true,"data":{"username":"Olaf","online":1,"avatar_upload":true,"avatarurl":")" + kAvatar + "\"}}");
        // An ASSERT inside a void helper returns only from the helper, so the calling test carries
        // on after a failure.
        ASSERT_TRUE(openProfile("lk://profile"));
    }

    // Until the picture is loaded and its canvas made, as the program's loop would.
    const console::Frame& settled()
    {
        // Four rounds allow for the fetch and then the canvas built on a worker, each needing a
        // loop run and a new render before the next step shows.
        for (int i = 0; i < 4; ++i) {
            runUntilIdle();
            presenter->render();
        }
        return presenter->frame();
    }

    // Body lines holding a picture's cells, and the line naming the button.
    static int pictureLines(const console::Frame& frame)
    {
        return static_cast<int>(std::count_if(frame.body.begin(), frame.body.end(), hasPictureCells));
    }
    // Returns the index of the first body line containing text, or -1 when no line does.
    static int lineOf(const console::Frame& frame, const std::string& text)
    {
        for (std::size_t i = 0; i < frame.body.size(); ++i)
            if (frame.body[i].plain().find(text) != std::string::npos)
                return static_cast<int>(i);
        return -1;
    }

    bool avatarFetched() const
    {
        // const_cast is needed because transport() is only callable on a non-const fixture.
        const auto& requests = const_cast<ThumbViewDrawerTest*>(this)->transport().requests();
        return std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.url == kAvatar; });
    }

    std::unique_ptr<console::Presenter> presenter;
};

TEST_F(ThumbViewDrawerTest, TheAvatarIsAButtonUntilItsPictureArrivesThenDrawnWithoutAKey)
{
    openOwnProfile();
    const auto& first = presenter->render();
    EXPECT_GE(lineOf(first, "[avatar-olaf]"), 0) << first.text();
    EXPECT_EQ(lineOf(first, "avatar-olaf.png"), -1) << first.text();
    EXPECT_EQ(pictureLines(first), 0);

    // The fetch, and then the canvas made on a worker, each mark the
    // display: the loop draws again without a key.
    kit::Display::take();
    runUntilIdle();
    EXPECT_TRUE(avatarFetched());
    EXPECT_TRUE(kit::Display::take()) << "the picture's arrival";
    presenter->render();
    runUntilIdle();
    EXPECT_TRUE(kit::Display::take()) << "the canvas's arrival";
    const auto& frame = presenter->render();
    EXPECT_GE(pictureLines(frame), 3) << frame.text();
    const int button = lineOf(frame, "[avatar-olaf]");
    ASSERT_GE(button, 0) << frame.text();
    EXPECT_FALSE(hasPictureCells(frame.body[static_cast<std::size_t>(button)]));
    // The picture ends on the line just above the button.
    EXPECT_TRUE(hasPictureCells(frame.body[static_cast<std::size_t>(button - 1)])) << "the button's line is under the picture\n" << frame.text();
    EXPECT_GE(lineOf(frame, "Olaf"), 0) << "the name stays beside it";
    // The file name appears nowhere; only the button's title, which drops the extension, names the
    // picture.
    EXPECT_EQ(lineOf(frame, "avatar-olaf.png"), -1) << "the button names the picture, once\n" << frame.text();
}

TEST_F(ThumbViewDrawerTest, TheDrawnAvatarIsStillPressedByItsTitle)
{
    openOwnProfile();
    ASSERT_GE(pictureLines(settled()), 3);
    console::ConsoleActions actions(*presenter);
    // Pressing by title still reaches the button once the picture has replaced the plain button,
    // and it brings up the upload sheet.
    EXPECT_EQ(actions.screen().press("avatar-olaf"), "");
    runUntilIdle();
    const auto sheet = window().topActionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "Upload a New Avatar ...");
}

TEST_F(ThumbViewDrawerTest, AnAvatarThatCannotBeHadStaysAButtonAndIsNotAskedForAgain)
{
    struct Case {
        const char* what;
        const char* avatar;
    };
    const std::string gone = "https://forum.example.com/pictures/gone.png";
    // The second case's avatar URL answers 404, so its load fails.
    transport().replyToURL(gone, cqtest::FakeReply::text("Not Found", "text/plain", 404));
    const Case cases[] = {
        { "a member without an avatar", nullptr },
        { "an avatar the forum no longer has", "https://forum.example.com/pictures/gone.png" },
    };
    for (const auto& c : cases) {
        std::string reply = R"({"success":true,"data":{"username":"Olaf")";
        // With no avatar URL the reply has no avatarurl field at all, and the button reads
        // "[noavatar]".
        if (c.avatar)
            reply += std::string(R"(,"avatarurl":")") + c.avatar + "\"";
        answer("get_profile", reply + "}}");
        ASSERT_TRUE(openProfile());
        // Requests are cleared after opening, so the count below sees only those made while
        // settling and after.
        transport().clearRequests();

        const auto& frame = settled();
        EXPECT_GE(lineOf(frame, c.avatar ? "[gone]" : "[noavatar]"), 0) << c.what << "\n" << frame.text();
        EXPECT_EQ(pictureLines(frame), 0) << c.what;
        // Each failed load marks the display; asking again would go on for ever.
        presenter->render();
        runUntilIdle();
        // No new mark means nothing was asked again after the failure; a retry would mark the
        // display and keep the loop drawing.
        EXPECT_FALSE(kit::Display::take()) << c.what;
        const auto& requests = transport().requests();
        // The missing picture may be asked for once, never twice.
        EXPECT_LE(std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return r.url == gone; }), 1) << c.what;
    }
}

TEST_F(ThumbViewDrawerTest, SmallListedOrUnshownThumbsStayButtons)
{
    struct Case {
        const char* what;
        PictureMode mode;
        kit::Rect frame;
        bool inGrid;
    };
    const PictureMode symbols { PictureOutput::Symbols, PictureColours::Palette };
    const kit::Rect room { 5, 5, 70, 70 };
    // The first thumb is too small to draw, the second sits inside a ScrollView grid, and the
    // third uses a mode that shows only names; each must keep only its button.
    const Case cases[] = {
        { "an icon-sized thumb", symbols, { 5, 5, 16, 16 }, false },
        { "a thumb of a grid", symbols, room, true },
        { "line mode or TERM=dumb", { PictureOutput::Name, PictureColours::None }, room, false },
    };
    for (const auto& c : cases) {
        // Each case builds a fresh screen and makes it the window's root, so no view from the case
        // before is drawn.
        auto screen = std::make_shared<kit::ViewController>();
        auto thumb = std::make_shared<kit::ThumbView>(c.frame);
        thumb->setThumbURL(kAvatar);
        if (c.inGrid) {
            auto grid = std::make_shared<kit::ScrollView>(kit::Rect { 0, 0, 320, 400 });
            grid->addSubview(thumb);
            screen->view()->addSubview(grid);
        } else {
            screen->view()->addSubview(thumb);
        }
        window().setRootViewController(kit::NavigationController::withRoot(screen));
        PictureModes::setCurrent(c.mode);
        transport().clearRequests();

        const auto& frame = settled();
        std::vector<std::string> body;
        for (const auto& line : frame.body)
            if (std::string text = line.trimmedRight().plain(); !text.empty())
                body.push_back(text.substr(text.find_first_not_of(' ')));
        EXPECT_EQ(body, (std::vector<std::string> { "[avatar-olaf]" })) << c.what << "\n" << frame.text();
        // In none of the cases is the avatar fetched, since nothing would draw it.
        EXPECT_FALSE(avatarFetched()) << c.what;
    }
}

}
