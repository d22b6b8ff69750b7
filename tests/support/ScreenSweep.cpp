/*
 * Explores an application's screens automatically and checks how commands behave under held,
 * refused and missing replies. at() brings the window to a screen given as a path of steps: it
 * first restores the cached place_, then reopens from the first screen's world through
 * rules.reopen, and last opens from scratch. controls() lists each press a screen offers, and
 * apply() replays one by looking the control up again by kind and index. runPress holds every
 * reply, follows menus and newly opened screens, and counts a press that stays on its screen.
 * checkPressedTwice then presses again, releases held replies newest first and, once per command,
 * tests refusals, missing answers and leaving while a command is out. Whenever a command was sent,
 * dirty_ makes the next at() reset the peer and start over.
 */
#include "support/ScreenSweep.h"

#include "core/DataManager.h"
#include "kit/base/Json.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/LauncherView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/SearchBar.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TabStrip.h"
#include "kit/ui/TableItem.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TableViewDataSource.h"
#include "kit/ui/TableViewDelegate.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TableViewDragRefreshDelegate.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Window.h"

#include <algorithm>
#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace cqtest {

namespace {

// A press and the menus it opens are followed this far; a screen opened
// by a press (a composer, a form) is followed on as many steps from the
// screen under test.
constexpr std::size_t kLongestPress = 3;
// Depth counts the steps leading to the screen plus the steps of the press. For example, a
// two-step path and a one-step press make depth 3, which is still explored.
constexpr std::size_t kFarthestScreen = 3;
// Lists are looked at this far down: their further rows are of the same kinds.
constexpr int kRowsLookedAt = 30;
// Up to this many rows of one kind are a menu.
constexpr int kMenuRows = 6;

// Gives the label used by SweepStep::describe; a value outside the enum gives "?".
const char* kindName(SweepStep::Kind kind)
{
    switch (kind) {
    case SweepStep::Kind::LeftBar: return "left bar button";
    case SweepStep::Kind::RightBar: return "right bar button";
    case SweepStep::Kind::Toolbar: return "toolbar button";
    case SweepStep::Kind::Button: return "button";
    case SweepStep::Kind::Row: return "row";
    case SweepStep::Kind::RowButton: return "button in row";
    case SweepStep::Kind::Swipe: return "swipe (d d)";
    case SweepStep::Kind::Pull: return "pull (r)";
    case SweepStep::Kind::Return: return "return key";
    case SweepStep::Kind::Search: return "search";
    case SweepStep::Kind::Toggle: return "switch";
    case SweepStep::Kind::Segment: return "segment";
    case SweepStep::Kind::Tab: return "strip tab";
    case SweepStep::Kind::Tile: return "launcher tile";
    case SweepStep::Kind::AlertButton: return "alert button";
    case SweepStep::Kind::SheetButton: return "menu entry";
    }
    return "?";
}

// The controls a screen's views hold, in the order they are drawn.
struct Gathered {
    // Each list is in drawing order, and a step stores only its position in one list. apply()
    // gathers again and picks by that position, so the walk must find the same controls in the
    // same order both times.
    std::vector<std::shared_ptr<kit::Button>> buttons;
    std::vector<std::shared_ptr<kit::Switch>> switches;
    std::vector<std::shared_ptr<kit::SegmentedControl>> segments;
    std::vector<std::shared_ptr<kit::TabStrip>> strips;
    std::vector<std::shared_ptr<kit::SearchBar>> searchBars;
    std::vector<std::shared_ptr<kit::TextField>> textFields;
    std::vector<std::shared_ptr<kit::TextView>> textViews;
    std::vector<std::shared_ptr<kit::LauncherView>> launchers;
};

// Hidden views are skipped together with everything under them. With intoTables false, a table
// contributes only its non-cell subviews, such as its header and footer.
void gather(const std::shared_ptr<kit::View>& view, Gathered& out, bool intoTables)
{
    if (!view || view->isHidden()) {
        return;
    }
    if (auto table = std::dynamic_pointer_cast<kit::TableView>(view); table && !intoTables) {
        // Its header and footer only: the rows are looked at as rows.
        for (const auto& sub : view->subviews()) {
            if (!std::dynamic_pointer_cast<kit::TableViewCell>(sub)) {
                gather(sub, out, intoTables);
            }
        }
        return;
    }
    // A control is taken (when it can act) and not looked into.
    auto take = [&view]<class T>(std::vector<std::shared_ptr<T>>& into, auto acts) {
        auto control = std::dynamic_pointer_cast<T>(view);
        if (control && acts(*control)) {
            into.push_back(control);
        }
        return control != nullptr;
    };
    // The || chain stops at the first type that matches, so a view lands in at most one list. A
    // control that cannot act, such as a disabled button, still counts as taken, so nothing
    // beneath it is gathered.
    const bool taken = take(out.buttons, [](const kit::Button& c) { return c.isEnabled(); })
        || take(out.switches, [](const kit::Switch& c) { return c.isEnabled(); })
        || take(out.segments, [](const kit::SegmentedControl& c) { return c.isEnabled() && c.numberOfSegments() > 1; })
        || take(out.strips, [](const kit::TabStrip& c) { return c.items().size() > 1; })
        || take(out.searchBars, [](const kit::SearchBar&) { return true; })
        || take(out.textFields, [](const kit::TextField& c) { return c.isEnabled(); })
        || take(out.textViews, [](const kit::TextView& c) { return c.isEditable(); });
    if (taken) {
        return;
    }
    // A launcher is not in the take chain, so it is recorded and its subviews are still walked.
    if (auto launcher = std::dynamic_pointer_cast<kit::LauncherView>(view)) {
        out.launchers.push_back(launcher);
    }
    for (const auto& sub : view->subviews()) {
        gather(sub, out, intoTables);
    }
}

// Only the left and right navigation items are returned, and a missing one is skipped.
std::vector<std::shared_ptr<kit::BarButtonItem>> barItems(const kit::ViewController& screen)
{
    std::vector<std::shared_ptr<kit::BarButtonItem>> items;
    for (const auto& item : { screen.navigationItem().leftBarButtonItem(), screen.navigationItem().rightBarButtonItem() }) {
        if (item) {
            items.push_back(item);
        }
    }
    return items;
}

// Rows are scrolled into view one by one, up to kRowsLookedAt per section, so that each cell
// exists. Only their switches, segments, strips and text fields join the screen's lists, so
// buttons in rows do not shift the Button indexes. The table scrolls back to the top so that the
// next gather starts from the same place.
void gatherScreen(kit::ViewController& screen, const std::shared_ptr<kit::TableView>& table, Gathered& found)
{
    for (const auto& bar : barItems(screen)) {
        gather(bar->customView(), found, true);
    }
    gather(screen.view(), found, false);
    // The rows' own controls (a form's switches and fields) count with the
    // screen's, each place once; buttons in rows are presses of their rows.
    if (!table) {
        return;
    }
    for (int s = 0; s < table->numberOfSections(); ++s) {
        for (int r = 0; r < std::min(kRowsLookedAt, table->numberOfRowsInSection(s)); ++r) {
            table->scrollToRowAtIndexPath({ s, r }, kit::TableViewScrollPosition::None, false);
            Gathered inCell;
            gather(table->cellForRowAtIndexPath({ s, r }), inCell, true);
            found.switches.insert(found.switches.end(), inCell.switches.begin(), inCell.switches.end());
            found.segments.insert(found.segments.end(), inCell.segments.begin(), inCell.segments.end());
            found.strips.insert(found.strips.end(), inCell.strips.begin(), inCell.strips.end());
            found.textFields.insert(found.textFields.end(), inCell.textFields.begin(), inCell.textFields.end());
        }
    }
    table->scrollToTop(false);
}

// A spacer, or an item without an action, is not a press.
bool pressable(const std::shared_ptr<kit::BarButtonItem>& item)
{
    return item && item->isEnabled() && item->hasAction() && !item->isSpace();
}

// The text a sweep types into an input: something a form accepts.
std::string sampleText(const kit::TextField& field, int n)
{
    if (field.isSecure()) {
        return "sweep-pass";
    }
    if (field.keyboardType() == kit::TextField::Keyboard::Email) {
        return "sweep" + std::to_string(n) + "@example.org";
    }
    return "sweep" + std::to_string(n);
}

// A row's item or a tile by its class: its role, whatever it reads.
std::string classOf(const kit::Object& object)
{
    // The demangled type name serves as the kind of a row or tile. If demangling fails, the
    // mangled name is used; std::free of a null buffer does nothing.
    const char* mangled = typeid(object).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = status == 0 && plain ? plain : mangled;
    std::free(plain);
    return out;
}

// Whether the screen is still one of the window's, shown or under others.
bool holdsScreen(const std::shared_ptr<kit::ViewController>& in, const kit::ViewController& screen)
{
    // Walks the children of navigation and tab bar controllers recursively; children of any other
    // container are not searched.
    if (!in) {
        return false;
    }
    if (in.get() == &screen) {
        return true;
    }
    std::vector<std::shared_ptr<kit::ViewController>> children;
    if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(in)) {
        children = nav->viewControllers();
    } else if (auto tabs = std::dynamic_pointer_cast<kit::TabBarController>(in)) {
        children = tabs->viewControllers();
    }
    return std::any_of(children.begin(), children.end(), [&](const auto& child) { return holdsScreen(child, screen); });
}

