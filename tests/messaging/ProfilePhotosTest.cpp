/*
 * Exercises the Photos segment of a profile: the album list, its paging and reloads, an album's
 * photo grid, and adding albums and photos. Each test scripts replies per command, drives the
 * screens through the helpers, and checks both the request fields sent and what the screens show.
 * openAlbum builds on openAlbums, which builds on openProfile. Replies therefore have to be
 * scripted before the helper that triggers the request is called.
 */
#include "ProfileFixture.h"

#include "core/PageTabStrip.h"
#include "messaging/ProfilePhotosAlbumsTableAlbumItemCell.h"
#include "messaging/ProfilePhotosAlbumsViewController.h"
#include "messaging/ProfilePhotosPhotosPreviewViewController.h"
#include "messaging/ProfilePhotosPhotosViewController.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ErrorView.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/PhotoViewController.h"
#include "kit/ui/PostController.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ThumbView.h"
#include "kit/ui/Window.h"

#include <gtest/gtest.h>

namespace {

using cq::ProfilePhotosAlbumsViewController;
using cq::ProfilePhotosPhotosPreviewViewController;
using cq::ProfilePhotosPhotosViewController;

// The first album is fully filled, with a numeric id and a string count. The second has a string
// id, no description or count, and an empty cover, so both id types and the placeholder path are
// covered.
const char* const kAlbums = R"({"success":true,"data":{"total_albums":2,"can_add":true,"albums":[
    {"albumid":4,"title":"Harbour","description":"Boats at dusk","cover_url":"http://forum.example.com/c4.png","photo_count":"3","update_date":"Today"},
    {"albumid":"9","title":"Gear","cover_url":""}]}})";

// Only the first photo has a caption, which the viewer check reads.
const char* const kPhotos = R"({"success":true,"data":{"can_add_photo":true,"photos":[
    {"photo_url":"http://forum.example.com/p1.png","thumb_url":"http://forum.example.com/t1.png","caption":"Dusk"},
    {"photo_url":"http://forum.example.com/p2.png","thumb_url":"http://forum.example.com/t2.png"}]}})";

class ProfilePhotosTest : public cqtest::ProfileFixture {
protected:
    void SetUp() override
    {
        ProfileFixture::SetUp();
        // Albums are switched on before any profile is opened in these tests.
        hub().setAlbumsEnabled(true);
        // A minimal get_profile reply is scripted once for every profile these tests open.
        answer("get_profile", R"({"success":true,"data":{"username":"demo"}})");
    }

    // The profile's "Photos" segment.
    std::shared_ptr<ProfilePhotosAlbumsViewController> openAlbums(const std::string& url, const std::string& reply = kAlbums)
    {
        // The reply is scripted before the profile opens, so it is ready when the segment tap
        // below sends the request.
        answer("get_albums", reply);
        profile = openProfile(url);
        // Segment 1 is tapped to reach the albums. A failed open or tap returns null, so tests can
        // assert on the result.
        if (!profile || !profile->segmentedControl()->tapSegment(1))
            return nullptr;
        runUntilIdle();
        // The albums controller is fetched through the profile, not as the top screen.
        return profile->getViewController<ProfilePhotosAlbumsViewController>();
    }

    std::shared_ptr<ProfilePhotosPhotosViewController> openAlbum(const std::string& reply = kPhotos)
    {
        answer("get_photos", reply);
        // This always opens the viewer's own albums and taps Harbour, so the album id is 4 and no
        // userid is sent.
        if (!openAlbums("lk://profile") || !tapRowTitled("Harbour"))
            return nullptr;
        runUntilIdle();
        // The album grid is pushed above the profile, so it is found as the top screen.
        return topScreen<ProfilePhotosPhotosViewController>();
    }

