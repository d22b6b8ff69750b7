/*
 * Tests for the order of view-controller lifecycle callbacks under navigation stacks, modal
 * presentation, tab switching, customizing and rotation, all inside the shared Window. Each Screen
 * appends "name event" to one log shared by every screen in a test, so a test compares the exact
 * interleaving across screens. The fixture resets the shared window and device before each test.
 * show() installs a root, makes the window visible and clears the log, so each expectation lists
 * only the calls caused by the step under test.
 */
#include "kit/base/Device.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kit;

namespace {

using Log = std::vector<std::string>;

// A screen that writes each lifecycle call into a shared log.
class Screen : public ViewController {
public:
    Screen(std::string name, std::shared_ptr<Log> log)
        : name_(std::move(name))
        , log_(std::move(log))
    {
    }
    // Logs before calling the base loadView, so "load" always appears ahead of "didLoad" for the
    // same screen.
    void loadView() override
    {
        log_->push_back(name_ + " load");
        ViewController::loadView();
    }
    void viewDidLoad() override { log_->push_back(name_ + " didLoad"); }
    void viewWillAppear(bool) override { log_->push_back(name_ + " willAppear"); }
    void viewDidAppear(bool) override { log_->push_back(name_ + " didAppear"); }
    void viewWillDisappear(bool) override { log_->push_back(name_ + " willDisappear"); }
    void viewDidDisappear(bool) override { log_->push_back(name_ + " didDisappear"); }

private:
    std::string name_;
    std::shared_ptr<Log> log_;
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Window and Device are shared singletons, so they are reset to keep one test's root
        // controllers, modals and orientation out of the next.
        Window::resetShared();
        Device::resetCurrent();
    }
    void TearDown() override { Window::resetShared(); }

    // Every screen made this way writes into the fixture's single log, so one vector captures the
    // calls of all screens in order.
    std::shared_ptr<Screen> screen(const std::string& name) { return std::make_shared<Screen>(name, log); }
    // Shows `root` in the window and forgets the calls that took.
    void show(const std::shared_ptr<ViewController>& root)
    {
        Window::shared()->setRootViewController(root);
        Window::shared()->makeKeyAndVisible();
        log->clear();
    }

    std::shared_ptr<Log> log = std::make_shared<Log>();
};

TEST_F(LifecycleTest, ShowingTheRootLoadsItsViewOnceThenAppears)
{
    auto a = screen("a");
    auto nav = NavigationController::withRoot(a);
    Window::shared()->setRootViewController(nav);
    // Setting the root runs no callbacks. Loading and appearing wait for makeKeyAndVisible.
    EXPECT_TRUE(log->empty()) << "nothing shows before the window does";
    Window::shared()->makeKeyAndVisible();
    nav->disappear(false);
    nav->appear(false);
    // The view is loaded once. The second appearance repeats willAppear and didAppear without
    // another load.
    EXPECT_EQ(*log, (Log { "a load", "a didLoad", "a willAppear", "a didAppear", "a willDisappear", "a didDisappear",
                         "a willAppear", "a didAppear" }));
}

