/*
 * Carries out the console's screen actions on the kit views: going back, choosing tabs, pressing
 * the buttons of an alert, a menu or the frame, sending, picking a picture file, handing a page to
 * the browser, opening addresses and closing what is on top. Each action returns a string, empty
 * when it worked and otherwise the sentence to say. Most actions first return actions_.blocked()'s
 * reason when it has one. Actions that take screens away hand actions_.guard().leave the screens
 * that would go, together with a closure that does the step. The closures hold only weak pointers
 * and lock them again when they run, so a target that is gone yields a message or nothing.
 */
#include "console/input/ScreenActions.h"

#include "console/input/ConsoleActions.h"
#include "console/presenter/Presenter.h"

#include "kit/base/Localization.h"
#include "kit/base/Text.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/MailComposeViewController.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/Popover.h"
#include "kit/ui/PostController.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabStrip.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/Window.h"

#include "core/DataManager.h"
#include "core/LKWebController.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace console {

namespace {

// A bar button, or the buttons of a bar of several (the composer's "+"
// and Send).
std::vector<std::shared_ptr<kit::BarButtonItem>> barItems(const std::shared_ptr<kit::BarButtonItem>& item)
{
    // A bar button with no title of its own whose custom view is a Toolbar stands for that bar's
    // buttons, with spaces left out. Any other item stands for itself.
    std::vector<std::shared_ptr<kit::BarButtonItem>> items { item };
    if (auto bar = std::dynamic_pointer_cast<kit::Toolbar>(item->customView()); bar && item->displayTitle().empty()) {
        items.clear();
        for (const auto& inner : bar->items())
            if (inner && !inner->isSpace())
                items.push_back(inner);
    }
    return items;
}

std::shared_ptr<kit::ImagePickerController> pickerOf(const std::shared_ptr<kit::ViewController>& screen)
{
    if (!screen)
        return nullptr;
    // The picker is either the screen itself or the navigation controller that holds it; the
    // result is null when neither is one.
    if (auto picker = std::dynamic_pointer_cast<kit::ImagePickerController>(screen))
        return picker;
    return std::dynamic_pointer_cast<kit::ImagePickerController>(screen->navigationController());
}

// What sends the message a screen writes: its Send or Post button.
bool isSendTitle(const std::string& title)
{
    return title == kit::localized("Send") || title == kit::localized("Post");
}

}

ScreenActions::ScreenActions(ConsoleActions& actions)
    : actions_(actions)
{
}

std::string ScreenActions::back()
{
    if (auto why = actions_.blocked(); !why.empty())
        return why;
    auto& guard = actions_.guard();
    auto& window = actions_.presenter().window();
    // A popover on top takes Back first. Inside it, a navigation stack with a back button and more
    // than one screen pops; otherwise the popover is closed by tapping outside it.
    if (auto popover = window.topPopover()) {
        auto nav = std::dynamic_pointer_cast<kit::NavigationController>(popover->contentViewController());
        if (nav && nav->showsBackButton() && nav->viewControllers().size() > 1) {
            // The top screen of the popover's stack is listed as leaving; the closure pops only if
            // the stack still exists.
            return guard.leave({ nav->topViewController() }, [weak = std::weak_ptr(nav)] {
                auto nav = weak.lock();
                return nav && nav->popViewController(true) ? std::string() : "no back button here";
            });
        }
        return guard.leave({ popover->contentViewController() }, [weak = std::weak_ptr(popover)] {
            if (auto popover = weak.lock())
                popover->tapOutside();
            return std::string();
        });
    }
    auto nav = window.visibleNavigationController();
    auto top = nav ? nav->topViewController() : nullptr;
    // A screen may put a Back button of its own where the back button goes.
    if (auto screen = actions_.inputScreen()) {
        const auto& left = screen->navigationItem().leftBarButtonItem();
        // A left button with the localized title Back is pressed instead of popping, so the
        // screen's own handling runs.
        if (left && left->displayTitle() == kit::localized("Back")) {
            return guard.leave({ screen }, [weak = std::weak_ptr(left)] {
                auto left = weak.lock();
                return left && left->sendAction() ? std::string() : "Back does not respond now";
            });
        }
    }
    // Popping also needs a shown back button, a top screen that does not hide it, and at least two
    // screens in the stack.
    if (!nav || !nav->showsBackButton() || (top && top->navigationItem().hidesBackButton()) || nav->viewControllers().size() <= 1)
        return "no back button here";
    return guard.leave({ top }, [weak = std::weak_ptr(nav)] {
        auto nav = weak.lock();
        return nav && nav->popViewController(true) ? std::string() : "no back button here";
    });
}