bool holds(const kit::Window& window, const kit::ViewController& screen)
{
    // The screen counts as held if it sits under the root controller or under any modal one.
    if (holdsScreen(window.rootViewController(), screen)) {
        return true;
    }
    const auto& modals = window.modalViewControllers();
    return std::any_of(modals.begin(), modals.end(), [&](const auto& modal) { return holdsScreen(modal, screen); });
}

// CQ_SWEEP_TRACE=1 prints what the sweep presses and meets.
void trace(const std::string& line)
{
    // The environment is read once, on the first call, and kept for the rest of the run.
    static const bool on = std::getenv("CQ_SWEEP_TRACE") != nullptr;
    if (on) {
        std::fprintf(stderr, "sweep: %s\n", line.c_str());
    }
}

// Only a delivered reply whose body is a JSON object with a true "success" counts; timeouts and
// connection failures never do.
bool succeeded(const FakeReply& reply)
{
    if (reply.kind != FakeReply::Kind::Reply) {
        return false;
    }
    auto parsed = kit::Json::parse(reply.body);
    return parsed && parsed->isObject() && (*parsed)["success"].boolValue();
}

// What a command is sent for: its address and fields but the stamps.
std::string identity(const FakeRequest& request)
{
    // The stamp fields are dropped so that two sends aimed at the same target compare equal. For
    // example, fields a=1 and cqv=2 on URL u give "u&a=1".
    std::string out = request.url;
    for (const auto& [key, value] : request.fields) {
        if (key != "cqp" && key != "cqv" && key != "poststarttime") {
            out += "&" + key + "=" + value;
        }
    }
    return out;
}

// The list a read asks for: its command at its address.
std::string listOf(const FakeRequest& request)
{
    // Two reads with the same address and command ask for the same list, so the newer one makes
    // the older reply stale.
    return request.url + " " + request.command();
}

}

// For example, a row in section 1, row 4, of kind K reads "row 1.4 (K)", and a button at index 2
// of type T reads "button #2 (T)".
std::string SweepStep::describe() const
{
    std::string out = kindName(kind);
    if (section >= 0) {
        out += " " + std::to_string(section) + "." + std::to_string(row);
    }
    if (kind != Kind::Row && kind != Kind::Swipe && kind != Kind::Pull) {
        out += " #" + std::to_string(index);
    }
    if (!what.empty()) {
        out += " (" + what + ")";
    }
    return out;
}

// All five fields must match, so a row that now holds another kind of item is a different place.
bool SweepStep::samePlace(const SweepStep& other) const
{
    return kind == other.kind && index == other.index && section == other.section && row == other.row && what == other.what;
}

// Tears the fixture down and sets it up again, and restarts the sample-text numbering at 1.
void ScreenSweep::freshWorld()
{
    ScreenTest::TearDown();
    ScreenTest::SetUp();
    filled_ = 0;
}

// Combines the screens, the top alert and the top menu into one string, which releaseNewestFirst
// compares before and after releasing a stale reply.
std::string ScreenSweep::snapshot()
{
    std::string out = describeScreens();
    if (auto alert = window().topAlert()) {
        out += "\nalert: " + alert->describe();
    }
    if (auto sheet = window().topActionSheet()) {
        out += "\nmenu: " + sheet->describe();
    }
    return out;
}

// Screens are keyed by type, so two screens of one class count as a single seen screen.
std::string ScreenSweep::screenKey()
{
    auto screen = visibleScreen();
    return screen ? screen->typeName() : std::string("(none)");
}

