/*
 * Covers controls and views without a screen. Target-action reaches only live targets on enabled,
 * visible controls, and button titles fall back to Normal. Text fields ask their delegate before
 * beginning, changing, ending and returning, and they hand focus over only when the current field
 * agrees. Also covered are a web view's load policy, a momentary segmented control, the
 * application's counted network indicator and URL opening, and view trees that own their subviews.
 * The window and application singletons are reset before each test.
 */
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/TextField.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kit;

namespace {

using Log = std::vector<std::string>;

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Window::resetShared();
        Application::resetShared();
    }
    void TearDown() override { Window::resetShared(); }
};

// Counts taps; it is held by a shared_ptr so the tests can release it and check that delivery
// stops.
struct Target {
    void tapped() { ++taps; }
    int taps = 0;
};

TEST_F(ControlsTest, ActionsReachTheirTargetOnlyWhileItLivesAndTheControlCanBeTapped)
{
    auto button = std::make_shared<Button>();
    auto target = std::make_shared<Target>();
    button->addTarget(target, &Target::tapped);
    // sendAction reports whether the control could be tapped, not whether anyone heard it.
    EXPECT_TRUE(button->sendAction());
    button->setEnabled(false);
    EXPECT_FALSE(button->sendAction());
    button->setEnabled(true);
    auto parent = std::make_shared<View>();
    parent->addSubview(button);
    // Hiding the parent is enough; the button's own hidden state is unchanged.
    parent->setHidden(true);
    EXPECT_FALSE(button->sendAction()) << "a button under a hidden view cannot be tapped";
    parent->setHidden(false);
    // Only the first sendAction reached the target, since the disabled and hidden attempts were
    // refused.
    EXPECT_EQ(target->taps, 1);

    target.reset();
    // Once its target is gone, the TouchUpInside action no longer counts.
    EXPECT_EQ(button->actionCount(ControlEvent::TouchUpInside), 0u);
    EXPECT_TRUE(button->sendAction()) << "the tap lands, nobody hears it";

    auto item = BarButtonItem::withSystemItem(BarButtonItem::SystemItem::Reply);
    auto itemTarget = std::make_shared<Target>();
    item->setTarget(itemTarget, &Target::tapped);
    EXPECT_TRUE(item->sendAction());
    item->setEnabled(false);
    EXPECT_FALSE(item->sendAction());
    item->setEnabled(true);
    itemTarget.reset();
    // Unlike the button, a bar item whose target is gone reports false.
    EXPECT_FALSE(item->sendAction());
    // describe shows a system item by its name in brackets.
    EXPECT_EQ(item->describe(), "[Reply]");
}

TEST_F(ControlsTest, ButtonTitlesFallBackToTheNormalState)
{
    Button b;
    b.setTitle("Next");
    b.setTitle("Pressed", ControlState::Highlighted);
    // Selected has no title of its own, so it falls back to Normal.
    EXPECT_EQ(b.title(ControlState::Selected), "Next");
    EXPECT_EQ(b.title(ControlState::Highlighted), "Pressed");
    b.setTitle(std::nullopt, ControlState::Normal);
    // With Normal cleared as well, the fallback yields an empty string.
    EXPECT_EQ(b.title(ControlState::Selected), "");
}

class FieldRecorder : public TextFieldDelegate {
public:
    // Each hook logs its name; the comma operator logs first and then returns the flag.
    bool textFieldShouldBeginEditing(TextField&) override { return log.push_back("shouldBegin"), allowBegin; }
    void textFieldDidBeginEditing(TextField&) override { log.push_back("didBegin"); }
    bool textFieldShouldEndEditing(TextField&) override { return log.push_back("shouldEnd"), allowEnd; }
    void textFieldDidEndEditing(TextField&) override { log.push_back("didEnd"); }
    bool textFieldShouldChangeCharacters(TextField&, std::size_t, std::size_t, const std::string& s) override
    {
        log.push_back("change " + s);
        // Refuses only the "!" insertion, so that text never lands.
        return s != "!";
    }
    // Returning false means Return only asks and does nothing more.
    bool textFieldShouldReturn(TextField&) override { return log.push_back("return"), false; }
    Log log;
    bool allowBegin = true;
    bool allowEnd = true;
};

TEST_F(ControlsTest, TextFieldsAskTheirDelegateAndPassFocusBetweenThem)
{
    auto user = std::make_shared<TextField>();
    auto pass = std::make_shared<TextField>();
    auto d = std::make_shared<FieldRecorder>();
    user->setDelegate(d);
    pass->setDelegate(d);

    // type starts editing first, which is why the log opens with shouldBegin and didBegin before
    // the change.
    EXPECT_TRUE(user->type("bob"));
    // A refused change returns false and leaves the text as it was.
    EXPECT_FALSE(user->type("!"));
    EXPECT_FALSE(user->pressReturn());
    EXPECT_EQ(user->text(), "bob");
    EXPECT_EQ(d->log, (Log { "shouldBegin", "didBegin", "change bob", "change !", "return" }));

    // The user name refuses to let go: the password cannot take focus.
    d->log.clear();
    d->allowEnd = false;
    // The focused field is asked to end first; when it refuses, focus stays put and pass is never
    // asked to begin.
    EXPECT_FALSE(pass->becomeFirstResponder());
    EXPECT_TRUE(user->isFirstResponder());
    d->allowEnd = true;
    EXPECT_TRUE(pass->becomeFirstResponder());
    // There are two shouldEnd entries, one from the refused attempt and one from the accepted
    // attempt, which is then followed by didEnd and the new field's begin calls.
    EXPECT_EQ(d->log, (Log { "shouldEnd", "shouldEnd", "didEnd", "shouldBegin", "didBegin" }));
    EXPECT_EQ(View::firstResponder(), pass);

    pass->setSecure(true);
    // The text ends in a multi-byte UTF-8 sequence, and deleteBackward removes all of its bytes
    // rather than just one.
    pass->type("s\xC3\xA9");
    EXPECT_TRUE(pass->deleteBackward());
    EXPECT_EQ(pass->text(), "s") << "deletes a whole character";
}

