/*
 * Opens a single post by its address with a canned get_post answer, then draws the screen with a
 * fresh console presenter at 60 columns. The test checks that the post's HTML is drawn as in a
 * thread: quotes in a box, smileys by name, links numbered. It then checks that a relative link
 * resolves against the forum's base address.
 */
#include "core/ForumScreenFixture.h"

#include "console/CommandInterpreter.h"
#include "console/ConsoleActions.h"
#include "console/Presenter.h"

#include "reading/PostViewController.h"
#include "kit/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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
    // The catch-all route gives the post's link a screen to open, so the address it was sent to
    // can be read from lastOpen.
    navigator().map("*", [](const std::string&, const kit::Value&) { return std::make_shared<Opened>(); });
    answer("get_post", R"({"success":true,"data":{"forum_id":"21","thread_id":"6","username":"Marta","canpost":true,
        "html":"<div class=\"quotedRoot\">Originally posted by Ann<br/>Which lens?</div>The 35mm :D <a href=\"showthread.php?t=6\">more</a>"}})");
    open("lk://postView/11?title=Lenses");
    runUntilIdle();
    ASSERT_TRUE(topScreen<cq::PostViewController>()) << describeScreens();

    // Built only after the post screen is on top, so the first render shows it.
    console::Presenter presenter(kit::Window::shared());
    presenter.setColumns(60);
    console::ConsoleActions actions(presenter);
    console::CommandInterpreter commands(actions);
    const std::string text = presenter.render().text();
    // The quote in a box, the smiley by its name, the link numbered.
    EXPECT_NE(text.find("\u250C"), std::string::npos) << text;
    EXPECT_NE(text.find("\u2502 Which lens?"), std::string::npos) << text;
    EXPECT_NE(text.find("The 35mm [bigsmile] more[1]"), std::string::npos) << text;
    // The smiley's raw text must be gone, not drawn beside its name.
    EXPECT_EQ(text.find(":D"), std::string::npos) << text;

    // The link goes where the page sends it: resolved against the forum.
    EXPECT_EQ(commands.execute("link 1").message, "");
    runUntilIdle();
    ASSERT_TRUE(navigator().lastOpen());
    // The relative href is joined to the base address derived from the forum's request URL; an
    // empty string stands in when the hub has none.
    EXPECT_EQ(navigator().lastOpen()->url, cq::PostViewController::baseURLForHTML(hub().forumRequestURL().value_or("")) + "showthread.php?t=6");
}

}
