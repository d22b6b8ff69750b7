#include "ImageFixture.h"

#include "kit/base/Device.h"
#include "kit/ui/ImagePickerController.h"

namespace {

using kit::ImagePickerController;
using Source = ImagePickerController::SourceType;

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
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(Source::Camera));
    picker->setSourceType(Source::Camera);
    EXPECT_FALSE(picker->pick(square()));
    kit::Device::current().hasCamera = true;
    EXPECT_TRUE(picker->pick(square()));
    ASSERT_EQ(picked->results.size(), 1u);
    EXPECT_FALSE(picked->results[0].editedImage) << "no editing, no edited picture";

    picker->setAllowsEditing(true);
    EXPECT_TRUE(picker->pick(square()));
    ASSERT_TRUE(picked->results.back().editedImage);
    EXPECT_EQ(picked->results.back().editedImage->width(), 4);

    picker->cancel();
    EXPECT_EQ(picked->cancels, 1);
}

}