std::string ScreenActions::chooseTab(const std::string& tab)
{
    if (auto why = actions_.blocked(); !why.empty())
        return why;
    // Tabs are counted in the order the frame lists its controls. For example, with three tabs,
    // "2" picks the second tab and a title picks the tab with that title.
    std::vector<const FrameControl*> tabs;
    for (const auto& c : actions_.presenter().frame().controls)
        if (c.kind == FrameControl::Kind::Tab)
            tabs.push_back(&c);
    if (tabs.empty())
        return "no tab bar here";
    int index = -1;
    if (auto n = ConsoleActions::number(tab))
        index = *n - 1;
    else
        index = ConsoleActions::findTitle(static_cast<int>(tabs.size()), tab, [&](int i) { return tabs[static_cast<std::size_t>(i)]->title; });
    if (index < 0 || index >= static_cast<int>(tabs.size()))
        return "no tab " + tab;
    auto bar = std::dynamic_pointer_cast<kit::TabBarController>(tabs[static_cast<std::size_t>(index)]->target.lock());
    // The bar is tapped at the control's own index, not at the control's place in tabs.
    const int chosen = tabs[static_cast<std::size_t>(index)]->index;
    if (!bar)
        return "the tab " + tab + " cannot be chosen";
    // The tab showing goes back to its first screen; another keeps its
    // screens as they are.
    std::vector<std::shared_ptr<kit::ViewController>> going;
    // Choosing the tab that is already selected pops its stack, so every screen above its first
    // one is listed as leaving. For example, a stack of three screens lists the second and the
    // third.
    if (bar->selectedIndex() == chosen) {
        if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(bar->selectedViewController()); nav && nav->viewControllers().size() > 1)
            going.assign(nav->viewControllers().begin() + 1, nav->viewControllers().end());
    }
    return actions_.guard().leave(going, [this, weak = std::weak_ptr(bar), chosen, tab] {
        auto bar = weak.lock();
        // The selection is read before tapping, so focus is cleared only when the tab actually
        // changed.
        const int before = bar ? bar->selectedIndex() : -1;
        if (!bar || !bar->tapTab(chosen))
            return "the tab " + tab + " cannot be chosen";
        // What was marked (a text left with Esc) is on the tab left: the keys
        // here must not offer to go back to it.
        if (bar->selectedIndex() != before)
            actions_.presenter().setFocus({});
        return std::string();
    });
}

std::string ScreenActions::showingTabWithPath(int tab) const
{
    // tab counts from 1 while control indexes count from 0. The result is the tab's title, or "Tab
    // n" when it has none, but only while that tab is selected and its stack holds more than one
    // screen; otherwise it is empty.
    for (const auto& c : actions_.presenter().frame().controls) {
        if (c.kind != FrameControl::Kind::Tab || c.index != tab - 1)
            continue;
        auto bar = std::dynamic_pointer_cast<kit::TabBarController>(c.target.lock());
        if (!bar || bar->selectedIndex() != c.index)
            return {};
        auto nav = std::dynamic_pointer_cast<kit::NavigationController>(bar->selectedViewController());
        if (!nav || nav->viewControllers().size() <= 1)
            return {};
        return c.title.empty() ? "Tab " + std::to_string(tab) : c.title;
    }
    return {};
}

