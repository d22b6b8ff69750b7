// The image module: libvips behind kit::ImageBackend. Built as a shared
// module of its own and loaded on first use (see kit/image/Image.cpp).
#include "kit/image/ImageBackend.h"

#include <algorithm>
#include <mutex>
#include <string_view>

#include <vips/vips8>

namespace kit {

// Holds one libvips image; callers share it as shared_ptr<const Pixels>, and only this backend
// reads it.
struct Image::Pixels {
    vips::VImage image;
};

namespace {

    // Only the formats that the system shows or uploads: libvips can load
    // far more (documents, vector graphics), none of which should be reached
    // from bytes off the network.
    bool acceptedLoader(std::string_view loader)
    {
        // Compared with the loader class name that vips_foreign_find_load_buffer reports; any
        // other loader makes decode return an empty result.
        return loader == "VipsForeignLoadJpegBuffer" || loader == "VipsForeignLoadPngBuffer"
            || loader == "VipsForeignLoadSpngBuffer" || loader == "VipsForeignLoadNsgifBuffer"
            || loader == "VipsForeignLoadGifBuffer";
    }

    vips::VImage normalised(vips::VImage image)
    {
        // The result is 8-bit sRGB or 8-bit B_W. A 16-bit grey image goes to B_W, and a CMYK image
        // goes to sRGB.
        const VipsInterpretation kind = image.interpretation();
        if ((kind != VIPS_INTERPRETATION_sRGB && kind != VIPS_INTERPRETATION_B_W)
            || image.format() != VIPS_FORMAT_UCHAR) {
            image = image.colourspace(kind == VIPS_INTERPRETATION_B_W || kind == VIPS_INTERPRETATION_GREY16
                    ? VIPS_INTERPRETATION_B_W
                    : VIPS_INTERPRETATION_sRGB);
        }
        // Casts separately in case the colourspace result is not yet 8-bit.
        if (image.format() != VIPS_FORMAT_UCHAR) {
            image = image.cast(VIPS_FORMAT_UCHAR);
        }
        return image;
    }

    int orientationTag(const vips::VImage& image)
    {
        // A missing or unreadable tag counts as 1, the EXIF value for an upright picture.
        if (image.get_typeof(VIPS_META_ORIENTATION) == 0) {
            return 1;
        }
        try {
            return image.get_int(VIPS_META_ORIENTATION);
        } catch (const vips::VError&) {
            return 1;
        }
    }

    std::shared_ptr<const Image::Pixels> held(const vips::VImage& image)
    {
        return std::make_shared<const Image::Pixels>(Image::Pixels { image });
    }

    class VipsImageBackend final : public ImageBackend {
    public:
        std::string start() const override
        {
            // libvips is started once per process. The failure text is kept, so every later
            // start() returns the same message, and an empty string means it started.
            static std::once_flag once;
            static std::string failure;
            std::call_once(once, [] {
                if (VIPS_INIT("colloquo") != 0) {
                    failure = vips_error_buffer();
                    // Cleared so this message does not turn up in later error reports.
                    vips_error_clear();
                    if (failure.empty()) {
                        failure = "libvips did not start";
                    }
                }
                // Cached operations would hold pictures (and their sources) in
                // memory long after use.
                vips_cache_set_max(0);
                // Pictures are decoded on the decoder's own workers already:
                // threads of the library's own would each keep an arena of
                // memory that a photo thread's pictures fill and leave.
                vips_concurrency_set(1);
            });
            return failure;
        }

