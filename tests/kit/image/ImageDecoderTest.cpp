#include "kit/image/ImageDecoder.h"

#include "kit/base/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <vips/vips8>

namespace {

// A large picture: 6000 x 4000 pixels of PNG take a while to decode in full.
kit::Bytes largePicture()
{
    vips::VImage image = vips::VImage::black(6000, 4000, vips::VImage::option()->set("bands", 3));
    void* buffer = nullptr;
    std::size_t size = 0;
    image.write_to_buffer(".png", &buffer, &size);
    kit::Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
    g_free(buffer);
    return out;
}

class ImageDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { kit::RunLoop::resetMain(); }
    void TearDown() override { kit::RunLoop::resetMain(); }
};

TEST_F(ImageDecoderTest, ALargePictureIsDecodedAtTheShownSizeWhileTheLoopKeepsAnswering)
{
    auto decoder = kit::ImageDecoder::create();
    auto& loop = kit::RunLoop::main();
    std::optional<kit::Image> result;
    bool done = false;
    decoder->decode(largePicture(), kit::ImageLimits {}, 1024, [&](std::optional<kit::Image> image) {
        result = std::move(image);
        done = true;
    });
    EXPECT_FALSE(done) << "the decode must not run inside the call";

    int ticks = 0;
    kit::Timer tick = loop.every(0.001, [&] { ++ticks; });
    ASSERT_TRUE(loop.runUntil([&] { return done; }, 60));
    EXPECT_GT(ticks, 0) << "the loop stood still while the picture was decoded";
    ASSERT_TRUE(result);
    EXPECT_EQ(result->width(), 1024);
    EXPECT_EQ(result->height(), 683);
}

TEST_F(ImageDecoderTest, TheCapsHoldAndACancelledOrAbandonedDecodeIsNeverHeardFrom)
{
    auto decoder = kit::ImageDecoder::create();
    auto& loop = kit::RunLoop::main();
    std::vector<std::string> heard;
    kit::ImageLimits tight;
    tight.maxPixels = 1'000'000;
    decoder->decode(largePicture(), tight, 1024, [&](std::optional<kit::Image> image) { heard.push_back(image ? "image" : "refused"); });
    auto cancelled = decoder->decode(largePicture(), {}, 1024, [&](std::optional<kit::Image>) { heard.push_back("cancelled"); });
    decoder->cancel(cancelled);
    loop.runUntilIdle();
    EXPECT_EQ(heard, std::vector<std::string> { "refused" });
    EXPECT_EQ(decoder->pendingCount(), 0u);

    decoder->decode(largePicture(), {}, 0, [&](std::optional<kit::Image>) { heard.push_back("abandoned"); });
    decoder.reset();
    loop.runUntilIdle();
    EXPECT_EQ(heard.size(), 1u);
}

// As the program ends: stop() returns once no worker runs, so nothing of
// the pictures' library is in use when statics go; later work never runs.
TEST_F(ImageDecoderTest, StoppedWorkersAreDoneBeforeStopReturnsAndTakeNoMoreWork)
{
    auto decoder = kit::ImageDecoder::create(1);
    auto& loop = kit::RunLoop::main();
    std::atomic<int> state { 0 };
    std::vector<std::string> heard;
    decoder->perform<int>([&state] {
        state = 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        state = 2;
        return 0;
    },
        [&](int) { heard.push_back("under way"); });
    decoder->perform<int>([&state] { state = 3; return 0; }, [&](int) { heard.push_back("waiting"); });
    while (state == 0)
        std::this_thread::yield();
    decoder->stop();
    EXPECT_EQ(state, 2) << "a worker was still running after stop()";
    decoder->perform<int>([&state] { state = 4; return 0; }, [&](int) { heard.push_back("after"); });
    loop.runUntilIdle();
    EXPECT_EQ(state, 2);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(decoder->pendingCount(), 0u);
}

}
