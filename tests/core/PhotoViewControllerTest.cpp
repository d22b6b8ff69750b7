#include "ForumScreenFixture.h"

#include "core/MockPhoto.h"
#include "core/PhotoViewController.h"
#include "kit/base/Json.h"
#include "kit/image/Image.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/PhotoAlbum.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using cq::PhotoViewController;
using cqtest::FakeReply;

// A blue 4x4 PNG.
std::string squarePng()
{
    static const char bytes[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x04\x08\x02\x00\x00\x00\x26\x93\x09\x29\x00\x00\x00\x10\x49\x44\x41\x54\x78\xda\x63\x60\x60\xf8\x8f\x84\x88\xe2\x00\x00\x8e\xb3\x0f\xf1\x5b\xa2\x80\xbc\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    return std::string(bytes, sizeof bytes - 1);
}

// The text must parse, because the result is dereferenced without a check.
kit::Value json(const char* text) { return *kit::Json::parse(text); }

// The browser opened from a post list, as the thread screen opens it.
class PhotoBrowserTest : public cqtest::ForumScreenFixture {
protected:
    void SetUp() override
    {
        ForumScreenFixture::SetUp();
        // The album must land in the test's HOME, whatever this machine sets.
        if (const char* old = std::getenv("XDG_PICTURES_DIR")) savedPictures_ = old;
        ::unsetenv("XDG_PICTURES_DIR");
        navigator().map("lk://photoView",
            [](const std::string&, const kit::Value& query) { return PhotoViewController::initWithQuery(query); });
    }

    void TearDown() override
    {
        // Restored only when it was set; a variable that was unset stays unset.
        if (savedPictures_) ::setenv("XDG_PICTURES_DIR", savedPictures_->c_str(), 1);
        ForumScreenFixture::TearDown();
    }

    // Returns the top screen as a browser, or null when the address opened something else.
    std::shared_ptr<PhotoViewController> openBrowser(const kit::Value& query)
    {
        open("lk://photoView", query);
        runUntilIdle();
        return topScreen<PhotoViewController>();
    }

    void useResizer(const char* options, bool preference)
    {
        hub().setOptions(json(options));
        defaults().setObject("CQ_USE_REMOTE_THUMBNAILER", preference);
        // The hub only applies the new options and preference once it rereads preferences.
        hub().readPreferences();
    }

    // Checks that the album sits directly under home/Pictures. A missing folder sets `ec` and
    // gives an empty list instead of throwing.
    std::vector<std::filesystem::path> album() const
    {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        const auto folder = kit::PhotoAlbum::folder();
        EXPECT_EQ(folder.parent_path(), home() / "Pictures");
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            files.push_back(entry.path());
        }
        return files;
    }

    static std::vector<std::string> urls(const kit::PhotoSource& source, kit::PhotoVersion version)
    {
        std::vector<std::string> out;
        for (int i = 0; i < source.numberOfPhotos(); ++i) {
            auto photo = source.photoAtIndex(i);
            out.push_back(photo ? photo->urlForVersion(version) : "<none>");
        }
        return out;
    }

    // The default matches the second image, so the browser opens at index 1 and titles itself "2
    // of 3".
    const char* threePhotos = R"({"photos":[
        {"image":"http://img.example/a.jpg","imageThumbnail":"http://img.example/a_t.jpg","caption":"First"},
        {"image":"http://img.example/b.jpg","imageThumbnail":"http://img.example/b_t.jpg","caption":"Second"},
        {"image":"http://img.example/c.jpg","imageThumbnail":"http://img.example/c_t.jpg","caption":"Third"}],
        "default":"http://img.example/b.jpg"})";

private:
    std::optional<std::string> savedPictures_;
};