std::string ScreenActions::press(const std::string& button)
{
    const auto& frame = actions_.presenter().frame();
    // An alert on top takes the press before any sheet or frame control. A number counts from 1;
    // anything else is looked up as a button title.
    if (auto alert = frame.alert.lock()) {
        int index = -1;
        if (auto n = ConsoleActions::number(button))
            index = *n - 1;
        else
            index = ConsoleActions::findTitle(alert->numberOfButtons(), button, [&](int i) { return alert->buttonTitleAtIndex(i); });
        if (index < 0 || !alert->pressButton(index))
            return "the alert has no button " + button;
        return {};
    }
    if (auto sheet = frame.sheet.lock()) {
        int index = -1;
        if (auto n = ConsoleActions::number(button))
            index = *n - 1;
        else
            index = ConsoleActions::findTitle(sheet->numberOfButtons(), button, [&](int i) { return sheet->buttonTitleAtIndex(i); });
        // A sheet's own controls ("Done" above its wheel) are pressed below.
        const bool own = index < 0 && !ConsoleActions::number(button)
            && ConsoleActions::findTitle(static_cast<int>(frame.controls.size()), button,
                   [&](int i) { return frame.controls[static_cast<std::size_t>(i)].title; })
                >= 0;
        // A title that no sheet button has but a frame control does is left to the frame controls
        // below. A number is always taken as a sheet button.
        if (!own) {
            if (index < 0 || index >= sheet->numberOfButtons())
                return "the menu has no button " + button;
            // goneWith lists the screens that Exit or Home take away, so the guard sees them
            // before the press.
            return actions_.guard().leave(goneWith(sheet->buttonTitleAtIndex(index)), [weak = std::weak_ptr(sheet), index, button] {
                auto sheet = weak.lock();
                return sheet && sheet->pressButton(index) ? std::string() : "the menu has no button " + button;
            });
        }
    }
    const auto& controls = frame.controls;
    const int found = ConsoleActions::findTitle(static_cast<int>(controls.size()), button,
        [&](int i) { return controls[static_cast<std::size_t>(i)].title; });
    if (found < 0)
        return "no button " + button + " here";
    // The control is copied, so the closure keeps its own copy whatever becomes of the frame's
    // list.
    const auto control = controls[static_cast<std::size_t>(found)];
    return actions_.guard().leave(goneWith(control.title), [this, control, button] { return pressControl(control, button); });
}

std::string ScreenActions::pressControl(const FrameControl& control, const std::string& button)
{
    // Each kind of control is pressed through its own view. A target that is gone, or of another
    // type, leaves done false and gives the "does not respond" message.
    auto target = control.target.lock();
    bool done = false;
    switch (control.kind) {
    case FrameControl::Kind::Button:
        if (auto b = std::dynamic_pointer_cast<kit::Button>(target); b && b->sendAction()) {
            done = true;
            // A successful press of a button or a strip tab is reported to lists().afterPress.
            actions_.lists().afterPress(*b);
        }
        break;
    case FrameControl::Kind::BarButton:
        if (auto item = std::dynamic_pointer_cast<kit::BarButtonItem>(target))
            done = item->sendAction();
        break;
    case FrameControl::Kind::Segment:
        if (auto segments = std::dynamic_pointer_cast<kit::SegmentedControl>(target))
            done = segments->tapSegment(control.index);
        break;
    case FrameControl::Kind::StripTab:
        if (auto strip = std::dynamic_pointer_cast<kit::TabStrip>(target); strip && strip->tapTab(control.index)) {
            done = true;
            actions_.lists().afterPress(*strip);
        }
        break;
    case FrameControl::Kind::Tab:
        if (auto bar = std::dynamic_pointer_cast<kit::TabBarController>(target))
            done = bar->tapTab(control.index);
        break;
    }
    return done ? std::string() : button + " does not respond now";
}

ScreenActions::BarButton ScreenActions::barButton(bool left) const
{
    // Returns the bar item with no message, or null with the reason; nothing is pressed here.
    if (auto why = actions_.blocked(); !why.empty())
        return { nullptr, why };
    auto screen = actions_.inputScreen();
    if (!screen)
        return { nullptr, "no screen" };
    const auto& item = left ? screen->navigationItem().leftBarButtonItem() : screen->navigationItem().rightBarButtonItem();
    if (!item)
        return { nullptr, left ? "no left bar button here" : "no right bar button here" };
    return { item, {} };
}

std::vector<std::shared_ptr<kit::ViewController>> ScreenActions::goneWith(const std::string& title) const
{
    // Exit and Home sign the forum out: its shell goes back to the screen
    // that opened it, with every tab's screens.
    if (title != kit::localized("Exit") && title != kit::localized("Home"))
        return {};
    // The opener is the object that the navigator holds for the data manager's exit address, and
    // every screen above it is reported as going.
    auto opener = std::dynamic_pointer_cast<kit::ViewController>(kit::Navigator::global()->objectForURL(cq::DataManager::sharedDataManager().exitURL()));
    return actions_.guard().screensAbove(opener);
}