std::vector<SweepStep> ScreenSweep::controls()
{
    std::vector<SweepStep> out;
    // An alert takes precedence over an action sheet. Its cancel button is left out, so only the
    // answers that act become steps, and nothing under the prompt is offered.
    auto prompt = std::static_pointer_cast<kit::ButtonPrompt>(window().topAlert());
    const bool alert = prompt != nullptr;
    if (!prompt) {
        prompt = window().topActionSheet();
    }
    if (prompt) {
        for (int i = 0; i < prompt->numberOfButtons(); ++i) {
            if (i != prompt->cancelButtonIndex()) {
                out.push_back({ alert ? SweepStep::Kind::AlertButton : SweepStep::Kind::SheetButton, i, -1, -1, {} });
            }
        }
        return out;
    }
    auto screen = visibleScreen();
    if (!screen) {
        return out;
    }
    const auto& item = screen->navigationItem();
    if (pressable(item.leftBarButtonItem())) {
        out.push_back({ SweepStep::Kind::LeftBar, 0, -1, -1, {} });
    }
    if (pressable(item.rightBarButtonItem())) {
        out.push_back({ SweepStep::Kind::RightBar, 0, -1, -1, {} });
    }
    // Toolbar steps appear only while the navigation toolbar shows; the index is the item's
    // position in toolbarItems, which apply() reads again.
    if (auto nav = window().visibleNavigationController(); nav && !nav->isToolbarHidden()) {
        const auto& items = screen->toolbarItems();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (pressable(items[i])) {
                out.push_back({ SweepStep::Kind::Toolbar, static_cast<int>(i), -1, -1, {} });
            }
        }
    }

    Gathered found;
    auto table = visibleTable();
    gatherScreen(*screen, table, found);
    for (std::size_t i = 0; i < found.buttons.size(); ++i) {
        out.push_back({ SweepStep::Kind::Button, static_cast<int>(i), -1, -1, found.buttons[i]->typeName() });
    }
    for (std::size_t i = 0; i < found.switches.size(); ++i) {
        out.push_back({ SweepStep::Kind::Toggle, static_cast<int>(i), -1, -1, {} });
    }
    for (std::size_t i = 0; i < found.segments.size(); ++i) {
        out.push_back({ SweepStep::Kind::Segment, static_cast<int>(i), -1, -1, {} });
    }
    for (std::size_t i = 0; i < found.strips.size(); ++i) {
        out.push_back({ SweepStep::Kind::Tab, static_cast<int>(i), -1, -1, found.strips[i]->typeName() });
    }
    for (std::size_t i = 0; i < found.searchBars.size(); ++i) {
        out.push_back({ SweepStep::Kind::Search, static_cast<int>(i), -1, -1, {} });
    }
    // A single Return step is offered, on the last text field found, with index equal to the count
    // minus one.
    if (!found.textFields.empty()) {
        out.push_back({ SweepStep::Kind::Return, static_cast<int>(found.textFields.size()) - 1, -1, -1, {} });
    }
    for (const auto& launcher : found.launchers) {
        const auto& pages = launcher->pages();
        int tile = 0;
        for (const auto& page : pages) {
            // Tiles are numbered across the launcher's pages in turn, and each step also records
            // the tile's class.
            for (std::size_t i = 0; i < page.size(); ++i, ++tile) {
                out.push_back({ SweepStep::Kind::Tile, tile, -1, -1, classOf(*page[i]) });
            }
        }
    }

    if (!table) {
        return out;
    }
    // Rows by their kind: in a list the first row of each kind stands for
    // the others; a few rows of one kind are a menu, each row its own.
    std::map<std::string, int> perKind;
    // Counts the kinds among the first kRowsLookedAt rows of each section.
    for (int s = 0; s < table->numberOfSections(); ++s) {
        for (int r = 0; r < std::min(kRowsLookedAt, table->numberOfRowsInSection(s)); ++r) {
            if (auto object = table->objectAtIndexPath({ s, r })) {
                ++perKind[classOf(*object)];
            }
        }
    }
    std::set<std::string> kinds;
    std::set<std::string> swipeKinds;
    auto source = table->dataSource();
    auto delegate = table->delegate();
    for (int s = 0; s < table->numberOfSections(); ++s) {
        for (int r = 0; r < std::min(kRowsLookedAt, table->numberOfRowsInSection(s)); ++r) {
            auto object = table->objectAtIndexPath({ s, r });
            const std::string kind = object ? classOf(*object) : std::string("(none)");
            // The delegate's editing style decides whether a row is swiped; without a delegate,
            // the source's canEditRowAtIndexPath decides.
            const bool deletes = source
                && (delegate ? delegate->editingStyleForRowAtIndexPath(*table, { s, r }) == kit::TableViewCellEditingStyle::Delete
                             : source->canEditRowAtIndexPath(*table, { s, r }));
            // One swipe per kind of row, on the first deletable row of that kind.
            if (deletes && swipeKinds.insert(kind).second) {
                out.push_back({ SweepStep::Kind::Swipe, 0, s, r, kind });
            }
            // Later rows of a kind are skipped only when that kind has more than kMenuRows rows.
            // For example, four rows of one kind give four Row steps, while ten give only the
            // first.
            if (!kinds.insert(kind).second && perKind[kind] > kMenuRows) {
                continue;
            }
            out.push_back({ SweepStep::Kind::Row, 0, s, r, kind });
            // The row is scrolled into view so that its cell exists and its buttons can be
            // gathered.
            table->scrollToRowAtIndexPath({ s, r }, kit::TableViewScrollPosition::None, false);
            if (auto cell = table->cellForRowAtIndexPath({ s, r })) {
                Gathered inCell;
                gather(cell, inCell, true);
                for (std::size_t i = 0; i < inCell.buttons.size(); ++i) {
                    out.push_back({ SweepStep::Kind::RowButton, static_cast<int>(i), s, r, kind });
                }
            }
        }
    }
    table->scrollToTop(false);
    // Pull is offered only when the table's delegate supports drag to refresh.
    if (std::dynamic_pointer_cast<kit::TableViewDragRefreshDelegate>(delegate)) {
        out.push_back({ SweepStep::Kind::Pull, 0, -1, -1, {} });
    }
    return out;
}

