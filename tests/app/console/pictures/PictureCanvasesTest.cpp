#include "app/ConsoleFixture.h"

#include "console/pictures/PictureCanvases.h"
#include "console/pictures/PictureModes.h"

#include "support/TestPictures.h"

#include "kit/image/Image.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PictureCanvasesTest : public ConsoleFixture {
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        console::PictureCanvases::shared().clear();
    }
    void TearDown() override
    {
        console::PictureCanvases::shared().clear();
        ConsoleFixture::TearDown();
    }

    static kit::Image photo()
    {
        const std::string png = cqtest::sunsetPng(1600, 1200);
        return *kit::Image::decode(kit::Bytes(png.begin(), png.end()));
    }

    // The canvas of `image`, made on the workers.
    const std::vector<console::TextLine>* made(const kit::Image& image)
    {
        auto& canvases = console::PictureCanvases::shared();
        for (int i = 0; i < 10; ++i) {
            if (const auto* lines = canvases.canvasFor("photo.png", image, 40, 15, console::PictureColours::Palette))
                return lines;
            runUntilIdle();
        }
        return nullptr;
    }
};

TEST_F(PictureCanvasesTest, ACanvasKeepsItsSymbolsNotThePictureAndKnowsItByItsIdentity)
{
    auto& canvases = console::PictureCanvases::shared();
    const kit::Image image = photo();
    ASSERT_TRUE(made(image));
    EXPECT_EQ(canvases.count(), 1u);
    // A 1600 x 1200 picture takes megabytes; its canvas a small share of one.
    EXPECT_LT(canvases.byteCount() * 20, image.byteCount()) << canvases.byteCount();

    // A copy is the same picture: no canvas made again.
    const kit::Image copy = image;
    EXPECT_TRUE(canvases.canvasFor("photo.png", copy, 40, 15, console::PictureColours::Palette));
    EXPECT_EQ(canvases.makingCount(), 0);

    // Another picture under the same name (the address's picture changed)
    // gets its own, though the first is gone by now.
    const auto other = photo();
    EXPECT_FALSE(canvases.canvasFor("photo.png", other, 40, 15, console::PictureColours::Palette));
    ASSERT_TRUE(made(other));
    EXPECT_EQ(canvases.count(), 2u);
}

}
