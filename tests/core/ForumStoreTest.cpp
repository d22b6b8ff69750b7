/*
 * Tests the SQLite cache of forums: opening a copy of the packaged seed database, migrating it to
 * the schema that has a version table and a favs column, and reading and writing cached forum
 * rows. Each store test copies the seed into the fixture's home directory and opens a ForumStore
 * on it. It calls migrate() before any other store call, because the favs column and the version
 * row exist only after migration. The static helpers open their own SQLiteCpp connection beside
 * the store's. They can seed rows, or read back the raw version rows and columns, so the
 * assertions check the file itself and not the store's view of it. A last table test covers
 * forumIDFromValue on its own.
 */
#include "HubFixture.h"

#include "core/ForumStore.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <fstream>

#include <unistd.h>

using cq::ForumStore;

namespace {

// The non-static helper needs the fixture's home path. The static ones each open a fresh
// connection, which SQLiteCpp closes when the helper returns, so none of them holds the file open
// across a store call.
class ForumStoreTest : public HubFixture {
protected:
    // A copy of the packaged seed, as a fresh install has it.
    std::filesystem::path seedCopy()
    {
        auto seed = kit::Bundle::main().pathForResource("Colloquo", "sqlite");
        EXPECT_TRUE(seed.has_value());
        auto file = home / "store.db";
        // overwrite_existing lets a second call in the same test replace the file; without it,
        // std::filesystem::copy_file throws if the target exists.
        std::filesystem::copy_file(*seed, file, std::filesystem::copy_options::overwrite_existing);
        return file;
    }

    // Runs SQL of the test's own on the file, beside the store's connection.
    static void exec(const std::filesystem::path& file, const std::string& sql)
    {
        SQLite::Database db(file, SQLite::OPEN_READWRITE);
        db.exec(sql);
    }

    // Answers nullopt both when no row has that id and when favs is SQL NULL, so callers cannot
    // tell the two apart; a text value comes back as its string.
    static std::optional<std::string> favsOfRow(const std::filesystem::path& file, int rowID)
    {
        SQLite::Database db(file, SQLite::OPEN_READWRITE);
        SQLite::Statement query(db, "SELECT favs FROM forums WHERE id = ?");
        query.bind(1, rowID);
        if (!query.executeStep() || query.getColumn(0).isNull())
            return std::nullopt;
        return query.getColumn(0).getString();
    }

    static std::vector<int> versions(const std::filesystem::path& file)
    {
        SQLite::Database db(file, SQLite::OPEN_READWRITE);
        std::vector<int> out;
        // Checking the table first makes an unmigrated file yield an empty vector instead of a
        // prepare error.
        if (!db.tableExists("version"))
            return out;
        SQLite::Statement query(db, "SELECT version FROM version");
        // Every row is returned, so a duplicated version row would show up as two entries, and the
        // tests compare against exactly { 1 }.
        while (query.executeStep())
            out.push_back(query.getColumn(0).getInt());
        return out;
    }