bool ScreenSweep::apply(const SweepStep& step)
{
    // Runs the loop until idle after each action, so that replies and transitions have settled
    // before the caller looks at the screen.
    auto done = [this](bool acted) {
        runUntilIdle();
        return acted;
    };
    switch (step.kind) {
    case SweepStep::Kind::AlertButton: {
        auto alert = window().topAlert();
        return done(alert && alert->pressButton(step.index));
    }
    case SweepStep::Kind::SheetButton: {
        auto sheet = window().topActionSheet();
        return done(sheet && sheet->pressButton(step.index));
    }
    default:
        break;
    }
    // A menu or question left up takes the presses: nothing under it acts.
    if (window().topAlert() || window().topActionSheet()) {
        return false;
    }
    auto screen = visibleScreen();
    if (!screen) {
        return false;
    }
    switch (step.kind) {
    case SweepStep::Kind::LeftBar:
    case SweepStep::Kind::RightBar: {
        const auto& item = step.kind == SweepStep::Kind::LeftBar ? screen->navigationItem().leftBarButtonItem()
                                                                 : screen->navigationItem().rightBarButtonItem();
        return done(pressable(item) && item->sendAction());
    }
    case SweepStep::Kind::Toolbar: {
        const auto& items = screen->toolbarItems();
        auto nav = window().visibleNavigationController();
        if (!nav || nav->isToolbarHidden() || step.index >= static_cast<int>(items.size())) {
            return false;
        }
        return done(pressable(items[static_cast<std::size_t>(step.index)]) && items[static_cast<std::size_t>(step.index)]->sendAction());
    }
    case SweepStep::Kind::Row:
    case SweepStep::Kind::RowButton:
    case SweepStep::Kind::Swipe: {
        auto table = visibleTable();
        // A row step acts only if the item at that index path is still of the recorded kind; if
        // the list has changed, the step fails instead of pressing some other row.
        const kit::IndexPath path { step.section, step.row };
        if (!table || !table->isValid(path)) {
            return false;
        }
        auto object = table->objectAtIndexPath(path);
        if (!object || classOf(*object) != step.what) {
            return false;
        }
        if (step.kind == SweepStep::Kind::Row) {
            return done(table->tapRowAtIndexPath(path));
        }
        if (step.kind == SweepStep::Kind::Swipe) {
            return done(table->userDeletesRow(path));
        }
        table->scrollToRowAtIndexPath(path, kit::TableViewScrollPosition::None, false);
        Gathered inCell;
        gather(table->cellForRowAtIndexPath(path), inCell, true);
        if (step.index >= static_cast<int>(inCell.buttons.size())) {
            return false;
        }
        return done(inCell.buttons[static_cast<std::size_t>(step.index)]->sendAction());
    }
    case SweepStep::Kind::Pull:
        return done(visibleTable() && pullToRefresh());
    default:
        break;
    }

    // Gathered afresh, in the same order as controls(), so step.index picks the same control.
    Gathered found;
    gatherScreen(*screen, visibleTable(), found);
    const auto at = static_cast<std::size_t>(step.index);
    switch (step.kind) {
    case SweepStep::Kind::Button:
        return done(at < found.buttons.size() && found.buttons[at]->sendAction());
    case SweepStep::Kind::Toggle:
        return done(at < found.switches.size() && found.switches[at]->toggle());
    case SweepStep::Kind::Segment:
        if (at >= found.segments.size()) {
            return false;
        }
        // Taps the next segment and wraps around: with 3 segments and segment 2 selected, segment
        // 0 is tapped.
        return done(found.segments[at]->tapSegment((found.segments[at]->selectedSegmentIndex() + 1) % found.segments[at]->numberOfSegments()));
    case SweepStep::Kind::Tab:
        if (at >= found.strips.size()) {
            return false;
        }
        return done(found.strips[at]->tapTab((found.strips[at]->selectedTabIndex() + 1) % static_cast<int>(found.strips[at]->items().size())));
    case SweepStep::Kind::Search:
        if (at >= found.searchBars.size()) {
            return false;
        }
        // Types "talk" as the user would, then presses search.
        found.searchBars[at]->setTextByUser("talk");
        return done(found.searchBars[at]->pressSearch());
    case SweepStep::Kind::Return:
        return done(at < found.textFields.size() && found.textFields[at]->pressReturn());
    case SweepStep::Kind::Tile: {
        int tile = 0;
        for (const auto& launcher : found.launchers) {
            for (const auto& page : launcher->pages()) {
                for (const auto& item : page) {
                    // Tiles are counted across every launcher and page, and the class must still
                    // match the recorded one.
                    if (tile++ == step.index) {
                        return done(classOf(*item) == step.what && launcher->tapItem(item));
                    }
                }
            }
        }
        return false;
    }
    default:
        return false;
    }
}

// Fills the alert's fields while an alert is up; otherwise it fills the screen's fields, with
// table cells included. Only empty fields are filled: typing is tried first, and setText is used
// when typing is refused. filled_ grows only for empty fields, so the first gets "sweep1", the
// next "sweep2".
void ScreenSweep::fillInputs()
{
    Gathered found;
    if (auto alert = window().topAlert()) {
        for (const auto& field : alert->textFields()) {
            found.textFields.push_back(field);
        }
    } else if (auto screen = visibleScreen()) {
        for (const auto& bar : barItems(*screen)) {
            gather(bar->customView(), found, true);
        }
        gather(screen->view(), found, true);
    }
    for (const auto& field : found.textFields) {
        if (field->text().empty() && !field->type(sampleText(*field, ++filled_))) {
            field->setText(sampleText(*field, filled_));
        }
    }
    for (const auto& text : found.textViews) {
        if (text->text().empty() && !text->type("A line the sweep wrote.")) {
            text->setText("A line the sweep wrote.");
        }
    }
    runUntilIdle();
}

// For example, "row 0.1 (K) > [button #0 > menu entry #1]": the path to the screen, then the press
// in brackets.
std::string ScreenSweep::describe(const Scenario& scenario) const
{
    std::string out;
    for (const auto& step : scenario.toScreen) {
        out += step.describe() + " > ";
    }
    out += "[";
    for (std::size_t i = 0; i < scenario.press.size(); ++i) {
        out += (i ? " > " : "") + scenario.press[i].describe();
    }
    return out + "]";
}

