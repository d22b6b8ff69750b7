#include "kit/image/Image.h"

#include <gtest/gtest.h>

#include <vips/vips8>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

using kit::Image;
using kit::ImageOrientation;
using Rgb = std::array<std::uint8_t, 3>;

constexpr Rgb kRed { 255, 0, 0 };
constexpr Rgb kGreen { 0, 255, 0 };
constexpr Rgb kGrey { 128, 128, 128 };

kit::Bytes encode(vips::VImage image, const char* suffix, int exifOrientation = 0)
{
    if (exifOrientation > 0) {
        image = image.copy();
        image.set(VIPS_META_ORIENTATION, exifOrientation);
    }
    void* buffer = nullptr;
    std::size_t size = 0;
    image.write_to_buffer(suffix, &buffer, &size);
    kit::Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
    g_free(buffer);
    return out;
}

// A stored bitmap of `width` x `height`, grey, with a red block at its
// top-left corner and a green one at its top-right corner.
vips::VImage marked(int width, int height)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 3));
    const int block = std::max(2, std::min(width, height) / 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgb c = kGrey;
            if (y < block && x < block) {
                c = kRed;
            } else if (y < block && x >= width - block) {
                c = kGreen;
            }
            std::copy(c.begin(), c.end(), pixels.begin() + (y * width + x) * 3);
        }
    }
    VipsImage* copy = vips_image_new_from_memory_copy(pixels.data(), pixels.size(), width, height, 3, VIPS_FORMAT_UCHAR);
    return vips::VImage(copy);
}

Image decoded(const kit::Bytes& bytes)
{
    auto image = Image::decode(bytes);
    EXPECT_TRUE(image);
    return image ? *image : *Image::decode(encode(marked(4, 4), ".png"));
}

// Near enough for JPEG.
bool looksLike(const std::array<std::uint8_t, 4>& pixel, const Rgb& colour)
{
    for (int i = 0; i < 3; ++i) {
        if (std::abs(int(pixel[i]) - int(colour[i])) > 40) {
            return false;
        }
    }
    return true;
}

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

std::array<std::uint8_t, 4> at(const Image& image, Corner corner)
{
    const int x = (corner == Corner::TopLeft || corner == Corner::BottomLeft) ? 1 : image.width() - 2;
    const int y = (corner == Corner::TopLeft || corner == Corner::TopRight) ? 1 : image.height() - 2;
    return image.pixel(x, y);
}

class ImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { VIPS_INIT("image-test"); }
};

TEST_F(ImageTest, DecodesJpegPngAndGifWithTheirPixelSize)
{
    for (const char* suffix : { ".jpg", ".png", ".gif" }) {
        auto image = Image::decode(encode(marked(48, 20), suffix));
        ASSERT_TRUE(image) << suffix;
        EXPECT_EQ(image->width(), 48) << suffix;
        EXPECT_EQ(image->height(), 20) << suffix;
        EXPECT_EQ(image->orientation(), ImageOrientation::Up) << suffix;
        EXPECT_TRUE(looksLike(at(*image, Corner::TopLeft), kRed)) << suffix;
    }
}

TEST_F(ImageTest, ExifTagsMapToTheEightOrientations)
{
    const std::pair<int, ImageOrientation> table[] = {
        { 1, ImageOrientation::Up },
        { 2, ImageOrientation::UpMirrored },
        { 3, ImageOrientation::Down },
        { 4, ImageOrientation::DownMirrored },
        { 5, ImageOrientation::LeftMirrored },
        { 6, ImageOrientation::Right },
        { 7, ImageOrientation::RightMirrored },
        { 8, ImageOrientation::Left },
    };
    for (const auto& [tag, orientation] : table) {
        auto image = Image::decode(encode(marked(32, 16), ".jpg", tag));
        ASSERT_TRUE(image) << tag;
        EXPECT_EQ(image->orientation(), orientation) << tag;
        EXPECT_EQ(kit::exifFromImageOrientation(orientation), tag);
        // The stored bitmap is given as stored.
        EXPECT_EQ(image->width(), 32) << tag;
    }
}

