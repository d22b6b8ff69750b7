#include "CommunityFixture.h"

#include "community/SearchViewController.h"
#include "core/SearchDetailTableTextItem.h"
#include "core/SearchDetailViewController.h"
#include "kit/base/Localization.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using cq::SearchDetailViewController;
using cq::SearchViewController;

// The search results' stand-in: it keeps the query it was opened with.
class ResultsStandIn : public kit::ViewController {
public:
    // Holds the Value the navigator passes when the results route is opened, so tests can read
    // exactly what the form sent.
    explicit ResultsStandIn(kit::Value query)
        : query(std::move(query))
    {
    }
    std::string typeName() const override { return "ResultsStandIn"; }
    kit::Value query;
};

class SearchFormTest : public cqtest::CommunityFixture {
protected:
    void SetUp() override
    {
        CommunityFixture::SetUp();
        mapStandardRoutes({ "lk://search" });
        // Any URL matching the results pattern builds a ResultsStandIn from the query dictionary
        // it is given, whatever its other parts are.
        navigator().map("lk://forumTableView/(initWithForumID:)", [](const std::string&, const kit::Value& query) {
            return std::make_shared<ResultsStandIn>(query);
        });
    }

    // signIn comes before open, because the rows a form builds depend on the platform and the
    // plugin version signed in with; the version defaults to 1.8.0.
    std::shared_ptr<SearchViewController> openForm(const std::string& platform, const std::string& version = "1.8.0")
    {
        signIn(platform, version);
        open("lk://search");
        return topScreen<SearchViewController>();
    }

    // Searches with the form's Search button and answers the query the
    // results were opened with ("-" for each key when none opened).
    std::string search()
    {
        const auto before = visibleScreen();
        pressBarButton(cqtest::BarSide::Right);
        // The cast yields null when the press did not push the results screen, as when both the
        // keyword and the user name are empty and an alert is raised instead.
        auto results = std::dynamic_pointer_cast<ResultsStandIn>(visibleScreen());
        if (!results)
            return "-";
        // Also checks that the pushed screen came from the kResultsURL route.
        EXPECT_EQ(navigator().URLForViewController(*results), SearchViewController::kResultsURL);
        std::string out;
        // The pairs follow the order of keys(), and each ends with a space, so the expected
        // strings keep that order and have a trailing space.
        for (const auto& key : results->query.keys())
            out += key + "=" + results->query[key].stringValue() + " ";
        // Going back leaves the form on top, so later search() or choose() calls act on the same
        // form.
        pressBack();
        return out;
    }

    // Opens a choice row's picker, checks the choice and goes back.
    void choose(const std::shared_ptr<cq::SearchDetailTableTextItem>& row, const std::string& choice)
    {
        // ASSERT failures return only from this helper; the calling test goes on, and its next
        // expectation reports the failure.
        ASSERT_TRUE(row);
        auto table = visibleTable();
        // The row is found by object, not by position, so the helper works with whatever sections
        // a platform shows.
        auto path = table->dataSource()->indexPathForObject(*table, *row);
        ASSERT_TRUE(path);
        ASSERT_TRUE(tapRow(path->section, path->row));
        auto picker = topScreen<SearchDetailViewController>();
        ASSERT_TRUE(picker);
        // The picker lists each choice as a row titled with its shown text, which may be a
        // translated text.
        ASSERT_TRUE(tapRowTitled(choice));
        ASSERT_TRUE(pressBack());
    }
};