    std::shared_ptr<cq::ProfilePhotosAlbumsTableAlbumItemCell> albumCell(int row)
    {
        // Only section 0 is read, and the cast gives null for a cell of another type.
        return std::dynamic_pointer_cast<cq::ProfilePhotosAlbumsTableAlbumItemCell>(visibleTable()->cellForRowAtIndexPath({ 0, row }));
    }

    // Each openAlbums call replaces this, so tests can still reach the latest profile's navigation
    // item and controller.
    std::shared_ptr<cq::ProfileViewController> profile;
};

TEST_F(ProfilePhotosTest, TheListShowsEachAlbumWithItsCoverCountAndDate)
{
    auto albums = openAlbums("lk://profile");
    ASSERT_TRUE(albums);
    // The own profile sends no userid, and paging starts at page 1 with ten albums per page.
    EXPECT_EQ(sent("get_albums"), (Fields { { "cmd", "get_albums" }, { "perpage", "10" }, { "page", "1" } }));
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "Harbour", "Gear" }));
    // Two albums fit on one page, so no page strip is built.
    EXPECT_FALSE(albums->headerBar());
    EXPECT_EQ(visibleTable()->rectForRowAtIndexPath({ 0, 0 }).height, 80);

    auto cell = albumCell(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel()->text(), "Harbour");
    EXPECT_EQ(cell->descriptionLabel()->text(), "Boats at dusk");
    // The count string is shown inside square brackets.
    EXPECT_EQ(cell->photoCountLabel()->text(), "[3]");
    EXPECT_EQ(cell->updateDateLabel()->text(), "Today");
    EXPECT_EQ(cell->cover()->urlPath(), "http://forum.example.com/c4.png");
    EXPECT_EQ(cell->accessoryType(), kit::TableViewCellAccessory::None);
    cell = albumCell(1);
    EXPECT_EQ(cell->cover()->urlPath(), "bundle://no-album-cover.png") << "an empty cover shows the placeholder";
    EXPECT_EQ(cell->descriptionLabel()->text(), "");
    EXPECT_EQ(cell->photoCountLabel()->text(), "");

    // This second open uses another user's profile with an empty list. The albums controller is
    // read afresh from the new top profile below.
    openAlbums("lk://profileNormal/3", R"({"success":true,"data":{"total_albums":0,"can_add":true,"albums":[]}})");
    // The user id from the route is sent as userid, placed before the paging fields.
    EXPECT_EQ(sent("get_albums"), (Fields { { "cmd", "get_albums" }, { "userid", "3" }, { "perpage", "10" }, { "page", "1" } }));
    auto empty = std::dynamic_pointer_cast<kit::ErrorView>(topScreen<cq::ProfileViewController>()
            ->getViewController<ProfilePhotosAlbumsViewController>()->overlayView());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->title(), "No Visible Albums");
    EXPECT_EQ(empty->subtitle(), "There are no photo albums that you have permission to view for this user.");
}

TEST_F(ProfilePhotosTest, TheBarButtonOffersNewAlbumsOnlyOnTheOwnProfileThatMayAdd)
{
    struct Case {
        const char* url;
        bool canAdd;
        const char* button;
    };
    // Only the own profile with can_add true gets Action. A missing right, or another user's
    // profile, gets Refresh instead.
    for (const Case& c : { Case { "lk://profile", true, "Action" }, Case { "lk://profile", false, "Refresh" },
             Case { "lk://profileNormal/3", true, "Refresh" } }) {
        SCOPED_TRACE(std::string(c.url) + (c.canAdd ? " can add" : ""));
        // Only the can_add value differs between cases, and it is appended at the end of the
        // shared reply.
        openAlbums(c.url, std::string(R"({"success":true,"data":{"total_albums":0,"albums":[],"can_add":)") + (c.canAdd ? "true" : "false") + "}}");
        EXPECT_EQ(profile->navigationItem().rightBarButtonItem()->displayTitle(), c.button);
    }
}