    static bool hasFavsColumn(const std::filesystem::path& file)
    {
        SQLite::Database db(file, SQLite::OPEN_READWRITE);
        SQLite::Statement query(db, "SELECT count(*) FROM pragma_table_info('forums') WHERE name = 'favs'");
        query.executeStep();
        return query.getColumn(0).getInt() == 1;
    }
};

TEST_F(ForumStoreTest, FreshSeedIsMigratedAndASecondLaunchOnlyReadsTheVersion)
{
    auto file = seedCopy();
    std::vector<std::string> seen;
    // open passes each SQL text the store runs to this callback, so seen records the store's
    // statements in order.
    auto record = [&](std::string_view sql) { seen.emplace_back(sql); };

    ForumStore::open(file, record)->migrate();
    EXPECT_EQ(versions(file), std::vector<int>({ 1 }));
    EXPECT_TRUE(hasFavsColumn(file));

    seen.clear();
    ForumStore::open(file, record)->migrate();
    // On a file that is already migrated, a launch must run only these two statements, which
    // detect and read the version table; any schema or data statement here would be a repeated
    // migration.
    EXPECT_EQ(seen, std::vector<std::string>({ "PRAGMA table_info(version)", "SELECT version FROM version" }));
    EXPECT_EQ(versions(file), std::vector<int>({ 1 }));
}

TEST_F(ForumStoreTest, SeedRowsMarkedFavoriteBecomeTheForumItselfAsFavourite)
{
    auto file = seedCopy();
    // A seed row with favorite = 1 and one with 0, so the test can check how migration turns the
    // old flag into favs.
    exec(file, "INSERT INTO forums (id, name, forumID, favorite) VALUES (1, 'A', 10, 1), (2, 'B', 20, 0)");

    ForumStore::open(file)->migrate();

    // A row flagged as a favourite gets favs '-1', the forum itself; an unflagged one keeps favs
    // NULL, read here as nullopt.
    EXPECT_EQ(favsOfRow(file, 1), "-1");
    EXPECT_EQ(favsOfRow(file, 2), std::nullopt);
}

TEST_F(ForumStoreTest, CrashInTheMiddleOfTheMigrationLeavesTheFileAsItWas)
{
    auto file = seedCopy();
    exec(file, "INSERT INTO forums (id, name, forumID, favorite) VALUES (1, 'A', 10, 1)");

    // The process dies right before the version row would be written. The
    // child must be a plain fork that works on this very file.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            auto store = ForumStore::open(file, [](std::string_view sql) {
                // ::_exit ends the child at once, without destructors or atexit handlers, just as
                // the store is about to write the version row.
                if (sql.starts_with("INSERT INTO version"))
                    ::_exit(7);
            });
            store->migrate();
        },
        ::testing::ExitedWithCode(7), "");

    // Neither a version row nor the favs column survives the interrupted run, so the column added
    // earlier in the same migration was not committed either.
    EXPECT_EQ(versions(file), std::vector<int>());
    EXPECT_FALSE(hasFavsColumn(file));

    // The next launch migrates from the start, and then sticks.
    ForumStore::open(file)->migrate();
    // The rerun both adds the single version row and converts the favorite flag, as it does on a
    // fresh seed.
    EXPECT_EQ(versions(file), std::vector<int>({ 1 }));
    EXPECT_EQ(favsOfRow(file, 1), "-1");
}

TEST_F(ForumStoreTest, VersionTableWithoutItsRowKeepsTheUsersFavourites)
{
    // What an interrupted migration of an older build could leave behind.
    auto file = seedCopy();
    // The version table exists but is empty, and favs is already filled with the user's list
    // '5,7'.
    exec(file, "CREATE TABLE version (version integer); ALTER TABLE forums ADD COLUMN favs varchar;"
               "INSERT INTO forums (id, name, forumID, favorite, favs) VALUES (1, 'A', 10, 1, '5,7')");

    ForumStore::open(file)->migrate();

    // Migration must keep the existing favs value rather than overwrite it from favorite = 1, and
    // only add the version row 1.
    EXPECT_EQ(favsOfRow(file, 1), "5,7");
    EXPECT_EQ(versions(file), std::vector<int>({ 1 }));
}

TEST_F(ForumStoreTest, CachingAKnownForumKeepsItsRowAndOverwritesEveryColumn)
{
    auto file = seedCopy();
    auto store = ForumStore::open(file);
    store->migrate();

    auto first = store->cacheForumInfo(10, "Old", "http://old.example", "3", kit::Bytes { 1, 2, 3 });
    ASSERT_TRUE(first);
    // The second call gives nullopt for favs and the icon, so those columns are cleared instead of
    // keeping the old '3' and bytes.
    auto second = store->cacheForumInfo(10, "New", "http://new.example", std::nullopt, std::nullopt);
    // Caching an already known forumID updates the same row, so the answered row id does not
    // change.
    EXPECT_EQ(second, first);

    auto info = store->forumInfo(10);
    EXPECT_EQ(info["id"].stringValue(), std::to_string(*first));
    EXPECT_EQ(info["forumID"].intValue(), 10);
    EXPECT_TRUE(info["forumID"].isInt());
    EXPECT_EQ(info["name"].stringValue(), "New");
    EXPECT_EQ(info["forumURL"].stringValue(), "http://new.example");
    // Cleared columns leave no key at all in forumInfo's object, not a null value.
    EXPECT_FALSE(info.has("favs"));
    EXPECT_FALSE(info.has("iconData"));
    EXPECT_EQ(store->forumURL(10), "http://new.example");
}

