/*
 * Drives a console presenter over kit UI screens and compares the text frames it draws, and checks
 * the replies of its command interpreter. ConsoleFixture supplies the window, the presenter,
 * frame() for the drawn text and run() for a typed command, whose reply is empty when the command
 * is taken and otherwise explains the refusal. Each test builds a view hierarchy, makes it the
 * window's root, then reads frames and types commands in turn. Later tests cover TextLine cutting
 * and cleaning of outside text, and HtmlText link resolution.
 */
#include "app/ConsoleFixture.h"

#include "console/input/CommandInterpreter.h"
#include "console/input/ConsoleActions.h"
#include "console/drawers/HtmlText.h"
#include "console/presenter/Presenter.h"
#include "console/text/TextLine.h"
#include "console/drawers/AdDrawers.h"
#include "console/frame/ViewRenderers.h"

#include "core/DataManager.h"
#include "editions/RouteTable.h"

#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/ErrorView.h"
#include "kit/ui/AdMobBannerView.h"
#include "kit/ui/Label.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/MessageField.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/Popover.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TableCaptionItem.h"
#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableSectionedDataSource.h"
#include "kit/ui/TableSubtitleItem.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/TextField.h"
#include "kit/ui/WebView.h"

#include <gtest/gtest.h>

namespace {


// A list screen with its rows given.
std::shared_ptr<kit::TableViewController> listScreen(std::string title, std::vector<kit::TableSectionedDataSource::Section> rows,
    std::vector<std::string> sections)
{
    // Each inner vector of rows is one section, and sections gives the headings in the same order;
    // a heading of "" draws no "== " line, as the tab test's frame shows.
    auto screen = std::make_shared<kit::TableViewController>();
    screen->setTitle(std::move(title));
    screen->setDataSource(kit::TableSectionedDataSource::make(std::move(rows), std::move(sections)));
    return screen;
}

class FrameRendererTest : public ConsoleFixture {
};

TEST_F(FrameRendererTest, AListUnderANavigationBarShowsSectionsNumberedRowsAndTheCursor)
{
    // The root only gives the pushed screen a back title; its own rows are never drawn.
    auto forums = listScreen("Forums", {}, {});
    auto general = listScreen("General",
        { { kit::TableSubtitleItem::make("Announcements", "News from the team", "lk://forum/1"),
              kit::TableTextItem::make("Chat", "lk://forum/2") },
            { kit::TableTextItem::make("Archive") } },
        { "Boards", "Old" });
    general->navigationItem().setRightBarButtonItem(kit::BarButtonItem::withTitle("Login"));
    auto nav = kit::NavigationController::withRoot(forums);
    window().setRootViewController(nav);
    nav->pushViewController(general, false);

    // Row numbers run on across sections (Archive is 3). Rows made with a link show ">" at the
    // right edge and Archive, made without one, does not. The cursor starts on row 1.
    EXPECT_EQ(frame(),
        "< Forums        General          [Login]\n"
        "----------------------------------------\n"
        "== Boards\n"
        "> 1  Announcements                     >\n"
        "     News from the team\n"
        "  2  Chat                              >\n"
        "== Old\n"
        "  3  Archive\n");

    // An empty reply means the command was taken; the cursor moves one row.
    EXPECT_EQ(run("down"), "");
    EXPECT_NE(frame().find("> 2  Chat"), std::string::npos);

    // A title longer than the bar's room ends in an ellipsis.
    general->setTitle("What are you reading this month?");
    // At 40 columns the title is cut to what fits between the back title and the button, ending in
    // an ellipsis.
    EXPECT_EQ(frame().substr(0, frame().find('\n')), "< Forums What are you reading t\u2026 [Login]");

    // A back title that would push the title off its centre says "Back".
    general->setTitle("General");
    forums->setTitle("Sunset challenge: your best evening light");
    // The long back title is replaced by "Back" rather than cut, so the title keeps its centred
    // place.
    EXPECT_EQ(frame().substr(0, frame().find('\n')), "< Back          General          [Login]");
}

TEST_F(FrameRendererTest, TheTabBarShowsEveryTabWithItsBadgeAndMarksTheSelectedOne)
{
    auto forums = listScreen("Forums", { { kit::TableTextItem::make("General") } }, { "" });
    auto messages = listScreen("Messages", {}, {});
    messages->tabBarItem()->setBadgeValue("3");
    auto search = listScreen("Search", {}, {});
    auto tabs = std::make_shared<kit::TabBarController>();
    tabs->setViewControllers({ kit::NavigationController::withRoot(forums), kit::NavigationController::withRoot(messages),
        kit::NavigationController::withRoot(search) });
    window().setRootViewController(tabs);

    // The selected tab is bracketed, each tab has its function key, and a badge follows its title
    // in parentheses. A section heading of "" adds no heading line.
    EXPECT_EQ(frame(),
        "                 Forums\n"
        "----------------------------------------\n"
        "> 1  General\n"
        "----------------------------------------\n"
        "[F1 Forums] F2 Messages (3) F3 Search\n");

    // A tab is chosen by its title; its index in setViewControllers order is 1.
    EXPECT_EQ(run("tab messages"), "");
    EXPECT_EQ(tabs->selectedIndex(), 1);
    // Only three tabs exist, so 9 is refused and the selection stays.
    EXPECT_EQ(run("tab 9"), "no tab 9");
}

TEST_F(FrameRendererTest, TheTabBarKeepsToOneLineShorteningTitlesThenScrollingToTheTabShowing)
{
    std::vector<std::shared_ptr<kit::ViewController>> screens;
    for (const char* title : { "Forums", "Current", "Messages", "Subscriptions", "Search", "Who's Online", "Profile",
             "Conversations", "Settings", "Help" }) {
        auto screen = listScreen(title, {}, {});
        // Only the third screen, "Messages", gets the badge "12".
        if (screens.size() == 2)
            screen->tabBarItem()->setBadgeValue("12");
        screens.push_back(kit::NavigationController::withRoot(screen));
    }
    auto tabs = std::make_shared<kit::TabBarController>();
    tabs->setViewControllers(screens);
    // Index 8 is "Settings" with key F9; it stays whole in every case below while the others
    // shrink.
    tabs->setSelectedIndex(8);
    window().setRootViewController(tabs);

    struct Case {
        int columns;
        const char* bar;
    };
    // At 120 columns only the longest titles are cut; at 80 every unselected title keeps one
    // letter and an ellipsis so all ten keys still fit; at 40 the bar scrolls to the selected tab
    // and "<" stands for the tabs cut off on the left.
    const Case cases[] = {
        { 160, "F1 Forums F2 Current F3 Messages (12) F4 Subscriptions F5 Search F6 Who's Online F7 Profile F8 Conversations [F9 Settings] F10 Help" },
        { 120, "F1 Forums F2 Current F3 Messages (12) F4 Subscrip… F5 Search F6 Who's On… F7 Profile F8 Conversa… [F9 Settings] F10 Help" },
        // Every tab's key stays in the bar at 80 columns.
        { 80, "F1 F… F2 C… F3 M… (12) F4 S… F5 S… F6 W… F7 P… F8 C… [F9 Settings] F10 H…" },
        { 40, "< F6 W… F7 P… F8 C… [F9 Settings] F10 H…" },
    };
    for (const auto& c : cases) {
        presenter_->setColumns(c.columns);
        const std::string shown = frame();
        // Searching back from size() - 2 steps over the frame's final newline, so last is the
        // newline before the bar's line.
        const auto last = shown.rfind('\n', shown.size() - 2);
        EXPECT_EQ(shown.substr(last + 1), std::string(c.bar) + "\n") << c.columns;
        // TextLine::columns counts display columns, not bytes; each ellipsis takes several bytes
        // but one column.
        EXPECT_LE(console::TextLine::columns(c.bar), c.columns);
    }
}

TEST_F(FrameRendererTest, AnAlertIsDrawnOnTopAndTakesTheInputAwayFromTheScreen)
{
    window().setRootViewController(listScreen("Forums", { { kit::TableTextItem::make("General"), kit::TableTextItem::make("Chat") } }, { "" }));
    auto alert = kit::AlertView::make("Error", "Connection error: The request timed out", {}, "OK", { "Report" });
    alert->show();

    // The screen behind keeps its text but loses its numbers and cursor, and the box covers what
    // lies under it. Long messages wrap inside the box; buttons are numbered from 1 with the
    // cancel button first.
    EXPECT_EQ(frame(),
        "     General\n"
        "  +----------------------------------+\n"
        "  | Error                            |\n"
        "  |                                  |\n"
        "  | Connection error: The request    |\n"
        "  | timed out                        |\n"
        "  |                                  |\n"
        "  | [1 OK]  [2 Report]               |\n"
        "  +----------------------------------+\n");
    // While the alert is open the frame offers no rows, so row commands have nothing to reach.
    EXPECT_TRUE(presenter_->frame().rows.empty());
    EXPECT_EQ(run("1"), "an alert is open: press one of its buttons");

    // The button is found by its title regardless of case; OK is index 0, so Report is 1.
    EXPECT_EQ(run("press report"), "");
    EXPECT_EQ(alert->dismissedButtonIndex(), 1);
    // Once the alert is dismissed the rows get their numbers and cursor back.
    EXPECT_EQ(frame(),
        "> 1  General\n"
        "  2  Chat\n");
}

TEST_F(FrameRendererTest, APageThatDidNotComeSaysSoAndRefreshAsksForItAgain)
{
    auto screen = listScreen("Thread", {}, {});
    window().setRootViewController(screen);
    int retries = 0;
    auto notice = std::make_shared<kit::ErrorView>("The page could not be loaded.", "Pull down to try again.");
    // The counter is captured by reference, so it counts each call the presenter makes to the
    // retry.
    notice->setRetry([&retries] { ++retries; });
    screen->setErrorView(notice);

    EXPECT_EQ(frame(),
        "The page could not be loaded.\n"
        "r tries again\n");
    // The frame holds the retry only weakly, so expired() tells whether it can still be called.
    EXPECT_FALSE(presenter_->frame().retry.expired());

    // Under an alert the notice is not what r reaches.
    auto alert = kit::AlertView::make("Error", "Connection error", {}, "OK");
    alert->show();
    // The alert takes all input first, so refresh is refused and the retry is not called.
    EXPECT_EQ(run("refresh"), "an alert is open: press one of its buttons");
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(run("press ok"), "");

    EXPECT_EQ(run("refresh"), "");
    EXPECT_EQ(retries, 1);
    // Its retry is used up until the screen offers one again.
    EXPECT_EQ(frame().find("r tries again"), std::string::npos);
    EXPECT_TRUE(presenter_->frame().retry.expired());
    run("refresh");
    EXPECT_EQ(retries, 1);
}

TEST_F(FrameRendererTest, AWebPageShowsItsTextWithNumberedLinksAndAnAddressOnceItHasOne)
{
    auto screen = std::make_shared<kit::ViewController>();
    screen->setTitle("Help");
    auto web = std::make_shared<kit::WebView>(kit::Rect { 0, 0, 320, 400 });
    screen->view()->addSubview(web);
    window().setRootViewController(kit::NavigationController::withRoot(screen));
    // The script and the head's markup give no text, blanks collapse to one, bold becomes plain
    // text and links get bracketed numbers.
    web->loadHTMLString("<html><head><title>Help</title><script>x()</script></head><body><h1>Getting started</h1>"
                        "<p>Read the <a href=\"/faq\">questions</a> first, then   <b>post</b>.</p><ul><li>One</li><li>Two</li></ul></body></html>",
        "http://forum.test/help/index.html");

    EXPECT_EQ(frame(),
        "                  Help\n"
        "----------------------------------------\n"
        "Help\n"
        "Getting started\n"
        "Read the questions[1] first, then post.\n"
        "* One\n"
        "* Two\n");
    // The presenter ends the page's load, as the platform's page would.
    runUntilIdle();
    EXPECT_FALSE(web->isLoading());
    ASSERT_EQ(presenter_->frame().links.size(), 1u);
    // The relative "/faq" is resolved against the base address passed to loadHTMLString.
    EXPECT_EQ(presenter_->frame().links[0].url, "http://forum.test/faq");
    EXPECT_EQ(run("link 1"), "");
    EXPECT_EQ(web->requestURL(), "http://forum.test/faq");
    // A page from a string has only a base; a page loaded has its address.
    EXPECT_NE(frame().find("http://forum.test/faq\n"), std::string::npos) << frame();
}

TEST_F(FrameRendererTest, PreformattedTextKeepsItsBlanksPicturesAreNamedAndThePageGivesItsTitle)
{
    auto screen = std::make_shared<kit::ViewController>();
    auto web = std::make_shared<kit::WebView>(kit::Rect { 0, 0, 320, 400 });
    screen->view()->addSubview(web);
    window().setRootViewController(screen);
    // With no navigation controller no bar is drawn, and the page's title becomes the first line.
    web->loadHTMLString("<title>Release notes</title><p>Run   it:</p><pre>\n$ make  -j3\n\n\tdone</pre><p>Then <b>go</b>.</p>"
                        "<p><img src=\"http://forum.test/pics/dusk%20walk.png?s=2\"><img src=\"/spacer.gif\" alt=\"\" width=\"1\"></p>", "");

    // Inside pre the doubled blank and the empty line stay and the tab widens to eight columns.
    // The picture is named by its file name, decoded and without its query, and the one-pixel
    // spacer with an empty alt is left out.
    EXPECT_EQ(frame(),
        "Release notes\n"
        "Run it:\n"
        "$ make  -j3\n"
        "\n"
        "        done\n"
        "Then go.\n"
        "[image: dusk walk.png]\n");
    EXPECT_EQ(web->evaluateJavaScript("document.title"), "Release notes");
}

TEST_F(FrameRendererTest, RowsHoldingTextFieldsShowThemAndTakeTypedText)
{
    auto name = std::make_shared<kit::TextField>(kit::Rect { 0, 0, 200, 24 });
    name->setPlaceholder("User Name");
    auto password = std::make_shared<kit::TextField>(kit::Rect { 0, 0, 200, 24 });
    password->setSecure(true);
    auto screen = listScreen("Login",
        { { kit::TableControlItem::make("Name", name), kit::TableControlItem::make("Password", password) } }, { "Account" });
    window().setRootViewController(screen);

    // Fields are numbered f1, f2 apart from the row numbers, and an empty field shows its
    // placeholder.
    EXPECT_EQ(frame(),
        "== Account\n"
        "> 1  Name         f1[User Name         ]\n"
        "  2  Password     f2[                  ]\n");

    // Typed into, an empty field still says what it is for.
    EXPECT_EQ(run("field 1"), "");
    // Focusing a field with no text puts the cursor "_" before the placeholder, which stays
    // visible.
    EXPECT_EQ(frame().substr(0, frame().find("\n  2")), "== Account\n> 1  Name         f1[_User Name        ]");

    EXPECT_EQ(run("field 1 demo"), "");
    // Setting a field also focuses it, so the later "type" goes to the password.
    EXPECT_EQ(run("field 2 sample-pass"), "");
    EXPECT_EQ(name->text(), "demo");
    EXPECT_EQ(password->text(), "sample-pass");
    EXPECT_TRUE(password->isFirstResponder());
    // The secure field shows one star per character: "sample-pass" has eleven.
    EXPECT_EQ(frame(),
        "== Account\n"
        "> 1  Name         f1[demo              ]\n"
        "  2  Password     f2[***********_      ]\n");
    // "type" appends to the focused field rather than replacing its text.
    EXPECT_EQ(run("type !"), "");
    EXPECT_EQ(password->text(), "sample-pass!");
    // The refusal names the range of fields that exist.
    EXPECT_EQ(run("field 3 x"), "no field 3 (fields 1 to 2)");
}

TEST_F(FrameRendererTest, ControlRowsShowTheCaptionThenTheControlAtTheRightEdge)
{
    auto thumbnails = std::make_shared<kit::Switch>();
    auto lock = std::make_shared<kit::Switch>();
    auto name = std::make_shared<kit::TextField>(kit::Rect { 0, 0, 200, 24 });
    window().setRootViewController(listScreen("Settings",
        { { kit::TableControlItem::make("Thumbnails from the Forum", thumbnails), kit::TableControlItem::make("Lock Portrait", lock),
            kit::TableControlItem::make("Signature", name), kit::TableCaptionItem::make("Medium", "Font Size") } },
        { "" }));
    // Switches draw as [off] and the caption item's value sits at the right edge; the text field
    // keeps its own width, so its caption is not padded.
    const std::string expected = "> 1  Thumbnails from the Forum   f1[off]\n"
                                 "  2  Lock Portrait               f2[off]\n"
                                 "  3  Signature    f3[                  ]\n"
                                 "  4  Font Size                    Medium\n";
    EXPECT_EQ(frame(), expected);

    // Under an alert the rows keep their places (only the numbers go).
    auto alert = kit::AlertView::make("Saved", "", {}, "OK");
    alert->show();
    const std::string behind = frame();
    // Under the alert the row number and field tag turn to blanks, so the caption and switch keep
    // their columns.
    EXPECT_EQ(behind.substr(0, behind.find('\n')), "     Thumbnails from the Forum     [off]");
    EXPECT_EQ(run("press OK"), "");

    // Only a row too narrow for both shortens the caption.
    presenter_->setColumns(24);
    const std::string narrow = frame();
    // At 24 columns the caption is cut to fit and the switch keeps its full width.
    EXPECT_EQ(narrow.substr(0, narrow.find("  3")), "> 1  Thumbnails… f1[off]\n  2  Lock Portr… f2[off]\n");
}

TEST_F(FrameRendererTest, AnAlertKeepsTypingAwayFromTheFieldBehindItButNotFromItsOwn)
{
    auto name = std::make_shared<kit::TextField>(kit::Rect { 0, 0, 200, 24 });
    window().setRootViewController(listScreen("Login", { { kit::TableControlItem::make("Name", name) } }, { "" }));
    EXPECT_EQ(run("field 1 de"), "");
    auto notice = kit::AlertView::make("Notice", "Read this first.", {}, "OK");
    notice->show();
    // The alert stops typing into the field behind it, so the name stays "de".
    EXPECT_EQ(run("type mo"), "an alert is open: press one of its buttons");
    EXPECT_EQ(name->text(), "de");
    EXPECT_EQ(run("press OK"), "");

    auto prompt = kit::AlertView::make("Password", "", {}, "Cancel", { "OK" });
    prompt->setAlertViewStyle(kit::AlertView::Style::SecureTextInput);
    prompt->show();
    // The prompt's own secure field takes the number f1 while it is open, so "field 1" fills the
    // prompt, not the name field behind.
    EXPECT_EQ(run("field 1 secret"), "");
    EXPECT_EQ(prompt->textField()->text(), "secret");
    EXPECT_EQ(name->text(), "de");
    EXPECT_NE(frame().find("f1[******_"), std::string::npos);
}

TEST_F(FrameRendererTest, AnActionSheetAndAProgressOverlayAreDrawnOnTop)
{
    auto screen = listScreen("Thread", { { kit::TableTextItem::make("First post") } }, { "" });
    window().setRootViewController(screen);
    auto progress = kit::ProgressOverlay::over(screen->view());
    progress->setText("Logging in...");
    progress->show(false);
    // The overlay box is drawn under the screen's rows, and the row keeps its number because the
    // overlay does not take input.
    EXPECT_EQ(frame(),
        "> 1  First post\n"
        "           +---------------+\n"
        "           | Logging in... |\n"
        "           +---------------+\n");

    progress->hide(false);
    auto sheet = kit::ActionSheet::make("Post", {}, "Cancel", "Delete", { "Reply", "Quote" });
    sheet->showInView(screen->view());
    // The destructive button comes first, then the other buttons, then cancel last, so cancel's
    // index is 3.
    EXPECT_EQ(frame(),
        "     First post\n"
        "  +----------------------------------+\n"
        "  | Post                             |\n"
        "  |                                  |\n"
        "  | [1 Delete]                       |\n"
        "  | [2 Reply]                        |\n"
        "  | [3 Quote]                        |\n"
        "  | [4 Cancel]                       |\n"
        "  +----------------------------------+\n");
    EXPECT_EQ(run("cancel"), "");
    EXPECT_EQ(sheet->dismissedButtonIndex(), 3);
}

TEST_F(FrameRendererTest, AProgressOverTheTabsShowsBeforeAndWithTheirScreens)
{
    // A forum signing in at start has no tabs yet: a slow forum must not
    // leave the screen blank.
    auto tabs = std::make_shared<kit::TabBarController>();
    window().setRootViewController(tabs);
    auto progress = kit::ProgressOverlay::over(tabs->view());
    progress->setText("Logging in...");
    progress->show(false);
    EXPECT_NE(frame().find("| Logging in... |"), std::string::npos) << frame();

    // Adding screens later must keep the overlay drawn together with the new screen.
    tabs->setViewControllers({ kit::NavigationController::withRoot(listScreen("Forums", { { kit::TableTextItem::make("General") } }, { "" })) });
    std::string shown = frame();
    EXPECT_NE(shown.find("| Logging in... |"), std::string::npos) << shown;
    EXPECT_NE(shown.find("General"), std::string::npos) << shown;

    progress->hide(false);
    EXPECT_EQ(frame().find("Logging in..."), std::string::npos) << frame();
}

TEST_F(FrameRendererTest, AForumShellWaitingForItsForumSaysSoOverItsTabs)
{
    // A forum that does not answer yet: its shell shows its tabs' screens
    // empty, and only the shell's own box says what it waits for.
    ASSERT_TRUE(cq::DataManager::sharedDataManager().cacheForumInfo(12, "Forum", "https://forum.example.com",
        std::nullopt, std::nullopt));
    // Only the forum shell's route is mapped from the standard table, so opening the address
    // builds just that shell.
    for (const auto& entry : cq::RouteTable::standard())
        if (entry.pattern == "lk://forumTabBar/(initWithForumID:)")
            navigator().map(entry.pattern, entry.factory, entry.kind, entry.transition);
    // Holding keeps the transport's replies back, so the shell stays in its waiting state while
    // the frame is read.
    transport().setHolding(true);
    open("lk://forumTabBar/12");
    EXPECT_NE(frame().find("| Loading..."), std::string::npos) << frame();

    // Holding is turned off before the held replies go out, so the replies sent then are not held
    // again.
    transport().setHolding(false);
    transport().releaseAllHeld();
    EXPECT_EQ(frame().find("Loading..."), std::string::npos) << frame();
}

// A wheel of a few fixed rows.
class Wheel : public kit::PickerViewDataSource, public kit::PickerViewDelegate {
public:
    int numberOfComponentsInPickerView(kit::PickerView&) override { return 1; }
    int pickerViewNumberOfRowsInComponent(kit::PickerView&, int) override { return 3; }
    std::string pickerViewTitleForRow(kit::PickerView&, int row, int) override { return "Section " + std::to_string(row + 1); }
};

TEST_F(FrameRendererTest, ASheetsOwnControlsAreDrawnInItAndCanBeUsed)
{
    auto screen = listScreen("News", { { kit::TableTextItem::make("Article") } }, { "" });
    window().setRootViewController(screen);
    auto sheet = kit::ActionSheet::make("", {}, std::nullopt, std::nullopt);
    auto wheel = std::make_shared<Wheel>();
    auto picker = std::make_shared<kit::PickerView>(kit::Rect { 0, 40, 320, 215 });
    picker->setDataSource(wheel);
    picker->setDelegate(wheel);
    auto done = std::make_shared<kit::SegmentedControl>(std::vector<std::string> { "Done" });
    done->setFrame({ 270, 5, 50, 30 });
    done->setMomentary(true);
    int doneTaps = 0;
    // The target is tied to the wheel and fires on ValueChanged; a momentary segment fires that on
    // every press.
    done->addTarget(wheel, [&](kit::Control&) { ++doneTaps; }, kit::ControlEvent::ValueChanged);
    sheet->contentView()->addSubview(done);
    sheet->contentView()->addSubview(picker);
    sheet->setBounds({ 0, 0, 320, 635 });
    sheet->showInView(screen->view());

    // Inside the sheet the segment is drawn as <Done> and the picker's selected row in braces.
    const auto drawn = frame();
    EXPECT_NE(drawn.find("<Done>"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("{Section 1}"), std::string::npos) << drawn;
    // The picker is field 2 and is set by its row title; "Section 3" is row index 2.
    EXPECT_EQ(run("field 2 Section 3"), "");
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    EXPECT_EQ(run("press Done"), "");
    EXPECT_EQ(doneTaps, 1);
    // A title that no control in the sheet carries is refused by name.
    EXPECT_EQ(run("press Later"), "the menu has no button Later");
}

TEST_F(FrameRendererTest, ARegisteredDrawerDrawsItsViewsInPlaceOfTheirSubviews)
{
    // A drawer returns nullopt for any view it does not draw, so the renderer falls back to its
    // own drawing; for tag 77 its lines replace the view and all its subviews.
    console::ViewRenderers::Registration drawer([](kit::View& view, int width, console::RenderContext& context)
                                                    -> std::optional<std::vector<console::TextLine>> {
        if (view.tag() != 77)
            return std::nullopt;
        console::TextLine line("styled ");
        line.append("bold", console::TextAttr::strong());
        // addLink gives back the number the frame shows for the link, 1 here as the first link of
        // the frame.
        const int n = context.addLink("lk://threadTableView/5");
        line.append(" link[" + std::to_string(n) + "] in " + std::to_string(width));
        return std::vector<console::TextLine> { line };
    });
    auto screen = std::make_shared<kit::ViewController>();
    auto styled = std::make_shared<kit::View>(kit::Rect { 0, 0, 320, 100 });
    styled->setTag(77);
    styled->addSubview(std::make_shared<kit::Label>("hidden inside", kit::Font::system(14)));
    screen->view()->addSubview(styled);
    window().setRootViewController(screen);

    // The label inside the tagged view is not drawn, since the drawer took the whole view.
    EXPECT_EQ(frame(), "styled bold link[1] in 35\n");
    ASSERT_EQ(presenter_->frame().links.size(), 1u);
    EXPECT_EQ(presenter_->frame().links[0].url, "lk://threadTableView/5");
}

TEST_F(FrameRendererTest, AdViewsDrawAsLabelledBoxesOfWhatTheyWouldShow)
{
    // Installing the ad drawers lets ad views draw as described boxes instead of their subviews.
    console::AdDrawers::install();
    auto screen = std::make_shared<kit::ViewController>();
    auto banner = std::make_shared<kit::AdMobBannerView>(kit::AdMobBannerView::kBannerSize);
    banner->setAdUnitID("unit-7");
    banner->loadRequest();
    screen->view()->addSubview(banner);
    window().setRootViewController(screen);

    // The box shows the unit, the banner's size in points and how many loadRequest calls it has
    // had.
    EXPECT_EQ(frame(),
        "+- AdMob banner ------------------+\n"
        "| unit unit-7                     |\n"
        "| 320 x 50, 1 request(s)          |\n"
        "+---------------------------------+\n");
}

TEST(TextLineTest, CutsAndOverlaysKeepColumnsAcrossWideCharacters)
{
    console::TextLine line("ab\xE5\xAD\x97" "cd"); // "ab字cd": 6 columns
    EXPECT_EQ(line.width(), 6);
    // The wide character takes columns 2 and 3; a slice from column 1 of width 2 cuts it in half,
    // and the half comes out as a blank.
    EXPECT_EQ(line.slice(1, 2).plain(), "b ");
    EXPECT_EQ(line.slice(3, 3).plain(), " cd");
    // Cutting to four columns keeps the columns exact: the split wide character becomes a blank,
    // and the last column marks the cut with "~".
    EXPECT_EQ(line.clipped(4).plain(), "ab ~");
    // Overlaying past the end pads with blanks up to column 8.
    line.overlay(8, console::TextLine("x"));
    EXPECT_EQ(line.plain(), "ab\xE5\xAD\x97" "cd  x");
}

TEST(TextLineTest, TextFromOutsideCannotSteerTheTerminal)
{
    // An escape sequence, a C1 control sequence introducer and a stray byte.
    const std::string hostile = "a\x1B[2Jb\xC2\x9B" "31mc\x9B" "d\te";
    // The escape byte, the control introducer and the tab each become one blank, so the text after
    // them shows but can no longer act as a command.
    EXPECT_EQ(console::TextLine(hostile).plain(), "a [2Jb 31mc\xEF\xBF\xBD" "d e");
}

TEST(TextLineTest, OutsideNamesCannotReorderTheirLineAndBodiesKeepTheirWritersMarks)
{
    // What a title, a name, a picture's name or the status line shows, and
    // what a post's body shows.
    struct Case {
        const char* what;
        std::string text;
        std::string line;
        std::string body;
    };
    const std::string hebrew = "\u05E9\u05DC\u05D5\u05DD";
    // A plain line drops every direction control and mark; a body keeps the marks (left-to-right,
    // right-to-left and Arabic letter marks) but still drops overrides, embeddings and isolates.
    // Controls become blanks in both.
    const Case cases[] = {
        { "override", "Picture: x\u202Egnp.evil.png", "Picture: xgnp.evil.png", "Picture: xgnp.evil.png" },
        { "embeddings", "\u202Aa\u202Bb\u202Cc\u202Dd", "abcd", "abcd" },
        { "isolates", "\u2066a\u2067b\u2068c\u2069", "abc", "abc" },
        { "marks", "Ann\u200E\u200F\u061C (5)", "Ann (5)", "Ann\u200E\u200F\u061C (5)" },
        { "right-to-left text stays", hebrew + "\u200F!", hebrew + "!", hebrew + "\u200F!" },
        { "controls as before", "a\x1B[2Jb", "a [2Jb", "a [2Jb" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(console::TextLine(c.text).plain(), c.line);
        console::TextLine body;
        body.appendBody(c.text);
        EXPECT_EQ(body.plain(), c.body);
        // A body's line keeps its marks where the frame places it.
        console::TextLine framed("> ");
        // Slicing the whole body and appending it must keep its marks, as the frame does when
        // placing a body's line.
        framed.append(body.slice(0, body.width()));
        EXPECT_EQ(framed.plain(), "> " + c.body);
    }
}

TEST(HtmlTextTest, RelativeLinksResolveAgainstThePage)
{
    const std::string base = "http://forum.test/help/index.html";
    // Each href resolves against the page address as a browser would; a fragment on its own
    // resolves to "", so it gives no link.
    const std::pair<std::string, std::string> cases[] = {
        { "faq.html", "http://forum.test/help/faq.html" },
        { "/colloquo/ad.php", "http://forum.test/colloquo/ad.php" },
        { "//cdn.test/x.png", "http://cdn.test/x.png" },
        { "https://other.test/", "https://other.test/" },
        { "lk://threadTableView/5", "lk://threadTableView/5" },
        { "?page=2", "http://forum.test/help/index.html?page=2" },
        { "../up.html", "http://forum.test/up.html" },
        { "#top", "" },
    };
    for (const auto& [href, resolved] : cases)
        EXPECT_EQ(console::HtmlText::resolve(base, href), resolved) << href;

    // A page's <base> moves where its links point.
    const auto page = console::HtmlText::parse(
        R"(<html><head><base href="/docs/v2/"></head><body><a href="../faq.html">FAQ</a></body></html>)", base);
    ASSERT_FALSE(page.paragraphs().empty());
    // The base "/docs/v2/" resolves against the page first, then "../faq.html" goes up one level
    // from it to /docs/faq.html.
    EXPECT_EQ(page.paragraphs()[0][0].href, "http://forum.test/docs/faq.html");
}

TEST_F(FrameRendererTest, OnTheTabletAPopoversListTakesTheNumbersFromTheScreenBelow)
{
    // The device idiom is set before the window is rebuilt, and a new presenter is made on the new
    // shared window.
    kit::Device::current().idiom = kit::Idiom::Tablet;
    kit::Window::resetShared();
    presenter_ = std::make_unique<console::Presenter>(kit::Window::shared());
    presenter_->setColumns(40);
    kit::Window::shared()->makeKeyAndVisible();
    auto screen = listScreen("Thread", { { kit::TableTextItem::make("First post") } }, { "" });
    kit::Window::shared()->setRootViewController(screen);
    auto choices = listScreen("Sort", { { kit::TableTextItem::make("Newest"), kit::TableTextItem::make("Oldest") } }, { "" });
    auto popover = kit::Popover::make(kit::NavigationController::withRoot(choices));
    popover->presentFromRect({ 0, 0, 10, 10 }, screen->view(), false);

    // The tablet's points are narrower columns: the labels start at the edge.
    EXPECT_EQ(frame(),
        "    First post\n"
        "  +----------------------------------+\n"
        "  |               Sort               |\n"
        "  | -------------------------------- |\n"
        "  | > 1 Newest                       |\n"
        "  |   2 Oldest                       |\n"
        "  +----------------------------------+\n");
    EXPECT_EQ(run("down"), "");
    EXPECT_NE(frame().find("> 2 Oldest"), std::string::npos);
    // Cancel dismisses the popover, and the screen below gets its number and cursor back.
    EXPECT_EQ(run("cancel"), "");
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(frame(), "> 1 First post\n");
}

TEST_F(FrameRendererTest, AWindowWithoutAScreenSaysSo)
{
    EXPECT_EQ(frame(), "Nothing to show yet.\n");
}

class RecordingComposerDelegate : public kit::MessageControllerDelegate {
public:
    // Keeps each field's text in the order the controller passes them, so the test can check what
    // was sent.
    void composeController(kit::MessageController&, const std::vector<std::shared_ptr<kit::MessageField>>& fields) override
    {
        for (const auto& f : fields)
            sent.push_back(f->text());
    }
    std::vector<std::string> sent;
};

TEST_F(FrameRendererTest, TheComposerShowsItsFieldsAndSendsWhatWasTyped)
{
    window().setRootViewController(listScreen("Messages", {}, {}));
    auto composer = std::make_shared<kit::MessageController>();
    auto delegate = std::make_shared<RecordingComposerDelegate>();
    composer->setDelegate(delegate);
    composer->setFields({ kit::MessageField::recipients("To", true), kit::MessageField::subject("Subject", true) });
    window().rootViewController()->presentModalViewController(kit::NavigationController::withRoot(composer), false);
    runUntilIdle();

    EXPECT_EQ(run("field 1 demo"), "");
    EXPECT_EQ(run("field 2 Hello"), "");
    // The body is still empty, so send is refused and the delegate gets nothing.
    EXPECT_EQ(run("send"), "nothing to send yet: fill in every field and the text");
    // The body is field 3, after the two header fields.
    EXPECT_EQ(run("field 3 First line"), "");
    // The subject typed in takes the title's place in the bar.
    EXPECT_EQ(frame(),
        "[Cancel]         Hello            [Send]\n"
        "----------------------------------------\n"
        "To:      f1[demo                  ]\n"
        "Subject: f2[Hello                 ]\n"
        "f3| First line_\n");
    EXPECT_EQ(run("send"), "");
    EXPECT_EQ(delegate->sent, (std::vector<std::string> { "demo", "Hello", "First line" }));
    // Pressed again while it goes: said so, and nothing goes twice.
    EXPECT_EQ(run("send"), "already sending...");
    EXPECT_EQ(delegate->sent.size(), 3u);
}

}