TEST_F(ProfilePhotosTest, ANewAlbumNeedsANameAndTheListReloadsOnTheSamePage)
{
    auto albums = openAlbums("lk://profile");
    answer("create_album", R"({"success":true,"data":{}})");
    ASSERT_TRUE(pressBarButton("Action"));
    auto sheet = window().topActionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string> { "Refresh Page", "New Album", "Cancel" }));
    ASSERT_TRUE(pressSheetButton("New Album"));
    auto alert = window().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Enter New Album Name");
    EXPECT_EQ(alert->alertViewStyle(), kit::AlertView::Style::PlainTextInput);
    ASSERT_TRUE(pressAlertButton("OK"));
    EXPECT_TRUE(transport().requestsFor("create_album").empty()) << "an empty name sends nothing";

    // Requests are cleared so the checks below count only this round.
    transport().clearRequests();
    ASSERT_TRUE(pressBarButton("Action"));
    ASSERT_TRUE(pressSheetButton("New Album"));
    ASSERT_TRUE(window().topAlert()->textField()->type("Street"));
    ASSERT_TRUE(pressAlertButton("OK"));
    runUntilIdle();
    EXPECT_EQ(sent("create_album"), (Fields { { "cmd", "create_album" }, { "title", "Street" } }));
    // Exactly one get_albums request follows a successful create.
    EXPECT_EQ(transport().requestsFor("get_albums").size(), 1u) << "the list reloads after the new album";

    transport().clearRequests();
    ASSERT_TRUE(pressBarButton("Action"));
    // Refresh Page sends one get_albums request, and the bar button stays enabled afterwards.
    ASSERT_TRUE(pressSheetButton("Refresh Page"));
    EXPECT_EQ(transport().requestsFor("get_albums").size(), 1u);
    EXPECT_TRUE(profile->navigationItem().rightBarButtonItem()->isEnabled());
}

TEST_F(ProfilePhotosTest, ThePageStripComesWithASecondPageAndGoesWhenTheAlbumsFitOne)
{
    // 25 albums at ten per page make three pages: 25 / 10 rounded up is 3.
    auto albums = openAlbums("lk://profile", R"({"success":true,"data":{"total_albums":25,"albums":[{"albumid":1,"title":"A"}]}})");
    ASSERT_TRUE(albums->headerBar());
    EXPECT_EQ(visibleTable()->tableHeaderView(), albums->headerBar());
    EXPECT_EQ(albums->headerBar()->numberOfPages(), 3);

    // pageChanged is called directly with the strip, asking for page 2.
    albums->pageChanged(*albums->headerBar(), 2);
    runUntilIdle();
    EXPECT_EQ(sent("get_albums"), (Fields { { "cmd", "get_albums" }, { "perpage", "10" }, { "page", "2" } }));
    albums->reloadPressed();
    // page is the last field sent, as the field order above shows, so back().second is the page
    // number.
    EXPECT_EQ(sent("get_albums").back().second, "2") << "a reload shows the same page";

    // Four albums fit on one page, so the reload on page 2 has to fall back to the first page and
    // drop the strip.
    answer("get_albums", R"({"success":true,"data":{"total_albums":4,"albums":[{"albumid":1,"title":"A"}]}})");
    albums->reloadPressed();
    runUntilIdle();
    EXPECT_FALSE(albums->headerBar());
    EXPECT_FALSE(visibleTable()->tableHeaderView()) << "no stale strip after the total dropped";
    // Page 2 is past the end of four albums: the first page is the one shown.
    EXPECT_EQ(albums->currentPage(), 1);
    // The last request sent asks for page 1, the page the list fell back to.
    EXPECT_EQ(sent("get_albums").back().second, "1");
}

