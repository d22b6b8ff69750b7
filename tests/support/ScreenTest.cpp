/*
 * Carries each screen test's world and the helpers that act as a user. SetUp makes a temporary
 * home, points HOME and the XDG folders at it, captures the log and makes one memory keychain,
 * then startProcess builds the per-process half: process state, a manual clock on the main run
 * loop, the fake transport, the shared window and the global navigator. restartProcess tears down
 * only that half and calls startProcess again, so the home and the keychain survive; TearDown
 * undoes both halves and restores the environment. The helpers find what to touch through the
 * visible screen and its table, and on a miss add a failure with describeScreens() instead of
 * stopping the test.
 */
#include "support/ScreenTest.h"

#include "kit/base/Bundle.h"
#include "kit/base/Log.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableItem.h"
#include "kit/ui/TableViewController.h"
#include "support/ProcessState.h"

#include <cstdlib>
#include <functional>
#include <iostream>

namespace cqtest {

namespace {

// The variables SetUp saves before overriding and TearDown puts back; a name listed here but not
// set in SetUp is only saved and restored.
const char* const kEnvironment[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_PICTURES_DIR" };

// Depth-first search for the first table view: a hidden view and everything under it are skipped,
// and of two visible tables the one earlier in subview order is returned.
std::shared_ptr<kit::TableView> findTable(const std::shared_ptr<kit::View>& view)
{
    if (!view || view->isHidden()) {
        return nullptr;
    }
    if (auto table = std::dynamic_pointer_cast<kit::TableView>(view)) {
        return table;
    }
    for (const auto& sub : view->subviews()) {
        if (auto table = findTable(sub)) {
            return table;
        }
    }
    return nullptr;
}

// Depth-first search for a visible, enabled button whose current title equals `title` exactly; a
// disabled button with that title does not end the search, which goes on into its subviews and the
// rest of the tree.
std::shared_ptr<kit::Button> findButton(const std::shared_ptr<kit::View>& view, std::string_view title)
{
    if (!view || view->isHidden()) {
        return nullptr;
    }
    if (auto button = std::dynamic_pointer_cast<kit::Button>(view)) {
        if (button->isEnabled() && button->currentTitle() == title) {
            return button;
        }
    }
    for (const auto& sub : view->subviews()) {
        if (auto button = findButton(sub, title)) {
            return button;
        }
    }
    return nullptr;
}

}

void ScreenTest::SetUp()
{
    // A home of our own, so that defaults, caches and databases never touch
    // the user's.
    std::string pattern = (std::filesystem::temp_directory_path() / "cq-screen-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a writable
    // string; null means no folder was made, and the ASSERT returns from SetUp there.
    char* made = mkdtemp(pattern.data());
    ASSERT_NE(made, nullptr) << "cannot make a temporary home";
    home_ = made;
    // Each old value is saved before anything is overwritten, as nullopt where the variable was
    // unset, so TearDown can unset it rather than set it to an empty string.
    for (const char* name : kEnvironment) {
        const char* old = std::getenv(name);
        savedEnvironment_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home_ / ".cache").c_str(), 1);
    // The photo library is a folder under the temporary home too.
    setenv("XDG_PICTURES_DIR", (home_ / "Pictures").c_str(), 1);

    // Capture starts before the process starts, so the start-up's own log lines are in what a
    // failing test prints.
    kit::Log::captureTo(&log_);
    // Made once per test and outside startProcess, so restartProcess hands the same keychain to
    // the new process.
    keychain_ = std::make_shared<kit::MemoryKeychain>();
    startProcess();
}

// Every call makes a new clock and transport and takes whatever kit::Window::shared() and
// kit::Navigator::global() return after the process state is reset, while keychain_ is installed
// unchanged.
void ScreenTest::startProcess()
{
    resetProcessState();
    clock_ = std::make_shared<kit::ManualClock>();
    kit::RunLoop::main().setClock(clock_);
    kit::Keychain::setShared(keychain_);
    transport_ = FakeTransport::install();
    window_ = kit::Window::shared();
    window_->makeKeyAndVisible();
    navigator_ = kit::Navigator::global();
}

void ScreenTest::restartProcess()
{
    // Screens are dismissed and the root dropped before the window and navigator references go,
    // and the run loop is drained while the old transport still exists, so work scheduled on the
    // way out runs against it; only then is the transport released.
    window_->dismissAllPresented();
    window_->setRootViewController(nullptr);
    navigator_.reset();
    window_.reset();
    runUntilIdle();
    transport_.reset();
    startProcess();
}

void ScreenTest::TearDown()
{
    // Screens go first, while everything they unregister from still exists.
    if (window_) {
        window_->dismissAllPresented();
        window_->setRootViewController(nullptr);
    }
    navigator_.reset();
    window_.reset();
    runUntilIdle();
    transport_.reset();
    // The keychain and process state go only after the drain, and the clock after them.
    keychain_.reset();
    resetProcessState();
    clock_.reset();
    kit::Log::captureTo(nullptr);
    // The captured log is printed only when the test failed and something was logged.
    if (HasFailure() && !log_.empty()) {
        std::cerr << "log of the failed test:\n" << log_;
    }

    // A saved value is set back; a variable that had none is unset.
    for (const auto& [name, value] : savedEnvironment_) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    savedEnvironment_.clear();
    // The bundle's folders follow the environment just restored.
    kit::Bundle::resetMain();
    // home_ stays empty when mkdtemp failed, and then nothing is removed; errors while removing
    // are ignored so TearDown itself never fails on them.
    if (!home_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
}

kit::UserDefaults& ScreenTest::defaults()
{
    return kit::UserDefaults::standard();
}

// Looking

std::shared_ptr<kit::ViewController> ScreenTest::open(std::string_view url, const kit::Value& query, bool animated)
{
    auto screen = navigator_->open(url, query, animated);
    // A null screen is a failure only when the navigator did not record the open as Handled, so a
    // URL that is handled without producing a screen returns null quietly.
    if (!screen && (!navigator_->lastOpen() || navigator_->lastOpen()->presentation != kit::Navigator::Presentation::Handled)) {
        ADD_FAILURE() << "nothing opened for " << url << "\n" << describeScreens();
    }
    return screen;
}

std::shared_ptr<kit::ViewController> ScreenTest::visibleScreen() const
{
    return window_->visibleViewController();
}

std::shared_ptr<kit::TableView> ScreenTest::visibleTable() const
{
    auto screen = visibleScreen();
    if (!screen) {
        return nullptr;
    }
    // A table screen gives its own table; any other screen's view tree is searched for the first
    // visible table.
    if (auto tableScreen = std::dynamic_pointer_cast<kit::TableViewController>(screen)) {
        return tableScreen->tableView();
    }
    return findTable(screen->view());
}

std::string ScreenTest::describeScreens() const
{
    std::string out = window_->describeScreens();
    if (auto table = visibleTable()) {
        out += "\nrows of the visible table:\n" + table->describeRows();
    }
    return out;
}

std::vector<std::string> ScreenTest::sectionTitles() const
{
    std::vector<std::string> out;
    auto table = visibleTable();
    for (int s = 0; table && s < table->numberOfSections(); ++s) {
        out.push_back(table->titleForHeaderInSection(s));
    }
    return out;
}

std::vector<std::string> ScreenTest::rowTexts(int section) const
{
    std::vector<std::string> out;
    auto table = visibleTable();
    if (!table) {
        return out;
    }
    // An item row reads its display text, a view row its type name and any other object an empty
    // string, so the result has one entry per row and its indexes match the rows'; with no table
    // it is empty.
    for (int r = 0; r < table->numberOfRowsInSection(section); ++r) {
        auto object = table->objectAtIndexPath({ section, r });
        if (auto item = std::dynamic_pointer_cast<kit::TableItem>(object)) {
            out.push_back(item->displayText());
        } else if (auto view = std::dynamic_pointer_cast<kit::View>(object)) {
            out.push_back(view->typeName());
        } else {
            out.emplace_back();
        }
    }
    return out;
}

// Touching

bool ScreenTest::tapRow(int section, int row)
{
    auto table = visibleTable();
    if (!table || !table->isValid({ section, row })) {
        ADD_FAILURE() << "no row " << kit::IndexPath { section, row }.describe() << " to tap\n" << describeScreens();
        return false;
    }
    table->tapRowAtIndexPath({ section, row });
    return true;
}

bool ScreenTest::tapRow(int section, int row, int tag)
{
    auto table = visibleTable();
    if (!table || !table->isValid({ section, row })) {
        ADD_FAILURE() << "no row " << kit::IndexPath { section, row }.describe() << " to tap\n" << describeScreens();
        return false;
    }
    // The row is scrolled to without animation before its cell is asked for the tagged view; a
    // missing cell or tag fails with the cell's own description.
    table->scrollToRowAtIndexPath({ section, row }, kit::TableViewScrollPosition::None, false);
    auto cell = table->cellForRowAtIndexPath({ section, row });
    auto target = cell ? cell->viewWithTag(tag) : nullptr;
    if (!target) {
        ADD_FAILURE() << "no view tagged " << tag << " in row " << kit::IndexPath { section, row }.describe() << "\n"
                      << (cell ? cell->describe() : std::string("(no cell)"));
        return false;
    }
    table->tapRowAtIndexPath({ section, row }, target);
    return true;
}

bool ScreenTest::tapRowTitled(std::string_view text)
{
    if (auto table = visibleTable()) {
        // Sections and rows are scanned in order and the first match is tapped; only TableItem
        // rows are compared, view rows never match.
        for (int s = 0; s < table->numberOfSections(); ++s) {
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
                auto item = std::dynamic_pointer_cast<kit::TableItem>(table->objectAtIndexPath({ s, r }));
                if (item && item->displayText() == text) {
                    table->tapRowAtIndexPath({ s, r });
                    return true;
                }
            }
        }
    }
    ADD_FAILURE() << "no row reads \"" << text << "\"\n" << describeScreens();
    return false;
}

bool ScreenTest::tapAccessory(int section, int row)
{
    auto table = visibleTable();
    if (!table || !table->isValid({ section, row })) {
        ADD_FAILURE() << "no row " << kit::IndexPath { section, row }.describe() << " to tap\n" << describeScreens();
        return false;
    }
    // The table's own answer is returned, with no failure added when it has no accessory to tap
    // there.
    return table->tapAccessoryAtIndexPath({ section, row });
}

bool ScreenTest::pressBarButton(BarSide side)
{
    auto screen = visibleScreen();
    std::shared_ptr<kit::BarButtonItem> item;
    if (screen) {
        // Only the asked side is looked at; a missing item and an item whose sendAction returns
        // false both count as no button.
        item = side == BarSide::Left ? screen->navigationItem().leftBarButtonItem() : screen->navigationItem().rightBarButtonItem();
    }
    if (!item || !item->sendAction()) {
        ADD_FAILURE() << "no " << (side == BarSide::Left ? "left" : "right") << " bar button to press\n" << describeScreens();
        return false;
    }
    return true;
}

bool ScreenTest::pressBarButton(std::string_view title)
{
    if (auto screen = visibleScreen()) {
        // The left item is tried before the right; one whose title matches but whose action is not
        // sent lets the search go on to the other side.
        for (const auto& item : { screen->navigationItem().leftBarButtonItem(), screen->navigationItem().rightBarButtonItem() }) {
            if (item && item->displayTitle() == title && item->sendAction()) {
                return true;
            }
        }
    }
    ADD_FAILURE() << "no bar button \"" << title << "\" to press\n" << describeScreens();
    return false;
}

bool ScreenTest::pressBack()
{
    auto nav = window_->visibleNavigationController();
    // Back counts only where the visible navigation controller shows a back button and the
    // animated pop succeeds.
    if (!nav || !nav->showsBackButton() || !nav->popViewController(true)) {
        ADD_FAILURE() << "no back button to press\n" << describeScreens();
        return false;
    }
    return true;
}

bool ScreenTest::pressButton(std::string_view title)
{
    auto screen = visibleScreen();
    if (screen) {
        if (auto button = findButton(screen->view(), title); button && button->sendAction()) {
            return true;
        }
    }
    ADD_FAILURE() << "no button \"" << title << "\" to press\n" << describeScreens();
    return false;
}

bool ScreenTest::pressAlertButton(std::string_view title)
{
    // Only the topmost alert is searched, not any under it.
    auto alert = window_->topAlert();
    if (!alert || !alert->pressButtonWithTitle(std::string(title))) {
        ADD_FAILURE() << "no alert button \"" << title << "\" to press\n" << describeScreens();
        return false;
    }
    return true;
}

bool ScreenTest::pressSheetButton(std::string_view title)
{
    auto sheet = window_->topActionSheet();
    if (!sheet || !sheet->pressButtonWithTitle(std::string(title))) {
        ADD_FAILURE() << "no action sheet button \"" << title << "\" to press\n" << describeScreens();
        return false;
    }
    return true;
}

bool ScreenTest::typeInto(kit::TextField& field, std::string_view text)
{
    // A field already editing is not tapped again; one that refuses the tap gets nothing typed.
    if (!field.isEditing() && !field.tap()) {
        ADD_FAILURE() << "the field does not take the keyboard\n" << describeScreens();
        return false;
    }
    // Only a table screen is told that a keyboard kKeyboardHeight (216) points high is showing;
    // other screens are not told.
    if (auto tableScreen = std::dynamic_pointer_cast<kit::TableViewController>(visibleScreen())) {
        tableScreen->keyboardWillShow(kKeyboardHeight);
    }
    return field.type(std::string(text));
}

bool ScreenTest::typeInto(const std::shared_ptr<kit::TextField>& field, std::string_view text)
{
    if (!field) {
        ADD_FAILURE() << "no field to type into\n" << describeScreens();
        return false;
    }
    return typeInto(*field, text);
}

bool ScreenTest::pullToRefresh(double distance)
{
    auto table = visibleTable();
    if (!table) {
        ADD_FAILURE() << "no list to pull\n" << describeScreens();
        return false;
    }
    // The drag keeps the current x and ends at y = -distance, so the default pull ends at an
    // offset of -70; no failure is added whatever the table does with it.
    table->dragTo({ table->contentOffset().x, -distance }, false);
    return true;
}

// Time

void ScreenTest::runUntilIdle()
{
    kit::RunLoop::main().runUntilIdle();
}

void ScreenTest::advance(double seconds)
{
    kit::RunLoop::main().advance(seconds);
}

}