// Returns true with visibleScreen() showing the screen at the end of toScreen; returns false, with
// place_ cleared, when it cannot get there.
bool ScreenSweep::at(const Rules& rules, const SweepPath& toScreen)
{
    auto same = [&] {
        if (place_.toScreen.size() != toScreen.size()) {
            return false;
        }
        for (std::size_t i = 0; i < toScreen.size(); ++i) {
            if (!place_.toScreen[i].samePlace(toScreen[i])) {
                return false;
            }
        }
        return true;
    };
    // After a command the peer goes back as it was, and the screen opens
    // afresh from it.
    if (dirty_) {
        dirty_ = false;
        place_ = {};
        if (rules.resetPeer) {
            rules.resetPeer();
        }
    }
    if (same() && restore()) {
        return true;
    }
    // The screen opened again in the world that opened it (the edition
    // started, the same user signed in), else in a fresh world.
    const bool again = reopen(rules, toScreen);
    if (!again && !reach(rules, toScreen)) {
        place_ = {};
        return false;
    }
    // opened_ keeps the first screen reached from scratch. A successful reopen of a deeper path
    // leaves it as it is, so later reopens start from the same first screen.
    if (!again || toScreen.empty()) {
        opened_ = { visibleScreen(), cq::DataManager::sharedDataManager().loggedIn() };
    }
    place_ = { toScreen, visibleScreen(), cq::DataManager::sharedDataManager().loggedIn() };
    return true;
}

bool ScreenSweep::reopen(const Rules& rules, const SweepPath& toScreen)
{
    auto base = opened_.screen.lock();
    // Reopening is possible only with a reopen rule, a first screen still alive, and the same
    // sign-in state as when it opened.
    if (!rules.reopen || !base || cq::DataManager::sharedDataManager().loggedIn() != opened_.signedIn) {
        return false;
    }
    transport().setHolding(false);
    transport().releaseAllHeld();
    runUntilIdle();
    window().dismissAllPresented();
    const auto modals = window().modalViewControllers();
    // Dismisses modals from the top down, running the loop after each, so every dismissal starts
    // from a settled window.
    for (std::size_t i = modals.size(); i-- > 0;) {
        modals[i]->dismissModalViewController(false);
        runUntilIdle();
    }
    if (auto nav = base->navigationController()) {
        nav->popToRootViewController(false);
        if (auto tabs = nav->tabBarController()) {
            tabs->setSelectedViewController(nav.get());
        }
    }
    runUntilIdle();
    // The reopen rule is expected to show the first screen again; the path is then followed from
    // there.
    return rules.reopen() && follow(toScreen) && visibleScreen() != nullptr;
}

// Inputs are filled before each step and after the last one, so a step that depends on filled
// fields can act.
bool ScreenSweep::follow(const SweepPath& toScreen)
{
    for (const auto& step : toScreen) {
        // A form's button may wait for its fields.
        fillInputs();
        if (!apply(step)) {
            return false;
        }
    }
    fillInputs();
    return true;
}

bool ScreenSweep::restore()
{
    // place_ holds the screen weakly, so a screen that has since closed cannot be restored.
    auto screen = place_.screen.lock();
    if (!screen) {
        return false;
    }
    // Nothing of the last press stays on its way or on top.
    transport().setHolding(false);
    transport().releaseAllHeld();
    runUntilIdle();
    closePrompts();
    // Screens put over it go: modal ones above its own, then the pushed.
    const auto modals = window().modalViewControllers();
    // Dismisses modals above the screen from the top down, and stops at the one that is, or whose
    // navigation stack holds, the screen.
    for (std::size_t i = modals.size(); i-- > 0;) {
        auto modal = modals[i];
        auto holds = [&] {
            auto nav = std::dynamic_pointer_cast<kit::NavigationController>(modal);
            return modal == screen || (nav && std::find(nav->viewControllers().begin(), nav->viewControllers().end(), screen) != nav->viewControllers().end());
        };
        if (holds()) {
            break;
        }
        modal->dismissModalViewController(false);
        runUntilIdle();
    }
    if (auto nav = screen->navigationController()) {
        const auto& stack = nav->viewControllers();
        // If the screen is no longer in its navigation stack, it cannot be popped back to.
        if (std::find(stack.begin(), stack.end(), screen) == stack.end()) {
            return false;
        }
        nav->popToViewController(screen.get(), false);
        if (auto tabs = nav->tabBarController()) {
            tabs->setSelectedViewController(nav.get());
        }
    }
    runUntilIdle();
    filled_ = 0;
    fillInputs();
    // Restoring counts only when the screen shows, no prompt is left up, and the sign-in state
    // matches the one recorded with place_.
    return visibleScreen() == screen && !window().topAlert() && !window().topActionSheet()
        && cq::DataManager::sharedDataManager().loggedIn() == place_.signedIn;
}

void ScreenSweep::closePrompts()
{
    // Each by its cancel button (an error's OK), as the user ends it.
    for (int i = 0; i < 8; ++i) {
        std::shared_ptr<kit::ButtonPrompt> prompt = window().topAlert();
        if (!prompt) {
            prompt = window().topActionSheet();
        }
        if (!prompt) {
            return;
        }
        prompt->pressButton(prompt->cancelButtonIndex() >= 0 ? prompt->cancelButtonIndex() : 0);
        runUntilIdle();
    }
}

// Opens the first screen through rules.open, then follows the path from it.
bool ScreenSweep::reach(const Rules& rules, const SweepPath& toScreen)
{
    return rules.open() && follow(toScreen);
}

// Both sets are cleared so that each command and each opening read is checked once per sweep. The
// opening reads are refused with an empty press, in worlds opened afresh.
ScreenSweep::Report ScreenSweep::sweep(const Rules& rules)
{
    Report report;
    std::set<std::string> seenScreens;
    refusedCommands_.clear();
    openingReads_.clear();
    explore(rules, {}, report, seenScreens);
    // What the screen asked for to show itself, refused, leaves a way
    // forward too.
    for (const auto& cmd : openingReads_) {
        checkRefusals(rules, {}, cmd);
    }
    std::string commands;
    for (const auto& cmd : report.commands) {
        commands += " " + cmd;
    }
    trace(std::to_string(report.scenarios) + " presses of " + std::to_string(report.controls) + " controls on "
        + std::to_string(report.screens.size()) + " screens; commands:" + commands);
    return report;
}

