/*
 * Tests of PhotoAlbum: where its folder lies given the user-dirs file and the XDG_PICTURES_DIR
 * variable, how saving picks a free file name and posts kDidSaveNotification, how pictureName
 * takes a file name from an address, and that saving fails when the folder cannot be made. The
 * fixture unsets XDG_PICTURES_DIR before each test and afterwards puts back any value it had, so a
 * setting on the machine running the tests cannot move the folder. writeUserDirs reads
 * XDG_CONFIG_HOME from the environment and writes user-dirs.dirs there.
 */
#include "ImageFixture.h"

#include "kit/base/NotificationCenter.h"
#include "kit/ui/PhotoAlbum.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using kit::PhotoAlbum;

class PhotoAlbumTest : public ImageFixture {
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        // The old value is kept only if the variable was set; std::nullopt makes TearDown leave it
        // alone rather than set it to an empty string.
        if (const char* old = std::getenv("XDG_PICTURES_DIR")) savedPictures_ = old;
        ::unsetenv("XDG_PICTURES_DIR");
    }

    void TearDown() override
    {
        // Set with overwrite on, so any value a test put in the variable is replaced by the saved
        // one.
        if (savedPictures_) ::setenv("XDG_PICTURES_DIR", savedPictures_->c_str(), 1);
        ImageFixture::TearDown();
    }

    // Replaces the whole user-dirs.dirs with a comment, a desktop entry and the given line, so
    // each call undoes the line written by the one before.
    void writeUserDirs(const std::string& line)
    {
        const std::filesystem::path config = std::getenv("XDG_CONFIG_HOME");
        std::filesystem::create_directories(config);
        // The temporary stream flushes and closes at the end of the statement, so the file is
        // complete before folder() next reads it.
        std::ofstream(config / "user-dirs.dirs") << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                 << line << "\n";
    }

private:
    std::optional<std::string> savedPictures_;
};

TEST_F(PhotoAlbumTest, TheAlbumFollowsTheUsersPicturesFolder)
{
    const std::string name = kit::Bundle::main().bundleName();
    // With no user-dirs file the folder falls back to ~/Pictures, with the bundle name as a
    // subfolder.
    EXPECT_EQ(PhotoAlbum::folder(), home() / "Pictures" / name);
    writeUserDirs("XDG_PICTURES_DIR=\"$HOME/Bilder\"");
    EXPECT_EQ(PhotoAlbum::folder(), home() / "Bilder" / name);
    // "$HOME/" switches the folder off; a relative one is not trusted.
    writeUserDirs("XDG_PICTURES_DIR=\"$HOME/\"");
    EXPECT_EQ(PhotoAlbum::folder(), home() / "Pictures" / name);
    // A path without the $HOME prefix is ignored the same way, leaving Pictures.
    writeUserDirs("XDG_PICTURES_DIR=\"Pics\"");
    EXPECT_EQ(PhotoAlbum::folder(), home() / "Pictures" / name);
    ::setenv("XDG_PICTURES_DIR", (home() / "Env").c_str(), 1);
    // The environment variable wins over the user-dirs file, which still holds "Pics".
    EXPECT_EQ(PhotoAlbum::folder(), home() / "Env" / name);
}

TEST_F(PhotoAlbumTest, SavingNeverReplacesAPicture)
{
    const auto dir = PhotoAlbum::folder();
    std::filesystem::create_directories(dir);
    // The existing file takes number 1, so the save must move on to "Photo 2.jpg" and leave this
    // file's bytes as they were.
    write(dir / "Photo 1.jpg", "someone else's");

    const auto saved = PhotoAlbum::saveImage(square());
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, dir / "Photo 2.jpg");
    auto again = kit::Image::fromFile(*saved);
    ASSERT_TRUE(again);
    // Reading the saved file back at width 4 shows it holds the square fixture image.
    EXPECT_EQ(again->width(), 4);
    std::ifstream first(dir / "Photo 1.jpg");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "someone else's");
}

TEST_F(PhotoAlbumTest, APictureKeepsItsOwnNameAndSaysWhereItWent)
{
    std::vector<std::string> said;
    // Collects the path each save posts as the notification's object; the token keeps the observer
    // registered for the whole test.
    auto token = kit::NotificationCenter::defaultCenter().addObserver(PhotoAlbum::kDidSaveNotification,
        [&said](const kit::Notification& n) { said.push_back(n.object.stringValue()); });
    const auto dir = PhotoAlbum::folder();
    struct Case {
        const char* name;
        const char* file;
    };
    // Cases run in order against one folder, so numbered names depend on earlier saves: the blank
    // name takes "Photo 1.jpg", the empty one "Photo 2.jpg", and the second harbour "harbour
    // 2.jpg". Each saved name ends in ".jpg" whatever extension was given, and leading dots,
    // dashes and path parts are dropped.
    const Case cases[] = {
        { "harbour.png", "harbour.jpg" },
        { "http://f.example/pics/harbour.JPG", "harbour 2.jpg" },
        { "../../.profile", "profile.jpg" },
        { "  . ", "Photo 1.jpg" },
        { "bad\x01name..", "bad_name.jpg" },
        { "", "Photo 2.jpg" },
        // Nothing a shell or a file list could misread.
        { "-rf --help.jpg", "rf --help.jpg" },
        { "\u202Egnp.evil.png", "gnp.evil.jpg" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto saved = PhotoAlbum::saveImage(square(), c.name);
        ASSERT_TRUE(saved);
        EXPECT_EQ(*saved, dir / c.file);
        ASSERT_FALSE(said.empty());
        // The notification must carry exactly the returned path, as a string.
        EXPECT_EQ(said.back(), saved->string());
    }
}

TEST_F(PhotoAlbumTest, APictureIsNamedByItsFileNotByTheScriptThatServesIt)
{
    struct Case {
        const char* address;
        const char* name;
    };
    // A name is the last path segment without query or fragment, percent-decoded. A script with a
    // url parameter is named by that inner address, decoded again (a%2520b gives "a b"); a script
    // with no inner file gives "". A trailing slash is skipped, and a leading dash is kept here.
    const Case cases[] = {
        { "http://img.example/pics/harbour.jpg?s=1#top", "harbour.jpg" },
        { "http://img.example/pics/-rf%20--help.jpg", "-rf --help.jpg" },
        { "https://f.example/colloquo/image.php?w=320&h=240&url=http%3A%2F%2Fimg.example%2Fa%2520b.jpg%3Fx%3D1", "a b.jpg" },
        { "https://f.example/colloquo/attachment.php?id=5", "" },
        { "https://f.example/colloquo/image.php?w=320&url=https%3A%2F%2Ff.example%2Fcolloquo%2Fattachment.php%3Fid%3D5", "" },
        { "https://f.example/", "" },
        { "https://f.example/attachments/photo-jpg.123/", "photo-jpg.123" },
        { "bundle://Smilies.bundle/bigsmile.gif", "bigsmile.gif" },
        { "/home/ann/Pictures/harbour.png", "harbour.png" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(PhotoAlbum::pictureName(c.address), c.name);
    }
}

TEST_F(PhotoAlbumTest, AnAlbumThatCannotBeMadeSavesNothing)
{
    // A file where the pictures folder should be.
    write(home() / "Pictures", "not a folder");
    // saveImage returns an empty result when the folder cannot be created.
    EXPECT_FALSE(PhotoAlbum::saveImage(square()));
}

}