        Decoded decode(std::span<const std::uint8_t> bytes, const ImageLimits& limits, ImageBox box) const override
        {
            // The format is sniffed from the bytes before anything is loaded.
            const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
            if (!loader || !acceptedLoader(loader)) {
                vips_error_clear();
                return {};
            }
            try {
                vips::VImage image = vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "",
                    vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
                const auto w = static_cast<std::uint64_t>(image.width());
                const auto h = static_cast<std::uint64_t>(image.height());
                // Multiplied in 64 bits so large sizes cannot overflow. A 20000 × 20000 picture
                // gives 400,000,000, which is compared with maxPixels.
                if (w == 0 || h == 0 || w * h > limits.maxPixels) {
                    return {};
                }
                const int tag = orientationTag(image);
                // The box is as the picture is seen; the bitmap lies on its
                // side under tags 5 to 8.
                if (tag >= 5 && tag <= 8) {
                    // Example: a box of 100 × 200 as seen becomes 200 × 100 for a tag-6 bitmap,
                    // which is stored on its side.
                    std::swap(box.width, box.height);
                }
                // Shrinks only when the stored bitmap exceeds the box in either dimension.
                // SIZE_DOWN never enlarges, and no_rotate leaves the orientation tag to the
                // caller.
                if (box.limits() && (w > static_cast<std::uint64_t>(box.width) || h > static_cast<std::uint64_t>(box.height))) {
                    // The blob only borrows the caller's bytes, which outlive it.
                    VipsBlob* blob = vips_blob_new(nullptr, bytes.data(), bytes.size());
                    try {
                        image = vips::VImage::thumbnail_buffer(blob, box.width,
                            vips::VImage::option()->set("height", box.height)->set("size", VIPS_SIZE_DOWN)->set("no_rotate", true));
                    } catch (...) {
                        // The blob reference is dropped on both the failing path and the normal
                        // path.
                        vips_area_unref(VIPS_AREA(blob));
                        throw;
                    }
                    vips_area_unref(VIPS_AREA(blob));
                }
                // Decoded into memory now: the source bytes are the caller's, and a
                // truncated file shows itself here rather than at upload time.
                return { held(normalised(image).copy_memory()), tag, static_cast<int>(w), static_cast<int>(h) };
            } catch (const vips::VError&) {
                vips_error_clear();
                return {};
            }
        }

        int width(const Pixels& pixels) const override { return pixels.image.width(); }
        int height(const Pixels& pixels) const override { return pixels.image.height(); }
        bool hasAlpha(const Pixels& pixels) const override { return pixels.image.has_alpha(); }
        std::size_t byteCount(const Pixels& pixels) const override
        {
            // Counts width × height × bands × bytes per band of the in-memory image; 100 × 50 RGBA
            // in 8 bits gives 20000.
            return static_cast<std::size_t>(VIPS_IMAGE_SIZEOF_IMAGE(pixels.image.get_image()));
        }

        std::shared_ptr<const Pixels> upright(const Pixels& pixels, ImageOrientation orientation, std::string& error) const override
        {
            try {
                const vips::VImage& in = pixels.image;
                // For Up, out refers to the input, but it is still copied below, so a new Pixels
                // is always returned.
                vips::VImage out = in;
                switch (orientation) {
                case ImageOrientation::Up:
                    break;
                case ImageOrientation::Down:
                    out = in.rot(VIPS_ANGLE_D180);
                    break;
                case ImageOrientation::Right:
                    out = in.rot(VIPS_ANGLE_D90);
                    break;
                case ImageOrientation::Left:
                    out = in.rot(VIPS_ANGLE_D270);
                    break;
                case ImageOrientation::UpMirrored:
                    out = in.flip(VIPS_DIRECTION_HORIZONTAL);
                    break;
                case ImageOrientation::DownMirrored:
                    out = in.flip(VIPS_DIRECTION_VERTICAL);
                    break;
                case ImageOrientation::LeftMirrored:
                    // The mirrored turns rotate first and then flip horizontally.
                    out = in.rot(VIPS_ANGLE_D90).flip(VIPS_DIRECTION_HORIZONTAL);
                    break;
                case ImageOrientation::RightMirrored:
                    out = in.rot(VIPS_ANGLE_D270).flip(VIPS_DIRECTION_HORIZONTAL);
                    break;
                }
                return held(out.copy_memory());
            } catch (const vips::VError& failure) {
                // Failures are reported through error with a null result, and the libvips error
                // buffer is cleared.
                error = failure.what();
                vips_error_clear();
                return nullptr;
            }
        }