TEST_F(PhotoBrowserTest, OpensAtTheTappedPhotoWithEveryPhotoOfTheList)
{
    auto browser = openBrowser(json(threePhotos));
    ASSERT_NE(browser, nullptr);
    const auto& source = *browser->photoSource();
    EXPECT_EQ(urls(source, kit::PhotoVersion::Large),
        (std::vector<std::string> { "http://img.example/a.jpg", "http://img.example/b.jpg", "http://img.example/c.jpg" }));
    EXPECT_EQ(urls(source, kit::PhotoVersion::Thumbnail),
        (std::vector<std::string> { "http://img.example/a_t.jpg", "http://img.example/b_t.jpg", "http://img.example/c_t.jpg" }));
    EXPECT_EQ(browser->centerPhotoIndex(), 1);
    EXPECT_EQ(browser->centerPhoto()->caption(), "Second");
    EXPECT_EQ(browser->title(), "2 of 3");
}

struct OpeningCase {
    const char* name;
    const char* query;
    int center;
    std::vector<std::string> large;
    std::vector<std::string> captions;
};

void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

class PhotoBrowserOpening : public PhotoBrowserTest, public testing::WithParamInterface<OpeningCase> { };

// The default picks the first photo whose image equals it, and index 0 when none does. Markup is
// stripped and entities decoded in both addresses and captions. Entries that are not dictionaries
// are dropped, while non-text values become empty strings.
const OpeningCase openingCases[] = {
    { "ADefaultThatMatchesNothingOpensAtTheFirst",
        R"({"photos":[{"image":"http://x/1.jpg"},{"image":"http://x/2.jpg"}],"default":"http://x/9.jpg"})", 0,
        { "http://x/1.jpg", "http://x/2.jpg" }, { "", "" } },
    { "TheFirstOfTwoEqualEntriesIsTheCentre",
        R"({"photos":[{"image":"http://x/0.jpg"},{"image":"http://x/1.jpg"},{"image":"http://x/1.jpg"}],"default":"http://x/1.jpg"})", 1,
        { "http://x/0.jpg", "http://x/1.jpg", "http://x/1.jpg" }, { "", "", "" } },
    { "AnEmptyListOpensAnEmptyBrowser", R"({"photos":[],"default":"http://x/1.jpg"})", 0, {}, {} },
    { "NoListAtAllOpensAnEmptyBrowser", R"({"default":"http://x/1.jpg"})", 0, {}, {} },
    { "MarkupAndEntitiesLeaveAddressesAndCaptions",
        R"({"photos":[{"image":"<b>http://x/p.php?a=1&amp;b=2</b>","caption":"Fish &amp; <i>chips</i>"}],
            "default":"<b>http://x/p.php?a=1&amp;b=2</b>"})", 0,
        { "http://x/p.php?a=1&b=2" }, { "Fish & chips" } },
    { "EntriesThatAreNotDictionariesAreSkipped",
        R"({"photos":["http://x/1.jpg",null,{"image":"http://x/2.jpg"}],"default":"http://x/2.jpg"})", 0,
        { "http://x/2.jpg" }, { "" } },
    { "ValuesThatAreNotTextCountAsAbsent",
        R"({"photos":[{"image":42,"imageThumbnail":null,"caption":{"a":1}},{"image":"http://x/2.jpg"}],"default":42})", 0,
        { "", "http://x/2.jpg" }, { "", "" } },
};

TEST_P(PhotoBrowserOpening, BuildsThePhotosFromTheQuery)
{
    const OpeningCase& c = GetParam();
    auto browser = openBrowser(json(c.query));
    ASSERT_NE(browser, nullptr);
    const auto& source = *browser->photoSource();
    EXPECT_EQ(urls(source, kit::PhotoVersion::Large), c.large);
    std::vector<std::string> captions;
    for (int i = 0; i < source.numberOfPhotos(); ++i) captions.push_back(source.photoAtIndex(i)->caption());
    EXPECT_EQ(captions, c.captions);
    EXPECT_EQ(browser->centerPhotoIndex(), c.center);
}