void ScreenSweep::explore(const Rules& rules, const SweepPath& toScreen, Report& report, std::set<std::string>& seenScreens)
{
    // Clearing place_ makes at() reach the screen through reopen or a fresh open rather than
    // restore a cached place.
    place_ = {};
    if (!at(rules, toScreen)) {
        ADD_FAILURE() << "the sweep could not reach the screen: " << describe({ toScreen, {} }) << "\n" << describeScreens();
        return;
    }
    if (toScreen.empty()) {
        const auto requests = transport().requests();
        // Only on the first screen: the reads sent since openedAt_, each with a command, not
        // quiet, and listed once.
        for (std::size_t i = std::min(openedAt_, requests.size()); i < requests.size(); ++i) {
            const auto cmd = requests[i].command();
            if (!cmd.empty() && rules.isRead(requests[i]) && !rules.quietRead(requests[i])
                && std::find(openingReads_.begin(), openingReads_.end(), cmd) == openingReads_.end()) {
                openingReads_.push_back(cmd);
            }
        }
    }
    const std::string key = screenKey();
    seenScreens.insert(key);
    report.screens.insert(key);
    const auto found = controls();
    report.controls += static_cast<int>(found.size());
    // Each control becomes a one-step press. runPress reaches the screen again before each press,
    // so presses do not affect one another.
    for (const auto& control : found) {
        runPress(rules, { toScreen, { control } }, report, seenScreens);
    }
}

void ScreenSweep::runPress(const Rules& rules, const Scenario& scenario, Report& report, std::set<std::string>& seenScreens)
{
    if (!at(rules, scenario.toScreen)) {
        return;
    }
    const auto screen = visibleScreen();
    const auto before = controls();
    const std::size_t first = transport().requests().size();
    // While holding is on, replies stay held, so the checks that follow can release them in any
    // order.
    transport().setHolding(true);
    for (const auto& step : scenario.press) {
        if (!apply(step)) {
            // It went with an earlier step of the press.
            trace(describe(scenario) + ": " + step.describe() + " is not there");
            transport().setHolding(false);
            return;
        }
    }
    // A menu or a question: each of its answers is a press of its own.
    if (window().topAlert() || window().topActionSheet()) {
        // Each menu entry extends the press by one step, up to kLongestPress steps in all. The
        // menu itself is not counted as a scenario.
        if (scenario.press.size() < kLongestPress) {
            for (const auto& answer : controls()) {
                auto longer = scenario.press;
                longer.push_back(answer);
                runPress(rules, { scenario.toScreen, longer }, report, seenScreens);
            }
        }
        return;
    }
    // Another screen: one no route makes is swept where it opens.
    if (visibleScreen() != screen) {
        auto opened = visibleScreen();
        trace(describe(scenario) + " opened " + (opened ? opened->typeName() : std::string("nothing")));
        // A screen that has an address is left alone, since it can be opened by that address. A
        // screen without one is explored within the depth limit, once per type.
        const bool byRoute = opened && !navigator().URLForViewController(*opened).empty();
        const std::size_t depth = scenario.toScreen.size() + scenario.press.size();
        if (opened && !byRoute && depth <= kFarthestScreen && !seenScreens.count(opened->typeName())) {
            auto path = scenario.toScreen;
            path.insert(path.end(), scenario.press.begin(), scenario.press.end());
            transport().setHolding(false);
            explore(rules, path, report, seenScreens);
        }
        return;
    }
    // Only presses that leave the same screen in place are counted as scenarios.
    ++report.scenarios;
    {
        std::string sent;
        const auto requests = transport().requests();
        for (std::size_t i = first; i < requests.size(); ++i) {
            sent += " " + requests[i].command();
        }
        trace(describe(scenario) + " sent:" + sent);
    }
    // Controls that the press brought up (a post's button bar) are presses
    // of their own, made in worlds of their own.
    std::vector<SweepStep> brought;
    if (scenario.press.size() < kLongestPress) {
        for (const auto& now : controls()) {
            // Controls that appear after the press, compared by samePlace, are pressed later, each
            // with its own longer press.
            if (std::none_of(before.begin(), before.end(), [&](const SweepStep& old) { return old.samePlace(now); })) {
                brought.push_back(now);
            }
        }
    }
    // Runs before the brought controls, because their runPress calls move the window to other
    // places.
    checkPressedTwice(rules, scenario, first, report);
    for (const auto& control : brought) {
        auto longer = scenario.press;
        longer.push_back(control);
        runPress(rules, { scenario.toScreen, longer }, report, seenScreens);
    }
}

void ScreenSweep::pressAgain(const SweepPath& press)
{
    // A switch, segment or tab that set the form up stays as it was set:
    // flipped again it would undo that, not press again.
    for (std::size_t i = 0; i < press.size(); ++i) {
        const auto kind = press[i].kind;
        const bool setsUp = kind == SweepStep::Kind::Toggle || kind == SweepStep::Kind::Segment || kind == SweepStep::Kind::Tab;
        if (setsUp && i + 1 < press.size()) {
            continue;
        }
        if (!apply(press[i])) {
            return;
        }
    }
}

void ScreenSweep::checkPressedTwice(const Rules& rules, const Scenario& scenario, std::size_t firstRequest, Report& report)
{
    pressAgain(scenario.press);
    std::map<std::string, int> sent;
    std::string firstCommand;
    const auto requests = transport().requests();
    // Counts non-read commands sent since the press by identity; the second send of the same
    // identity is reported once. Any command at all sets dirty_.
    for (std::size_t i = firstRequest; i < requests.size(); ++i) {
        const auto& request = requests[i];
        if (request.command().empty() || rules.isRead(request)) {
            continue;
        }
        report.commands.insert(request.command());
        dirty_ = true;
        if (firstCommand.empty()) {
            firstCommand = request.command();
        }
        if (++sent[identity(request)] == 2) {
            ADD_FAILURE() << "pressed twice, " << request.command() << " went twice for the same target: " << describe(scenario)
                          << "\n" << identity(request);
        }
    }
    releaseNewestFirst(rules, scenario, firstRequest);
    // Only the first command of a press is tested, and each command only once per sweep.
    if (!firstCommand.empty() && refusedCommands_.insert(firstCommand).second) {
        checkRefusals(rules, scenario, firstCommand);
        checkUnanswered(rules, scenario, firstCommand);
        checkLeftWhileOut(rules, scenario, firstCommand);
    }
}