class LinkPolicy : public WebViewDelegate {
public:
    bool webViewShouldStartLoad(WebView&, const std::string& url, NavigationType type) override
    {
        asked.push_back(url);
        // Allows every load except a tapped link.
        return type != NavigationType::LinkClicked;
    }
    Log asked;
};

TEST_F(ControlsTest, AWebViewRecordsWhatItShowsAndLetsItsDelegateRefuseLinks)
{
    auto web = std::make_shared<WebView>();
    auto policy = std::make_shared<LinkPolicy>();
    web->setDelegate(policy);
    // An allowed HTML load returns true and records its base URL as the request URL.
    EXPECT_TRUE(web->loadHTMLString("<p>rules</p>", "https://forum.example/"));
    EXPECT_EQ(web->requestURL(), "https://forum.example/");
    EXPECT_EQ(web->html(), "<p>rules</p>");
    EXPECT_FALSE(web->tapLink("https://elsewhere.example/x"));
    EXPECT_EQ(web->html(), "<p>rules</p>") << "a refused link changes nothing";
    EXPECT_TRUE(web->loadRequest("https://forum.example/a"));
    // loadRequest leaves the view loading until finishLoad is called.
    EXPECT_TRUE(web->isLoading());
    web->finishLoad();
    EXPECT_FALSE(web->isLoading());
    // The delegate is asked about every navigation, including the HTML string's base URL and the
    // refused link.
    EXPECT_EQ(policy->asked, (Log { "https://forum.example/", "https://elsewhere.example/x", "https://forum.example/a" }));
}

TEST_F(ControlsTest, AMomentarySegmentShowsItsIndexOnlyWhileItsActionsRun)
{
    auto segments = std::make_shared<SegmentedControl>(std::vector<std::string> { "Profile", "Photos" });
    segments->setMomentary(true);
    // Starts at a value that the action must overwrite.
    int seen = -2;
    segments->addAction([&seen](Control& c) { seen = static_cast<SegmentedControl&>(c).selectedSegmentIndex(); },
        ControlEvent::ValueChanged);
    EXPECT_TRUE(segments->tapSegment(1));
    EXPECT_EQ(seen, 1);
    // After its actions have run, a momentary control clears its selection back to noSegment.
    EXPECT_EQ(segments->selectedSegmentIndex(), SegmentedControl::noSegment);
}

TEST_F(ControlsTest, TheNetworkIndicatorShowsUntilTheLastRequestEnds)
{
    auto& app = Application::shared();
    // Begins and ends are counted: two begins need two ends, and an extra end is ignored rather
    // than taking the count below zero, so one later begin shows the indicator again.
    app.beginNetworkActivity();
    app.beginNetworkActivity();
    app.endNetworkActivity();
    EXPECT_TRUE(app.isNetworkActivityIndicatorVisible());
    app.endNetworkActivity();
    app.endNetworkActivity();
    EXPECT_FALSE(app.isNetworkActivityIndicatorVisible());
    app.beginNetworkActivity();
    EXPECT_TRUE(app.isNetworkActivityIndicatorVisible()) << "an extra end does not go below zero";

    EXPECT_TRUE(app.openURL("https://forum.example/t/1"));
    // A string without a scheme is refused and is not recorded.
    EXPECT_FALSE(app.openURL("no scheme here"));
    EXPECT_EQ(app.openedURLs(), (Log { "https://forum.example/t/1" }));
}

TEST_F(ControlsTest, ViewsOwnTheirSubviewsAndFindThemByTag)
{
    auto root = std::make_shared<View>(Rect { 0, 0, 320, 480 });
    auto box = std::make_shared<View>(Rect { 0, 0, 320, 40 });
    auto label = std::make_shared<Label>(Rect { 10, 10, 300, 20 });
    label->setText("Loading...");
    label->setTag(860);
    root->addSubview(box);
    box->addSubview(label);
    // Adding root under its own descendant would make a cycle, so it is refused and the tree stays
    // as describe shows.
    box->addSubview(root); // a cycle is refused
    EXPECT_EQ(root->viewWithTag(860), label);
    EXPECT_EQ(label->superview(), box);
    // describe indents two spaces per level and lists the frame, then the tag and text where set.
    EXPECT_EQ(root->describe(), "View (0, 0, 320, 480)\n  View (0, 0, 320, 40)\n    Label (10, 10, 300, 20) tag=860 \"Loading...\"\n");

    // Adding the label to another parent takes it out of its old one.
    root->addSubview(label); // moves it
    EXPECT_TRUE(box->subviews().empty());
    EXPECT_EQ(label->superview(), root);
    std::weak_ptr<View> weakLabel = label;
    label->removeFromSuperview();
    // After removal the test's pointer is the last owner, so releasing it destroys the label.
    label.reset();
    EXPECT_TRUE(weakLabel.expired());
}

}
