#include "support/ScreenTest.h"

#include "kit/base/Json.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/UserDefaults.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/SettingsActionRegistry.h"
#include "kit/ui/SettingsReader.h"
#include "kit/ui/SettingsValueListViewController.h"
#include "kit/ui/SettingsViewController.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableSectionedDataSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using kit::SettingsReader;
using kit::SettingsViewController;
using kit::Value;

// Expects the text to parse; every caller passes a JSON literal from this file.
Value parse(const char* json) { return *kit::Json::parse(json); }

// The titles of a page's rows, section by section, headings in brackets.
std::vector<std::string> outline(const SettingsReader& reader)
{
    std::vector<std::string> out;
    for (const auto& section : reader.sections()) {
        out.push_back("[" + section.heading["Title"].stringValue() + "]");
        for (const auto& specifier : section.specifiers) {
            out.push_back(specifier["Title"].stringValue());
        }
    }
    return out;
}

// Covers both filter cases: a row before any group, a group whose HIDE is 0, a row whose HIDE is
// "yes", and a final entry that is a string, not an object. The filter only checks that HIDE is
// present, so the value 0 hides the group too; the string entry appears in neither outline.
const char* const kPage = R"({"PreferenceSpecifiers": [
    {"Type": "PSToggleSwitchSpecifier", "Title": "Loose", "Key": "LOOSE", "DefaultValue": false},
    {"Type": "PSGroupSpecifier", "Title": "One"},
    {"Type": "PSToggleSwitchSpecifier", "Title": "A", "Key": "A", "DefaultValue": true},
    {"Type": "PSGroupSpecifier", "Title": "Two", "HIDE": 0},
    {"Type": "PSToggleSwitchSpecifier", "Title": "B", "Key": "B", "DefaultValue": false},
    {"Type": "PSToggleSwitchSpecifier", "Title": "C", "Key": "C", "HIDE": "yes"},
    "not a row"
]})";

struct ReaderCase {
    const char* name;
    bool hideMarked;
    std::vector<std::string> outline;
};

// Prints just the case name, so failures and listings show it instead of raw bytes.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class SettingsReaderSections : public testing::TestWithParam<ReaderCase> { };

TEST_P(SettingsReaderSections, WalkTheSpecifiersInOrder)
{
    const ReaderCase& c = GetParam();
    // A default-constructed Filter hides nothing.
    SettingsReader::Filter filter;
    if (c.hideMarked) {
        filter = [](const Value& specifier) { return specifier.has("HIDE"); };
    }
    EXPECT_EQ(outline(SettingsReader(parse(kPage), filter)), c.outline);
}