// Each row sets up the stack a, b, c with only c ever shown, then compares the calls one action
// causes. Whenever the top changes, the order is: the new screen's load and didLoad, old
// willDisappear, new willAppear, old didDisappear, new didAppear.
TEST_F(LifecycleTest, PushPopAndPopToCallOnlyTheOldAndNewTopInThePlatformOrder)
{
    struct Case {
        const char* name;
        std::function<void(NavigationController&, std::vector<std::shared_ptr<Screen>>&)> action;
        Log expected;
    };
    const std::vector<Case> cases = {
        { "push", [](auto& nav, auto& s) { nav.pushViewController(s[3], true); },
            { "d load", "d didLoad", "c willDisappear", "d willAppear", "c didDisappear", "d didAppear" } },
        { "pop", [](auto& nav, auto&) { nav.popViewController(true); },
            { "b load", "b didLoad", "c willDisappear", "b willAppear", "c didDisappear", "b didAppear" } },
        { "pop to root skips the middle", [](auto& nav, auto&) { nav.popToRootViewController(false); },
            { "a load", "a didLoad", "c willDisappear", "a willAppear", "c didDisappear", "a didAppear" } },
        { "pop to the top changes nothing", [](auto& nav, auto& s) { nav.popToViewController(s[2].get(), false); }, {} },
        { "set with the same top changes nothing", [](auto& nav, auto& s) { nav.setViewControllers({ s[0], s[2] }, false); }, {} },
        { "set with a new top", [](auto& nav, auto& s) { nav.setViewControllers({ s[0], s[3] }, false); },
            { "d load", "d didLoad", "c willDisappear", "d willAppear", "c didDisappear", "d didAppear" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the window per row keeps the previous row's stack from remaining the window's
        // root.
        Window::resetShared();
        std::vector<std::shared_ptr<Screen>> s { screen("a"), screen("b"), screen("c"), screen("d") };
        auto nav = NavigationController::withRoot(s[0]);
        nav->pushViewController(s[1], false);
        nav->pushViewController(s[2], false);
        // b and a were pushed under c before the stack was shown, so their views are not loaded
        // yet. That is why the pop rows begin with "load".
        show(nav);
        c.action(*nav, s);
        EXPECT_EQ(*log, c.expected);
    }
}

// The calls change the stack's contents and record the last operation and its animated flag, but
// run no lifecycle callbacks because the stack is not shown.
TEST_F(LifecycleTest, ChangesToAStackThatIsNotShownMakeNoCalls)
{
    auto nav = NavigationController::withRoot(screen("a"));
    nav->pushViewController(screen("b"), true);
    nav->popViewController(true);
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(nav->lastOperation(), NavigationController::Operation::Pop);
    EXPECT_TRUE(nav->lastAnimated());
}

TEST_F(LifecycleTest, APushIsRefusedForAScreenAlreadyOnAStack)
{
    auto a = screen("a");
    auto b = screen("b");
    auto nav = NavigationController::withRoot(a);
    auto other = NavigationController::withRoot(b);
    // a is this stack's root and b is the other stack's root, so both pushes are refused. Pushing
    // the other navigation controller itself or null is refused too, and the stack keeps its
    // single screen.
    EXPECT_FALSE(nav->pushViewController(a, true));
    EXPECT_FALSE(nav->pushViewController(b, true));
    EXPECT_FALSE(nav->pushViewController(other, true));
    EXPECT_FALSE(nav->pushViewController(nullptr, true));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(b->navigationController(), other);

    // Once popped, the screen is free to go elsewhere.
    auto c = screen("c");
    nav->pushViewController(c, false);
    // Popping clears c's navigationController, which is what lets the other stack accept it.
    EXPECT_EQ(nav->popViewController(false), c);
    EXPECT_EQ(c->navigationController(), nullptr);
    EXPECT_TRUE(other->pushViewController(c, false));
    EXPECT_EQ(nav->popViewController(false), nullptr) << "the root never pops";
}

TEST_F(LifecycleTest, AModalScreenHidesTheScreenBelowUntilDismissed)
{
    auto a = screen("a");
    show(NavigationController::withRoot(a));
    auto m = screen("m");
    auto modalNav = NavigationController::withRoot(m);
    a->presentModalViewController(modalNav, true);
    // Presenting follows the same order as a push: the modal stack's top, m, loads first, then the
    // presenter and m swap with the interleaved will and did calls.
    EXPECT_EQ(*log, (Log { "m load", "m didLoad", "a willDisappear", "m willAppear", "a didDisappear", "m didAppear" }));
    EXPECT_EQ(a->modalViewController(), modalNav);
    EXPECT_EQ(modalNav->parentViewController(), a);

    // Asked of the screen inside the modal stack, the whole stack goes.
    log->clear();
    // Dismissing from m, the modal stack's root, closes the whole modal stack and clears the
    // window's list of modal controllers.
    m->dismissModalViewController(true);
    EXPECT_EQ(*log, (Log { "m willDisappear", "a willAppear", "m didDisappear", "a didAppear" }));
    EXPECT_TRUE(Window::shared()->modalViewControllers().empty());
    EXPECT_EQ(a->modalViewController(), nullptr);
}

TEST_F(LifecycleTest, DismissingAMiddleModalTakesTheOnesAboveWithIt)
{
    auto a = screen("a");
    show(a);
    auto m1 = screen("m1");
    auto m2 = screen("m2");
    a->presentModalViewController(m1, false);
    m1->presentModalViewController(m2, false);
    log->clear();
    // Only the visible top, m2, and the screen coming back, a, get callbacks. m1 was covered and
    // receives none.
    a->dismissModalViewController(false);
    EXPECT_EQ(*log, (Log { "m2 willDisappear", "a willAppear", "m2 didDisappear", "a didAppear" }));
    EXPECT_TRUE(Window::shared()->modalViewControllers().empty());

    // A modal screen whose presenter is gone can still close itself.
    auto presenter = screen("p");
    auto orphan = screen("o");
    presenter->presentModalViewController(orphan, false);
    // orphan is already presented by p, so a second presentation by a is ignored.
    a->presentModalViewController(orphan, false);
    EXPECT_EQ(a->modalViewController(), nullptr) << "a screen already up is not presented twice";
    // Dropping the last outside reference to the presenter does not prevent orphan from closing
    // itself.
    presenter.reset();
    orphan->dismissModalViewController(false);
    EXPECT_TRUE(Window::shared()->modalViewControllers().empty());
}

TEST_F(LifecycleTest, AFormSheetOnTheTabletLeavesTheScreenBelowShown)
{
    // On a tablet a form sheet leaves the presenting screen on view, so a gets no disappear or
    // appear calls and the log holds only the sheet's own calls.
    Device::current().idiom = Idiom::Tablet;
    auto a = screen("a");
    show(a);
    auto sheet = screen("s");
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    a->presentModalViewController(sheet, true);
    sheet->dismissModalViewController(true);
    EXPECT_EQ(*log, (Log { "s load", "s didLoad", "s willAppear", "s didAppear", "s willDisappear", "s didDisappear" }));
}

TEST_F(LifecycleTest, SwitchingTabsMovesAppearanceAndTheVisibleNavigationController)
{
    auto home = screen("home");
    auto root = NavigationController::withRoot(home);
    auto tabs = std::make_shared<TabBarController>();
    auto navA = NavigationController::withRoot(screen("a"));
    auto navB = NavigationController::withRoot(screen("b"));
    tabs->setViewControllers({ navA, navB });
    show(root);
    // Pushing the tab controller shows its selected tab's top screen, so a, not the tab
    // controller, loads and appears in place of home.
    root->pushViewController(tabs, true);
    EXPECT_EQ(*log, (Log { "a load", "a didLoad", "home willDisappear", "a willAppear", "home didDisappear", "a didAppear" }));
    // visibleNavigationController looks through the tab controller to the selected tab's own stack
    // instead of returning the root stack.
    EXPECT_EQ(Window::shared()->visibleNavigationController(), navA);

    log->clear();
    tabs->setSelectedIndex(1);
    EXPECT_EQ(*log, (Log { "b load", "b didLoad", "a willDisappear", "b willAppear", "a didDisappear", "b didAppear" }));
    EXPECT_EQ(Window::shared()->visibleNavigationController(), navB);
    EXPECT_EQ(navB->topViewController()->tabBarController(), tabs);

    // A modal screen above everything wins; a plain one offers no stack to push on.
    auto modal = NavigationController::withRoot(screen("m"));
    navB->topViewController()->presentModalViewController(modal, false);
    EXPECT_EQ(Window::shared()->visibleNavigationController(), modal);
    modal->dismissModalViewController(false);
    // When the top modal is a plain screen, there is no stack to return, even though navB's stack
    // is still underneath.
    navB->topViewController()->presentModalViewController(screen("plain"), false);
    EXPECT_EQ(Window::shared()->visibleNavigationController(), nullptr);
}

TEST_F(LifecycleTest, SwitchingTabsTakesTheKeyboardFromTheTabLeftOnly)
{
    auto tabs = std::make_shared<TabBarController>();
    auto a = screen("a");
    auto b = screen("b");
    tabs->setViewControllers({ NavigationController::withRoot(a), NavigationController::withRoot(b) });
    show(tabs);
    // A field above the tabs (a prompt's) keeps the keyboard.
    auto above = std::make_shared<TextField>();
    // This field sits directly in the window, not in any tab's view.
    Window::shared()->addSubview(above);
    ASSERT_TRUE(above->becomeFirstResponder());
    tabs->setSelectedIndex(1);
    EXPECT_TRUE(above->isFirstResponder());

    tabs->setSelectedIndex(0);
    auto reason = std::make_shared<TextField>();
    a->view()->addSubview(reason);
    ASSERT_TRUE(reason->becomeFirstResponder());
    reason->setText("Spam");
    // Leaving tab a resigns the field inside a's view, so nothing is first responder afterwards,
    // and the text typed into it is kept.
    tabs->setSelectedIndex(1);
    EXPECT_EQ(View::firstResponder(), nullptr);
    EXPECT_EQ(reason->text(), "Spam");
}

TEST_F(LifecycleTest, TheBottomBarHidesWhilePushedScreensAskForIt)
{
    auto nav = NavigationController::withRoot(screen("a"));
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({ nav });
    EXPECT_FALSE(tabs->isTabBarHidden());
    auto b = screen("b");
    b->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(b, false);
    // The tab bar hides while b, which asks for that, is top of the selected tab's stack, and
    // comes back once b is popped.
    EXPECT_TRUE(tabs->isTabBarHidden());
    nav->popViewController(false);
    EXPECT_FALSE(tabs->isTabBarHidden());
}

class CustomizingDelegate : public TabBarControllerDelegate {
public:
    void tabBarControllerDidEndCustomizingViewControllers(TabBarController&, const std::vector<std::shared_ptr<ViewController>>& vcs,
        bool changed) override
    {
        // Stores the screen count and the changed flag of each customizing session that ended.
        ends.push_back({ vcs.size(), changed });
    }
    std::vector<std::pair<std::size_t, bool>> ends;
};

TEST_F(LifecycleTest, TheUsersReorderingReportsWhetherTheOrderChangedAndKeepsTheSelectedScreen)
{
    auto tabs = std::make_shared<TabBarController>();
    auto a = screen("a"), b = screen("b"), c = screen("c");
    tabs->setViewControllers({ a, b, c });
    tabs->setSelectedIndex(2);
    auto delegate = std::make_shared<CustomizingDelegate>();
    tabs->setDelegate(delegate);

    tabs->beginCustomizing();
    // A session that ends with no reordering reports {3, false}.
    tabs->endCustomizing();
    // customize() reports {3, true} for a reorder of the same three screens. A list that is
    // missing a screen is refused with no delegate call, which is why only two entries are
    // recorded.
    EXPECT_TRUE(tabs->customize({ c, a, b }));
    EXPECT_FALSE(tabs->customize({ c, a })) << "not the same screens";
    EXPECT_EQ(delegate->ends, (std::vector<std::pair<std::size_t, bool>> { { 3, false }, { 3, true } }));
    EXPECT_EQ(tabs->selectedViewController(), c);
    // The selection moves with c to its new index 0 instead of staying at index 2.
    EXPECT_EQ(tabs->selectedIndex(), 0);
}

class RotatingScreen : public ViewController {
public:
    // Accepts every orientation except upside-down portrait, and counts each finished rotation.
    bool shouldAutorotateToInterfaceOrientation(Orientation o) override { return o != Orientation::PortraitUpsideDown; }
    void didRotateFromInterfaceOrientation(Orientation) override { ++rotations; }
    int rotations = 0;
};

TEST_F(LifecycleTest, RotationAsksTheVisibleScreensAndTellsThemAfterwards)
{
    auto screen = std::make_shared<RotatingScreen>();
    show(NavigationController::withRoot(screen));
    // rotateTo asks the visible screen. A refusal returns false and leaves the orientation, the
    // rotation count and the frame unchanged.
    EXPECT_FALSE(Window::shared()->rotateTo(Orientation::PortraitUpsideDown));
    EXPECT_TRUE(Window::shared()->rotateTo(Orientation::LandscapeLeft));
    EXPECT_EQ(Device::current().orientation, Orientation::LandscapeLeft);
    EXPECT_EQ(screen->rotations, 1);
    // After an accepted rotation the window frame's width matches the device's screen size for the
    // new orientation.
    EXPECT_EQ(Window::shared()->frame().width, Device::current().screenSize().width);
}

}
