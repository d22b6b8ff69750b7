/*
 * Checks cq::scaleAndRotateImage against pictures built in memory with libvips. Each sample is a
 * grey bitmap with a red block at its stored top-left and an orientation tag, so both the output
 * size and where the block ends up show how the picture was turned. A table of size cases runs
 * through one parameterised test, and two more tests check the block's position and an unknown
 * orientation. The last two tests check the upload caps picked from a quality preference and from
 * avatar limits.
 */
#include "core/ScaleAndRotateImage.h"

#include <gtest/gtest.h>

#include <vips/vips8>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>

namespace {

using kit::Image;
using kit::ImageOrientation;

// A grey stored bitmap with a red block at its stored top-left corner.
Image sample(int width, int height, ImageOrientation orientation)
{
    // The block side is a quarter of the shorter side but at least 2; for 300x200 it is 50.
    const int block = std::max(2, std::min(width, height) / 4);
    vips::VImage image = vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3))
                             .new_from_image(std::vector<double> { 128, 128, 128 })
                             .cast(VIPS_FORMAT_UCHAR);
    image.draw_rect(std::vector<double> { 255, 0, 0 }, 0, 0, block, block,
        vips::VImage::option()->set("fill", true));
    void* buffer = nullptr;
    std::size_t size = 0;
    // The picture goes through PNG so the decoder sees real file bytes; vips allocates the buffer
    // with glib, hence g_free.
    image.write_to_buffer(".png", &buffer, &size);
    const kit::Bytes bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
    g_free(buffer);
    auto decoded = Image::decode(bytes);
    EXPECT_TRUE(decoded);
    // Only the orientation tag changes; the stored pixels stay as drawn.
    return decoded->withOrientation(orientation);
}

bool isRed(const std::array<std::uint8_t, 4>& pixel)
{
    return pixel[0] > 200 && pixel[1] < 60 && pixel[2] < 60;
}

struct SizeCase {
    const char* name;
    int width;
    int height;
    ImageOrientation orientation;
    int maxSide;
    int expectedWidth;
    int expectedHeight;
    ImageOrientation expectedOrientation;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScaleAndRotateImage : public testing::TestWithParam<SizeCase> {
protected:
    // Runs once before any test of the suite, including the TEST_F cases that share this fixture.
    static void SetUpTestSuite() { VIPS_INIT("core-image-test"); }
};

TEST_P(ScaleAndRotateImage, GivesTheUprightCappedSize)
{
    const SizeCase& c = GetParam();
    const Image result = cq::scaleAndRotateImage(sample(c.width, c.height, c.orientation), c.maxSide);
    EXPECT_EQ(result.width(), c.expectedWidth);
    EXPECT_EQ(result.height(), c.expectedHeight);
    EXPECT_EQ(result.orientation(), c.expectedOrientation);
}

// Only a picture whose longer side is below a nonzero cap comes back untouched; at the cap, as
// with 640x480 Right, it is still redrawn. 3264x2448 capped at 640 scales to 640x480, then turning
// swaps it to 480x640. 200x1000 capped at 320 gives 200*320/1000 = 64 wide.
const SizeCase sizeCases[] = {
    { "SmallPictureComesBackUnturned", 300, 200, ImageOrientation::Right, 640, 300, 200, ImageOrientation::Right },
    { "CameraPortraitBecomesUprightPortrait", 3264, 2448, ImageOrientation::Right, 640, 480, 640, ImageOrientation::Up },
    { "LongerSideAtTheCapIsStillRedrawn", 640, 480, ImageOrientation::Right, 640, 480, 640, ImageOrientation::Up },
    { "UprightPictureAtTheCapKeepsItsSize", 640, 480, ImageOrientation::Up, 640, 640, 480, ImageOrientation::Up },
    { "TallPictureIsCappedByItsHeight", 200, 1000, ImageOrientation::Up, 320, 64, 320, ImageOrientation::Up },
    { "WidePictureUpsideDownIsCappedByItsWidth", 1000, 300, ImageOrientation::Down, 640, 640, 192, ImageOrientation::Up },
    { "MirroredSquareIsTurnedAndCapped", 800, 800, ImageOrientation::LeftMirrored, 640, 640, 640, ImageOrientation::Up },
    { "NoCapOnlyTurnsThePicture", 40, 30, ImageOrientation::Left, 0, 30, 40, ImageOrientation::Up },
};

INSTANTIATE_TEST_SUITE_P(Sizes, ScaleAndRotateImage, testing::ValuesIn(sizeCases),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST_F(ScaleAndRotateImage, TurnsTheScaledPictureSoItsStoredTopLeftIsSeenTopRight)
{
    const Image result = cq::scaleAndRotateImage(sample(1280, 960, ImageOrientation::Right), 640);
    ASSERT_EQ(result.width(), 480);
    // 1280x960 scales to 640x480 and turns to 480x640. The red block, now 120 pixels, sits at the
    // right edge, so x = 478 lands in it and x = 1 does not.
    EXPECT_TRUE(isRed(result.pixel(result.width() - 2, 1)));
    EXPECT_FALSE(isRed(result.pixel(1, 1)));
}

TEST_F(ScaleAndRotateImage, CapsAPictureWithAnUnknownOrientationInsteadOfFailing)
{
    // A value outside the named orientations: the picture is capped as stored, with no turn, and
    // marked Up.
    const auto unknown = static_cast<ImageOrientation>(9);
    const Image result = cq::scaleAndRotateImage(sample(1280, 960, unknown), 640);
    EXPECT_EQ(result.width(), 640);
    EXPECT_EQ(result.height(), 480);
    EXPECT_EQ(result.orientation(), ImageOrientation::Up);
}

TEST(UploadCaps, ImageQualityPreferencePicksTheLongestSide)
{
    // Qualities 1 to 5 pick growing sides; anything else, whether 0, 6 or negative, falls back to
    // 640.
    const std::pair<int, int> table[] = {
        { 1, 320 }, { 2, 640 }, { 3, 800 }, { 4, 1024 }, { 5, 1200 }, { 0, 640 }, { 6, 640 }, { -1, 640 },
    };
    for (const auto& [quality, side] : table) {
        EXPECT_EQ(cq::imageQualityMaxSide(quality), side) << quality;
    }
}

TEST(UploadCaps, AvatarTakesTheSmallerAllowedSideOr80WithoutOne)
{
    EXPECT_EQ(cq::avatarMaxSide(100, 60), 60);
    EXPECT_EQ(cq::avatarMaxSide(150, 150), 150);
    // A side that is not positive gives the fixed 80, even when the other side is set.
    EXPECT_EQ(cq::avatarMaxSide(0, 120), 80);
    EXPECT_EQ(cq::avatarMaxSide(-1, -1), 80);
}

}