INSTANTIATE_TEST_SUITE_P(Filters, SettingsReaderSections,
    testing::Values(ReaderCase { "EverythingShows", false, { "[]", "Loose", "[One]", "A", "[Two]", "B", "C" } },
        // A hidden group opens no section: its rows join the one before.
        ReaderCase { "AHiddenGroupsRowsJoinTheSectionBefore", true, { "[]", "Loose", "[One]", "A", "B" } }),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

TEST(SettingsReaderTest, RowsWithoutAnyGroupGetOneSectionWithoutHeading)
{
    SettingsReader reader(parse(R"({"PreferenceSpecifiers": [{"Type": "PSTitleValueSpecifier", "Title": "X"}]})"));
    ASSERT_EQ(reader.sections().size(), 1u);
    EXPECT_FALSE(reader.sections()[0].heading.exists());
    // A page with no PreferenceSpecifiers gives no section at all, not one empty section.
    EXPECT_TRUE(SettingsReader(parse(R"({"Title": "Empty"})")).sections().empty());
}

class Ending : public kit::SettingsViewControllerDelegate {
public:
    void settingsViewControllerDidEnd(SettingsViewController&) override { ++ends; }
    int ends = 0;
};

class SettingsScreenTest : public cqtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        const char* old = std::getenv("CQ_RESOURCE_DIR");
        // Remembers whether the variable was set, so TearDown can either restore it or unset it.
        savedResourceDir_ = old ? std::optional<std::string>(old) : std::nullopt;
        std::filesystem::create_directories(home() / "resources");
        setenv("CQ_RESOURCE_DIR", (home() / "resources").c_str(), 1);
        // Root has one group holding a row of each kind, a child pane naming the Child file, a
        // button whose action is registered in one test and a button whose action never is.
        write("Root", R"({"Title": "Prefs", "PreferenceSpecifiers": [
            {"Type": "PSGroupSpecifier", "Title": "Main"},
            {"Type": "PSToggleSwitchSpecifier", "Title": "Sound", "Key": "SOUND", "DefaultValue": true},
            {"Type": "PSMultiValueSpecifier", "Title": "Size", "Key": "SIZE", "DefaultValue": 2,
             "Titles": ["Small", "Medium", "Large"], "Values": [1, 2, 3]},
            {"Type": "PSTextFieldSpecifier", "Title": "Name", "Key": "NAME", "DefaultValue": "me"},
            {"Type": "PSChildPaneSpecifier", "Title": "More", "File": "Child"},
            {"Type": "PSButtonSpecifier", "Title": "Reset", "Key": "RESET_KEY", "Class": "Tester", "Action": "reset"},
            {"Type": "PSButtonSpecifier", "Title": "Nothing", "Key": "X", "Class": "Tester", "Action": "missing"}
        ]})");
        // SECRET carries HIDE; the child pane must use the same filter, so only Deep shows.
        write("Child", R"({"PreferenceSpecifiers": [
            {"Type": "PSToggleSwitchSpecifier", "Title": "Deep", "Key": "DEEP", "DefaultValue": false},
            {"Type": "PSToggleSwitchSpecifier", "Title": "Secret", "Key": "SECRET", "HIDE": 1}
        ]})");
        // The lambda captures this, so the observer must be dropped before the fixture goes away.
        observer_ = kit::NotificationCenter::defaultCenter().addObserver(SettingsViewController::kAppSettingChanged,
            [this](const kit::Notification& n) { changes.push_back({ n.object, n.userInfo }); });
        // Each open builds a new screen with the HIDE filter and the fixture's one shared Ending
        // delegate.
        navigator().map("lk://prefs", [this](const std::string&, const Value&) {
            auto screen = std::make_shared<SettingsViewController>("Root",
                [](const Value& specifier) { return specifier.has("HIDE"); });
            screen->setDelegate(ending);
            return screen;
        });
    }

    void TearDown() override
    {
        observer_.reset();
        ScreenTest::TearDown();
        if (savedResourceDir_) {
            setenv("CQ_RESOURCE_DIR", savedResourceDir_->c_str(), 1);
        } else {
            unsetenv("CQ_RESOURCE_DIR");
        }
    }

    // Files get ".json" added, while screens are given the bare name such as "Root".
    void write(const std::string& name, const char* json)
    {
        std::ofstream(home() / "resources" / (name + ".json")) << json;
    }

    // Returns nullptr when no table is visible, the row is not a control item, or its control is
    // not a switch, so tests can assert on null.
    std::shared_ptr<kit::Switch> switchAt(int section, int row)
    {
        auto table = visibleTable();
        auto item = table ? std::dynamic_pointer_cast<kit::TableControlItem>(table->objectAtIndexPath({ section, row })) : nullptr;
        return item ? std::dynamic_pointer_cast<kit::Switch>(item->control()) : nullptr;
    }

    struct Change {
        Value object;
        Value userInfo;
    };
    std::vector<Change> changes;
    std::shared_ptr<Ending> ending = std::make_shared<Ending>();

private:
    std::optional<std::string> savedResourceDir_;
    kit::ObserverToken observer_;
};

TEST_F(SettingsScreenTest, ShowsTheStoredValuesOrTheFilesDefaults)
{
    // Stored 3 beats the default 2 and matches the third of Values, so the row reads "Size:
    // Large".
    defaults().setObject("SIZE", 3);
    open("lk://prefs");
    auto screen = topScreen<SettingsViewController>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), "Prefs");
    // Every row lands in section 0 because the group comes first.
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "Sound", "Size: Large", "Name", "More", "Reset", "Nothing" }));
    ASSERT_NE(switchAt(0, 0), nullptr);
    EXPECT_TRUE(switchAt(0, 0)->isOn());
    // NAME was never stored, so the screen answers with the file's default.
    EXPECT_EQ(screen->valueForKey("NAME"), Value("me"));
}

TEST_F(SettingsScreenTest, EveryChangeIsStoredAndPostedWithItsKey)
{
    open("lk://prefs");
    // Toggling Sound from its default true stores false.
    ASSERT_TRUE(switchAt(0, 0)->toggle());
    auto field = std::dynamic_pointer_cast<kit::TextField>(
        std::dynamic_pointer_cast<kit::TableControlItem>(visibleTable()->objectAtIndexPath({ 0, 2 }))->control());
    // Typing appends to the default "me".
    ASSERT_TRUE(typeInto(field, "!"));

    EXPECT_EQ(defaults().objectForKey("SOUND"), Value(false));
    EXPECT_EQ(defaults().objectForKey("NAME"), Value("me!"));
    // Each change posts once, in order, with the key as object and {key: value} as userInfo.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].object, Value("SOUND"));
    EXPECT_EQ(changes[0].userInfo, parse(R"({"SOUND": false})"));
    EXPECT_EQ(changes[1].userInfo, parse(R"({"NAME": "me!"})"));
    // Stored for good, not only in memory.
    kit::UserDefaults::resetStandard();
    EXPECT_EQ(defaults().objectForKey("SOUND"), Value(false));
}