TEST_F(ImageTest, UprightPutsTheStoredCornersWhereTheOrientationSaysTheyAreSeen)
{
    struct Case {
        ImageOrientation orientation;
        Corner red;   // where the stored top-left corner is seen
        Corner green; // where the stored top-right corner is seen
        bool standing;
    };
    const Case cases[] = {
        { ImageOrientation::Up, Corner::TopLeft, Corner::TopRight, false },
        { ImageOrientation::UpMirrored, Corner::TopRight, Corner::TopLeft, false },
        { ImageOrientation::Down, Corner::BottomRight, Corner::BottomLeft, false },
        { ImageOrientation::DownMirrored, Corner::BottomLeft, Corner::BottomRight, false },
        { ImageOrientation::LeftMirrored, Corner::TopLeft, Corner::BottomLeft, true },
        { ImageOrientation::Right, Corner::TopRight, Corner::BottomRight, true },
        { ImageOrientation::RightMirrored, Corner::BottomRight, Corner::TopRight, true },
        { ImageOrientation::Left, Corner::BottomLeft, Corner::TopLeft, true },
    };
    const Image stored = decoded(encode(marked(40, 20), ".png"));
    for (const auto& c : cases) {
        const Image upright = stored.withOrientation(c.orientation).upright();
        const int index = static_cast<int>(c.orientation);
        EXPECT_EQ(upright.orientation(), ImageOrientation::Up) << index;
        EXPECT_EQ(upright.width(), c.standing ? 20 : 40) << index;
        EXPECT_EQ(upright.height(), c.standing ? 40 : 20) << index;
        EXPECT_TRUE(looksLike(at(upright, c.red), kRed)) << index;
        EXPECT_TRUE(looksLike(at(upright, c.green), kGreen)) << index;
    }
}

TEST_F(ImageTest, ACameraPictureLyingOnItsSideBecomesAnUprightCappedPortrait)
{
    const Image photo = decoded(encode(marked(1632, 1224), ".jpg", 6));
    ASSERT_EQ(photo.orientation(), ImageOrientation::Right);
    const Image result = photo.cappedTo(640).upright();
    EXPECT_EQ(result.width(), 480);
    EXPECT_EQ(result.height(), 640);
    EXPECT_TRUE(looksLike(at(result, Corner::TopRight), kRed));
}

TEST_F(ImageTest, CappingBringsTheLongerSideDownAndNeverEnlarges)
{
    const Image wide = decoded(encode(marked(1000, 333), ".png"));
    const Image tall = decoded(encode(marked(300, 900), ".png"));
    const Image small = decoded(encode(marked(300, 200), ".png")).withOrientation(ImageOrientation::Left);
    EXPECT_EQ(wide.cappedTo(100).width(), 100);
    EXPECT_EQ(wide.cappedTo(100).height(), 33);
    EXPECT_EQ(tall.cappedTo(300).width(), 100);
    EXPECT_EQ(tall.cappedTo(300).height(), 300);
    const Image same = small.cappedTo(640);
    EXPECT_EQ(same.width(), 300);
    EXPECT_EQ(same.height(), 200);
    EXPECT_EQ(same.orientation(), ImageOrientation::Left);
    const Image exact = wide.resized(10, 7);
    EXPECT_EQ(exact.width(), 10);
    EXPECT_EQ(exact.height(), 7);
}

