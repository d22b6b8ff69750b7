#include "kit/image/Image.h"

#include "kit/base/Log.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>

#include <vips/vips8>

namespace kit {

struct Image::Pixels {
    vips::VImage image;
};

namespace {

    void ensureVips()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            if (VIPS_INIT("colloquo") != 0) {
                Log::error("The image library could not start.");
            }
            // Cached operations would hold pictures (and their sources) in
            // memory long after use.
            vips_cache_set_max(0);
        });
    }

    // Only the formats that the system shows or uploads: libvips can load
    // far more (documents, vector graphics), none of which should be reached
    // from bytes off the network.
    bool acceptedLoader(std::string_view loader)
    {
        return loader == "VipsForeignLoadJpegBuffer" || loader == "VipsForeignLoadPngBuffer"
            || loader == "VipsForeignLoadSpngBuffer" || loader == "VipsForeignLoadNsgifBuffer"
            || loader == "VipsForeignLoadGifBuffer";
    }

    vips::VImage normalised(vips::VImage image)
    {
        const VipsInterpretation kind = image.interpretation();
        if ((kind != VIPS_INTERPRETATION_sRGB && kind != VIPS_INTERPRETATION_B_W)
            || image.format() != VIPS_FORMAT_UCHAR) {
            image = image.colourspace(kind == VIPS_INTERPRETATION_B_W || kind == VIPS_INTERPRETATION_GREY16
                    ? VIPS_INTERPRETATION_B_W
                    : VIPS_INTERPRETATION_sRGB);
        }
        if (image.format() != VIPS_FORMAT_UCHAR) {
            image = image.cast(VIPS_FORMAT_UCHAR);
        }
        return image;
    }

    int orientationTag(const vips::VImage& image)
    {
        if (image.get_typeof(VIPS_META_ORIENTATION) == 0) {
            return 1;
        }
        try {
            return image.get_int(VIPS_META_ORIENTATION);
        } catch (const vips::VError&) {
            return 1;
        }
    }

}

Image::Image(std::shared_ptr<const Pixels> pixels, ImageOrientation orientation)
    : pixels_(std::move(pixels))
    , orientation_(orientation)
{
}

void Image::startLibrary()
{
    ensureVips();
}