TEST_F(SettingsScreenTest, AChoiceIsStoredAndShownBackOnThePage)
{
    open("lk://prefs");
    // Default 2 is the second of Values, so the row reads "Size: Medium".
    ASSERT_TRUE(tapRowTitled("Size: Medium"));
    auto list = topScreen<kit::SettingsValueListViewController>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "Small", "Medium", "Large" }));
    // Index 1 is where the stored value 2 sits in Values.
    EXPECT_EQ(list->selectedIndex(), 1);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(visibleTable()->cellForRowAtIndexPath({ 0, row })->accessoryType(),
            row == 1 ? kit::TableViewCellAccessory::Checkmark : kit::TableViewCellAccessory::None)
            << "the stored choice is ticked: row " << row;

    // Picking a choice returns to the page and stores its value, 1 for Small.
    ASSERT_TRUE(tapRowTitled("Small"));
    EXPECT_TRUE(topScreen<SettingsViewController>());
    EXPECT_EQ(defaults().objectForKey("SIZE"), Value(1));
    EXPECT_EQ(rowTexts(0)[1], "Size: Small");
    ASSERT_EQ(changes.size(), 1u);

    // Choosing what is already stored changes nothing and posts nothing.
    ASSERT_TRUE(tapRowTitled("Size: Small"));
    ASSERT_TRUE(tapRowTitled("Small"));
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(SettingsScreenTest, AButtonRowCallsItsRegisteredActionWithTheScreenAndKey)
{
    std::vector<std::pair<const SettingsViewController*, std::string>> calls;
    kit::SettingsActionRegistry::shared().registerAction("Tester", "reset",
        [&calls](SettingsViewController& sender, const std::string& key) { calls.emplace_back(&sender, key); });
    open("lk://prefs");
    auto screen = topScreen<SettingsViewController>();

    ASSERT_TRUE(tapRowTitled("Reset"));
    ASSERT_TRUE(tapRowTitled("Nothing"));
    ASSERT_EQ(calls.size(), 1u);
    // The action receives the screen itself and the button's Key, not its title.
    EXPECT_EQ(calls[0].first, screen.get());
    EXPECT_EQ(calls[0].second, "RESET_KEY");
    // An unregistered action calls nothing and is only logged with its name and class.
    EXPECT_NE(log().find("no action missing of Tester"), std::string::npos);
    // Replaces the registered lambda, which captures this test's local vector.
    kit::SettingsActionRegistry::shared().registerAction("Tester", "reset", {});
}

TEST_F(SettingsScreenTest, AChildPaneIsAFilteredPageThatEndsNothing)
{
    open("lk://prefs");
    auto root = topScreen<SettingsViewController>();
    ASSERT_TRUE(tapRowTitled("More"));
    auto child = topScreen<SettingsViewController>();
    ASSERT_NE(child, root);
    // The Child file has no Title, so the page takes the row's title.
    EXPECT_EQ(child->title(), "More");
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "Deep" }));
    // The root keeps its child pane, which is why the same object comes back on reopening.
    ASSERT_EQ(root->childPanes().size(), 1u);
    EXPECT_EQ(root->childPanes()[0], child);
    // switchForKey returns the very switch shown in row 0.
    EXPECT_EQ(child->switchForKey("DEEP"), switchAt(0, 0));
    // Opening a child pane does not end the settings.
    EXPECT_EQ(ending->ends, 0);

    // Back on the main page the same child page opens again.
    ASSERT_TRUE(pressBack());
    ASSERT_TRUE(tapRowTitled("More"));
    EXPECT_EQ(visibleScreen(), child);
    EXPECT_EQ(ending->ends, 0);
}

TEST_F(SettingsScreenTest, LeavingTheSettingsOrPressingDoneEndsThem)
{
    navigator().map("lk://elsewhere", [](const std::string&, const Value&) { return std::make_shared<kit::ViewController>(); });
    open("lk://prefs");
    // Done calls the delegate once; opening another route afterwards calls it a second time.
    ASSERT_TRUE(pressBarButton("Done"));
    EXPECT_EQ(ending->ends, 1);
    open("lk://elsewhere");
    EXPECT_EQ(ending->ends, 2);
}

}