std::string ScreenActions::pressBarButton(bool left)
{
    auto [item, why] = barButton(left);
    if (!item)
        return why;
    // The title is read before pressing, so goneWith can recognize Exit or Home.
    return actions_.guard().leave(goneWith(item->displayTitle()), [weak = std::weak_ptr(item)] {
        auto item = weak.lock();
        return !item || item->sendAction() ? std::string() : item->displayTitle() + " does not respond now";
    });
}

std::string ScreenActions::pressBarButtonByKey(bool left)
{
    auto [item, why] = barButton(left);
    if (!item)
        return why;
    // A bar of several buttons (the composer's "+" and Send) offers those
    // that are neither sending nor cancelling.
    const auto items = barItems(item);
    std::string kept;
    // The first item that is neither Send/Post nor Cancel is pressed. Those two only leave a hint,
    // and the last one met wins. For example, a bar of "+" and Send presses "+", while a
    // right-hand bar of Send alone answers "s sends: ] never does".
    for (const auto& candidate : items) {
        const std::string title = candidate->displayTitle();
        if (title == kit::localized("Send") || title == kit::localized("Post"))
            kept = "s sends: " + std::string(left ? "[" : "]") + " never does";
        else if (title == kit::localized("Cancel"))
            kept = "Esc cancels: " + std::string(left ? "[" : "]") + " never does";
        else
            return actions_.guard().leave(goneWith(title), [weak = std::weak_ptr(candidate), title] {
                auto item = weak.lock();
                return !item || item->sendAction() ? std::string() : title + " does not respond now";
            });
    }
    return kept;
}

std::string ScreenActions::send()
{
    if (auto why = actions_.blocked(); !why.empty())
        return why;
    auto screen = actions_.inputScreen();
    // Order of tries: a composer sends itself, refusing while its activity shows; an editor posts;
    // then a bar button titled Send or Post, right before left; then a text field's Return.
    if (auto composer = std::dynamic_pointer_cast<kit::MessageController>(screen)) {
        if (composer->isShowingActivity())
            return kit::localized("already sending...");
        return composer->send() ? std::string() : "nothing to send yet: fill in every field and the text";
    }
    if (auto editor = std::dynamic_pointer_cast<kit::PostController>(screen)) {
        editor->post();
        return {};
    }
    if (screen) {
        for (const auto& item : { screen->navigationItem().rightBarButtonItem(), screen->navigationItem().leftBarButtonItem() }) {
            if (!item)
                continue;
            const std::string title = item->displayTitle();
            if (isSendTitle(title))
                return item->sendAction() ? std::string() : title + " does not respond now";
        }
    }
    if (std::dynamic_pointer_cast<kit::TextField>(kit::View::firstResponder()))
        return actions_.text().pressReturn();
    return "nothing to send here";
}

bool ScreenActions::canSend() const
{
    if (!actions_.blocked().empty())
        return false;
    // An editor can always post. Otherwise a Send key must be among barKeys, which leaves out
    // disabled buttons.
    if (std::dynamic_pointer_cast<kit::PostController>(actions_.inputScreen()))
        return true;
    const auto bar = barKeys();
    return std::any_of(bar.begin(), bar.end(), [](const BarKey& key) { return key.role == BarKey::Role::Send; });
}

bool ScreenActions::isSending() const
{
    auto composer = std::dynamic_pointer_cast<kit::MessageController>(actions_.inputScreen());
    // Sending means that the input screen is a composer showing its activity.
    return composer && composer->isShowingActivity();
}

bool ScreenActions::canGoBack() const
{
    // Follows back's checks in the same order, without going through the guard.
    if (!actions_.blocked().empty())
        return false;
    auto& window = actions_.presenter().window();
    if (window.topPopover())
        return true;
    if (auto screen = actions_.inputScreen()) {
        const auto& left = screen->navigationItem().leftBarButtonItem();
        if (left && left->displayTitle() == kit::localized("Back"))
            return true;
    }
    auto nav = window.visibleNavigationController();
    auto top = nav ? nav->topViewController() : nullptr;
    return nav && nav->showsBackButton() && nav->viewControllers().size() > 1 && !(top && top->navigationItem().hidesBackButton());
}

bool ScreenActions::canClose() const
{
    const auto& frame = actions_.frame();
    auto& window = actions_.presenter().window();
    // Anything on top counts: an alert, a sheet, a popover or a modal screen.
    return !frame.alert.expired() || !frame.sheet.expired() || window.topPopover() || !window.modalViewControllers().empty();
}

