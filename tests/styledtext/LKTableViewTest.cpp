#include "support/ScreenTest.h"

#include "styledtext/LKStyledText.h"
#include "styledtext/LKTableView.h"

#include "kit/base/NotificationCenter.h"
#include "kit/ui/StyledElement.h"
#include "kit/ui/StyledTextLabel.h"
#include "kit/ui/TableCellClass.h"
#include "kit/ui/TableItem.h"
#include "kit/ui/TableListDataSource.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TableViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cq::LKStyledText;
using cq::LKTableView;

// A row that shows a post body, and its cell.
struct BodyItem : kit::TableItem {
    // The same object the fixture keeps in text, so a node found by first() belongs to the styled
    // text this row shows.
    std::shared_ptr<LKStyledText> body;
    std::string displayText() const override { return body->description(); }
};

class BodyCell : public kit::TableViewCell {
public:
    // Every row is 200 high, room for the 150-high label placed 20 down (20 + 150 = 170).
    static double rowHeightForObject(const kit::TableView&, const kit::Object&) { return 200; }
    void setObject(const std::shared_ptr<kit::Object>& object) override
    {
        kit::TableViewCell::setObject(object);
        // The label is made once per cell and reused, so a cell given a new object only swaps its
        // text instead of stacking labels in contentView.
        if (!label_) {
            label_ = std::make_shared<kit::StyledTextLabel>(kit::Rect { 5, 20, 300, 150 });
            label_->setContentInset(kit::EdgeInsets::all(5));
            contentView()->addSubview(label_);
        }
        auto item = std::dynamic_pointer_cast<BodyItem>(object);
        // An object that is not a BodyItem clears the label rather than leaving the previous row's
        // text on it.
        label_->setText(item ? item->body : nullptr);
        label_->sizeToFit();
    }

private:
    std::shared_ptr<kit::StyledTextLabel> label_;
};

struct BodySource : kit::TableListDataSource {
    using kit::TableListDataSource::TableListDataSource;
    const kit::TableCellClass& cellClassForObject(const kit::TableView&, const kit::Object&) const override
    {
        // Every object in this source gets a BodyCell.
        return kit::TableCellClass::of<BodyCell>();
    }
};

// Like the thread screen: a tapped row does its thing unless the table is
// opening what the tap hit, and the flag is cleared either way.
class PostsController : public kit::TableViewController {
public:
    explicit PostsController(std::shared_ptr<LKStyledText> body)
    {
        setVariableHeightRows(true);
        auto item = std::make_shared<BodyItem>();
        item->body = std::move(body);
        setDataSource(std::make_shared<BodySource>(std::vector<std::shared_ptr<kit::Object>> { item }));
    }
    // A tap that opened a link or picture leaves launchingURL set, so the row records "skipped".
    // Clearing the flag here keeps the next plain tap counted as "row".
    void didSelectObject(const std::shared_ptr<kit::Object>&, const kit::IndexPath&) override
    {
        auto table = std::dynamic_pointer_cast<LKTableView>(tableView());
        // A table that is not an LKTableView always counts as a row tap.
        rowActions.push_back(table && table->launchingURL() ? "skipped" : "row");
        if (table) table->setLaunchingURL(false);
    }
    std::vector<std::string> rowActions;
};

class PageController : public kit::ViewController {
public:
    // Keeps the address it was opened with, so tests can check what a tap opened.
    explicit PageController(std::string url)
        : url(std::move(url))
    {
    }
    std::string url;
};

class LKTableViewTest : public cqtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Installed before any screen is shown, so the tables showPost creates are LKTableViews.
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
        // The 9 passed here is the number the picture test expects in the name
        // imageThumbnailClicked-9.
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
        // Walks the nodes in document order, so the result is the earliest node of that kind in
        // the body.
        for (const kit::StyledNode* n = text->rootNode(); n; n = n->nextInDocument())
            if (n->kind() == kind) return n;
        return nullptr;
    }

    bool tap(const kit::StyledNode* node)
    {
        auto table = visibleTable();
        // False when no table is visible or the node is null, so ASSERT_TRUE(tap(first(...)))
        // fails cleanly when the body lacks that kind.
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
    EXPECT_EQ(screen->rowActions, (std::vector<std::string> { "skipped" }));
    // didSelectObject cleared the flag after seeing it set.
    EXPECT_FALSE(std::dynamic_pointer_cast<LKTableView>(screen->tableView())->launchingURL());
}

TEST_F(LKTableViewTest, ATapBesideTheLinksIsTheRowsTap)
{
    auto screen = showPost(R"(Read <a href="http://other.example/page">this</a> now)");
    ASSERT_TRUE(tap(first(kit::StyledNode::Kind::Text)));
    EXPECT_EQ(screen->rowActions, (std::vector<std::string> { "row" }));
    EXPECT_EQ(visibleScreen(), screen);
}

TEST_F(LKTableViewTest, LinksInPostsOpenOnlyWhatContentMayOpen)
{
    struct Case {
        const char* href;
        bool opens;
    };
    // Only the allowed profile route opens. In every case the row action is still "skipped",
    // because the tap landed on a link node.
    const Case cases[] = {
        { "lk://profile/5", true },
        { "lk://settings", false },
        { "javascript:alert(1)", false },
        { "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.href);
        // Each pass shows a fresh post on top of the previous one, so visibleScreen() is compared
        // with this pass's screen.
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
    // The callback captures images by reference, and the observer is registered before the tap.
    auto token = kit::NotificationCenter::defaultCenter().addObserver("imageThumbnailClicked-9",
        [&](const kit::Notification& n) { images.push_back(n.object.stringValue()); });
    ASSERT_TRUE(tap(first(kit::StyledNode::Kind::Image)));
    EXPECT_EQ(images, (std::vector<std::string> { "http://f.example/a.png" }));
    EXPECT_EQ(screen->rowActions, (std::vector<std::string> { "skipped" }));
}

TEST_F(LKTableViewTest, AnAutoLinkOpensItsAddress)
{
    // No <a> element: the Link node found below comes from the bare address written in the text.
    showPost("see http://auto.example/x");
    ASSERT_TRUE(tap(first(kit::StyledNode::Kind::Link)));
    auto page = topScreen<PageController>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->url, "http://auto.example/x");
}

}
