/*
 * Checks the ad row cells. It covers which cell class the forum data source picks for each ad view
 * and that cell's row height per idiom. It also covers how the banner cell centres a leaderboard
 * on a tablet over a single backing strip, that the web-page ad row has no selection and loads
 * only web addresses, and when the widget asks for ads. Idiom is switched per check through the
 * style-sheet fixture.
 */
#include "core/StyleSheetFixture.h"

#include "kit/ui/AdMobBannerView.h"
#include "kit/ui/JTAdWidget.h"
#include "kit/ui/TableView.h"
#include "kit/ui/WebView.h"
#include "rows/AdMobTableItemCell.h"
#include "reading/AdViews.h"
#include "rows/ForumTableViewDataSource.h"
#include "rows/JTAdWidgetItemCell.h"
#include "rows/UIWebViewTableItemCell.h"

#include <memory>
#include <string>

namespace {

class AdCellsTest : public StyleSheetFixture { };

// Fixed answers so the test can find them in the widget's ad requests.
class Answers : public kit::JTAdWidgetDelegate {
public:
    std::string publisherId(kit::JTAdWidget&) override { return "pub"; }
    std::string site(kit::JTAdWidget&) override { return "site"; }
    std::string adSpot(kit::JTAdWidget&) override { return "spot"; }
};

// Expected heights are 50 on a phone and 90 on a tablet for the widget, 50 and 60 for the banner,
// and 52 on both for the web page.
TEST_F(AdCellsTest, EachAdViewGetsItsCellAndItsHeightOnEachDevice)
{
    auto table = std::make_shared<kit::TableView>(kit::Rect { 0, 0, 320, 480 });
    auto widget = std::make_shared<kit::JTAdWidget>(kit::Rect { 0, 0, 320, 120 }, std::weak_ptr<kit::JTAdWidgetDelegate> {}, false);
    auto banner = std::make_shared<kit::AdMobBannerView>(kit::AdMobBannerView::kBannerSize);
    auto page = std::make_shared<kit::WebView>(kit::Rect { 0, 0, 320, 200 });
    cq::ForumTableViewDataSource source;
    struct Case {
        std::shared_ptr<kit::View> view;
        std::string cell;
        double phone;
        double tablet;
    };
    for (const auto& c : { Case { widget, "JTAdWidgetItemCell", 50, 90 }, Case { banner, "AdMobTableItemCell", 50, 60 },
             Case { page, "UIWebViewTableItemCell", 52, 52 } }) {
        SCOPED_TRACE(c.cell);
        // The class is chosen by the type of the ad view, and its name carries the cq:: namespace.
        const auto& cellClass = source.cellClassForObject(*table, *c.view);
        EXPECT_EQ(cellClass.name(), "cq::" + c.cell);
        setIdiom(kit::Idiom::Phone);
        EXPECT_EQ(cellClass.rowHeight(*table, *c.view), c.phone);
        setIdiom(kit::Idiom::Tablet);
        EXPECT_EQ(cellClass.rowHeight(*table, *c.view), c.tablet);
    }
}

TEST_F(AdCellsTest, ABannerIsCentredOnATabletOverOneWhiteStrip)
{
    for (auto idiom : { kit::Idiom::Phone, kit::Idiom::Tablet }) {
        setIdiom(idiom);
        const bool tablet = idiom == kit::Idiom::Tablet;
        const double width = kit::Device::current().screenSize().width;
        auto banner = std::make_shared<kit::AdMobBannerView>(tablet ? kit::AdMobBannerView::kLeaderboardSize : kit::AdMobBannerView::kBannerSize);
        cq::AdMobTableItemCell cell;
        cell.setFrame({ 0, 0, width, tablet ? 60.0 : 50.0 });
        cell.setObject(banner);
        // Laid out twice to check that the second pass does not add another strip.
        cell.layoutSubviews();
        cell.layoutSubviews();
        EXPECT_EQ(banner->frame().x, tablet ? width / 2 - 234 : 0);
        const auto& strip = cell.backing();
        ASSERT_TRUE(strip);
        EXPECT_EQ(strip->frame(), (kit::Rect { 0, 0, width, tablet ? 60.0 : 50.0 }));
        // Index 0 puts the strip behind the banner.
        EXPECT_EQ(strip->indexInSuperview(), 0);
        // Laid out twice, the row still has one strip.
        int strips = 0;
        for (const auto& view : cell.contentView()->subviews()) {
            strips += view == strip ? 1 : 0;
        }
        EXPECT_EQ(strips, 1);
        // Exactly the strip and the banner.
        EXPECT_EQ(cell.contentView()->subviews().size(), 2u);
    }
}

TEST_F(AdCellsTest, TheAdPageRowNeverShowsASelection)
{
    cq::UIWebViewTableItemCell cell;
    cell.setObject(std::make_shared<kit::WebView>(kit::Rect { 0, 0, 320, 200 }));
    EXPECT_EQ(cell.selectionStyle(), kit::TableViewCellSelectionStyle::None);
}

// Both navigation types give the same answer. An upper-case HTTPS scheme is accepted, while file,
// javascript, data, app-route and empty addresses are refused.
TEST_F(AdCellsTest, TheAdPageLoadsOnlyWebAddressesByItself)
{
    const std::pair<const char*, bool> cases[] = {
        { "http://forum.example/colloquo/ad.php?p=fb", true },
        { "HTTPS://ads.example/frame", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "data:text/html,<b>x</b>", false },
        { "lk://settings", false },
        { "", false },
    };
    for (const auto& [url, loads] : cases) {
        for (auto type : { kit::WebViewDelegate::NavigationType::Other, kit::WebViewDelegate::NavigationType::FormSubmitted })
            EXPECT_EQ(cq::AdViews::shouldStartLoad(url, type), loads) << url;
    }
}

// With the last constructor argument true, the widget asks for an ad at once and again after 60
// seconds, not after 59. Once the delegate is released, no more ads are added.
TEST_F(AdCellsTest, TheWidgetAsksForItsAdAtOnceAndEverySixtySecondsWhileItsScreenLives)
{
    auto answers = std::make_shared<Answers>();
    auto widget = std::make_shared<kit::JTAdWidget>(kit::Rect { 0, 0, 320, 50 }, answers, true);
    ASSERT_EQ(widget->ads().size(), 1u);
    EXPECT_EQ(widget->ads()[0].publisherId, "pub");
    EXPECT_EQ(widget->ads()[0].site, "site");
    EXPECT_EQ(widget->ads()[0].adSpot, "spot");
    kit::RunLoop::main().advance(59);
    EXPECT_EQ(widget->ads().size(), 1u);
    kit::RunLoop::main().advance(1);
    EXPECT_EQ(widget->ads().size(), 2u);
    answers.reset();
    kit::RunLoop::main().advance(60);
    EXPECT_EQ(widget->ads().size(), 2u);
    widget.reset();
    // There is no assertion here. The timer may fire after the widget is gone, and the test only
    // has to get through it.
    kit::RunLoop::main().advance(60);
}

}
