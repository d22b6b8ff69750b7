/*
 * Wraps shared, immutable pixels made by an image module that is opened with dlopen on first need
 * and reached through one exported entry point. The static decoders check the byte cap, load the
 * module and build an Image from its Decoded result, recording the stored size and the orientation
 * mapped from the EXIF tag. Every other method hands the pixels to the same module. Any new pixels
 * are wrapped in a fresh Image with a new identity. When the module fails, the transforms log and
 * return the picture unchanged, while the encoders and rgba log and return nullopt.
 */
#include "kit/image/Image.h"

#include "kit/base/Log.h"
#include "kit/image/ImageBackend.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string_view>

#include <dlfcn.h>

namespace kit {

namespace {

    struct LoadedBackend {
        const ImageBackend* backend = nullptr;
        std::string failure;
    };

    // The image module, loaded and started once, from the build folder or
    // else where it is installed; never unloaded, since pictures hold its code.
    const LoadedBackend& loadedBackend()
    {
        // The lambda runs once under thread-safe static initialisation, so first callers on
        // workers and on the loop see one result. The first path that both opens and exports the
        // entry point decides, and its start() result is final even when it fails. The install
        // path is tried only when the build path cannot be opened or lacks the entry point, and
        // failure then holds the last reason.
        static const LoadedBackend loaded = [] {
            LoadedBackend out;
            for (const char* path : { CQ_BUILD_IMAGE_MODULE, CQ_INSTALL_IMAGE_MODULE }) {
                void* module = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
                if (!module) {
                    const char* why = ::dlerror();
                    out.failure = why ? why : path;
                    continue;
                }
                using Entry = const ImageBackend* (*)();
                auto entry = reinterpret_cast<Entry>(::dlsym(module, kImageBackendEntryPoint));
                if (!entry) {
                    out.failure = std::string(path) + " has no " + kImageBackendEntryPoint;
                    continue;
                }
                const ImageBackend* backend = entry();
                out.failure = backend->start();
                if (out.failure.empty()) {
                    out.backend = backend;
                }
                return out;
            }
            return out;
        }();
        return loaded;
    }

    const ImageBackend* backend()
    {
        return loadedBackend().backend;
    }

