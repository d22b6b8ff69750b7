/*
 * Tests the hub's forum store: the SQLite file copied from a seed on first use, its permissions,
 * its rows across relaunches and the exit when the store cannot be made. It also tests the style
 * sheet the hub installs while it is built and on tint changes. The fixture saves and restores the
 * static style-sheet factory around each test, because tests replace it and it outlives any one
 * hub. Favourite tests edit the comma-separated "favs" text of the open forum's row and read it
 * back through getCurrentForumInfo.
 */
#include "HubFixture.h"

#include "core/DefaultStyleSheet.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <fstream>

namespace {

class DataManagerStoreTest : public HubFixture {
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        // The factory is static on DataManager, so without the restore in TearDown a replacement
        // would carry into later tests.
        savedFactory = cq::DataManager::styleSheetFactory();
    }
    void TearDown() override
    {
        cq::DataManager::setStyleSheetFactory(savedFactory);
        HubFixture::TearDown();
    }
    cq::DataManager::StyleSheetFactory savedFactory;

    // Opens the database file directly instead of going through the hub, so the count shows what
    // is on disk.
    int forumRowCount()
    {
        SQLite::Database db(databaseFile(), SQLite::OPEN_READWRITE);
        SQLite::Statement query(db, "SELECT count(*) FROM forums");
        query.executeStep();
        return query.getColumn(0).getInt();
    }

    std::string favs() { return hub().getCurrentForumInfo()["favs"].stringValue(); }
};

TEST_F(DataManagerStoreTest, FirstUseCopiesTheSeedIntoTheBundleNameFolderAndMigratesIt)
{
    // hub() creates the shared hub; the file must not exist before that call and must exist after
    // it.
    ASSERT_FALSE(std::filesystem::exists(databaseFile()));
    hub();
    ASSERT_TRUE(std::filesystem::exists(databaseFile()));
    EXPECT_EQ(databaseFile().parent_path().filename(), kit::Bundle::main().bundleName());

    SQLite::Database db(databaseFile(), SQLite::OPEN_READWRITE);
    SQLite::Statement version(db, "SELECT version FROM version");
    ASSERT_TRUE(version.executeStep());
    EXPECT_EQ(version.getColumn(0).getInt(), 1);
    // Defaults the fresh store supplies: the exit address and the navigation bar tint.
    EXPECT_EQ(hub().exitURL(), "lk://home");
    EXPECT_EQ(hub().navbarTint(), kit::Color::rgb(40, 109, 160));
}