std::optional<Image> Image::decode(std::span<const std::uint8_t> bytes, const ImageLimits& limits, int maxSide)
{
    if (bytes.empty() || bytes.size() > limits.maxBytes) {
        return std::nullopt;
    }
    ensureVips();
    const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
    if (!loader || !acceptedLoader(loader)) {
        vips_error_clear();
        return std::nullopt;
    }
    try {
        vips::VImage image = vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "",
            vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        const auto w = static_cast<std::uint64_t>(image.width());
        const auto h = static_cast<std::uint64_t>(image.height());
        if (w == 0 || h == 0 || w * h > limits.maxPixels) {
            return std::nullopt;
        }
        const ImageOrientation orientation = imageOrientationFromExif(orientationTag(image));
        if (maxSide > 0 && std::max(w, h) > static_cast<std::uint64_t>(maxSide)) {
            // The blob only borrows the caller's bytes, which outlive it.
            VipsBlob* blob = vips_blob_new(nullptr, bytes.data(), bytes.size());
            try {
                image = vips::VImage::thumbnail_buffer(blob, maxSide,
                    vips::VImage::option()->set("height", maxSide)->set("size", VIPS_SIZE_DOWN)->set("no_rotate", true));
            } catch (...) {
                vips_area_unref(VIPS_AREA(blob));
                throw;
            }
            vips_area_unref(VIPS_AREA(blob));
        }
        // Decoded into memory now: the source bytes are the caller's, and a
        // truncated file shows itself here rather than at upload time.
        vips::VImage decoded = normalised(image).copy_memory();
        return Image(std::make_shared<const Pixels>(Pixels { decoded }), orientation);
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

std::optional<Image> Image::fromFile(const std::filesystem::path& path, const ImageLimits& limits)
{
    std::error_code ec;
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

int Image::width() const
{
    return pixels_->image.width();
}

int Image::height() const
{
    return pixels_->image.height();
}

bool Image::hasAlpha() const
{
    return pixels_->image.has_alpha();
}

Image Image::withOrientation(ImageOrientation orientation) const
{
    return Image(pixels_, orientation);
}

Image Image::upright() const
{
    if (orientation_ == ImageOrientation::Up) {
        return *this;
    }
    try {
        const vips::VImage& in = pixels_->image;
        vips::VImage out;
        switch (orientation_) {
        case ImageOrientation::Up:
            out = in;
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
            out = in.rot(VIPS_ANGLE_D90).flip(VIPS_DIRECTION_HORIZONTAL);
            break;
        case ImageOrientation::RightMirrored:
            out = in.rot(VIPS_ANGLE_D270).flip(VIPS_DIRECTION_HORIZONTAL);
            break;
        }
        return Image(std::make_shared<const Pixels>(Pixels { out.copy_memory() }), ImageOrientation::Up);
    } catch (const vips::VError& error) {
        Log::error(std::string("A picture could not be turned upright: ") + error.what());
        vips_error_clear();
        return *this;
    }
}

Image Image::resized(int width, int height) const
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == this->width() && height == this->height()) {
        return *this;
    }
    try {
        vips::VImage out = pixels_->image.thumbnail_image(width,
            vips::VImage::option()->set("height", height)->set("size", VIPS_SIZE_FORCE)->set("no_rotate", true));
        return Image(std::make_shared<const Pixels>(Pixels { out.copy_memory() }), orientation_);
    } catch (const vips::VError& error) {
        Log::error(std::string("A picture could not be scaled: ") + error.what());
        vips_error_clear();
        return *this;
    }
}

Image Image::cappedTo(int maxSide) const
{
    const int w = width();
    const int h = height();
    if (maxSide < 1 || (w <= maxSide && h <= maxSide)) {
        return *this;
    }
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
    try {
        vips::VImage image = upright().pixels_->image;
        if (quality > 0 && image.has_alpha()) {
            image = image.flatten(vips::VImage::option()->set("background", std::vector<double> { 255.0 }));
        }
        vips::VOption* options = vips::VImage::option()->set("strip", true);
        if (quality > 0) {
            options->set("Q", quality);
        }
        void* buffer = nullptr;
        std::size_t size = 0;
        image.write_to_buffer(suffix, &buffer, &size, options);
        Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
        g_free(buffer);
        return out;
    } catch (const vips::VError& error) {
        Log::error(std::string("A picture could not be encoded: ") + error.what());
        vips_error_clear();
        return std::nullopt;
    }
}

std::optional<Bytes> Image::jpegData(double quality) const
{
    const int q = std::clamp(static_cast<int>(std::lround(quality * 100.0)), 1, 100);
    return encode(".jpg", q);
}

std::optional<Bytes> Image::pngData() const
{
    return encode(".png", 0);
}

std::array<std::uint8_t, 4> Image::pixel(int x, int y) const
{
    std::array<std::uint8_t, 4> out { 0, 0, 0, 255 };
    const vips::VImage& image = pixels_->image;
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) {
        return out;
    }
    try {
        std::vector<double> values = image.getpoint(x, y);
        const int bands = static_cast<int>(values.size());
        auto at = [&](int i) { return static_cast<std::uint8_t>(std::clamp(values[static_cast<std::size_t>(i)], 0.0, 255.0)); };
        if (bands >= 3) {
            out = { at(0), at(1), at(2), bands >= 4 ? at(3) : std::uint8_t(255) };
        } else if (bands >= 1) {
            out = { at(0), at(0), at(0), bands == 2 ? at(1) : std::uint8_t(255) };
        }
    } catch (const vips::VError&) {
        vips_error_clear();
    }
    return out;
}

}
