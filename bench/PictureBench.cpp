#include "console/pictures/PictureCanvases.h"
#include "console/pictures/SymbolCanvas.h"

#include "kit/base/Bundle.h"
#include "kit/base/RunLoop.h"
#include "kit/image/Image.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace {

// A camera's 12-megapixel photo (4000 x 3000), made from a packaged picture:
// a JPEG, so without the packaged picture's transparency, decoded as the
// loader would. Null when the packaged picture is missing.
const kit::Image* photo()
{
    static const std::optional<kit::Image> image = []() -> std::optional<kit::Image> {
        auto small = kit::Image::fromFile(kit::Bundle::main().resourceDir() / "Loomkit.bundle" / "images" / "brokenImage.png");
        if (!small)
            return std::nullopt;
        const auto jpeg = small->resized(4000, 3000).jpegData(0.9);
        return jpeg ? kit::Image::decode(*jpeg) : std::nullopt;
    }();
    return image ? &*image : nullptr;
}

// The photo browser's first drawing of a photo on a 120 x 40 terminal.
// libchafa draws on threads of its own: the wall clock is what the user waits.
void BM_TwelveMegapixelPictureToSymbols(benchmark::State& state)
{
    const kit::Image* image = photo();
    if (!image) {
        state.SkipWithError("the packaged picture is missing");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(console::SymbolCanvas::draw(*image, 120, 40, console::PictureColours::Palette));
}
BENCHMARK(BM_TwelveMegapixelPictureToSymbols)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every later frame with the same photo: the canvas comes from the cache.
void BM_UnchangedPictureRedraw(benchmark::State& state)
{
    const kit::Image* image = photo();
    if (!image) {
        state.SkipWithError("the packaged picture is missing");
        return;
    }
    auto& canvases = console::PictureCanvases::shared();
    canvases.canvasFor("photo.jpg", *image, 120, 40, console::PictureColours::Palette);
    kit::RunLoop::main().runUntilIdle();
    if (!canvases.canvasFor("photo.jpg", *image, 120, 40, console::PictureColours::Palette)) {
        state.SkipWithError("the canvas was not made");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(canvases.canvasFor("photo.jpg", *image, 120, 40, console::PictureColours::Palette));
}
BENCHMARK(BM_UnchangedPictureRedraw);

}
