/*
 * Finds text typed into screens that are about to go, and asks before throwing it away. heldBy()
 * gathers every screen nested in the given ones and takes the presenter's typed inputs. It skips
 * passwords, search bars, blank text and settings screens, and names each text by the screen's
 * title and the field's name. leave() runs the leaving action at once when nothing is held.
 * Otherwise it shows a Yes/No alert through the guard's single Question and returns the question,
 * and the action runs only if Yes is pressed.
 */
#include "console/input/TypedTextGuard.h"

#include "console/input/TextInput.h"
#include "console/presenter/Presenter.h"

#include "kit/base/Localization.h"
#include "kit/base/Text.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Popover.h"
#include "kit/ui/PostController.h"
#include "kit/ui/SearchBar.h"
#include "kit/ui/SettingsViewController.h"
#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"

#include <algorithm>

namespace console {

namespace {

using Screens = std::vector<std::shared_ptr<kit::ViewController>>;

// The screens inside `vc`: a stack's, a tab bar's, a container's, and what
// each presents modally.
void collect(const std::shared_ptr<kit::ViewController>& vc, Screens& out)
{
    // A screen reached twice is collected once, and the check also stops the recursion from going
    // round a loop.
    if (!vc || std::find(out.begin(), out.end(), vc) != out.end())
        return;
    out.push_back(vc);
    Screens inner;
    // A navigation controller gives its whole stack, so screens under the top one count too.
    if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(vc))
        inner = nav->viewControllers();
    else if (auto tabs = std::dynamic_pointer_cast<kit::TabBarController>(vc))
        inner = tabs->viewControllers();
    else
        inner = vc->visibleChildren();
    for (const auto& child : inner)
        collect(child, out);
}

std::string titleOf(const kit::ViewController& screen)
{
    // The navigation item's title comes first, then the screen's. A post screen with neither is
    // named by the localized "Caption".
    std::string title = screen.navigationItem().title().empty() ? screen.title() : screen.navigationItem().title();
    if (title.empty() && dynamic_cast<const kit::PostController*>(&screen))
        title = kit::localized("Caption");
    return title;
}

// Whether a row of the screen's list holds `view` as its control: a row
// scrolled out of sight has its cell apart from the list.
bool rowHolds(kit::ViewController& screen, const kit::View& view)
{
    auto list = dynamic_cast<kit::TableViewController*>(&screen);
    // Only a list whose view is loaded is searched.
    auto table = list && list->isViewLoaded() ? list->tableView() : nullptr;
    if (!table)
        return false;
    for (int section = 0; section < table->numberOfSections(); ++section)
        for (int row = 0; row < table->numberOfRowsInSection(section); ++row)
            if (auto item = std::dynamic_pointer_cast<kit::TableControlItem>(table->objectAtIndexPath({ section, row })))
                if (item->control().get() == &view)
                    return true;
    return false;
}

// The innermost of `screens` whose view holds `view`.
std::shared_ptr<kit::ViewController> holder(const Screens& screens, const kit::View& view)
{
    // Rows come first: a control in a row scrolled out of sight is not under the list's view, so
    // the view search below would miss it.
    for (const auto& screen : screens)
        if (rowHolds(*screen, view))
            return screen;
    std::shared_ptr<kit::ViewController> found;
    for (const auto& screen : screens) {
        // Containers are skipped because their views hold their children's views, and the screen
        // wanted is the child.
        if (std::dynamic_pointer_cast<kit::NavigationController>(screen) || std::dynamic_pointer_cast<kit::TabBarController>(screen))
            continue;
        if (!screen->isViewLoaded())
            continue;
        if (screen->view().get() == &view || view.isDescendantOf(screen->view().get()))
            if (!found || screen->view()->isDescendantOf(found->view().get()))
                found = screen;
    }
    return found;
}

std::string fieldName(const kit::ViewController& screen, const kit::View& view)
{
    if (auto composer = dynamic_cast<const kit::MessageController*>(&screen)) {
        // fieldView() is called on a non-const composer, while fields() is read through the const
        // one.
        auto& editable = const_cast<kit::MessageController&>(*composer);
        for (std::size_t i = 0; i < composer->fields().size(); ++i)
            if (editable.fieldView(i).get() == &view)
                return composer->fields()[i]->title();
        return {};
    }
    // Outside the composer, a text field is named by its placeholder. Other views get no name.
    if (auto field = dynamic_cast<const kit::TextField*>(&view))
        return field->placeholder();
    return {};
}

}

// The question in an alert of its own: Yes goes, anything else keeps.
class TypedTextGuard::Question : public kit::AlertViewDelegate, public std::enable_shared_from_this<Question> {
public:
    explicit Question(Presenter& presenter)
        : presenter(presenter)
    {
    }

    Presenter& presenter;
    std::shared_ptr<kit::AlertView> alert;
    std::function<std::string()> leave;