TEST_F(ProfilePhotosTest, APageOnItsWayIsDroppedForTheNextAndAShrunkenListShowsItsLastPage)
{
    // Builds a one-album reply with the given total and a row title, so each page's reply can be
    // told apart by its row.
    const auto page = [](int total, const char* title) {
        return std::string(R"({"success":true,"data":{"total_albums":)") + std::to_string(total)
            + R"(,"albums":[{"albumid":1,"title":")" + title + R"("}]}})";
    };
    // 35 albums make four pages of ten, so the strip is present.
    auto albums = openAlbums("lk://profile", page(35, "First"));
    ASSERT_TRUE(albums && albums->headerBar());

    // Page 2 answers late, after page 3 has shown.
    transport().clearRepliesToCommand("get_albums");
    // The first reply, for page 2, is held until the clock passes 2; the second, for page 3,
    // answers at once.
    transport().replyToCommand("get_albums", cqtest::FakeReply::json(page(35, "Second")).after(2));
    transport().replyToCommand("get_albums", cqtest::FakeReply::json(page(35, "Third")));
    albums->pageChanged(*albums->headerBar(), 2);
    albums->pageChanged(*albums->headerBar(), 3);
    // This delivers page 3. advance(3) then releases the late page 2 reply, which must not replace
    // it.
    runUntilIdle();
    advance(3);
    runUntilIdle();
    EXPECT_EQ(albums->currentPage(), 3);
    EXPECT_EQ(rowTexts(0), std::vector<std::string> { "Third" });

    // Albums deleted elsewhere: page 3 is gone, the last page left loads
    // with its strip.
    transport().clearRepliesToCommand("get_albums");
    // The first reply, for page 3, carries total 15 and no rows. 15 albums at ten per page make
    // two pages, so page 2 is asked for next and gets the second reply.
    transport().replyToCommand("get_albums", cqtest::FakeReply::json(R"({"success":true,"data":{"total_albums":15,"albums":[]}})"));
    transport().replyToCommand("get_albums", cqtest::FakeReply::json(page(15, "Last")));
    albums->reloadPressed();
    runUntilIdle();
    EXPECT_EQ(albums->currentPage(), 2);
    EXPECT_EQ(sent("get_albums").back().second, "2");
    ASSERT_TRUE(albums->headerBar());
    EXPECT_EQ(albums->headerBar()->numberOfPages(), 2);
    EXPECT_EQ(rowTexts(0), std::vector<std::string> { "Last" });
}

TEST_F(ProfilePhotosTest, TheAlbumAskedForAgainDropsTheLoadStillOnItsWay)
{
    auto album = openAlbum();
    ASSERT_TRUE(album);
    transport().clearRepliesToCommand("get_photos");
    // The photos from before answer late, after the album as it is now.
    transport().replyToCommand("get_photos", cqtest::FakeReply::json(kPhotos).after(2));
    transport().replyToCommand("get_photos",
        cqtest::FakeReply::json(R"({"success":true,"data":{"photos":[{"photo_url":"http://forum.example.com/p3.png",
            "thumb_url":"http://forum.example.com/t3.png"}]}})"));
    // Two reloads back to back; only the second one's single photo may end up in the grid.
    album->reloadPressed();
    album->reloadPressed();
    runUntilIdle();
    advance(3);
    runUntilIdle();
    ASSERT_EQ(album->thumbnailViews().size(), 1u);
    EXPECT_EQ(album->thumbnailViews()[0]->thumbURL(), "http://forum.example.com/t3.png");
}