int ScreenActions::tabCount() const
{
    int tabs = 0;
    for (const auto& c : actions_.frame().controls)
        tabs += c.kind == FrameControl::Kind::Tab ? 1 : 0;
    return tabs;
}

std::vector<ScreenActions::BarKey> ScreenActions::barKeys() const
{
    std::vector<BarKey> out;
    auto screen = actions_.inputScreen();
    // There are no keys while actions are blocked or when there is no input screen.
    if (!screen || !actions_.blocked().empty())
        return out;
    // Left comes first, then right. Each button of a bar of several is classed as Send, Cancel or
    // Other by its localized title.
    for (bool left : { true, false }) {
        const auto& item = left ? screen->navigationItem().leftBarButtonItem() : screen->navigationItem().rightBarButtonItem();
        if (!item || item->isSpace())
            continue;
        for (const auto& one : barItems(item)) {
            BarKey key { one->displayTitle(), BarKey::Role::Other, left };
            if (isSendTitle(key.title))
                key.role = BarKey::Role::Send;
            else if (key.title == kit::localized("Cancel"))
                key.role = BarKey::Role::Cancel;
            // A button that does nothing now (Send while sending) is no key.
            if (!key.title.empty() && one->isEnabled())
                out.push_back(std::move(key));
        }
    }
    return out;
}

std::string ScreenActions::pickPicture(const std::string& path)
{
    if (auto why = actions_.blocked(); !why.empty())
        return why;
    auto picker = pickerOf(actions_.inputScreen());
    if (!picker)
        return "no picture picker here (attach a picture first)";
    std::string expanded = path;
    // "~" alone and "~/..." are expanded with HOME; with HOME unset the prefix is empty, so
    // "~/a.png" becomes "/a.png". Other paths are used as given.
    if (expanded == "~" || expanded.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        expanded = std::string(home ? home : "") + expanded.substr(1);
    }
    std::error_code ec;
    // The checks run in order, each with its own message: the path must be a regular file, then
    // readable, then decodable.
    if (!std::filesystem::is_regular_file(expanded, ec))
        return "no picture file " + path;
    if (::access(expanded.c_str(), R_OK) != 0)
        return "cannot read " + path;
    // Only the bytes say what a file is: JPEG, PNG and GIF decode, nothing else does.
    auto picture = kit::Image::fromFile(expanded);
    if (!picture)
        return path + " is not a JPEG, PNG or GIF picture";
    // The forum gets the picture under its file's name, as a library pick does.
    return picker->pick(*picture, std::nullopt, std::filesystem::path(expanded).filename().string()) ? std::string()
                                                                                                  : "the picker takes no picture now";
}

bool ScreenActions::showsWebPage() const
{
    return actions_.blocked().empty() && std::dynamic_pointer_cast<cq::LKWebController>(actions_.inputScreen()) != nullptr;
}

std::string ScreenActions::openPageInBrowser()
{
    if (auto why = actions_.blocked(); !why.empty())
        return why;
    auto page = std::dynamic_pointer_cast<cq::LKWebController>(actions_.inputScreen());
    if (!page)
        return "no web page here";
    const std::string url = page->URL();
    // Only http and https addresses are handed on.
    if (!url.starts_with("http://") && !url.starts_with("https://"))
        return "this page has no web address to hand on";
    const auto& action = page->actionButton();
    // Pressing the action button must open the page's sheet before its browser button can be
    // pressed.
    if (!action || !action->sendAction() || !page->actionSheet())
        return "the page's menu does not open now";
    // The button by its part in the sheet, which the page knows: a new title
    // for it changes nothing here.
    if (!page->actionSheet()->pressButton(page->openInBrowserButtonIndex()))
        return "the page cannot be handed on now";
    return {};
}

std::string ScreenActions::openURL(const std::string& url)
{
    if (auto why = actions_.blocked(); !why.empty())
        return why;
    auto navigator = kit::Navigator::global();
    // A screen shown once per address is gone back to: those above it go.
    auto shown = std::dynamic_pointer_cast<kit::ViewController>(navigator->objectForURL(url));
    // The closure counts the open as done when open returns true, or when the navigator recorded a
    // last open that it did not refuse.
    return actions_.guard().leave(actions_.guard().screensAbove(shown), [url] {
        auto navigator = kit::Navigator::global();
        if (navigator->open(url))
            return std::string();
        if (const auto& last = navigator->lastOpen(); last && last->presentation != kit::Navigator::Presentation::Refused)
            return std::string();
        return "nothing opens " + url;
    });
}