// Returns the highest count of sends of cmd to one target since mark. For example, two sends for
// target A and one for B give 2.
std::size_t ScreenSweep::mostSent(const std::string& cmd, std::size_t mark)
{
    std::map<std::string, std::size_t> sent;
    std::size_t most = 0;
    const auto& requests = transport().requests();
    for (std::size_t i = mark; i < requests.size(); ++i) {
        if (requests[i].command() == cmd) {
            most = std::max(most, ++sent[identity(requests[i])]);
        }
    }
    return most;
}

void ScreenSweep::checkUnanswered(const Rules& rules, const Scenario& scenario, const std::string& cmd)
{
    // A sign-in or sign-out may go again without harm: its failure is one.
    if (!rules.unanswered || cmd == "login" || cmd == "logout") {
        return;
    }
    const FakeReply failures[] = {
        FakeReply::timeOut(true),
        FakeReply::connectionFailure("Empty reply from server", true),
    };
    for (const auto& failure : failures) {
        rules.unanswered(cmd, failure);
        // With an empty press, the screen's own load is what fails, so place_ is cleared and the
        // screen opens afresh under the rule.
        if (scenario.press.empty()) {
            place_ = {};
        }
        bool pressed = at(rules, scenario.toScreen);
        const std::size_t mark = transport().requests().size();
        for (const auto& step : scenario.press) {
            pressed = pressed && apply(step);
        }
        runUntilIdle();
        dirty_ = true;
        if (!pressed) {
            // The rule is lifted before moving on, even when the press could not be made.
            rules.unanswered(cmd, std::nullopt);
            continue;
        }
        trace("no answer to " + cmd + " at " + describe(scenario));
        // A command whose reply was lost counts as done, so an error alert titled Error or Parse
        // Error is reported as a failure.
        if (auto alert = window().topAlert(); alert && (alert->title() == "Error" || alert->title() == "Parse Error")) {
            ADD_FAILURE() << cmd << ", which the forum did, is said to have failed (" << failure.underlying << "): " << describe(scenario)
                          << "\n" << alert->describe();
        }
        // Whatever the screen does once the user has read what it says, the
        // command does not go again by itself.
        closePrompts();
        runUntilIdle();
        rules.unanswered(cmd, std::nullopt);
        // Every send since mark counts here, the one made by the press included, so a second send
        // to the same target is a failure.
        if (mostSent(cmd, mark) > 1) {
            ADD_FAILURE() << cmd << " went again by itself after its answer did not come: " << describe(scenario);
        }
    }
}

void ScreenSweep::releaseHeldReads(const Rules& rules)
{
    // Runs at most 50 rounds. Held reads, and tasks without a command, are released, and the loop
    // runs again, since those replies may start new reads; held commands stay out.
    for (int round = 0; round < 50; ++round) {
        bool released = false;
        for (const auto task : transport().heldTasks()) {
            const auto& requests = transport().requests();
            auto asked = std::find_if(requests.begin(), requests.end(), [task](const FakeRequest& r) { return r.task == task; });
            if (asked != requests.end() && (asked->command().empty() || rules.isRead(*asked))) {
                transport().releaseTask(task);
                released = true;
            }
        }
        runUntilIdle();
        if (!released) {
            return;
        }
    }
}

void ScreenSweep::checkLeftWhileOut(const Rules& rules, const Scenario& scenario, const std::string& cmd)
{
    // Needs a reopen rule and a press made on a screen that can be reached.
    if (!rules.reopen || scenario.press.empty() || !at(rules, scenario.toScreen)) {
        return;
    }
    const auto base = opened_.screen.lock();
    const std::size_t mark = transport().requests().size();
    transport().setHolding(true);
    bool pressed = true;
    for (const auto& step : scenario.press) {
        pressed = pressed && apply(step);
    }
    dirty_ = true;
    // Gives up when the press failed, sent no cmd, or the first screen has gone; place_ is cleared
    // because the window was left mid-press.
    if (!pressed || mostSent(cmd, mark) == 0 || !base) {
        transport().setHolding(false);
        place_ = {};
        return;
    }
    trace("leaving while " + cmd + " is out at " + describe(scenario));
    // Left with the command on its way, the screen opened again over what
    // opened it, and the same press made there.
    closePrompts();
    window().dismissAllPresented();
    const auto modals = window().modalViewControllers();
    for (std::size_t i = modals.size(); i-- > 0;) {
        modals[i]->dismissModalViewController(false);
        runUntilIdle();
    }
    if (auto nav = base->navigationController()) {
        nav->popToRootViewController(false);
    }
    runUntilIdle();
    // The screen is opened again and the same press made, with reads released after each step so
    // the screens can load while the first command is still held.
    bool again = rules.reopen();
    releaseHeldReads(rules);
    for (const auto& step : scenario.toScreen) {
        fillInputs();
        again = again && apply(step);
        releaseHeldReads(rules);
    }
    fillInputs();
    for (const auto& step : scenario.press) {
        again = again && apply(step);
        releaseHeldReads(rules);
    }
    // Every held reply is released only after the second press, so both sends are in the log
    // before counting.
    transport().setHolding(false);
    transport().releaseAllHeld();
    runUntilIdle();
    closePrompts();
    place_ = {};
    if (again && mostSent(cmd, mark) > 1) {
        ADD_FAILURE() << "left and opened again while " << cmd << " was on its way, pressed again there, it went twice: "
                      << describe(scenario);
    }
}