    void ask(const std::string& what, std::function<std::string()> then)
    {
        // A question still open is dismissed, and its action is replaced by the new one.
        if (alert)
            alert->dismiss();
        leave = std::move(then);
        // "Yes" is no cancel button: Esc, which presses the cancel button,
        // must keep the text.
        alert = kit::AlertView::make(kit::localized("Leave"), "Leaving throws away " + what + ". Throw it away?", weak_from_this(),
            std::nullopt, { kit::localized("Yes"), kit::localized("No") });
        alert->show();
    }

    void alertViewClickedButtonAtIndex(kit::AlertView& pressed, int buttonIndex) override
    {
        if (&pressed != alert.get())
            return;
        // Holds the Question alive through the action, even if its owner lets go of it meanwhile.
        auto keep = shared_from_this();
        alert.reset();
        // Clears the action before calling it, so a later press or a new ask() made during the
        // call does not run it again.
        auto then = std::exchange(leave, nullptr);
        if (buttonIndex == 0 && then) {
            // The action runs after the key that asked already had its answer, so what it says
            // goes to presenter.notify().
            if (auto said = then(); !said.empty())
                presenter.notify(said);
        }
    }

    void alertViewCancel(kit::AlertView& gone) override
    {
        if (&gone != alert.get())
            return;
        // Closing the alert without a button drops the action unrun, which keeps the text.
        alert.reset();
        leave = nullptr;
    }
};

TypedTextGuard::TypedTextGuard(Presenter& presenter)
    : presenter_(presenter)
    , question_(std::make_shared<Question>(presenter))
{
}

TypedTextGuard::~TypedTextGuard()
{
    // An open question is dismissed when the guard goes, so no alert stays up to call into a guard
    // that is gone.
    if (question_->alert)
        question_->alert->dismiss();
}

std::vector<TypedTextGuard::Held> TypedTextGuard::heldBy(const Screens& screens) const
{
    Screens all;
    for (const auto& screen : screens)
        collect(screen, all);
    std::vector<Held> out;
    for (const auto& view : presenter_.typedInputs()) {
        auto input = TextInput::of(view);
        // A password is never kept, and a list's search bar is no writing.
        if (!input || input->isSecure() || std::dynamic_pointer_cast<kit::SearchBar>(view) || kit::trim(input->text()).empty())
            continue;
        auto screen = holder(all, *view);
        // Settings keep each value as it is typed: nothing goes with them.
        if (!screen || std::dynamic_pointer_cast<kit::SettingsViewController>(screen))
            continue;
        // Each held text records its screen's title, its field's name and the text itself.
        out.push_back({ titleOf(*screen), fieldName(*screen, *view), input->text() });
    }
    return out;
}

std::vector<TypedTextGuard::Held> TypedTextGuard::heldAnywhere() const
{
    auto& window = presenter_.window();
    // Covers the root screen, each modal screen and the content of the top pop-over. Null entries
    // are removed before collecting.
    Screens screens { window.rootViewController() };
    for (const auto& modal : window.modalViewControllers())
        screens.push_back(modal);
    if (auto popover = window.topPopover())
        screens.push_back(popover->contentViewController());
    std::erase(screens, nullptr);
    return heldBy(screens);
}

std::string TypedTextGuard::describe(const std::vector<Held>& held)
{
    std::vector<std::string> screens;
    // Screen titles are deduplicated in order. "Reply", "", "Reply" and "Edit" give: the text of
    // "Reply", the text you typed and the text of "Edit".
    for (const auto& h : held)
        if (std::find(screens.begin(), screens.end(), h.screen) == screens.end())
            screens.push_back(h.screen);
    if (screens.empty())
        return {};
    std::string out;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (i > 0)
            out += i + 1 == screens.size() ? " and " : ", ";
        out += screens[i].empty() ? "the text you typed" : "the text of \"" + screens[i] + "\"";
    }
    return out;
}

std::string TypedTextGuard::leave(const Screens& going, const std::function<std::string()>& leave)
{
    // When something is held, the question is the key's result. The action's own answer comes
    // later, through notify, if Yes is pressed.
    const std::string what = describe(heldBy(going));
    if (what.empty())
        return leave();
    question_->ask(what, leave);
    return "Leave and throw away " + what + "? Yes throws it away; No keeps it";
}

Screens TypedTextGuard::screensAbove(const std::shared_ptr<kit::ViewController>& screen) const
{
    if (!screen)
        return {};
    auto& window = presenter_.window();
    Screens all;
    collect(window.rootViewController(), all);
    for (const auto& modal : window.modalViewControllers())
        collect(modal, all);
    // The first navigation stack holding screen gives the screens pushed after it: in a stack of
    // A, B and C, A gives B and C. A screen in no stack gives none.
    for (const auto& vc : all) {
        auto nav = std::dynamic_pointer_cast<kit::NavigationController>(vc);
        if (!nav)
            continue;
        const auto& stack = nav->viewControllers();
        auto at = std::find(stack.begin(), stack.end(), screen);
        if (at != stack.end())
            return Screens(at + 1, stack.end());
    }
    return {};
}

}
