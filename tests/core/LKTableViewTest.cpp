/*
 * Checks that post screens use LKTableView and how it handles taps on styled text built from post
 * XHTML. Links open through the navigator, but only routes allowed from content; pictures post a
 * notification; a tap on plain text goes to the row. SetUp maps a catch-all route to
 * PageController, so any opened address becomes a screen whose url can be read back. It also maps
 * a profile route allowed from content and a settings route that is not. showPost builds the body,
 * pushes a PostsController for it and keeps the text that first() and tap() work on.
 */
#include "support/PostBodyScreen.h"
#include "support/ScreenTest.h"

#include "styledtext/LKStyledText.h"
#include "core/LKTableView.h"

#include "kit/base/NotificationCenter.h"
#include "kit/ui/StyledElement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cq::LKStyledText;
using cq::LKTableView;
using cqtest::PageController;
using cqtest::PostsController;

class LKTableViewTest : public cqtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Must run before showPost makes a screen, since the first test expects the screen's table
        // to be an LKTableView.
        LKTableView::install();
        navigator().map("*", [](const std::string& url, const kit::Value&) { return std::make_shared<PageController>(url); });
        navigator().map("lk://profile/(initWithID:)", [](const std::string& id, const kit::Value&) {
            return std::make_shared<PageController>("profile " + id);
        });
        navigator().allowFromContent("lk://profile/(initWithID:)");
        navigator().map("lk://settings", [](const std::string&, const kit::Value&) { return std::make_shared<PageController>("settings"); });
    }

    std::shared_ptr<PostsController> showPost(const std::string& html)
    {
        // The 9 passed here reappears in the name "imageThumbnailClicked-9" of the notification a
        // picture tap posts.
        auto body = LKStyledText::textFromXHTML(html, true, true, 9, {}, {}, {}, {});
        body->setFont(kit::Font::system(10));
        auto screen = std::make_shared<PostsController>(body);
        navigator().map("lk://post", [screen](const std::string&, const kit::Value&) { return screen; });
        open("lk://post");
        text = body;
        return screen;
    }

    // The first node of a kind in the body.
    const kit::StyledNode* first(kit::StyledNode::Kind kind) const
    {
        // Walks the body in document order, so the result is the earliest node of that kind, or
        // nullptr when there is none.
        for (const kit::StyledNode* n = text->rootNode(); n; n = n->nextInDocument())
            if (n->kind() == kind) return n;
        return nullptr;
    }

    bool tap(const kit::StyledNode* node)
    {
        auto table = visibleTable();
        // False when no table is visible or the node was not found, so ASSERT_TRUE(tap(...)) also
        // catches a missing node.
        return table && node && table->tapStyledTextNode({ 0, 0 }, *text, *node);
    }

    std::shared_ptr<LKStyledText> text;
};

TEST_F(LKTableViewTest, TheScreensTablesAreOfTheStyledTextKind)
{
    auto screen = showPost("x");
    EXPECT_TRUE(std::dynamic_pointer_cast<LKTableView>(screen->tableView()));
}

TEST_F(LKTableViewTest, ALinkTapOpensTheLinkAndTheRowActionIsSkipped)
{
    auto screen = showPost(R"(Read <a href="http://other.example/page">this</a> now)");
    ASSERT_TRUE(tap(first(kit::StyledNode::Kind::Link)));
    auto page = topScreen<PageController>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->url, "http://other.example/page");
    // The row records "skipped" because the link took the tap, and launchingURL() is false again
    // once the tap has returned.
    EXPECT_EQ(screen->rowActions, (std::vector<std::string> { "skipped" }));
    EXPECT_FALSE(std::dynamic_pointer_cast<LKTableView>(screen->tableView())->launchingURL());
}

TEST_F(LKTableViewTest, ATapBesideTheLinksIsTheRowsTap)
{
    auto screen = showPost(R"(Read <a href="http://other.example/page">this</a> now)");
    ASSERT_TRUE(tap(first(kit::StyledNode::Kind::Text)));
    // A text node outside the link is passed on to the row, which records "row", and no screen is
    // pushed.
    EXPECT_EQ(screen->rowActions, (std::vector<std::string> { "row" }));
    EXPECT_EQ(visibleScreen(), screen);
}

TEST_F(LKTableViewTest, LinksInPostsOpenOnlyWhatContentMayOpen)
{
    struct Case {
        const char* href;
        bool opens;
    };
    // An empty or javascript href, and a mapped route not allowed from content, all leave the post
    // visible. The row still records "skipped", since the tap landed on a link.
    const Case cases[] = {
        { "lk://profile/5", true },
        { "lk://settings", false },
        { "javascript:alert(1)", false },
        { "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.href);
        auto screen = showPost(std::string("<a href=\"") + c.href + "\">x</a>");
        ASSERT_TRUE(tap(first(kit::StyledNode::Kind::Link)));
        EXPECT_EQ(visibleScreen() != screen, c.opens);
        EXPECT_EQ(screen->rowActions, (std::vector<std::string> { "skipped" }));
    }
}

TEST_F(LKTableViewTest, APictureTapTellsTheScreenOfTheSeed)
{
    auto screen = showPost(R"(<img src="http://f.example/a.png"/>)");
    std::vector<std::string> images;
    auto token = kit::NotificationCenter::defaultCenter().addObserver("imageThumbnailClicked-9",
        [&](const kit::Notification& n) { images.push_back(n.object.stringValue()); });
    ASSERT_TRUE(tap(first(kit::StyledNode::Kind::Image)));
    // The notification's object carries the image's src address.
    EXPECT_EQ(images, (std::vector<std::string> { "http://f.example/a.png" }));
    EXPECT_EQ(screen->rowActions, (std::vector<std::string> { "skipped" }));
}

TEST_F(LKTableViewTest, AnAutoLinkOpensItsAddress)
{
    // A bare address in the text becomes a Link node of its own and opens like an explicit one.
    showPost("see http://auto.example/x");
    ASSERT_TRUE(tap(first(kit::StyledNode::Kind::Link)));
    auto page = topScreen<PageController>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->url, "http://auto.example/x");
}

}
