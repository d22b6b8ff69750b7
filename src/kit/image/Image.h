#pragma once

#include "kit/base/Value.h"
#include "kit/image/ImageOrientation.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kit {

// Caps on what is decoded: pictures come from the camera, the photo
// library and the network, and a small file may claim a huge bitmap.
struct ImageLimits {
    std::size_t maxBytes = 64u * 1024u * 1024u;
    std::uint64_t maxPixels = 60'000'000u;
};

// The room a picture is decoded for, in pixels as it is seen (its
// orientation applied): a larger one is brought down to fit, its shape
// kept. A side of 0 or less leaves the picture as it is stored.
struct ImageBox {
    int width = 0;
    int height = 0;

    bool limits() const { return width > 0 && height > 0; }
    static ImageBox square(int side) { return { side, side }; }
    bool operator==(const ImageBox&) const = default;
};

// A decoded picture (libvips, in its own module): the stored bitmap, 8 bits per sample, sRGB
// or grey with optional alpha, and the orientation its EXIF tag gave.
// Copies share the pixels; every operation makes a new picture.
class Image {
public:
    // JPEG, PNG and GIF (first frame) only; nullopt for anything else,
    // for bytes that do not decode, and above the limits (which count the
    // picture as stored). With `maxSide`, a larger picture is decoded at the
    // size it will be shown, its longer side brought down to `maxSide`
    // (shrinking while loading where the format allows), orientation kept.
    // Logs nothing and touches no shared state, so it may run on a worker.
    static std::optional<Image> decode(std::span<const std::uint8_t> bytes, const ImageLimits& limits = {}, int maxSide = 0);
    // The same within a box (see ImageBox).
    static std::optional<Image> decode(std::span<const std::uint8_t> bytes, const ImageLimits& limits, ImageBox box);
    static std::optional<Image> fromFile(const std::filesystem::path& path, const ImageLimits& limits = {});
    // Starts the image library; call on the main loop before the first
    // decode on a worker, so that a failure is logged there.
    static void startLibrary();

    // Pixel size of the stored bitmap.
    int width() const;
    int height() const;
    // The size of the picture in its file, which a decode may have brought
    // down; the bitmap's own for a picture made otherwise.
    int sourceWidth() const { return sourceWidth_ > 0 ? sourceWidth_ : width(); }
    int sourceHeight() const { return sourceHeight_ > 0 ? sourceHeight_ : height(); }
    // Whether it is as sharp as a decode of its file within `box` would be:
    // the whole picture, or at least the size the box lets it have.
    bool covers(ImageBox box) const;
    // The bytes its pixels take.
    std::size_t byteCount() const;
    // Names the pixels: copies share it, and no other picture of this
    // process has it, so a cache may key on it without holding the picture.
    std::uint64_t identity() const { return identity_; }
    ImageOrientation orientation() const { return orientation_; }
    Image withOrientation(ImageOrientation orientation) const;
    bool hasAlpha() const;

    // Drawn so that it is seen upright with orientation Up; the same
    // picture when it already is.
    Image upright() const;
    // Scaled to exactly this size (the bitmap's axes; the orientation stays).
    Image resized(int width, int height) const;
    // The longer side brought down to `maxSide`, keeping the aspect ratio;
    // the same picture when both sides already fit. Never enlarges.
    Image cappedTo(int maxSide) const;

    // Encoded as seen: a picture that is not Up is drawn upright first. No
    // metadata is kept (the camera's location included). JPEG quality runs
    // from 0 to 1; transparency becomes white.
    std::optional<Bytes> jpegData(double quality) const;
    std::optional<Bytes> pngData() const;

    // RGBA of one stored pixel (alpha 255 without an alpha channel).
    std::array<std::uint8_t, 4> pixel(int x, int y) const;
    // Every stored pixel as RGBA, 8 bits each, row by row (width() * 4
    // bytes a row), for drawing the picture elsewhere; nullopt when the
    // library fails.
    std::optional<Bytes> rgba() const;
    // Whether both are copies of one picture (they share its pixels).
    bool sharesPixelsWith(const Image& other) const { return pixels_ == other.pixels_; }

    struct Pixels;

private:
    Image(std::shared_ptr<const Pixels> pixels, ImageOrientation orientation);
    std::optional<Bytes> encode(const char* suffix, int quality) const;

    std::shared_ptr<const Pixels> pixels_;
    ImageOrientation orientation_ = ImageOrientation::Up;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    std::uint64_t identity_ = 0;
};

}