INSTANTIATE_TEST_SUITE_P(Queries, PhotoBrowserOpening, testing::ValuesIn(openingCases),
    [](const testing::TestParamInfo<OpeningCase>& info) { return std::string(info.param.name); });

TEST_F(PhotoBrowserTest, TheTitleOfTheQueryTitlesASinglePhoto)
{
    auto browser = openBrowser(json(R"({"photos":[{"image":"http://x/1.jpg"}],"title":"Holiday"})"));
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->photoSource()->title(), "Holiday");
    EXPECT_EQ(browser->title(), "Holiday");
}

struct ResizeCase {
    const char* name;
    const char* options;
    bool preference;
    bool forumOpen;
    const char* image;
    const char* thumbnail;
    const char* expectedImage;
    const char* expectedThumbnail;
};

void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }

class PhotoBrowserResizing : public PhotoBrowserTest, public testing::WithParamInterface<ResizeCase> { };

// The width is a number and the height a string, and both are accepted.
const char* const kBoth = R"({"CQ_RESIZE_PHOTOS_WIDTH":320,"CQ_RESIZE_PHOTOS_HEIGHT":"240"})";
// A plain address with a space, a query and a fragment; kPlainEscaped is what the resizer's url
// parameter must carry for it.
const char* const kPlain = "http://img.example/a b.jpg?x=1&y=2#top";
const char* const kPlainEscaped = "http%3A%2F%2Fimg.example%2Fa%20b.jpg%3Fx%3D1%26y%3D2%23top";

// Addresses are resized only when both options are non-zero, the preference is on and a forum is
// open. An address already pointing at the resizer is left as it is.
const ResizeCase resizeCases[] = {
    { "BothOptionsAndThePreferenceResizeEscapedAddresses", kBoth, true, true, kPlain, "http://img.example/t.jpg",
        "https://forum.example.com/colloquo/image.php?w=320&h=240&url=http%3A%2F%2Fimg.example%2Fa%20b.jpg%3Fx%3D1%26y%3D2%23top",
        "https://forum.example.com/colloquo/image.php?w=320&h=240&url=http%3A%2F%2Fimg.example%2Ft.jpg" },
    { "AnAddressAlreadyThroughTheResizerIsKept", kBoth, true, true,
        "https://forum.example.com/colloquo/image.php?w=10&h=10&url=x", kPlain,
        "https://forum.example.com/colloquo/image.php?w=10&h=10&url=x",
        "https://forum.example.com/colloquo/image.php?w=320&h=240&url=" },
    { "OnlyOneOptionLeavesTheAddresses", R"({"CQ_RESIZE_PHOTOS_WIDTH":320})", true, true, kPlain, kPlain, kPlain, kPlain },
    { "AZeroOptionLeavesTheAddresses", R"({"CQ_RESIZE_PHOTOS_WIDTH":320,"CQ_RESIZE_PHOTOS_HEIGHT":0})", true, true, kPlain,
        kPlain, kPlain, kPlain },
    { "ThePreferenceOffLeavesTheAddresses", kBoth, false, true, kPlain, kPlain, kPlain, kPlain },
    { "NoOpenForumLeavesTheAddresses", kBoth, true, false, kPlain, kPlain, kPlain, kPlain },
};

TEST_P(PhotoBrowserResizing, SendsThePhotosThroughThePluginsResizer)
{
    const ResizeCase& c = GetParam();
    useResizer(c.options, c.preference);
    // Clears the open forum, which the fixture otherwise provides.
    if (!c.forumOpen) hub().setCurrentForumID(std::nullopt);
    kit::Value entry = kit::Value::object();
    entry.set("image", c.image);
    entry.set("imageThumbnail", c.thumbnail);
    kit::Value query = kit::Value::object();
    query.set("photos", kit::Array { entry });

    auto browser = openBrowser(query);
    ASSERT_NE(browser, nullptr);
    auto photo = browser->photoSource()->photoAtIndex(0);
    ASSERT_NE(photo, nullptr);
    std::string thumbnail = c.expectedThumbnail;
    // The second case puts the plain address through the resizer.
    if (thumbnail.ends_with("url=")) thumbnail += kPlainEscaped;
    EXPECT_EQ(photo->urlForVersion(kit::PhotoVersion::Large), c.expectedImage);
    EXPECT_EQ(photo->urlForVersion(kit::PhotoVersion::Thumbnail), thumbnail);
}