        std::shared_ptr<const Pixels> resized(const Pixels& pixels, int width, int height, std::string& error) const override
        {
            try {
                // SIZE_FORCE gives exactly width × height, without keeping the aspect ratio.
                vips::VImage out = pixels.image.thumbnail_image(width,
                    vips::VImage::option()->set("height", height)->set("size", VIPS_SIZE_FORCE)->set("no_rotate", true));
                return held(out.copy_memory());
            } catch (const vips::VError& failure) {
                error = failure.what();
                vips_error_clear();
                return nullptr;
            }
        }

        std::optional<Bytes> encode(const Pixels& pixels, const char* suffix, int quality, std::string& error) const override
        {
            try {
                vips::VImage image = pixels.image;
                // A positive quality is treated as a lossy setting. Transparent pixels are first
                // flattened onto a background of 255.
                if (quality > 0 && image.has_alpha()) {
                    image = image.flatten(vips::VImage::option()->set("background", std::vector<double> { 255.0 }));
                }
                // Metadata is stripped. The suffix picks the saver, and Q is set only when the
                // quality is positive.
                vips::VOption* options = vips::VImage::option()->set("strip", true);
                if (quality > 0) {
                    options->set("Q", quality);
                }
                void* buffer = nullptr;
                std::size_t size = 0;
                image.write_to_buffer(suffix, &buffer, &size, options);
                Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
                // The buffer allocated by libvips is freed once its bytes are copied.
                g_free(buffer);
                return out;
            } catch (const vips::VError& failure) {
                error = failure.what();
                vips_error_clear();
                return std::nullopt;
            }
        }

        std::optional<Bytes> rgba(const Pixels& pixels, std::string& error) const override
        {
            try {
                vips::VImage image = pixels.image;
                // Grey and grey-with-alpha are converted to sRGB first, and an opaque alpha band
                // is added when none exists. An 8-bit 2 × 1 RGB picture gives 8 bytes.
                if (image.bands() < 3) {
                    image = image.colourspace(VIPS_INTERPRETATION_sRGB);
                }
                if (!image.has_alpha()) {
                    image = image.bandjoin_const({ 255.0 });
                }
                std::size_t size = 0;
                void* buffer = image.write_to_memory(&size);
                Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
                g_free(buffer);
                return out;
            } catch (const vips::VError& failure) {
                error = failure.what();
                vips_error_clear();
                return std::nullopt;
            }
        }

        std::array<std::uint8_t, 4> pixel(const Pixels& pixels, int x, int y) const override
        {
            // Coordinates out of range, or a failed read, give opaque black.
            std::array<std::uint8_t, 4> out { 0, 0, 0, 255 };
            const vips::VImage& image = pixels.image;
            if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) {
                return out;
            }
            try {
                std::vector<double> values = image.getpoint(x, y);
                const int bands = static_cast<int>(values.size());
                // Values are clamped to 0 to 255 before narrowing to 8 bits.
                auto at = [&](int i) { return static_cast<std::uint8_t>(std::clamp(values[static_cast<std::size_t>(i)], 0.0, 255.0)); };
                if (bands >= 3) {
                    out = { at(0), at(1), at(2), bands >= 4 ? at(3) : std::uint8_t(255) };
                } else if (bands >= 1) {
                    // One or two bands are treated as grey, with an optional alpha. The values
                    // {128, 64} give {128, 128, 128, 64}.
                    out = { at(0), at(0), at(0), bands == 2 ? at(1) : std::uint8_t(255) };
                }
            } catch (const vips::VError&) {
                vips_error_clear();
            }
            return out;
        }
    };

}

}

// Exported with C linkage and default visibility so that it can be found by name. Every call
// returns the same static backend, which is built on the first call.
extern "C" __attribute__((visibility("default"))) const kit::ImageBackend* cqImageBackend()
{
    static const kit::VipsImageBackend backend;
    return &backend;
}