// The file gets owner-only read and write, and the folder full owner access. A relaunch resets
// modes that were loosened before it.
TEST_F(DataManagerStoreTest, TheStoreIsTheUsersAloneAndAnOlderOneIsBroughtInLine)
{
    namespace fs = std::filesystem;
    const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    hub();
    EXPECT_EQ(mode(databaseFile()), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(databaseFile().parent_path()), fs::perms::owner_all);

    // A store left readable by an earlier version.
    fs::permissions(databaseFile(), fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    fs::permissions(databaseFile().parent_path(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    relaunch();
    hub();
    EXPECT_EQ(mode(databaseFile()), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(databaseFile().parent_path()), fs::perms::owner_all);
}

TEST_F(DataManagerStoreTest, RowsSurviveANewProcessState)
{
    ASSERT_TRUE(hub().cacheForumInfo(12, "Twelve", "http://12.example", "-1", std::nullopt));
    relaunch();
    EXPECT_EQ(hub().getForumInfoForForumID(12)["name"].stringValue(), "Twelve");
    EXPECT_EQ(forumRowCount(), 1);
}

// With a file where the store's folder belongs, creating the hub exits with code 1 and the quoted
// message instead of carrying on.
TEST_F(DataManagerStoreTest, DatabaseThatCannotBeMadeEndsTheProcess)
{
    // A file where the folder belongs: no copy, and no stand-in database
    // that would lose the user's data at the next launch.
    auto folder = databaseFile().parent_path();
    std::filesystem::create_directories(folder.parent_path());
    std::ofstream(folder) << "in the way";
    EXPECT_EXIT(hub(), ::testing::ExitedWithCode(1), "DBCopy: Could not initialize Colloquo Database");
}

// The factory runs during the hub's construction and calls sharedDataManager from there. It must
// get the instance under construction, which is the same one hub() returns afterwards.
TEST_F(DataManagerStoreTest, CodeRunWhileTheHubIsMadeGetsThatHub)
{
    cq::DataManager* seen = nullptr;
    cq::DataManager::setStyleSheetFactory([&] {
        seen = &cq::DataManager::sharedDataManager();
        return std::make_shared<kit::StyleSheet>();
    });
    auto& made = hub();
    EXPECT_EQ(seen, &made);
    EXPECT_EQ(&hub(), &made);
}

// The factory runs once when the hub is made and once per tint change, each time installing a new
// global sheet. After setDefaultStyleSheet the edition's sheet stays global through tint changes,
// the factory is not called and the tint is still stored.
TEST_F(DataManagerStoreTest, StyleSheetFollowsTheTintUnlessTheEditionGaveItsOwn)
{
    int made = 0;
    cq::DataManager::setStyleSheetFactory([&] {
        ++made;
        return std::make_shared<kit::StyleSheet>();
    });
    hub();
    EXPECT_EQ(made, 1);
    auto before = kit::StyleSheet::global();

    hub().setNavbarTint(kit::Color::rgb(110, 41, 97));
    EXPECT_EQ(made, 2);
    EXPECT_NE(kit::StyleSheet::global(), before);

    auto own = std::make_shared<kit::StyleSheet>();
    hub().setDefaultStyleSheet(own);
    hub().setNavbarTint(kit::Color::rgb(1, 2, 3));
    EXPECT_EQ(kit::StyleSheet::global(), own);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(hub().navbarTint(), kit::Color::rgb(1, 2, 3));
}

// An empty factory makes the hub install the application's DefaultStyleSheet.
TEST_F(DataManagerStoreTest, WithoutAFactoryTheApplicationStyleSheetIsInstalled)
{
    cq::DataManager::setStyleSheetFactory({});
    hub();
    EXPECT_NE(std::dynamic_pointer_cast<cq::DefaultStyleSheet>(kit::StyleSheet::global()), nullptr);
}

// Steps run in order on one forum. Adding 12 a second time changes nothing, an add appends after a
// comma, a removal takes the id out wherever it is, and -1 is stored like any other id.
TEST_F(DataManagerStoreTest, FavouriteEditsAddOnceAndRemoveEveryCopy)
{
    openForum(5, "http://five.example", "");
    struct Step {
        int id;
        bool favorite;
        const char* favs;
    };
    const Step steps[] = {
        { 12, true, "12" },
        { 12, true, "12" },
        { 4, true, "12,4" },
        { 12, false, "4" },
        { 4, false, "" },
        { -1, true, "-1" },
    };
    for (const auto& step : steps) {
        hub().setFavoriteForum(step.id, step.favorite, "Name");
        EXPECT_EQ(favs(), step.favs) << step.id << (step.favorite ? " on" : " off");
    }
}

// With favs "-1,5,7", passing true drops "-1" from the list and false keeps every entry, while
// isFavoriteForum still reports -1. A forum opened without favs has an empty list.
TEST_F(DataManagerStoreTest, FavouriteListsWithAndWithoutTheForumItself)
{
    openForum(5, "http://five.example", "-1,5,7");
    EXPECT_EQ(hub().getCurrentForumFavorites(true), (std::vector<std::string> { "5", "7" }));
    EXPECT_EQ(hub().getCurrentForumFavorites(false), (std::vector<std::string> { "-1", "5", "7" }));
    EXPECT_TRUE(hub().isFavoriteForum(7));
    EXPECT_TRUE(hub().isFavoriteForum(-1));
    EXPECT_FALSE(hub().isFavoriteForum(6));

    openForum(6, "http://six.example");
    EXPECT_TRUE(hub().getCurrentForumFavorites(false).empty());
    EXPECT_FALSE(hub().isFavoriteForum(0));
}

// An edit creates no row, whether no forum is open or the current id has no cached row.
TEST_F(DataManagerStoreTest, FavouriteEditWithoutAnOpenForumWritesNothing)
{
    hub().setFavoriteForum(12, true, "Name");
    hub().setCurrentForumID(99);
    hub().setFavoriteForum(12, true, "Name");
    EXPECT_EQ(forumRowCount(), 0);
}

// The branded edition posts nothing. Once cqIsBranded is 0, each edit posts "favoriteChanged" with
// the forum id, the subforum id as text and the new state. The name is present for 12 and absent
// for the -1 edit.
TEST_F(DataManagerStoreTest, MultiForumEditionAnnouncesFavouriteChanges)
{
    std::vector<kit::Value> seen;
    auto token = kit::NotificationCenter::defaultCenter().addObserver(
        "favoriteChanged", [&](const kit::Notification& n) { seen.push_back(n.object); });
    openForum(5, "http://five.example");

    hub().setFavoriteForum(12, true, "Cars");
    EXPECT_TRUE(seen.empty()) << "the branded edition keeps no launcher";

    cq::cqIsBranded = 0;
    hub().setFavoriteForum(12, false, "Cars");
    hub().setFavoriteForum(-1, true, "Forum");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["forumID"].intValue(), 5);
    EXPECT_EQ(seen[0]["subforumID"].stringValue(), "12");
    EXPECT_FALSE(seen[0]["favorite"].boolValue());
    EXPECT_EQ(seen[0]["name"].stringValue(), "Cars");
    EXPECT_EQ(seen[1]["subforumID"].stringValue(), "-1");
    EXPECT_TRUE(seen[1]["favorite"].boolValue());
    EXPECT_FALSE(seen[1].has("name"));
}

// forumRequestURL is empty when no forum is open and when the open forum was cached without an
// address. Ids 0 and none both give no current info.
TEST_F(DataManagerStoreTest, OpenForumLookups)
{
    EXPECT_FALSE(hub().getCurrentForumInfo().exists());
    EXPECT_EQ(hub().forumRequestURL(), std::nullopt);

    ASSERT_TRUE(hub().cacheForumInfo(8, "No address", std::nullopt, std::nullopt, std::nullopt));
    hub().setCurrentForumID(8);
    EXPECT_EQ(hub().forumRequestURL(), std::nullopt);

    openForum(9, "http://nine.example");
    EXPECT_EQ(hub().forumRequestURL(), "http://nine.example");
    EXPECT_EQ(hub().getCurrentForumInfo()["forumID"].intValue(), 9);

    hub().setCurrentForumID(0);
    EXPECT_FALSE(hub().getCurrentForumInfo().exists());
    hub().setCurrentForumID(std::nullopt);
    EXPECT_FALSE(hub().getCurrentForumInfo().exists());
}

// Ids are accepted as an integer or as text of decimal digits alone. Text with anything after the
// number, an object and an uncached id all give a missing value.
TEST_F(DataManagerStoreTest, ForumLookupAcceptsOnlyANumberOrDecimalText)
{
    ASSERT_TRUE(hub().cacheForumInfo(12, "Twelve", "http://12.example", std::nullopt, std::nullopt));
    EXPECT_EQ(hub().getForumInfoForForumID(12)["name"].stringValue(), "Twelve");
    EXPECT_EQ(hub().getForumInfoForForumID("12")["name"].stringValue(), "Twelve");
    EXPECT_FALSE(hub().getForumInfoForForumID("12 OR 1=1").exists());
    EXPECT_FALSE(hub().getForumInfoForForumID(kit::Value::object()).exists());
    EXPECT_FALSE(hub().getForumInfoForForumID(13).exists());
}

}