void ScreenSweep::releaseNewestFirst(const Rules& rules, const Scenario& scenario, std::size_t firstRequest)
{
    bool allSucceeded = true;
    // A row whose removal was answered stays going until the list without
    // it is here: swiped again meanwhile, it sends nothing.
    bool swipedAgain = scenario.press.empty() || scenario.press.back().kind != SweepStep::Kind::Swipe;
    // Releases held tasks newest first, at most 200 of them. A reply that failed clears
    // allSucceeded.
    for (int released = 0; released < 200; ++released) {
        const auto held = transport().heldTasks();
        if (held.empty()) {
            break;
        }
        const auto task = held.back();
        const auto requests = transport().requests();
        auto asked = std::find_if(requests.begin(), requests.end(), [task](const FakeRequest& r) { return r.task == task; });
        if (const auto* reply = transport().heldReply(task); reply && !succeeded(*reply)) {
            allSucceeded = false;
        }
        // A list asked for again: the older reply must change nothing.
        bool older = false;
        if (asked != requests.end() && rules.isRead(*asked)) {
            // A read counts as stale when a later read asks for the same list; the screen must
            // then look the same after its release as before.
            older = std::any_of(asked + 1, requests.end(), [&](const FakeRequest& r) { return rules.isRead(r) && listOf(r) == listOf(*asked); });
        }
        const std::string shown = older ? snapshot() : std::string();
        const bool command = asked != requests.end() && !asked->command().empty() && !rules.isRead(*asked);
        const std::string removal = command ? identity(*asked) : std::string();
        transport().releaseTask(task);
        runUntilIdle();
        if (older && snapshot() != shown) {
            ADD_FAILURE() << "an older reply of " << asked->command() << " changed the screen after a newer one was asked for: "
                          << describe(scenario) << "\nbefore:\n" << shown << "\nafter:\n" << snapshot();
        }
        // Once a command's reply is in, while other tasks such as the new list are still held and
        // no alert is up, the swipe is repeated and any second send to the same target is
        // reported.
        if (!swipedAgain && command && !transport().heldTasks().empty() && !window().topAlert()) {
            swipedAgain = true;
            pressAgain(scenario.press);
            const auto now = transport().requests();
            const auto times = std::count_if(now.begin() + static_cast<std::ptrdiff_t>(firstRequest), now.end(),
                [&](const FakeRequest& r) { return identity(r) == removal; });
            if (times > 1) {
                ADD_FAILURE() << "a row swiped again before the list without it came sent " << asked->command() << " again: "
                              << describe(scenario);
            }
        }
    }
    transport().setHolding(false);
    runUntilIdle();
    // The error check runs only when every held reply seen here succeeded.
    if (auto alert = window().topAlert(); allSucceeded && alert && (alert->title() == "Error" || alert->title() == "Parse Error")) {
        ADD_FAILURE() << "an error shows though every reply succeeded: " << describe(scenario) << "\n" << alert->describe()
                      << "\nrequests: " << transport().requests().size() - firstRequest;
    }
}

void ScreenSweep::checkRefusals(const Rules& rules, const Scenario& scenario, const std::string& cmd)
{
    // Each refusal is tried in turn: a JSON reply with success false, an HTML page, and a dropped
    // connection.
    const FakeReply refusals[] = {
        FakeReply::json(R"({"success":false,"message":"Refused by the sweep."})"),
        FakeReply::text("<html>Fatal error</html>", "text/html"),
        FakeReply::connectionFailure("The sweep dropped the connection."),
    };
    for (const auto& refusal : refusals) {
        rules.refuse(cmd, refusal);
        // A screen's own loads are refused as it opens: in a world of its own.
        if (scenario.press.empty()) {
            place_ = {};
        }
        const bool reached = at(rules, scenario.toScreen);
        bool pressed = reached;
        for (const auto& step : scenario.press) {
            pressed = pressed && apply(step);
        }
        // The refusal is lifted right after the press, so whatever follows can go through.
        rules.refuse(cmd, std::nullopt);
        // What the way forward sends may go through.
        dirty_ = true;
        if (!pressed) {
            continue;
        }
        trace("refusing " + cmd + " at " + describe(scenario));
        if (!wayForward(rules, scenario, cmd)) {
            ADD_FAILURE() << "after " << cmd << " was refused (" << (refusal.kind == FakeReply::Kind::Reply ? refusal.body : refusal.underlying)
                          << ") nothing sends it again or signs in: " << describe(scenario) << "\n" << describeScreens();
        }
    }
}

bool ScreenSweep::wayForward(const Rules&, const Scenario& scenario, const std::string& cmd)
{
    // Reports whether cmd or a login is sent again after the refusal, or whether the login screen
    // shows.
    auto dismissAll = [this] { closePrompts(); };
    const std::size_t mark = transport().requests().size();
    auto found = [&] {
        const auto requests = transport().requests();
        for (std::size_t i = mark; i < requests.size(); ++i) {
            if (requests[i].command() == cmd || requests[i].command() == "login") {
                return true;
            }
        }
        auto screen = visibleScreen();
        return screen && screen->typeName() == "LoginViewController";
    };
    const auto pressedOn = place_.screen.lock();
    dismissAll();
    // A screen that left on the refusal gave the user back the screen that
    // opened it, with what opens it again.
    if (!pressedOn || !holds(window(), *pressedOn)) {
        trace("  way forward: the screen left");
        return true;
    }
    // The press itself again, where it still is.
    fillInputs();
    pressAgain(scenario.press);
    if (found()) {
        return true;
    }
    dismissAll();
    // Else any control of what shows now, and each entry of a menu it opens:
    // those that stay on the screen first, what may leave it (the left bar
    // button: Exit, Cancel) last.
    auto candidates = controls();
    // Ranks controls: Pull 0, right bar 1, toolbar 2, others 3, rows 5, left bar 9. The sort is
    // stable, so controls of equal rank keep their order.
    auto rank = [](const SweepStep& step) {
        switch (step.kind) {
        case SweepStep::Kind::Pull: return 0;
        case SweepStep::Kind::RightBar: return 1;
        case SweepStep::Kind::Toolbar: return 2;
        case SweepStep::Kind::LeftBar: return 9;
        case SweepStep::Kind::Row: return 5;
        default: return 3;
        }
    };
    std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
    for (const auto& control : candidates) {
        fillInputs();
        trace("  way forward? " + control.describe() + " on " + screenKey());
        apply(control);
        if (found()) {
            return true;
        }
        if (window().topAlert() || window().topActionSheet()) {
            const auto entries = controls();
            dismissAll();
            for (const auto& entry : entries) {
                // After a prompt is dismissed, the control is pressed again to bring the menu back
                // before each entry is tried.
                if (apply(control) && apply(entry) && found()) {
                    return true;
                }
                dismissAll();
            }
        }
        dismissAll();
    }
    // Else back, and what the screen below offers (a row that opens it again).
    if (auto nav = window().visibleNavigationController(); nav && nav->showsBackButton() && nav->popViewController(false)) {
        runUntilIdle();
        for (const auto& control : controls()) {
            if (control.kind != SweepStep::Kind::Row) {
                continue;
            }
            apply(control);
            if (found()) {
                return true;
            }
            dismissAll();
            if (auto back = window().visibleNavigationController(); back && back != nav && back->showsBackButton()) {
                back->popViewController(false);
                runUntilIdle();
            } else if (nav->showsBackButton() && visibleScreen() != nav->topViewController()) {
                nav->popViewController(false);
                runUntilIdle();
            }
        }
    }
    return found();
}

}