INSTANTIATE_TEST_SUITE_P(Options, PhotoBrowserResizing, testing::ValuesIn(resizeCases),
    [](const testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

TEST_F(PhotoBrowserTest, TheToolbarStartsWithTheActionButton)
{
    auto browser = openBrowser(json(threePhotos));
    ASSERT_NE(browser, nullptr);
    // Six items: action, a flexible space, previous at 2 and next at 4.
    ASSERT_EQ(browser->toolbar()->items().size(), 6u);
    EXPECT_EQ(browser->toolbar()->items()[0], browser->actionButton());
    EXPECT_EQ(browser->actionButton()->systemItem(), kit::BarButtonItem::SystemItem::Action);
    EXPECT_TRUE(browser->toolbar()->items()[1]->isSpace());
    EXPECT_EQ(browser->toolbar()->items()[2], browser->previousButton());
    EXPECT_EQ(browser->toolbar()->items()[4], browser->nextButton());
}

TEST_F(PhotoBrowserTest, SavingWritesTheCentrePhotoToTheAlbum)
{
    // Only the centred photo's address gets a reply, so a save of any other photo would find
    // nothing.
    transport().replyToURL("http://img.example/b.jpg", FakeReply::text(squarePng(), "image/png"));
    auto browser = openBrowser(json(threePhotos));
    ASSERT_NE(browser, nullptr);

    ASSERT_TRUE(browser->actionButton()->sendAction());
    auto sheet = window().topActionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "");
    EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string> { "Save to Photo Library", "Cancel" }));
    ASSERT_TRUE(pressSheetButton("Save to Photo Library"));
    runUntilIdle();

    const auto files = album();
    ASSERT_EQ(files.size(), 1u);
    // The file is named after the image address, never the caption.
    EXPECT_EQ(files[0].stem(), "b") << "the picture keeps its name";
    auto saved = kit::Image::fromFile(files[0]);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width(), 4);
    EXPECT_EQ(saved->height(), 4);
    EXPECT_EQ(visibleScreen(), browser);

    // A second save adds a file and keeps the first.
    ASSERT_TRUE(browser->actionButton()->sendAction());
    ASSERT_TRUE(pressSheetButton("Save to Photo Library"));
    runUntilIdle();
    // A second save of the same photo adds a file instead of overwriting the first.
    EXPECT_EQ(album().size(), 2u);
}

TEST_F(PhotoBrowserTest, ASavedPhotoIsNamedByItsPictureThroughTheResizerNeverByItsCaption)
{
    struct Case {
        const char* url;
        const char* caption;
        const char* name;
    };
    // The name is the last path segment, percent-decoded and without query or fragment. For a
    // resizer address it comes from the decoded url parameter. A script or a bare host gives an
    // empty name, and the caption is never used.
    const Case cases[] = {
        { "http://img.example/pics/harbour.jpg?s=1#top", "Harbour at dawn", "harbour.jpg" },
        { "https://f.example/colloquo/image.php?w=320&h=240&url=http%3A%2F%2Fimg.example%2Fa%20b.jpg%3Fx%3D1", "", "a b.jpg" },
        // Decoded, as the browser shows it.
        { "http://img.example/pics/-rf%20--help.jpg", "", "-rf --help.jpg" },
        // The caption is the poster's name, and no name for a file.
        { "https://f.example/colloquo/attachment.php?id=5", "`rm -rf ~`;ann", "" },
        { "https://f.example/", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(cq::PhotoViewController::nameForSaving(cq::MockPhoto(c.url, "", kit::Size {}, c.caption)), c.name);
    }
}

TEST_F(PhotoBrowserTest, CancellingTheSheetSavesNothing)
{
    transport().replyToURL("http://img.example/b.jpg", FakeReply::text(squarePng(), "image/png"));
    auto browser = openBrowser(json(threePhotos));
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->actionButton()->sendAction());
    ASSERT_TRUE(pressSheetButton("Cancel"));
    runUntilIdle();
    EXPECT_TRUE(album().empty());
}