TEST_F(ForumStoreTest, RecordFormStoresTheRecordAndAnswersItsForumID)
{
    auto store = ForumStore::open(seedCopy());
    store->migrate();
    kit::Value record = kit::Value::object();
    // forumID is given as decimal text; the record form accepts it and answers the parsed id, 31.
    record.set("forumID", "31");
    record.set("name", "Thirty-one");
    record.set("forumURL", "http://31.example");
    record.set("favs", "-1,4");
    record.set("iconData", kit::Bytes { 9, 9 });

    EXPECT_EQ(store->cacheForumInfo(record), 31);

    auto info = store->forumInfo(31);
    EXPECT_EQ(info["name"].stringValue(), "Thirty-one");
    EXPECT_EQ(info["favs"].stringValue(), "-1,4");
    EXPECT_EQ(info["iconData"].data(), (kit::Bytes { 9, 9 }));

    record.set("forumID", "thirty");
    // Non-numeric forumID text makes the record form answer nullopt instead of an id.
    EXPECT_EQ(store->cacheForumInfo(record), std::nullopt);
}

TEST_F(ForumStoreTest, FailedInsertAnswersFailureNotTheLastRowID)
{
    auto file = seedCopy();
    auto store = ForumStore::open(file);
    store->migrate();
    ASSERT_TRUE(store->cacheForumInfo(10, "A", "http://a.example", std::nullopt, std::nullopt));
    // The trigger is created only after the first insert has succeeded, so from here every insert
    // into forums aborts.
    exec(file, "CREATE TRIGGER refuse BEFORE INSERT ON forums BEGIN SELECT RAISE(ABORT, 'refused'); END");

    // The store must report the failed insert as nullopt, not answer the row id of the earlier
    // successful insert, and no row for 20 may exist.
    EXPECT_EQ(store->cacheForumInfo(20, "B", "http://b.example", std::nullopt, std::nullopt), std::nullopt);
    EXPECT_FALSE(store->forumInfo(20).exists());
}

TEST_F(ForumStoreTest, LookupsOfUnknownForumsAnswerNothing)
{
    auto store = ForumStore::open(seedCopy());
    store->migrate();
    ASSERT_TRUE(store->cacheForumInfo(10, "A", std::nullopt, std::nullopt, std::nullopt));

    EXPECT_FALSE(store->forumInfo(11).exists());
    EXPECT_EQ(store->forumURL(11), std::nullopt);
    // forumURL answers nullopt both for an unknown forum (11) and for a known one cached without a
    // URL (10).
    EXPECT_EQ(store->forumURL(10), std::nullopt);
}

TEST_F(ForumStoreTest, FileThatIsNotADatabaseIsNotOpened)
{
    auto file = home / "garbage.db";
    {
        std::ofstream out(file);
        out << "this is not a database, just text that is long enough to fill a header page";
    }
    // open answers nullptr both for a text file and for a path where no file exists.
    EXPECT_EQ(ForumStore::open(file), nullptr);
    EXPECT_EQ(ForumStore::open(home / "missing.db"), nullptr);
}

TEST(ForumIDFromValue, AcceptsOnlyIntegersAndDecimalText)
{
    struct Case {
        kit::Value value;
        std::optional<int> expected;
    };
    // Accepted: ints, doubles with no fractional part, and decimal text with an optional leading
    // minus. Refused: a fractional double, text with trailing letters or a leading space, empty
    // text, text beyond int range, a bool, null and an array.
    const Case cases[] = {
        { 12, 12 },
        { "12", 12 },
        { "-1", -1 },
        { 12.0, 12 },
        { 12.5, std::nullopt },
        { "12abc", std::nullopt },
        { " 12", std::nullopt },
        { "", std::nullopt },
        { "99999999999", std::nullopt },
        { true, std::nullopt },
        { kit::Value::null(), std::nullopt },
        { kit::Value::array(), std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ForumStore::forumIDFromValue(c.value), c.expected) << c.value.toJson();
}

}
