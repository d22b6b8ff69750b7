#include "console/PictureCanvases.h"
#include "console/SymbolCanvas.h"

#include "kit/base/Bundle.h"
#include "kit/base/RunLoop.h"
#include "kit/image/Image.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace {

// A camera's 12-megapixel photo (4000 x 3000), made from a packaged picture.
const kit::Image& photo()
{
    static const std::optional<kit::Image> image = [] {
        auto small = kit::Image::fromFile(kit::Bundle::main().resourceDir() / "Loomkit.bundle" / "images" / "brokenImage.png");
        return small ? std::optional<kit::Image>(small->resized(4000, 3000)) : std::nullopt;
    }();
    return *image;
}

// The photo browser's first drawing of a photo on a 120 x 40 terminal.
void BM_TwelveMegapixelPhotoToSymbols(benchmark::State& state)
{
    const kit::Image& image = photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(console::SymbolCanvas::draw(image, 120, 40, console::PictureColours::Palette));
}
BENCHMARK(BM_TwelveMegapixelPhotoToSymbols)->Unit(benchmark::kMillisecond);

// Every later frame with the same photo: the canvas comes from the cache.
void BM_UnchangedPictureRedraw(benchmark::State& state)
{
    const kit::Image& image = photo();
    auto& canvases = console::PictureCanvases::shared();
    canvases.canvasFor("photo.jpg", image, 120, 40, console::PictureColours::Palette);
    kit::RunLoop::main().runUntilIdle();
    if (!canvases.canvasFor("photo.jpg", image, 120, 40, console::PictureColours::Palette)) {
        state.SkipWithError("the canvas was not made");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(canvases.canvasFor("photo.jpg", image, 120, 40, console::PictureColours::Palette));
}
BENCHMARK(BM_UnchangedPictureRedraw);

}
