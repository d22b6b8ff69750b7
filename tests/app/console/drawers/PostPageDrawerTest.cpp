/*
 * Checks that a post opened on its own screen through the postView route is drawn by the console
 * presenter as a post in a thread would be: quotes boxed, smileys named, links numbered and
 * followable, pictures drawn in boxes of their own. Each test sets the hub's forum settings, maps
 * routes, answers the get_post request with canned JSON, opens the post's URL and runs the loop
 * until idle before rendering. The picture test clears the shared picture caches and sets the
 * picture mode first, then restores them at its end, because these are process-wide and other
 * tests read them.
 */
#include "core/ForumScreenFixture.h"

#include "console/input/CommandInterpreter.h"
#include "console/input/ConsoleActions.h"
#include "console/pictures/FetchedPictures.h"
#include "console/pictures/PictureCanvases.h"
#include "console/pictures/PictureModes.h"
#include "console/presenter/Presenter.h"
#include "support/TestPictures.h"

#include "reading/PostViewController.h"
#include "kit/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A screen the navigator opens for the addresses a post's links lead to.
class Opened : public kit::ViewController {
public:
    std::string typeName() const override { return "Opened"; }
};

class PostPageDrawerTest : public cqtest::ForumScreenFixture { };

TEST_F(PostPageDrawerTest, APostOnItsOwnShowsItsQuotesAndSmileysAsItsThreadDoes)
{
    hub().setForumPlatform("vb40");
    hub().setForumVersion("1.8.0");
    hub().setLoggedIn(true);
    mapStandardRoutes({ "lk://postView/(initWithPostID:)" });
    // A catch-all route, so following any link builds an Opened screen and the navigator records
    // the open.
    navigator().map("*", [](const std::string&, const kit::Value&) { return std::make_shared<Opened>(); });
    answer("get_post", R"({"success":true,"data":{"forum_id":"21","thread_id":"6","username":"Marta","canpost":true,
        "html":"<div class=\"quotedRoot\">Originally posted by Ann<br/>Which lens?</div>The 35mm :D <a href=\"showthread.php?t=6\">more</a>"}})");
    open("lk://postView/11?title=Lenses");
    runUntilIdle();
    // On failure, describeScreens prints the screen stack to show which screen came up instead.
    ASSERT_TRUE(topScreen<cq::PostViewController>()) << describeScreens();

    console::Presenter presenter(kit::Window::shared());
    presenter.setColumns(60);
    console::ConsoleActions actions(presenter);
    console::CommandInterpreter commands(actions);
    const std::string text = presenter.render().text();
    // The quote in a box, the smiley by its name, the link numbered.
    EXPECT_NE(text.find("\u250C"), std::string::npos) << text;
    EXPECT_NE(text.find("\u2502 Which lens?"), std::string::npos) << text;
    EXPECT_NE(text.find("The 35mm [bigsmile] more[1]"), std::string::npos) << text;
    // The raw ":D" must be gone entirely, not kept next to its name.
    EXPECT_EQ(text.find(":D"), std::string::npos) << text;

    // The link goes where the page sends it: resolved against the forum.
    EXPECT_EQ(commands.execute("link 1").message, "");
    runUntilIdle();
    ASSERT_TRUE(navigator().lastOpen());
    // The expected URL is the relative href "showthread.php?t=6" appended to the base URL that
    // PostViewController derives from the forum's request URL.
    EXPECT_EQ(navigator().lastOpen()->url, cq::PostViewController::baseURLForHTML(hub().forumRequestURL().value_or("")) + "showthread.php?t=6");
}

TEST_F(PostPageDrawerTest, APostOnItsOwnDrawsItsPicturesAsItsThreadDoes)
{
    const std::string photo = std::string(kForumURL) + "/images/street.png";
    // The photo URL is served a generated 300 by 200 PNG, matching the width and height in the
    // post's img tag.
    transport().replyToURL(photo, cqtest::FakeReply::text(cqtest::sunsetPng(300, 200), "image/png"));
    // Clearing both caches keeps a picture fetched or drawn by an earlier test from being reused;
    // the Symbols and Palette mode makes pictures draw as cells rather than as a name.
    console::FetchedPictures::shared().clear();
    console::PictureCanvases::shared().clear();
    console::PictureModes::setCurrent({ console::PictureOutput::Symbols, console::PictureColours::Palette });
    hub().setForumPlatform("vb40");
    hub().setForumVersion("1.8.0");
    mapStandardRoutes({ "lk://postView/(initWithPostID:)" });
    answer("get_post", R"({"success":true,"data":{"forum_id":"21","thread_id":"6","username":"Jonas",
        "html":"One more :D<br/><img src=\")" + photo + R"(\" width=\"300\" height=\"200\"/><br/>Taken at noon."}})");
    open("lk://postView/12?title=Sunset");
    runUntilIdle();

    console::Presenter presenter(kit::Window::shared());
    presenter.setColumns(80);
    presenter.setViewportHeight(18);
    // The first render asks for the picture; running the loop lets it arrive, so the second render
    // can draw it.
    presenter.render();
    runUntilIdle();
    const auto& frame = presenter.render();
    const std::string text = frame.text();
    // A box of its own with its name in it, its name under it, the text
    // going on below; the smiley stays a word and the picture takes no number.
    EXPECT_GE(std::count_if(frame.body.begin(), frame.body.end(), [](const console::TextLine& line) { return line.plain().find("street.png") != std::string::npos; }), 2)
        << text;
    EXPECT_NE(text.find("street.png\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("[image: street.png]"), std::string::npos) << text;
    EXPECT_EQ(text.find("[1]"), std::string::npos) << text;
    EXPECT_NE(text.find("One more [bigsmile]"), std::string::npos) << text;
    // The caption comes before the text that follows the picture.
    EXPECT_LT(text.find("street.png\n"), text.find("Taken at noon.")) << text;

    // Restores the default mode and empties the caches for the tests that run after this one.
    console::PictureModes::setCurrent({});
    console::PictureCanvases::shared().clear();
    console::FetchedPictures::shared().clear();
}

}