TEST_F(SearchFormTest, TheRowsFollowThePlatformAndThePluginVersion)
{
    // sections holds the expected "Header: row, row" strings that sections() returns, sorts the
    // sort choices in order, and dates the number of date choices only.
    struct Case {
        const char* platform;
        const char* version;
        std::vector<std::string> sections;
        std::vector<std::string> sorts;
        int dates;
    } cases[] = {
        { "vb40", "1.6.2",
            { "Search by Keyword: TextField, Search Titles and Posts", "Search by User Name: TextField, Find Posts by User",
                "Find Posts From: Any Date, And Newer", "Show Results As: Threads",
                "Sort Results By: Last Posting Date, In Descending Order" },
            { "Last Posting Date", "Relevancy", "Title", "Number of Replies", "Number of Views", "Thread Start Date", "User Name" },
            9 },
        { "vb38", "1.6.1",
            { "Search by Keyword: TextField", "Search by User Name: TextField, Find Posts by User",
                "Find Posts From: Any Date, And Newer", "Show Results As: Threads",
                "Sort Results By: Last Posting Date, In Descending Order" },
            { "Last Posting Date", "Relevancy", "Title", "Number of Replies", "Number of Views", "Thread Start Date", "User Name" },
            9 },
        { "phpbb30", "1.2.3",
            { "Search by Keyword: TextField, Search Titles and Posts", "Search by User Name: TextField",
                "Find Posts From: Any Date", "Show Results As: Threads", "Sort Results By: Post Time, In Descending Order" },
            { "Post Time", "Author", "Forum", "Topic Title", "Post Subject" }, 8 },
        { "xen10", "1.0.5",
            { "Search by Keyword: TextField", "Search by User Name: TextField, Find Posts by User",
                "Find Posts From: Any Date", "Show Results As: Threads", "Sort Results By: Last Posting Date" },
            { "Last Posting Date", "Number of Replies" }, 8 },
        { "mybb16", "1.0.0",
            { "Search by Keyword: TextField, Search Titles and Posts", "Search by User Name: TextField",
                "Find Posts From: Any Date", "Show Results As: Threads",
                "Sort Results By: Last Posting Date, In Descending Order" },
            { "Last Posting Date", "Author" }, 9 },
        { "ipb3", "1.0.0",
            { "Search by Keyword: TextField, Search Titles and Posts", "Search by User Name: TextField",
                "Find Posts From: Any Date", "Show Results As: Threads",
                "Sort Results By: Last Posting Date, In Descending Order" },
            { "Last Posting Date", "Topic Title", "Number of Replies", "Number of Views" }, 8 },
        { "smf2", "2.0",
            { "Search by Keyword: TextField", "Search by User Name: TextField", "Find Posts From: Any Date",
                "Show Results As: Threads", "Sort Results By: Last Posting Date, In Descending Order" },
            { "Last Posting Date" }, 8 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        auto form = openForm(c.platform, c.version);
        ASSERT_TRUE(form);
        EXPECT_EQ(sections(), c.sections);
        // validSelections() returns a dictionary whose "validSelections" entry holds the list of
        // choice texts.
        const auto sorts = form->sortResultsBy()->validSelections()["validSelections"];
        std::vector<std::string> shown;
        for (const auto& s : sorts.items())
            shown.push_back(s.string());
        EXPECT_EQ(shown, c.sorts);
        // For most platforms this is 9 date choices, but 8 for phpbb30, xen10, ipb3 and smf2.
        EXPECT_EQ(form->postsDate()->validSelections()["validSelections"].size(), static_cast<std::size_t>(c.dates));
        popScreen();
    }
}

TEST_F(SearchFormTest, TheQueryOfEachPlatformWithItsStartValues)
{
    struct Case {
        const char* platform;
        const char* query;
    } cases[] = {
        { "vb40", "starteronly=0 titleonly=0 query=harbour searchdate=0 beforeafter=after showposts=0 sortby=lastpost sortorder=descending " },
        { "phpbb30", "titleonly=0 query=harbour searchdate=0 showposts=0 sortby=posttime sortorder=descending " },
        { "xen10", "starteronly=0 titleonly=0 query=harbour searchdate=0 showposts=0 sortby=lastpost " },
        { "mybb16", "titleonly=0 query=harbour searchdate=0 showposts=0 sortby=lastpost sortorder=descending " },
        { "ipb3", "titleonly=0 query=harbour searchdate=0 showposts=0 sortby=lastpost sortorder=descending " },
        { "smf2", "query=harbour searchdate=0 showposts=0 sortby=lastpost sortorder=descending " },
    };
    // Every case here uses the default version 1.8.0, so only the platform decides which keys are
    // sent; for example smf2 sends no titleonly and phpbb30 no starteronly.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        auto form = openForm(c.platform);
        ASSERT_TRUE(form);
        // A keyword is needed, because a search with neither a keyword nor a user name opens no
        // results, as the Clear test shows.
        typeInto(form->keyword(), "harbour");
        EXPECT_EQ(search(), c.query);
        popScreen();
    }
}

TEST_F(SearchFormTest, ChosenValuesTravelAsTheirKeysAndClearBringsBackTheStartValues)
{
    auto form = openForm("vb40");
    ASSERT_TRUE(form);
    typeInto(form->username(), "Marta");
    choose(form->titleOnly(), "Search Titles Only");
    choose(form->starterOnly(), "Find Threads Started by User");
    choose(form->postsDate(), "Your Last Visit");
    choose(form->beforeAfter(), "And Older");
    choose(form->showPosts(), "Posts");
    choose(form->sortResultsBy(), "Thread Start Date");
    choose(form->sortOrder(), "In Ascending Order");
    // The rows show texts, but the query sends their keys: "Your Last Visit" goes as
    // searchdate=lastvisit, "And Older" as beforeafter=before, "Thread Start Date" as
    // sortby=threadstart.
    EXPECT_EQ(search(), "searchuser=Marta starteronly=1 titleonly=1 searchdate=lastvisit beforeafter=before showposts=1 "
                        "sortby=threadstart sortorder=ascending ");

    // "3 Months Ago" travels as the day count 90, and every other choice stays as it was.
    choose(form->postsDate(), "3 Months Ago");
    EXPECT_EQ(search(), "searchuser=Marta starteronly=1 titleonly=1 searchdate=90 beforeafter=before showposts=1 "
                        "sortby=threadstart sortorder=ascending ")
        << "the choices persist between searches";

    // Clear empties the user name and puts every choice back to its start value, so the next
    // search has nothing to search on and fails with the alert.
    ASSERT_TRUE(pressBarButton("Clear"));
    EXPECT_EQ(form->username()->text(), "");
    EXPECT_EQ(form->sortResultsBy()->text(), "Last Posting Date");
    EXPECT_EQ(form->postsDate()->validSelections()["defaultSelection"].string(), "Any Date");
    EXPECT_EQ(search(), "-");
    EXPECT_EQ(alertText(), "Error: You must enter some keywords or a valid user name to search on.");
}

