/*
 * Tests the advanced screen that a composer opens from its advanced item. The tests cover which
 * rows it lists, inserting text into the body at the saved cursor, inline attachment markup per
 * forum platform, link alerts, location fixes, and picture attachments with their uploads.
 * openAdvanced opens a composer for kThreadID, runs an optional setup on it, triggers the advanced
 * item and returns the screen on top. Pictures are a decoded PNG resized on demand and are
 * attached through the photo row and the picker, so uploads start as a user's would. Hub options,
 * preferences, device settings and the fixture's transport set each case's conditions.
 */
#include "ComposerFixture.h"

#include "composer/CQAttachmentItem.h"
#include "composer/CQMessageAdvancedController.h"
#include "support/ScopedEnvironment.h"

#include "core/BuildSettings.h"
#include "kit/base/Bundle.h"
#include "kit/base/Device.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PhotoAlbum.h"
#include "kit/ui/Popover.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/TextField.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using cq::CQMessageAdvancedController;
using cq::CQMessageController;
using cqtest::FakeReply;

// A 4 x 4 PNG, scaled up to whatever a test needs.
kit::Image picture(int width, int height)
{
    static const char bytes[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x04\x08\x02\x00\x00\x00\x26\x93\x09\x29\x00\x00\x00\x10\x49\x44\x41\x54\x78\xda\x63\x60\x60\xf8\x8f\x84\x88\xe2\x00\x00\x8e\xb3\x0f\xf1\x5b\xa2\x80\xbc\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    // Subtracting one from sizeof drops the literal's closing null before decoding.
    auto square = kit::Image::decode(kit::Bytes(bytes, bytes + sizeof bytes - 1));
    // Resizing lets a test choose the source size, so the quality caps below have something to
    // shrink.
    return square->resized(width, height);
}

class AdvancedScreenTest : public cqtest::ComposerFixture {
protected:
    std::shared_ptr<CQMessageAdvancedController> openAdvanced(const std::function<void(CQMessageController&)>& setup = {})
    {
        // The composer is kept in a member so tests can dismiss it, check its body, or drop it.
        composer = openComposer(kThreadID, setup);
        // sendAction on the advanced item must report that it acted, or no advanced screen is
        // pushed.
        EXPECT_TRUE(composer->advancedItem()->sendAction());
        return topScreen<CQMessageAdvancedController>();
    }

    void setPreference(const char* key, int value)
    {
        defaults().setObject(key, value);
        // Preferences are reread after each write so the hub has the new value before the next
        // screen opens.
        hub().readPreferences();
    }

    // Picks a picture as the user would: the photo row, then the picker.
    void attach(const kit::Image& image)
    {
        auto advanced = topScreen<CQMessageAdvancedController>();
        ASSERT_TRUE(advanced);
        // Tapping the photo row is what creates and presents the screen's picker.
        ASSERT_TRUE(tapRowTitled("Attach From Photos"));
        auto picker = advanced->picker();
        // The picker shows its photo library list.
        ASSERT_EQ(window().visibleViewController()->navigationController(), picker);
        ASSERT_TRUE(picker->pick(image));
    }

    std::shared_ptr<CQMessageController> composer;
};

TEST_F(AdvancedScreenTest, RowsFollowTheirConditions)
{
    struct Case {
        const char* name;
        bool canAttach;
        std::optional<kit::Value> hideOption;
        bool camera;
        bool location;
        bool canDelete;
        std::vector<std::string> rows;
    };
    // Web Link and Image Link appear in every case. Attach rows need canAttach and no hide option.
    // The camera row also needs a camera. The location row needs a device position. Delete Post
    // needs canDelete.
    const Case cases[] = {
        { "nothing allowed", false, std::nullopt, true, false, false, { "Web Link", "Image Link" } },
        { "photos only", true, std::nullopt, false, false, false, { "Attach From Photos", "Web Link", "Image Link" } },
        { "everything", true, std::nullopt, true, true, true,
            { "Attach From Camera", "Attach From Photos", "Web Link", "Image Link", "Post My Location", "Delete Post" } },
        { "hidden by the option", true, kit::Value(true), true, false, false, { "Web Link", "Image Link" } },
        { "hidden even by a false option", true, kit::Value(false), true, false, false, { "Web Link", "Image Link" } },
        { "location on", false, std::nullopt, false, true, false, { "Web Link", "Image Link", "Post My Location" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kit::Value options = kit::Value::object();
        if (c.hideOption) {
            // The key's presence alone hides the attach rows: the case with a false value hides
            // them as well.
            options.set("CQ_HIDE_ATTACHMENT_BUTTON", *c.hideOption);
        }
        hub().setOptions(options);
        kit::Device::current().hasCamera = c.camera;
        // A position with accuracy 5, or none at all, which removes the location row.
        kit::Device::current().position = c.location ? std::optional<kit::GeoPosition>(kit::GeoPosition { 1, 2, 5 }) : std::nullopt;
        auto advanced = openAdvanced([&](CQMessageController& m) {
            m.setCanAttach(c.canAttach);
            m.setCanDelete(c.canDelete);
        });
        ASSERT_TRUE(advanced);
        EXPECT_EQ(advanced->title(), "Advanced Controls");
        EXPECT_EQ(rowTexts(0), c.rows);
        // The attachment section appears only once there are attachments, and none exist here.
        EXPECT_EQ(visibleTable()->numberOfSections(), 1) << "no attachment section without attachments";
        // Dismissing between cases makes the next case open a fresh composer and screen.
        composer->dismiss(false);
    }
}

TEST_F(AdvancedScreenTest, InsertionLandsAtTheCursorAndMovesItOn)
{
    struct Case {
        const char* name;
        std::string body;
        int location;
        int length;
        std::string text;
        std::string expectedBody;
        int expectedLocation;
        int expectedLength;
    };
    // A location of -1 means no cursor: the text is appended and the cursor stays -1. Otherwise
    // the text goes in at the location, which moves past it. A location past the end is clamped to
    // the end, and as the empty-body case shows (5,2 becomes 3,0), the length drops to 0 there. A
    // location inside a two-byte UTF-8 character moves back to that character's start: location 2
    // becomes 1, and after the insert it is 1 + 3 = 4.
    const Case cases[] = {
        { "no cursor appends", "Hello", -1, -1, "[X]", "Hello[X]", -1, -1 },
        { "empty body", "", 5, 2, "[X]", "[X]", 3, 0 },
        { "empty body without cursor", "", -1, -1, "[X]", "[X]", -1, -1 },
        { "middle", "Hello", 2, 0, "[X]", "He[X]llo", 5, 0 },
        { "selection kept after", "Hello", 1, 3, "[X]", "H[X]ello", 4, 3 },
        { "end", "Hello", 5, 0, "[X]", "Hello[X]", 8, 0 },
        { "past the end", "Hello", 40, 0, "[X]", "Hello[X]", 8, 0 },
        { "inside a character", "a\xC3\xA9z", 2, 0, "[X]", "a[X]\xC3\xA9z", 4, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto advanced = CQMessageAdvancedController::make();
        advanced->setBody(c.body);
        advanced->setSavedSelectionLocation(c.location);
        advanced->setSavedSelectionLength(c.length);
        advanced->insertTextInBody(c.text);
        EXPECT_EQ(advanced->body(), c.expectedBody);
        EXPECT_EQ(advanced->savedSelectionLocation(), c.expectedLocation);
        EXPECT_EQ(advanced->savedSelectionLength(), c.expectedLength);
    }

    // A second insertion lands behind the first.
    auto advanced = CQMessageAdvancedController::make();
    advanced->setSavedSelectionLocation(0);
    // Inserting "A" at 0 moves the cursor to 1, so "B" lands after it.
    advanced->insertTextInBody("A");
    advanced->insertTextInBody("B");
    EXPECT_EQ(advanced->body(), "AB");
}

TEST_F(AdvancedScreenTest, InlineAttachmentFormFollowsThePlatformAndTheOption)
{
    struct Case {
        const char* platform;
        bool fullOption;
        const char* text;
    };
    // The inline form depends on the platform, with blank lines around it. fullOption stores the
    // key with a false value, yet on xen10 the =full form appears; without the key (see the inline
    // test further down), xen10 writes plain [ATTACH].
    const Case cases[] = {
        { "ipb3", true, "\n\n[attachment=42::]\n\n" },
        { "mybb16", true, "\n\n[attachment=42]\n\n" },
        { "vb40", false, "\n\n[ATTACH]42[/ATTACH]\n\n" },
        { "xen10", true, "\n\n[ATTACH=full]42[/ATTACH]\n\n" },
        { "phpbb30", false, "\n\n[ATTACH]42[/ATTACH]\n\n" },
    };
    for (const auto& c : cases) {
        hub().setForumPlatform(c.platform);
        kit::Value options = kit::Value::object();
        if (c.fullOption) {
            options.set("CQ_FULL_INLINE_ATTACH", kit::Value(false));
        }
        hub().setOptions(options);
        EXPECT_EQ(CQMessageAdvancedController::inlineAttachmentText("42"), c.text) << c.platform;
    }
}

TEST_F(AdvancedScreenTest, LinkAlertsInsertOnlyANonEmptyTextAndReturn)
{
    struct Case {
        const char* row;
        const char* title;
        const char* typed;
        const char* button;
        const char* body;
        bool returned;
    };
    // OK with non-empty text wraps it in URL or IMG tags at the cursor, which sits after "Hi ",
    // and returns to the composer. Empty text or Cancel leaves the body untouched and stays on the
    // screen.
    const Case cases[] = {
        { "Web Link", "Enter URL To Link", "https://a.example/?q=1", "OK", "Hi [URL]https://a.example/?q=1[/URL]", true },
        { "Image Link", "Enter Image URL", "https://a.example/p.png", "OK", "Hi [IMG]https://a.example/p.png[/IMG]", true },
        { "Web Link", "Enter URL To Link", "", "OK", "Hi ", false },
        { "Image Link", "Enter Image URL", "https://a.example", "Cancel", "Hi ", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + c.typed + " " + c.button);
        auto advanced = openAdvanced([](CQMessageController& m) { m.setBody("Hi "); });
        ASSERT_TRUE(tapRowTitled(c.row));
        auto alert = window().topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), c.title);
        ASSERT_TRUE(alert->textField());
        alert->textField()->setText(c.typed);
        ASSERT_TRUE(pressAlertButton(c.button));
        EXPECT_EQ(advanced->body(), c.body);
        // The composer is shown again only when text was inserted, and it then holds the same
        // body.
        EXPECT_EQ(visibleScreen() == composer, c.returned);
        if (c.returned) {
            EXPECT_EQ(composer->body(), c.body);
        }
        composer->dismiss(false);
    }
}

TEST_F(AdvancedScreenTest, LocationFixesAreTakenWhenFreshAndSettledOrPrecise)
{
    constexpr double now = 5000;
    struct Case {
        const char* name;
        double accuracy;
        double age;
        std::optional<double> previous;
        int attempts;
        bool taken;
    };
    // A fix with accuracy 40 is taken at any age, while 60 needs more. A vaguer fix needs age
    // under 5 whole seconds (4.9 truncates to 4, and negative ages pass) plus either an accuracy
    // more than 10 m better than the previous fix (71 - 60 = 11 passes, 70 - 60 = 10 fails) or a
    // fourth attempt. A negative accuracy is invalid and is never taken, nor does it count as a
    // previous fix to beat.
    const Case cases[] = {
        { "precise at once", 40, 0, std::nullopt, 1, true },
        { "precise though old", 40, 30, std::nullopt, 1, true },
        { "old and vague", 60, 30, std::nullopt, 1, false },
        { "first fix has nothing to beat", 60, 0, std::nullopt, 1, false },
        { "fresh and 11 m better", 60, 2, 71, 2, true },
        { "fresh and only 10 m better", 60, 2, 70, 2, false },
        { "better but 5 s old", 60, 5, 200, 2, false },
        { "4.9 s counts as 4", 60, 4.9, 200, 2, true },
        { "4 s in the future", 60, -4, 200, 2, true },
        { "fourth fresh fix", 500, 1, 400, 4, true },
        { "third fresh fix", 500, 1, 400, 3, false },
        { "invalid accuracy", -1, 0, std::nullopt, 1, false },
        { "invalid fourth fix", -1, 0, 400, 4, false },
        { "better than an invalid fix is not better", 60, 0, -1, 2, false },
    };
    for (const auto& c : cases) {
        // Age is measured back from now, so the fix's timestamp is now - age.
        const kit::Location fix { 52.5, 13.4, c.accuracy, now - c.age };
        std::optional<kit::Location> previous;
        if (c.previous) {
            previous = kit::Location { 52.5, 13.4, *c.previous, now - 1 };
        }
        EXPECT_EQ(CQMessageAdvancedController::isFixGoodEnough(fix, previous, c.attempts, now), c.taken) << c.name;
    }
}

TEST_F(AdvancedScreenTest, PostMyLocationInsertsTheStaticMapOfTheTakenFix)
{
    // The static map base URL comes from the environment, and BuildSettings::reset makes the new
    // value be read.
    cqtest::ScopedEnvironment maps("CQ_STATIC_MAP_URL", "https://maps.example.net/");
    cq::BuildSettings::reset();
    // The device's own fix has accuracy 100, which is vague and has nothing to beat, so the first
    // attempt waits.
    kit::Device::current().position = kit::GeoPosition { 0, 0, 100 };
    auto advanced = openAdvanced([](CQMessageController& m) { m.setBody("Here:"); });
    ASSERT_TRUE(tapRowTitled("Post My Location"));
    // While searching, a progress overlay is shown and the back button is hidden, so the screen
    // cannot be left mid-search.
    EXPECT_TRUE(advanced->hud()->isShown());
    EXPECT_EQ(advanced->hud()->text(), "Finding Location...");
    EXPECT_TRUE(advanced->navigationItem().hidesBackButton());

    // The device's own fix is vague and the first: the screen waits.
    runUntilIdle();
    EXPECT_EQ(advanced->attempts(), 1);
    ASSERT_TRUE(advanced->locationManager()->isUpdatingLocation());
    // Accuracy 30 is precise enough to be taken at once.
    ASSERT_TRUE(advanced->locationManager()->deliver({ -33.8688197, 151.2092956, 30, kNow }));

    EXPECT_FALSE(advanced->locationManager()->isUpdatingLocation());
    EXPECT_FALSE(advanced->hud()->isShown());
    EXPECT_FALSE(advanced->navigationItem().hidesBackButton());
    // Taking a fix stops updates, restores the back button, resets attempts to 0 and returns to
    // the composer.
    EXPECT_EQ(advanced->attempts(), 0);
    ASSERT_EQ(visibleScreen(), composer);
    // Coordinates are written with six decimals, so -33.8688197 becomes -33.868820. The same point
    // is used for the center and the marker, at zoom 14 and size 400x300.
    EXPECT_EQ(composer->body(),
        "Here:\n\n[IMG]https://maps.example.net/maps/api/staticmap?center=-33.868820,151.209296&zoom=14"
        "&markers=-33.868820,151.209296&size=400x300&sensor=true[/IMG]\n\n");
}

TEST_F(AdvancedScreenTest, ALocationFailureIsShownAndTheScreenStays)
{
    kit::Device::current().position = kit::GeoPosition { 1, 2, 500 };
    auto advanced = openAdvanced([](CQMessageController& m) { m.setBody("x"); });
    ASSERT_TRUE(tapRowTitled("Post My Location"));
    runUntilIdle();
    // A failure from the location manager ends the search with the same alert message a timeout
    // gives.
    ASSERT_TRUE(advanced->locationManager()->fail("denied"));
    ASSERT_TRUE(window().topAlert());
    EXPECT_EQ(window().topAlert()->title(), "Error");
    EXPECT_EQ(window().topAlert()->message(), "Error obtaining location");
    ASSERT_TRUE(pressAlertButton("OK"));
    EXPECT_EQ(visibleScreen(), advanced);
    EXPECT_FALSE(advanced->hud()->isShown());
    EXPECT_FALSE(advanced->navigationItem().hidesBackButton());
    EXPECT_FALSE(advanced->locationManager()->isUpdatingLocation());
    // The screen stays and the body is unchanged, so the user can try again.
    EXPECT_EQ(advanced->body(), "x");
}

TEST_F(AdvancedScreenTest, ALocationSearchWithoutAUsableFixGivesUpAndEndsWithTheScreen)
{
    // The device reports one vague fix and no other.
    kit::Device::current().position = kit::GeoPosition { 1, 2, 500 };
    auto advanced = openAdvanced([](CQMessageController& m) { m.setBody("x"); });
    ASSERT_TRUE(tapRowTitled("Post My Location"));
    runUntilIdle();
    EXPECT_EQ(advanced->attempts(), 1);
    // One second before kLocationTimeout the search is still running: the give-up fires exactly at
    // the timeout.
    advance(CQMessageAdvancedController::kLocationTimeout - 1);
    EXPECT_TRUE(advanced->hud()->isShown());
    EXPECT_FALSE(window().topAlert());
    advance(1);
    ASSERT_TRUE(window().topAlert());
    EXPECT_EQ(window().topAlert()->message(), "Error obtaining location");
    ASSERT_TRUE(pressAlertButton("OK"));
    EXPECT_FALSE(advanced->hud()->isShown());
    EXPECT_FALSE(advanced->locationManager()->isUpdatingLocation());
    EXPECT_EQ(advanced->body(), "x");
    ASSERT_TRUE(pressBack()) << "the way back is open again";
    EXPECT_EQ(visibleScreen(), composer);

    // A search under way ends when the screen goes with its composer.
    ASSERT_TRUE(composer->advancedItem()->sendAction());
    ASSERT_TRUE(tapRowTitled("Post My Location"));
    // Dismissing the composer mid-search stops updates and hides the overlay, and the pending
    // timeout must not raise an alert afterwards.
    composer->dismiss(false);
    runUntilIdle();
    EXPECT_FALSE(advanced->locationManager()->isUpdatingLocation());
    EXPECT_FALSE(advanced->hud()->isShown());
    advance(CQMessageAdvancedController::kLocationTimeout);
    EXPECT_FALSE(window().topAlert()) << "nothing is left to give up";
}

TEST_F(AdvancedScreenTest, APictureIsNotWrittenOutsideThePrivateFolder)
{
    // The private folder cannot be made.
    kit::Bundle::resetMain();
    {
        // The scoped variable restores TMPDIR when the block ends.
        cqtest::ScopedEnvironment tmp("TMPDIR", "/nonexistent/colloquo-tests");
        openAdvanced([](CQMessageController& m) { m.setCanAttach(true); });
        attach(picture(40, 20));
    }
    ASSERT_TRUE(window().topAlert());
    EXPECT_EQ(window().topAlert()->message(), "The picture could not be prepared for upload.");
    // Failing to write the file stops the attachment before any upload is sent.
    EXPECT_TRUE(transport().requestsFor("upload_attachment").empty());
}

TEST_F(AdvancedScreenTest, PicturesAreCappedByTheQualityPreferenceAndEncodedByTheTypePreference)
{
    struct Case {
        int quality;
        int type;
        int width;
        int height;
        const char* suffix;
        const char* contentType;
    };
    // Qualities 1 to 5 cap the longer side at 320, 640, 800, 1024 and 1200. Out-of-range 0 and 9
    // fall back to 640. The aspect ratio is kept: 2000x1000 at quality 1 becomes 320x160. Type 1
    // encodes JPEG and type 2 PNG.
    const Case cases[] = {
        { 1, 1, 320, 160, ".jpg", "image/jpeg" },
        { 2, 2, 640, 320, ".png", "image/png" },
        { 3, 1, 800, 400, ".jpg", "image/jpeg" },
        { 4, 1, 1024, 512, ".jpg", "image/jpeg" },
        { 5, 1, 1200, 600, ".jpg", "image/jpeg" },
        { 0, 1, 640, 320, ".jpg", "image/jpeg" },
        { 9, 1, 640, 320, ".jpg", "image/jpeg" },
    };
    // Holding keeps each upload running, so each file still exists when the case inspects it.
    transport().setHolding(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        setPreference("CQ_IMAGE_ATTACHMENT_QUALITY", c.quality);
        setPreference("CQ_IMAGE_ATTACHMENT_TYPE", c.type);
        transport().clearRequests();
        openAdvanced([](CQMessageController& m) { m.setCanAttach(true); });
        attach(picture(2000, 1000));
        ASSERT_EQ(transport().requests().size(), 1u);
        const auto& upload = transport().requests()[0];
        ASSERT_EQ(upload.files.size(), 1u);
        const auto& file = upload.files[0];
        EXPECT_EQ(file.key, "attachment");
        const std::string name = file.path.filename().string();
        EXPECT_TRUE(name.starts_with("image-") && name.ends_with(c.suffix)) << name;
        EXPECT_EQ(file.path.parent_path(), kit::Bundle::main().temporaryDir()) << "the private temporary folder";
        // The file is readable and writable by its owner only.
        EXPECT_EQ(std::filesystem::status(file.path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        auto sent = kit::Image::fromFile(file.path);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->width(), c.width);
        EXPECT_EQ(sent->height(), c.height);
        composer->dismiss(false);
        // Dropping the test's reference lets the dismissed screen and its items be destroyed,
        // which cancels the upload.
        composer.reset();
        runUntilIdle();
        EXPECT_FALSE(std::filesystem::exists(file.path)) << "the file goes with its cancelled upload";
    }
}

TEST_F(AdvancedScreenTest, APictureGoesUpUnderTheNameItWasAttachedUnder)
{
    // Pictures of the library, one by a name no forum page should show as an
    // option, two of one stem; as the type preference says, all go up as JPEG.
    const auto library = kit::PhotoAlbum::folder();
    std::filesystem::create_directories(library);
    const auto png = picture(40, 20).pngData();
    const auto jpeg = picture(40, 20).jpegData(1.0);
    ASSERT_TRUE(png && jpeg);
    const auto put = [&](const char* name, const kit::Bytes& bytes) {
        // Written in binary mode so the image bytes reach the file unchanged.
        std::ofstream(library / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    put("-rf holiday.png", *png);
    put("trunc.jpg", *jpeg);
    put("trunc.png", *png);
    transport().setHolding(true);
    auto advanced = openAdvanced([](CQMessageController& m) { m.setCanAttach(true); });
    ASSERT_TRUE(advanced);
    // A name keeps its own extension when the type stays, and gets the sent
    // type's behind it when it changes: each attachment keeps its own name.
    const std::pair<const char*, const char*> sent[] = {
        { "-rf holiday.png", "rf holiday.png.jpg" },
        { "trunc.jpg", "trunc.jpg" },
        { "trunc.png", "trunc.png.jpg" },
    };
    for (const auto& [name, uploaded] : sent) {
        transport().clearRequests();
        ASSERT_TRUE(tapRowTitled("Attach From Photos"));
        ASSERT_TRUE(tapRowTitled(name)) << describeScreens();
        ASSERT_EQ(transport().requests().size(), 1u) << name;
        ASSERT_EQ(transport().requests()[0].files.size(), 1u);
        EXPECT_EQ(transport().requests()[0].files[0].fileName, uploaded);
    }

    // A picture from no file keeps the upload's own name.
    transport().clearRequests();
    ASSERT_TRUE(tapRowTitled("Attach From Photos"));
    ASSERT_TRUE(advanced->picker()->pick(picture(40, 20)));
    ASSERT_EQ(transport().requests().size(), 1u);
    // A picture with no file behind it goes up under the temporary file's "image-" name.
    EXPECT_TRUE(transport().requests()[0].files.at(0).fileName.starts_with("image-"));
}

TEST_F(AdvancedScreenTest, UploadsHoldTheScreenAndSendAndCountNeverBelowZero)
{
    transport().setHolding(true);
    transport().replyToCommand("upload_attachment", FakeReply::json(R"({"success":true,"data":{"attachmentid":"77"}})"));
    auto advanced = openAdvanced([](CQMessageController& m) {
        m.setCanAttach(true);
        m.setBody("text");
    });
    attach(picture(100, 100));
    attach(picture(100, 100));
    EXPECT_EQ(advanced->numUploadingAttachments(), 2);
    // Each running upload fills a row of the attachment section with its activity text.
    EXPECT_EQ(rowTexts(1), (std::vector<std::string> { "Uploading...", "Uploading..." }));
    const auto& left = advanced->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(left) << "a spinner in place of the back button";
    // A 20x20 spinner takes the left bar slot and the back button is hidden while uploads run.
    EXPECT_EQ(left->customView()->frame().size(), (kit::Size { 20, 20 }));
    EXPECT_FALSE(window().visibleNavigationController()->showsBackButton());
    // The composer cannot send while any picture is still uploading.
    EXPECT_FALSE(composer->isReadyToSend()) << "the post waits for its pictures";

    transport().releaseHeld(1);
    runUntilIdle();
    EXPECT_EQ(advanced->numUploadingAttachments(), 1);
    // When an upload finishes it leaves the uploading count and joins the attachment count.
    EXPECT_EQ(advanced->numAttachments(), 1);
    EXPECT_TRUE(advanced->navigationItem().leftBarButtonItem());

    transport().releaseHeld(1);
    runUntilIdle();
    EXPECT_EQ(advanced->numUploadingAttachments(), 0);
    EXPECT_EQ(advanced->numAttachments(), 2);
    // The spinner goes once the uploading count reaches 0.
    EXPECT_FALSE(advanced->navigationItem().leftBarButtonItem());
    EXPECT_EQ(advanced->getAttachmentIDs(), (std::vector<std::string> { "77", "77" }));

    // Stray reports never take a count below zero.
    advanced->attachmentItemDidDelete(*advanced->attachments()[0], true);
    advanced->attachmentItemDidDelete(*advanced->attachments()[0], false);
    advanced->attachmentItemDidDelete(*advanced->attachments()[0], false);
    advanced->attachmentItemDidDelete(*advanced->attachments()[0], false);
    // Four reports against two finished pictures leave both counts at 0 rather than negative.
    EXPECT_EQ(advanced->numUploadingAttachments(), 0);
    EXPECT_EQ(advanced->numAttachments(), 0);

    ASSERT_TRUE(pressBack());
    EXPECT_TRUE(composer->isReadyToSend());
    // The attachment ids reach the composer joined with ";".
    EXPECT_EQ(composer->joinedAttachmentIDs(), "77;77");
}

TEST_F(AdvancedScreenTest, AFailedUploadLeavesByIdentityWhenItsAlertCloses)
{
    transport().setHolding(true);
    // The first upload succeeds, the later ones are refused.
    transport().replyToCommand("upload_attachment", FakeReply::json(R"({"success":true,"data":{"attachmentid":5}})"));
    transport().replyToCommand("upload_attachment", FakeReply::json(R"({"success":false,"message":"Too big"})"));
    auto advanced = openAdvanced([](CQMessageController& m) { m.setCanAttach(true); });
    attach(picture(50, 50));
    transport().releaseHeld(1);
    runUntilIdle();
    attach(picture(50, 50));
    attach(picture(50, 50));
    // References are kept so that identity, not row position, can be checked later.
    auto first = advanced->attachments()[0];
    auto third = advanced->attachments()[2];

    // The user opens the third picture's menu; meanwhile the second's upload fails.
    ASSERT_TRUE(tapRow(1, 2));
    ASSERT_TRUE(window().topActionSheet());
    transport().releaseHeld(1);
    runUntilIdle();
    ASSERT_TRUE(window().topAlert());
    EXPECT_EQ(window().topAlert()->message(), "Too big");
    ASSERT_TRUE(pressAlertButton("OK"));
    // Closing the alert removes the failed second picture, shifting the third into row 1.
    EXPECT_EQ(advanced->attachments().size(), 2u);
    EXPECT_EQ(advanced->numUploadingAttachments(), 1);
    EXPECT_EQ(rowTexts(1).size(), 2u);

    // Its menu still deletes the third picture, now the second row.
    ASSERT_TRUE(pressSheetButton("Delete"));
    // The open menu acts on the item it was opened for, so Delete removes the third picture rather
    // than whatever now sits in row 2.
    ASSERT_EQ(advanced->attachments().size(), 1u);
    EXPECT_EQ(advanced->attachments()[0], first);
    EXPECT_EQ(advanced->numUploadingAttachments(), 0);
    EXPECT_TRUE(transport().requestsFor("delete_attachment").empty()) << "a running upload is cancelled, not deleted";
    // The cancelled upload leaves the item with no request.
    EXPECT_EQ(third->request(), nullptr);
}

TEST_F(AdvancedScreenTest, AnUploadedPictureGoesInlineExceptOnPhpbb)
{
    transport().replyToCommand("upload_attachment", FakeReply::json(R"({"success":true,"data":{"attachmentid":9}})"));
    for (const char* platform : { "xen10", "phpbb30" }) {
        hub().setForumPlatform(platform);
        auto advanced = openAdvanced([](CQMessageController& m) {
            m.setCanAttach(true);
            m.setBody("See:");
        });
        attach(picture(50, 50));
        runUntilIdle();
        ASSERT_TRUE(tapRow(1, 0));
        auto sheet = window().topActionSheet();
        ASSERT_TRUE(sheet);
        if (std::string(platform) == "phpbb30") {
            // On phpbb30 the menu has no Insert Inline button.
            EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string> { "Delete", "Cancel" }));
            ASSERT_TRUE(pressSheetButton("Cancel"));
        } else {
            EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string> { "Insert Inline", "Delete", "Cancel" }));
            ASSERT_TRUE(pressSheetButton("Insert Inline"));
            ASSERT_EQ(visibleScreen(), composer);
            // Without the full-inline option, xen10 inserts the plain form with blank lines around
            // it.
            EXPECT_EQ(composer->body(), "See:\n\n[ATTACH]9[/ATTACH]\n\n");
        }
        composer->dismiss(false);
    }
}

TEST_F(AdvancedScreenTest, OnTheTabletThePickerShowsInAPopoverFromTheRow)
{
    kit::Device::current().idiom = kit::Idiom::Tablet;
    transport().setHolding(true);
    auto advanced = openAdvanced([](CQMessageController& m) { m.setCanAttach(true); });
    ASSERT_TRUE(tapRowTitled("Attach From Photos"));
    auto popover = window().topPopover();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->contentViewController(), advanced->picker());
    const kit::Rect row = advanced->tableView()->rectForRowAtIndexPath({ 0, 0 });
    // The popover anchors on the photo row's rectangle shifted up by 20 points.
    EXPECT_EQ(popover->anchorRect(), row.offset(0, -20));
    ASSERT_TRUE(advanced->picker()->pick(picture(20, 20)));
    // Picking a picture closes the popover and adds the attachment.
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(advanced->attachments().size(), 1u);
}

}