TEST_F(ProfilePhotosTest, AnAlbumOpensAsAGridAboveTheProfileTitledByItsRecord)
{
    auto album = openAlbum();
    ASSERT_TRUE(album);
    // A shared navigation controller shows the grid was pushed onto the profile's stack.
    EXPECT_EQ(album->navigationController(), profile->navigationController());
    // Harbour is album 4 in kAlbums, and the own profile sends no userid.
    EXPECT_EQ(sent("get_photos"), (Fields { { "cmd", "get_photos" }, { "albumid", "4" } }));
    EXPECT_EQ(album->title(), "Harbour");
    ASSERT_EQ(album->thumbnailViews().size(), 2u);
    EXPECT_EQ(album->thumbnailViews()[1]->thumbURL(), "http://forum.example.com/t2.png");
    // can_add_photo is true in kPhotos, which gives the Add button.
    EXPECT_EQ(album->navigationItem().rightBarButtonItem()->displayTitle(), "Add");

    // Tapping the first thumbnail opens the viewer with that photo's caption.
    ASSERT_TRUE(album->thumbnailViews()[0]->sendAction());
    auto viewer = topScreen<kit::PhotoViewController>();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->captionLabel()->text(), "Dusk");
    ASSERT_TRUE(pressBack());

    // Another user's album without the right to add; an id the list does not
    // know, and an album record without a title.
    auto albums = openAlbums("lk://profileNormal/3", R"({"success":true,"data":{"total_albums":2,"albums":[
        {"albumid":4,"title":"Harbour"},{"albumid":12,"photo_count":"1"}]}})");
    // Album 77 is not in the list and album 12 has no title. Both show Untitled, and with no
    // can_add_photo in the reply neither shows a bar button.
    for (const int id : { 77, 12 }) {
        SCOPED_TRACE(id);
        answer("get_photos", R"({"success":true,"data":{"photos":[]}})");
        albums->doShowAlbum(id);
        runUntilIdle();
        album = topScreen<ProfilePhotosPhotosViewController>();
        ASSERT_TRUE(album);
        // Another user's profile sends userid 3 before the album id.
        EXPECT_EQ(sent("get_photos"), (Fields { { "cmd", "get_photos" }, { "userid", "3" }, { "albumid", std::to_string(id) } }));
        EXPECT_EQ(album->title(), "Untitled");
        EXPECT_FALSE(album->navigationItem().rightBarButtonItem());
        ASSERT_TRUE(pressBack());
    }
}

