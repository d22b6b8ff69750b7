/*
 * Tests for ImagePickerController: which sources it accepts, what its pick() delivers to the
 * delegate, and the photo-library screen it shows when presented. The Picked delegate keeps every
 * result and counts cancels. The second test writes files into PhotoAlbum::folder() and then
 * drives the presented library screen through the fixture's row, alert and bar-button helpers.
 */
#include "ImageFixture.h"

#include "kit/base/Device.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/PhotoAlbum.h"
#include "kit/ui/PhotoLibraryViewController.h"
#include "kit/ui/Window.h"

namespace {

using kit::ImagePickerController;
using Source = ImagePickerController::SourceType;

// Stores each result in the order it arrived, so results.back() is always the latest pick.
struct Picked : kit::ImagePickerControllerDelegate {
    std::vector<kit::ImagePickerResult> results;
    int cancels = 0;
    void imagePickerController(ImagePickerController&, const kit::ImagePickerResult& info) override { results.push_back(info); }
    void imagePickerControllerDidCancel(ImagePickerController&) override { ++cancels; }
};

class ImagePickerControllerTest : public ImageFixture { };

TEST_F(ImagePickerControllerTest, APickFromAnAvailableSourceReachesTheDelegateWithItsEditedPicture)
{
    auto picked = std::make_shared<Picked>();
    auto picker = std::make_shared<ImagePickerController>();
    picker->setDelegate(picked);

    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(Source::PhotoLibrary));
    // By default the device reports no camera. The test changes Device::current() to make one
    // appear.
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(Source::Camera));
    picker->setSourceType(Source::Camera);
    // pick() returns false and tells the delegate nothing while the chosen source is unavailable.
    EXPECT_FALSE(picker->pick(square()));
    kit::Device::current().hasCamera = true;
    EXPECT_TRUE(picker->pick(square()));
    ASSERT_EQ(picked->results.size(), 1u);
    // editedImage is filled in only when editing is allowed. The next pick, with editing on, gets
    // one with the square's width of 4.
    EXPECT_FALSE(picked->results[0].editedImage) << "no editing, no edited picture";

    picker->setAllowsEditing(true);
    EXPECT_TRUE(picker->pick(square()));
    ASSERT_TRUE(picked->results.back().editedImage);
    EXPECT_EQ(picked->results.back().editedImage->width(), 4);

    picker->cancel();
    EXPECT_EQ(picked->cancels, 1);
}

TEST_F(ImagePickerControllerTest, TheLibraryListsTheSavedPicturesAndATappedOneIsPicked)
{
    const auto folder = kit::PhotoAlbum::folder();
    std::filesystem::create_directories(folder);
    write(folder / "dot.png", dotPng());
    // The library includes "broken.JPG", so the extension check ignores case, and leaves out
    // notes.txt. The rows come sorted by name, so "broken.JPG" comes before "dot.png".
    write(folder / "broken.JPG", "not a picture");
    write(folder / "notes.txt", "text");

    window().setRootViewController(std::make_shared<kit::ViewController>());
    auto picked = std::make_shared<Picked>();
    auto picker = std::make_shared<ImagePickerController>();
    picker->setDelegate(picked);
    picker->setAllowsEditing(true);
    // Presenting the picker puts the photo-library screen on top, which is what the row helpers
    // act on.
    window().rootViewController()->presentModalViewController(picker, true);
    ASSERT_TRUE(topScreen<kit::PhotoLibraryViewController>());
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "broken.JPG", "dot.png" }));

    ASSERT_TRUE(tapRowTitled("broken.JPG"));
    // A file that cannot be decoded shows the alert below and produces no result.
    EXPECT_TRUE(picked->results.empty());
    ASSERT_TRUE(window().topAlert());
    EXPECT_EQ(window().topAlert()->message(), "This picture could not be opened.");
    ASSERT_TRUE(pressAlertButton("OK"));

    ASSERT_TRUE(tapRowTitled("dot.png"));
    ASSERT_EQ(picked->results.size(), 1u);
    EXPECT_EQ(picked->results[0].originalImage.width(), 1);
    EXPECT_TRUE(picked->results[0].editedImage);

    // The library's Cancel bar button reaches the delegate as a single
    // imagePickerControllerDidCancel.
    ASSERT_TRUE(pressBarButton("Cancel"));
    EXPECT_EQ(picked->cancels, 1);
}

}