struct SaveFailureCase {
    const char* name;
    FakeReply reply;
};

void PrintTo(const SaveFailureCase& c, std::ostream* os) { *os << c.name; }

class PhotoBrowserSaveFailure : public PhotoBrowserTest, public testing::WithParamInterface<SaveFailureCase> { };

// Failures: a non-image body, a 404 whose body is a valid PNG, a failed connection and a time-out.
// Each one saves nothing, shows no alert and keeps the centred photo.
const SaveFailureCase saveFailureCases[] = {
    { "NotAPicture", FakeReply::text("<html>gone</html>", "text/html") },
    { "ServerError", FakeReply::text(squarePng(), "image/png", 404) },
    { "ConnectionFailure", FakeReply::connectionFailure() },
    { "TimeOut", FakeReply::timeOut() },
};

TEST_P(PhotoBrowserSaveFailure, SavesNothingAndLeavesTheBrowserAsItIs)
{
    transport().replyToURL("http://img.example/b.jpg", GetParam().reply);
    auto browser = openBrowser(json(threePhotos));
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->actionButton()->sendAction());
    ASSERT_TRUE(pressSheetButton("Save to Photo Library"));
    runUntilIdle();
    EXPECT_TRUE(album().empty());
    EXPECT_EQ(visibleScreen(), browser);
    EXPECT_EQ(window().topAlert(), nullptr);
    EXPECT_EQ(browser->centerPhotoIndex(), 1);
}

INSTANTIATE_TEST_SUITE_P(Replies, PhotoBrowserSaveFailure, testing::ValuesIn(saveFailureCases),
    [](const testing::TestParamInfo<SaveFailureCase>& info) { return std::string(info.param.name); });

TEST_F(PhotoBrowserTest, ASaveGoesOnAfterTheBrowserIsLeft)
{
    // Holding keeps the download pending until after the browser is popped and released.
    transport().setHolding(true);
    transport().replyToURL("http://img.example/b.jpg", FakeReply::text(squarePng(), "image/png"));
    auto browser = openBrowser(json(threePhotos));
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->actionButton()->sendAction());
    ASSERT_TRUE(pressSheetButton("Save to Photo Library"));
    ASSERT_TRUE(pressBack());
    browser.reset();
    runUntilIdle();
    transport().setHolding(false);
    // The held reply is delivered with no browser left, and the file is still written.
    transport().releaseAllHeld();
    runUntilIdle();
    EXPECT_EQ(album().size(), 1u);
}

TEST_F(PhotoBrowserTest, EveryOrientationIsAcceptedEvenWithPortraitLocked)
{
    // The locked-portrait preference is on, yet the browser accepts all four orientations.
    defaults().setObject("CQ_LOCK_PORTRAIT", true);
    hub().readPreferences();
    ASSERT_TRUE(hub().pLockPortrait());
    auto browser = openBrowser(json(threePhotos));
    ASSERT_NE(browser, nullptr);
    for (auto o : { kit::Orientation::Portrait, kit::Orientation::PortraitUpsideDown, kit::Orientation::LandscapeLeft,
             kit::Orientation::LandscapeRight }) {
        EXPECT_TRUE(browser->shouldAutorotateToInterfaceOrientation(o));
    }
}

}