TEST_F(ProfilePhotosTest, APickedPhotoIsPreviewedCaptionedAndUploadedAtThePreferredSize)
{
    struct Case {
        int quality;
        int width;
    };
    // Quality sets the uploaded width. Qualities 1 to 5 give 320, 640, 800, 1024 and 1200. The
    // out-of-range 9 gives 640, the same as 2.
    for (const Case& c : { Case { 1, 320 }, Case { 2, 640 }, Case { 3, 800 }, Case { 4, 1024 }, Case { 5, 1200 }, Case { 9, 640 } }) {
        SCOPED_TRACE(c.quality);
        defaults().setObject("CQ_IMAGE_ATTACHMENT_QUALITY", c.quality);
        // Preferences are reread so that the stored quality is in effect before the album opens.
        hub().readPreferences();
        transport().clearRequests();
        auto album = openAlbum();
        ASSERT_TRUE(album);

        ASSERT_TRUE(pressBarButton("Add"));
        // While the source sheet is up, the bar button is disabled and back is hidden. Choosing a
        // source restores both.
        EXPECT_FALSE(album->navigationItem().rightBarButtonItem()->isEnabled());
        EXPECT_TRUE(album->navigationItem().hidesBackButton());
        EXPECT_EQ(window().topActionSheet()->title(), "Upload a New Photo ...");
        ASSERT_TRUE(pressSheetButton("From Photos"));
        EXPECT_TRUE(album->navigationItem().rightBarButtonItem()->isEnabled());
        EXPECT_FALSE(album->navigationItem().hidesBackButton());
        auto picker = std::dynamic_pointer_cast<kit::ImagePickerController>(album->modalViewController());
        ASSERT_TRUE(picker);
        EXPECT_FALSE(picker->allowsEditing());
        // A 2000x1000 picture is picked. The preview keeps its full width, and only the upload is
        // scaled down.
        ASSERT_TRUE(picker->pick(picture(2000, 1000), std::nullopt, "harbour at dusk.jpg"));

        auto preview = topScreen<ProfilePhotosPhotosPreviewViewController>();
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->image()->width(), 2000);
        EXPECT_EQ(preview->captionLabel()->text(), "");
        // The caption editor is exercised only for quality 1. The other cases upload an empty
        // caption.
        if (c.quality == 1) {
            ASSERT_TRUE(preview->toolbar()->itemTitled("Edit Caption")->sendAction());
            auto editor = topScreen<kit::PostController>();
            ASSERT_TRUE(editor);
            editor->setText("Harbour at dusk");
            editor->post();
            EXPECT_EQ(preview->captionLabel()->text(), "Harbour at dusk");
        }
        answer("upload_photo", R"({"success":true,"data":{}})");
        // Holding keeps the upload unanswered, so the HUD and the request can be checked before
        // any reply arrives.
        transport().setHolding(true);
        ASSERT_TRUE(preview->toolbar()->itemTitled("Upload")->sendAction());
        EXPECT_TRUE(topScreen<ProfilePhotosPhotosViewController>());
        EXPECT_TRUE(album->hud()->isShown());

        auto uploads = transport().requestsFor("upload_photo");
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].timeoutSeconds, 120);
        EXPECT_EQ(sent("upload_photo"),
            (Fields { { "cmd", "upload_photo" }, { "albumid", "4" }, { "caption", c.quality == 1 ? "Harbour at dusk" : "" } }));
        ASSERT_EQ(uploads[0].files.size(), 1u);
        EXPECT_EQ(uploads[0].files[0].key, "photo");
        // The base name of the picked file is kept, while its .jpg extension becomes .png.
        EXPECT_EQ(uploads[0].files[0].fileName, "harbour at dusk.png") << "the forum gets the picked file's name";
        // For quality 3, the 2000-wide picture arrives 800 wide.
        EXPECT_EQ(kit::Image::fromFile(uploads[0].files[0].path)->width(), c.width);

        transport().setHolding(false);
        transport().clearRequests();
        // Releasing the held upload lets its success reply through, which hides the HUD and
        // reloads the album.
        transport().releaseAllHeld();
        runUntilIdle();
        EXPECT_FALSE(album->hud()->isShown());
        EXPECT_EQ(transport().requestsFor("get_photos").size(), 1u) << "the album reloads after the upload";
        // The stack is popped to its root so the next case opens its album afresh.
        window().visibleNavigationController()->popToRootViewController(false);
    }
}

TEST_F(ProfilePhotosTest, CancellingThePickerGivesTheBarBackAndAPreviewOutlivingItsAlbumUploadsNothing)
{
    auto album = openAlbum();
    ASSERT_TRUE(pressBarButton("Add"));
    // Cancelling the sheet re-enables the bar button and removes the sheet.
    ASSERT_TRUE(pressSheetButton("Cancel"));
    EXPECT_TRUE(album->navigationItem().rightBarButtonItem()->isEnabled());
    EXPECT_FALSE(window().topActionSheet());

    ASSERT_TRUE(pressBarButton("Add"));
    ASSERT_TRUE(pressSheetButton("From Photos"));
    auto picker = std::dynamic_pointer_cast<kit::ImagePickerController>(album->modalViewController());
    ASSERT_TRUE(picker);
    // Cancelling the picker removes it as the album's modal view.
    picker->cancel();
    EXPECT_FALSE(album->modalViewController());

    auto preview = std::make_shared<ProfilePhotosPhotosPreviewViewController>();
    {
        // The album controller is built directly, with no user id and album 4, and goes out of
        // scope at the end of the block.
        auto gone = ProfilePhotosPhotosViewController::initWithUserID(std::nullopt, 4);
        preview->setProfilePhotosPhotosViewController(gone);
    }
    window().rootViewController()->presentModalViewController(preview, false);
    preview->setImage(picture(10, 10));
    transport().clearRequests();
    // The preview outlives the album it was given, and pressing Upload must send nothing.
    ASSERT_TRUE(preview->toolbar()->itemTitled("Upload")->sendAction());
    EXPECT_TRUE(transport().requestsFor("upload_photo").empty());
}

}
