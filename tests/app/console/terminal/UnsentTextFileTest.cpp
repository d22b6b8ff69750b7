/*
 * Checks UnsentTextFile. save writes the held texts to a new file in a given folder, readable and
 * writable only by its owner, and leaves a note naming it. takeNote turns that note into a message
 * once and removes it. A note naming a file outside the folder, or one that is gone, yields
 * nothing. A folder that cannot take the file makes save fail with the reason.
 */
#include "console/terminal/UnsentTextFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class UnsentTextFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart, and the folder is emptied first in case an
        // earlier run left it behind.
        folder_ = fs::temp_directory_path() / ("unsent-test-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    static std::string read(const fs::path& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder_;
};

TEST_F(UnsentTextFileTest, TheTextsGoToAPrivateFileThatTheNextStartNamesOnce)
{
    // Each Held gives a title, a field name that may be empty, and the text; an empty field name
    // leaves the header as the title alone.
    const std::vector<console::TypedTextGuard::Held> texts {
        { "New Message", "To", "Marta" },
        { "New Message", "", "Dear Marta,\nsee you there" },
    };
    std::string error;
    const auto saved = console::UnsentTextFile::save(texts, folder_, error);
    ASSERT_TRUE(saved) << error;
    EXPECT_EQ(saved->parent_path(), folder_);
    struct stat info {};
    ASSERT_EQ(::stat(saved->c_str(), &info), 0);
    // Only the owner may read or write the saved file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(read(*saved), "----- New Message: To -----\nMarta\n\n----- New Message -----\nDear Marta,\nsee you there\n");

    // A second end in the same second gets a file of its own.
    const auto again = console::UnsentTextFile::save(texts, folder_, error);
    ASSERT_TRUE(again) << error;
    EXPECT_NE(*again, *saved);
    EXPECT_EQ(read(*saved), read(*again));

    // The note names the latest save, and taking it removes it, so the second call returns an
    // empty string.
    EXPECT_EQ(console::UnsentTextFile::takeNote(folder_), "the text left unsent when the program last ended is saved in " + again->string());
    EXPECT_EQ(console::UnsentTextFile::takeNote(folder_), "");
}

TEST_F(UnsentTextFileTest, ANoteNamingAFileElsewhereOrGoneSaysNothing)
{
    // Neither a path outside the folder nor a missing file inside it is named, and the note is
    // removed in both cases.
    for (const std::string& named : { std::string("/etc/passwd"), (folder_ / "unsent-gone.txt").string() }) {
        std::ofstream(folder_ / "unsent.last") << named;
        EXPECT_EQ(console::UnsentTextFile::takeNote(folder_), "") << named;
        EXPECT_FALSE(fs::exists(folder_ / "unsent.last"));
    }
}

TEST_F(UnsentTextFileTest, AFolderThatTakesNoFileSaysWhy)
{
    std::string error;
    // The missing subfolder is not created, so save returns nothing and fills error.
    EXPECT_FALSE(console::UnsentTextFile::save({ { "Reply", "", "text" } }, folder_ / "missing", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

}