TEST_F(SearchFormTest, ClearOnPhpbbSortsByPostTimeAndIgnoresTheTitleOnlyOption)
{
    // The CQ_SEARCH_TITLEONLY_DEFAULT option makes the title-only row start on "Search Titles
    // Only". After Clear, though, phpbb30 goes back to titles and posts and sorts by Post Time.
    hub().setOptions(kit::Value(kit::Dictionary { { "CQ_SEARCH_TITLEONLY_DEFAULT", "1" } }));
    auto form = openForm("phpbb30");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->titleOnly()->text(), "Search Titles Only");
    choose(form->sortResultsBy(), "Topic Title");
    ASSERT_TRUE(pressBarButton("Clear"));
    EXPECT_EQ(form->sortResultsBy()->text(), "Post Time");
    EXPECT_EQ(form->titleOnly()->text(), "Search Titles and Posts");
}

TEST_F(SearchFormTest, TheSearchKeyOfEitherFieldSearchesAtOnce)
{
    auto form = openForm("xen10");
    ASSERT_TRUE(form);
    typeInto(form->username(), "Olaf");
    // The return key reports false and runs the search at once, ending editing. With only a user
    // name filled in, the query carries searchuser and no "query" key.
    EXPECT_FALSE(form->username()->pressReturn());
    auto results = std::dynamic_pointer_cast<ResultsStandIn>(visibleScreen());
    ASSERT_TRUE(results);
    EXPECT_EQ(results->query["searchuser"].string(), "Olaf");
    EXPECT_FALSE(results->query.has("query"));
    EXPECT_FALSE(form->username()->isEditing());
    pressBack();

    typeInto(form->keyword(), "lens");
    // The keyword field's return key runs the search in the same way.
    form->keyword()->pressReturn();
    results = std::dynamic_pointer_cast<ResultsStandIn>(visibleScreen());
    ASSERT_TRUE(results);
    EXPECT_EQ(results->query["query"].string(), "lens");
}

TEST_F(SearchFormTest, ChoiceRowsStillOpenThePickerAfterAnotherFormRemovedItsRoute)
{
    auto form = openForm("vb40");
    ASSERT_TRUE(form);
    // A moderation form maps the picker's route and, when released, removes
    // it: an older mapping of that route must not be the only one left.
    kit::ViewController moderation;
    // Maps the picker route for another owner and removes it again, then removes the form's own
    // mapping as well. choose() below must still reach the picker.
    SearchDetailViewController::mapRoute(navigator(), &moderation);
    SearchDetailViewController::removeRoute(navigator(), &moderation);
    navigator().remove(SearchDetailViewController::kRoute, form.get());

    choose(form->showPosts(), "Posts");
    EXPECT_EQ(form->showPosts()->text(), "Posts");

    // Once the form is released and popped and tasks have run, no route pattern is left for the
    // picker's URL.
    form.reset();
    popScreen();
    runUntilIdle();
    EXPECT_FALSE(navigator().patternForURL(SearchDetailViewController::kURL)) << "the released form removes its route";
}

TEST_F(SearchFormTest, TranslatedChoicesAreReadBackByTheirPlace)
{
    const auto dir = home() / "res";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Localizable.strings")
        << R"({"Posts":"Beitr\u00e4ge","Threads":"Themen","Last Posting Date":"Letzter Beitrag","Relevancy":"Relevanz"})";
    std::string query;
    {
        // CQ_RESOURCE_DIR points at the file only inside this block. resetLocalization makes the
        // strings read again while it is set, and again after the block once it is unset.
        cqtest::ScopedEnvironment resources("CQ_RESOURCE_DIR", dir.string());
        kit::resetLocalization();

        auto form = openForm("vb40");
        ASSERT_TRUE(form);
        // The show-results row starts on its translated "Threads" text.
        EXPECT_EQ(form->showPosts()->text(), "Themen");
        typeInto(form->keyword(), "x");
        choose(form->showPosts(), "Beitr\u00e4ge");
        choose(form->sortResultsBy(), "Relevanz");
        // The query is captured inside the block, because the translated strings stop applying
        // once the environment is restored.
        query = search();
    }
    kit::resetLocalization();
    // The translated choices still send their keys, showposts=1 and sortby=rank, which the test
    // name says are looked up by each choice's place in its list.
    EXPECT_NE(query.find("showposts=1 sortby=rank"), std::string::npos) << query;
}

}