    // Pictures are made on the decoder's workers too.
    std::uint64_t nextIdentity()
    {
        static std::atomic<std::uint64_t> next { 1 };
        // Relaxed order is enough because only the uniqueness of each number matters, not its
        // ordering against other memory.
        return next.fetch_add(1, std::memory_order_relaxed);
    }

}

Image::Image(std::shared_ptr<const Pixels> pixels, ImageOrientation orientation)
    : pixels_(std::move(pixels))
    , orientation_(orientation)
    , identity_(nextIdentity())
{
}

void Image::startLibrary()
{
    const LoadedBackend& loaded = loadedBackend();
    if (!loaded.backend) {
        Log::error("The image library could not start: " + loaded.failure);
    }
}

std::optional<Image> Image::decode(std::span<const std::uint8_t> bytes, const ImageLimits& limits, int maxSide)
{
    return decode(bytes, limits, ImageBox::square(maxSide));
}

std::optional<Image> Image::decode(std::span<const std::uint8_t> bytes, const ImageLimits& limits, ImageBox box)
{
    // The cheap size check comes before backend() loads the module, so empty or oversized input
    // never starts the library.
    if (bytes.empty() || bytes.size() > limits.maxBytes) {
        return std::nullopt;
    }
    const ImageBackend* library = backend();
    if (!library) {
        return std::nullopt;
    }
    ImageBackend::Decoded decoded = library->decode(bytes, limits, box);
    if (!decoded.pixels) {
        return std::nullopt;
    }
    // The source size is set only here, so a picture made by another method keeps 0 and
    // sourceWidth() falls back to the bitmap's size.
    Image image(std::move(decoded.pixels), imageOrientationFromExif(decoded.orientationTag));
    image.sourceWidth_ = decoded.sourceWidth;
    image.sourceHeight_ = decoded.sourceHeight;
    return image;
}

std::optional<Image> Image::fromFile(const std::filesystem::path& path, const ImageLimits& limits)
{
    std::error_code ec;
    // The size on disk is checked before reading, so a huge file is never read into memory; decode
    // checks the bytes again.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > limits.maxBytes) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decode(bytes, limits);
}

// An Image exists only once a decode went through the library, so the
// library is there for everything below.

int Image::width() const
{
    return backend()->width(*pixels_);
}

int Image::height() const
{
    return backend()->height(*pixels_);
}

bool Image::hasAlpha() const
{
    return backend()->hasAlpha(*pixels_);
}

std::size_t Image::byteCount() const
{
    return backend()->byteCount(*pixels_);
}

bool Image::covers(ImageBox box) const
{
    // Sides are compared as seen: with a sideways orientation the stored width is the seen height.
    // Example: a 4000x3000 source in box 1000x1000 has scale 0.25, so a 1000x750 bitmap covers it,
    // and so does 999x749 within the one-pixel margin.
    const bool turned = swapsSides(orientation_);
    const double w = turned ? height() : width();
    const double h = turned ? width() : height();
    const double sourceW = turned ? sourceHeight() : sourceWidth();
    const double sourceH = turned ? sourceWidth() : sourceHeight();
    // A full-size bitmap always covers; without a box limit, only the full size does.
    if ((w >= sourceW && h >= sourceH) || !box.limits()) {
        return w >= sourceW && h >= sourceH;
    }
    // A pixel of rounding either way is the same picture.
    const double scale = std::min({ 1.0, box.width / sourceW, box.height / sourceH });
    return w + 1 >= std::floor(sourceW * scale) && h + 1 >= std::floor(sourceH * scale);
}

Image Image::withOrientation(ImageOrientation orientation) const
{
    Image turned = *this;
    turned.orientation_ = orientation;
    return turned;
}

Image Image::upright() const
{
    if (orientation_ == ImageOrientation::Up) {
        return *this;
    }
    std::string error;
    auto pixels = backend()->upright(*pixels_, orientation_, error);
    if (!pixels) {
        Log::error("A picture could not be turned upright: " + error);
        return *this;
    }
    // New pixels get a new identity, so caches keyed on the old one do not reuse them.
    return Image(std::move(pixels), ImageOrientation::Up);
}

Image Image::resized(int width, int height) const
{
    // Sizes under 1 become 1, and asking for the current size returns this picture with its
    // identity.
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == this->width() && height == this->height()) {
        return *this;
    }
    std::string error;
    auto pixels = backend()->resized(*pixels_, width, height, error);
    if (!pixels) {
        Log::error("A picture could not be scaled: " + error);
        return *this;
    }
    return Image(std::move(pixels), orientation_);
}

Image Image::cappedTo(int maxSide) const
{
    const int w = width();
    const int h = height();
    if (maxSide < 1 || (w <= maxSide && h <= maxSide)) {
        return *this;
    }
    // Example: 3000x2000 capped to 1000 gives ratio 1.5, so the result is 1000x667; a square takes
    // the else branch and becomes 1000x1000.
    const double ratio = static_cast<double>(w) / static_cast<double>(h);
    int targetW;
    int targetH;
    if (ratio > 1) {
        targetW = maxSide;
        targetH = static_cast<int>(std::lround(maxSide / ratio));
    } else {
        targetW = static_cast<int>(std::lround(maxSide * ratio));
        targetH = maxSide;
    }
    return resized(targetW, targetH);
}

std::optional<Bytes> Image::encode(const char* suffix, int quality) const
{
    std::string error;
    // The module is given upright pixels; if turning fails, upright() returns this picture and its
    // stored pixels are encoded.
    auto out = backend()->encode(*upright().pixels_, suffix, quality, error);
    if (!out) {
        Log::error("A picture could not be encoded: " + error);
    }
    return out;
}

std::optional<Bytes> Image::jpegData(double quality) const
{
    // Example: quality 0.856 becomes 86; 0 or less clamps to 1 and anything above 1 clamps to 100.
    const int q = std::clamp(static_cast<int>(std::lround(quality * 100.0)), 1, 100);
    return encode(".jpg", q);
}

std::optional<Bytes> Image::pngData() const
{
    return encode(".png", 0);
}

std::array<std::uint8_t, 4> Image::pixel(int x, int y) const
{
    return backend()->pixel(*pixels_, x, y);
}

std::optional<Bytes> Image::rgba() const
{
    std::string error;
    auto out = backend()->rgba(*pixels_, error);
    if (!out) {
        Log::warning("A picture's pixels could not be read: " + error);
    }
    return out;
}

}
