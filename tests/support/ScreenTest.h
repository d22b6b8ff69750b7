#pragma once

#include "support/FakeTransport.h"

#include "kit/base/RunLoop.h"
#include "kit/base/UserDefaults.h"
#include "kit/base/Value.h"
#include "kit/security/MemoryKeychain.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cqtest {

enum class BarSide { Left, Right };

// The fixture of screen tests. Each test runs in a world of its own: a
// temporary HOME (and XDG folders), fresh user defaults, notification
// centre and main run loop on a manual clock, a fresh device, window and
// navigator, a memory keychain, and the fake transport under the HTTP
// client, so that nothing reaches the network or the user's files.
//
// The helpers act as a user would, on what the user sees: the visible
// screen of the window. Each answers whether it found what it was asked to
// touch, and when it did not, fails the test with a picture of the screen.
//
//     TEST_F(ForumScreenTest, TappingAThreadOpensIt) {
//         transport().replyToCommand("get_forum", FakeReply::json(R"({"success":true, ...})"));
//         open("lk://forumTableView/5");
//         runUntilIdle();
//         ASSERT_TRUE(tapRowTitled("Welcome"));
//         EXPECT_TRUE(topScreen<ThreadTableViewController>());
//     }
class ScreenTest : public ::testing::Test {
protected:
    // The height of the phone's keyboard, shown while a field is typed into.
    static constexpr double kKeyboardHeight = 216;

    void SetUp() override;
    void TearDown() override;

    // The test's world.
    kit::ManualClock& clock() { return *clock_; }
    FakeTransport& transport() { return *transport_; }
    kit::MemoryKeychain& keychain() { return *keychain_; }
    kit::Navigator& navigator() { return *navigator_; }
    kit::Window& window() { return *window_; }
    kit::UserDefaults& defaults();
    const std::filesystem::path& home() const { return home_; }
    // Everything logged during the test (printed when it fails).
    const std::string& log() const { return log_; }

    // Opening and looking.
    std::shared_ptr<kit::ViewController> open(std::string_view url, const kit::Value& query = {}, bool animated = true);
    std::shared_ptr<kit::ViewController> visibleScreen() const;
    // The visible screen as a T; null (and a failure) when it is another kind.
    template<class T>
    std::shared_ptr<T> topScreen()
    {
        auto screen = visibleScreen();
        auto typed = std::dynamic_pointer_cast<T>(screen);
        if (!typed) {
            ADD_FAILURE() << "the visible screen is not of the expected kind:\n" << describeScreens();
        }
        return typed;
    }
    // The table of the visible screen, or null.
    std::shared_ptr<kit::TableView> visibleTable() const;
    // What the rows of a section of the visible table read (their items'
    // display texts; a view row reads as its type).
    std::vector<std::string> rowTexts(int section) const;
    // The header titles of the visible table's sections.
    std::vector<std::string> sectionTitles() const;
    // The screens, alerts and the visible screen's rows, for failure messages.
    std::string describeScreens() const;

    // Touching.
    bool tapRow(int section, int row);
    // The first row whose item reads `text` (its display text).
    bool tapRowTitled(std::string_view text);
    // A tap on the view with `tag` inside the row's cell (a post's body, a
    // header bar): the touch reaches the table's delegate with that view.
    bool tapRow(int section, int row, int tag);
    bool tapAccessory(int section, int row);
    bool pressBarButton(BarSide side);
    // The left or right bar button whose title (or system name) is `title`.
    bool pressBarButton(std::string_view title);
    bool pressBack();
    // The first visible enabled button with the title on the visible screen.
    bool pressButton(std::string_view title);
    bool pressAlertButton(std::string_view title);
    bool pressSheetButton(std::string_view title);
    // Taps the field (the keyboard comes up) and types.
    bool typeInto(kit::TextField& field, std::string_view text);
    bool typeInto(const std::shared_ptr<kit::TextField>& field, std::string_view text);
    // Pulls the visible list down by `distance` points and lets go.
    bool pullToRefresh(double distance = 70);

    // The program ends and starts again in the same home: files (defaults,
    // store) and the keychain stay, every process-wide instance is new.
    void restartProcess();

    // Time.
    void runUntilIdle();
    void advance(double seconds);

private:
    void startProcess();

    std::filesystem::path home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
    std::shared_ptr<kit::ManualClock> clock_;
    std::shared_ptr<FakeTransport> transport_;
    std::shared_ptr<kit::MemoryKeychain> keychain_;
    std::shared_ptr<kit::Navigator> navigator_;
    std::shared_ptr<kit::Window> window_;
    std::string log_;
};

}
