/*
 * Answers what every part of the console's input asks before it acts, from the presenter's last
 * frame and its window: which screen takes input, whether an alert or menu blocks it, whether
 * typing reaches the field that has the keyboard, and whether there is a screen to go back to. It
 * also turns typed words into numbers and title indices. Members are built in declaration order,
 * so presenter_ and guard_ exist before the parts that are handed *this.
 */
#include "console/input/ConsoleActions.h"

#include "console/input/TextInput.h"
#include "console/presenter/Presenter.h"

#include "kit/base/Localization.h"
#include "kit/base/Text.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Popover.h"
#include "kit/ui/PostController.h"
#include "kit/ui/SearchBar.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Window.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace console {

namespace {

std::string lowerCase(std::string_view s)
{
    std::string out(s);
    // The byte goes through unsigned char first, because std::tolower takes only values an
    // unsigned char holds, or EOF.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}

ConsoleActions::ConsoleActions(Presenter& presenter)
    : presenter_(presenter)
    , guard_(presenter)
    , lists_(*this)
    , fields_(*this)
    , text_(*this)
    , screen_(*this)
    , questions_(*this)
{
}

const Frame& ConsoleActions::frame() const
{
    return presenter_.frame();
}

bool ConsoleActions::isTextInput(const kit::View& view)
{
    return dynamic_cast<const kit::TextField*>(&view) || dynamic_cast<const kit::TextView*>(&view)
        || dynamic_cast<const kit::SearchBar*>(&view);
}

// from_chars stops at the first byte that is not part of a number, so the end check turns down
// "12a". "-3" passes, while " 3", "+3" and a value past int's range fail.
std::optional<int> ConsoleActions::number(std::string_view s)
{
    int n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return n;
}

int ConsoleActions::findTitle(int count, const std::string& wanted, const std::function<std::string(int)>& titleAt)
{
    // An exact title wins over a looser match later in the list. Only the titles are trimmed, so
    // "ok " finds nothing.
    for (int i = 0; i < count; ++i)
        if (titleAt(i) == wanted)
            return i;
    // Titles padded with blanks ("     OK     ") are typed without them.
    const std::string w = lowerCase(wanted);
    for (int i = 0; i < count; ++i)
        if (lowerCase(kit::trim(titleAt(i))) == w)
            return i;
    return -1;
}

bool ConsoleActions::isEditing()
{
    auto responder = kit::View::firstResponder();
    return std::dynamic_pointer_cast<kit::TextField>(responder) || std::dynamic_pointer_cast<kit::TextView>(responder)
        || std::dynamic_pointer_cast<kit::SearchBar>(responder);
}

bool ConsoleActions::canType() const
{
    // Only a text on the screen in front (an alert's own field too, over
    // the screen it covers): one left on a screen that went takes nothing.
    auto responder = kit::View::firstResponder();
    // The frame's fields are weak, so one that is gone locks to null and never equals a live
    // responder.
    if (!responder || !isEditing())
        return false;
    for (const auto& field : presenter_.frame().fields)
        if (field.lock() == responder)
            return true;
    return false;
}

std::shared_ptr<kit::TableView> ConsoleActions::table() const
{
    return presenter_.frame().table.lock();
}

std::shared_ptr<kit::ViewController> ConsoleActions::inputScreen() const
{
    auto& window = presenter_.window();
    // A pop-over with content takes input before the window's visible screen. If that content is a
    // navigation stack, its top screen takes the input.
    if (auto popover = window.topPopover(); popover && popover->contentViewController()) {
        auto content = popover->contentViewController();
        if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(content))
            return nav->topViewController();
        return content;
    }
    return window.visibleViewController();
}

std::string ConsoleActions::blocked() const
{
    const auto& frame = presenter_.frame();
    // With both open, the alert is named.
    if (!frame.alert.expired())
        return "an alert is open: press one of its buttons";
    if (!frame.sheet.expired())
        return "a menu is open: press one of its buttons";
    return {};
}

std::string ConsoleActions::unsentText() const
{
    return TypedTextGuard::describe(guard_.heldAnywhere());
}

void ConsoleActions::noteTyped()
{
    auto responder = kit::View::firstResponder();
    if (responder && isTextInput(*responder))
        presenter_.noteTyped(responder);
}

bool ConsoleActions::isOnFirstScreen() const
{
    auto& window = presenter_.window();
    const auto& frame = presenter_.frame();
    // A window with no visible navigation stack counts as a first screen.
    if (!frame.alert.expired() || !frame.sheet.expired() || window.topPopover() || !window.modalViewControllers().empty())
        return false;
    auto nav = window.visibleNavigationController();
    return !nav || nav->viewControllers().size() <= 1;
}

}