std::string ScreenActions::cancel()
{
    const auto& frame = actions_.presenter().frame();
    if (auto alert = frame.alert.lock()) {
        // Cancel tries, in order, an alert, a sheet, a field being edited, a popover, then Back.
        // An alert without a cancel button stays, while a sheet without one is dismissed.
        if (alert->cancelButtonIndex() >= 0)
            return alert->pressButton(alert->cancelButtonIndex()) ? std::string() : "the alert stays";
        return "the alert has no cancel button: press one of its buttons";
    }
    if (auto sheet = frame.sheet.lock()) {
        if (sheet->cancelButtonIndex() >= 0)
            return sheet->pressButton(sheet->cancelButtonIndex()) ? std::string() : "the menu stays";
        sheet->dismiss();
        return {};
    }
    if (ConsoleActions::isEditing())
        return actions_.text().leaveField();
    if (auto popover = actions_.presenter().window().topPopover()) {
        popover->tapOutside();
        return {};
    }
    return back();
}

bool ScreenActions::closeTop(std::string& result)
{
    result.clear();
    // Pending list state is forgotten before anything is closed.
    actions_.lists().forgetPending();
    const auto& frame = actions_.presenter().frame();
    // An alert or a sheet is closed through cancel().
    if (!frame.alert.expired() || !frame.sheet.expired()) {
        result = cancel();
        return true;
    }
    auto& guard = actions_.guard();
    auto& window = actions_.presenter().window();
    if (auto popover = window.topPopover()) {
        result = guard.leave({ popover->contentViewController() }, [weak = std::weak_ptr(popover)] {
            if (auto popover = weak.lock())
                popover->tapOutside();
            return std::string();
        });
        return true;
    }
    auto screen = actions_.inputScreen();
    // A form closes as its Cancel button would close it, on top or pushed.
    if (screen) {
        for (const auto& item : { screen->navigationItem().leftBarButtonItem(), screen->navigationItem().rightBarButtonItem() }) {
            if (!item || item->displayTitle() != kit::localized("Cancel"))
                continue;
            auto press = [weak = std::weak_ptr(item)] {
                auto item = weak.lock();
                return !item || item->sendAction() ? std::string() : item->displayTitle() + " does not respond now";
            };
            // The composers' Cancel asks its own question.
            if (std::dynamic_pointer_cast<kit::MessageController>(screen) || std::dynamic_pointer_cast<kit::MailComposeViewController>(screen)) {
                result = press();
                return true;
            }
            auto nav = screen->navigationController();
            std::shared_ptr<kit::ViewController> going = screen;
            // When the screen's navigation controller was presented, the guard is told the whole
            // presented stack leaves; otherwise only the screen.
            if (nav && nav->presentingViewController())
                going = nav;
            result = guard.leave({ going }, press);
            return true;
        }
    }
    // With no modal screen nothing closes here, and returning false lets leaveScreen try Back.
    if (window.modalViewControllers().empty()) {
        result = "nothing to close here";
        return false;
    }
    // A screen pushed inside a modal one (the composer's advanced screen)
    // closes back to the screen it was pushed from, never with the whole.
    auto nav = screen ? screen->navigationController() : nullptr;
    if (nav && nav->viewControllers().size() > 1 && nav->topViewController() == screen) {
        result = guard.leave({ screen }, [weak = std::weak_ptr(nav)] {
            auto nav = weak.lock();
            return nav && nav->popViewController(true) ? std::string() : "the screen stays";
        });
        return true;
    }
    // Otherwise the last modal screen in the window's list is dismissed.
    auto modal = window.modalViewControllers().back();
    result = guard.leave({ modal }, [weak = std::weak_ptr(modal)] {
        if (auto modal = weak.lock())
            modal->dismissModalViewController(true);
        return std::string();
    });
    return true;
}

bool ScreenActions::leaveScreen(std::string& result)
{
    // Closing what is on top comes first; otherwise Back runs, and the result is true only when
    // Back gave no message.
    if (closeTop(result))
        return true;
    result = back();
    return result.empty();
}

}