TEST_F(ImageTest, EncodingGivesWhatIsSeenWithoutMetadata)
{
    const Image lying = decoded(encode(marked(40, 20), ".png")).withOrientation(ImageOrientation::Right);
    for (auto bytes : { lying.jpegData(1.0), lying.pngData() }) {
        ASSERT_TRUE(bytes);
        const Image back = decoded(*bytes);
        EXPECT_EQ(back.width(), 20);
        EXPECT_EQ(back.height(), 40);
        EXPECT_EQ(back.orientation(), ImageOrientation::Up);
        EXPECT_TRUE(looksLike(at(back, Corner::TopRight), kRed));
    }
    const auto jpeg = decoded(encode(marked(64, 64), ".jpg")).jpegData(0.3);
    const auto best = decoded(encode(marked(64, 64), ".jpg")).jpegData(1.0);
    ASSERT_TRUE(jpeg && best);
    EXPECT_LT(jpeg->size(), best->size());
}

TEST_F(ImageTest, TransparencyStaysInPngAndTurnsWhiteInJpeg)
{
    vips::VImage clear = vips::VImage::black(8, 8, vips::VImage::option()->set("bands", 4)).cast(VIPS_FORMAT_UCHAR);
    clear = clear.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    const Image image = decoded(encode(clear, ".png"));
    ASSERT_TRUE(image.hasAlpha());
    EXPECT_EQ(decoded(*image.pngData()).pixel(4, 4)[3], 0);
    EXPECT_TRUE(looksLike(decoded(*image.jpegData(0.9)).pixel(4, 4), Rgb { 255, 255, 255 }));
}

TEST_F(ImageTest, RgbaGivesEveryPixelWithAlphaWhateverTheStoredBands)
{
    // Colour without alpha, grey, and colour with alpha: always four bytes a pixel.
    vips::VImage clear = vips::VImage::black(6, 2, vips::VImage::option()->set("bands", 4)).cast(VIPS_FORMAT_UCHAR);
    clear = clear.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    const struct {
        vips::VImage stored;
        int x, y;
        std::array<std::uint8_t, 4> seen;
    } cases[] = {
        { marked(8, 4), 7, 0, { 0, 255, 0, 255 } },
        { marked(8, 4).colourspace(VIPS_INTERPRETATION_B_W), 4, 3, { 128, 128, 128, 255 } },
        { clear, 5, 1, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases) {
        const Image image = decoded(encode(c.stored, ".png"));
        const auto bytes = image.rgba();
        ASSERT_TRUE(bytes);
        ASSERT_EQ(bytes->size(), static_cast<std::size_t>(image.width() * image.height() * 4));
        const auto at = static_cast<std::size_t>((c.y * image.width() + c.x) * 4);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(int((*bytes)[at + i]), int(c.seen[i]), 2) << "band " << i;
    }
}

TEST_F(ImageTest, BytesThatAreNoSupportedPictureGiveNoImage)
{
    const auto png = encode(marked(16, 16), ".png");
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\"/></svg>";
    const std::string pdf = "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n";
    const kit::Bytes cases[] = {
        {},
        kit::Bytes { 'h', 'e', 'l', 'l', 'o' },
        kit::Bytes(png.begin(), png.begin() + 20),
        kit::Bytes(svg.begin(), svg.end()),
        kit::Bytes(pdf.begin(), pdf.end()),
    };
    for (const auto& bytes : cases) {
        EXPECT_FALSE(Image::decode(bytes)) << bytes.size();
    }
}

TEST_F(ImageTest, InputsAboveTheCapsGiveNoImage)
{
    const auto png = encode(marked(20, 20), ".png");
    EXPECT_TRUE(Image::decode(png, kit::ImageLimits { png.size(), 400 }));
    EXPECT_FALSE(Image::decode(png, kit::ImageLimits { png.size() - 1, 400 }));
    EXPECT_FALSE(Image::decode(png, kit::ImageLimits { png.size(), 399 }));

    const auto path = std::filesystem::temp_directory_path() / ("image-test-" + std::to_string(::getpid()) + ".png");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    EXPECT_TRUE(Image::fromFile(path));
    EXPECT_FALSE(Image::fromFile(path, kit::ImageLimits { 10, 400 }));
    std::filesystem::remove(path);
    EXPECT_FALSE(Image::fromFile(path));
}

}
