/*
 * Draws the sample pictures from three shape functions and encodes them as PNG. all() holds the
 * fixed catalogue and find() looks names up in it; png(), thumbnail() and forumIcon() each settle
 * a size and colours and hand a Picture to draw(). draw() samples every pixel at its centre in
 * unit coordinates, 0 to 1 across and down, and asks landscape(), face() or tile() for its colour,
 * so one shape gives the same picture at any size.
 */
#include "SamplePictures.h"

#include "PngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sample {

namespace {

    struct Rgba {
        std::uint8_t r, g, b, a;
    };

    // Shifts and truncates to 8 bits per channel; any bits above the lowest 24 are dropped.
    Rgba fromHex(unsigned hex, std::uint8_t alpha = 255)
    {
        return { static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
            static_cast<std::uint8_t>(hex), alpha };
    }

    Rgba mix(Rgba a, Rgba b, double t)
    {
        // Rounded linear blend per channel, t 0 giving a and t 1 giving b: 0 toward 255 at t 0.45
        // is 114.75, so 115. The difference is an int after promotion, so blending downward does
        // not wrap.
        auto lerp = [t](std::uint8_t x, std::uint8_t y) {
            return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
        };
        return { lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a) };
    }

    Rgba darker(Rgba c, double f) { return mix(c, Rgba { 0, 0, 0, c.a }, f); }

    // Inside an ellipse centred in the picture, with radii as fractions of the size.
    bool inEllipse(double x, double y, double cx, double cy, double rx, double ry)
    {
        // Radii are in unit coordinates, so on a picture that is not square equal radii draw an
        // ellipse.
        const double dx = (x - cx) / rx;
        const double dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    }

    Rgba landscape(const SamplePictures::Picture& p, double u, double v)
    {
        const Rgba sky = fromHex(p.colour);
        const Rgba ground = fromHex(p.accent);
        if (inEllipse(u, v, 0.72, 0.30, 0.09, 0.12)) {
            return Rgba { 255, 236, 150, 255 };
        }
        // A gently curved horizon.
        const double horizon = 0.62 + 0.06 * std::sin(u * 6.0);
        // The sky lightens toward white, up to 45% at the horizon; below it the ground darkens
        // toward black, up to 50% at the bottom edge. The horizon waves between 0.56 and 0.68 of
        // the height.
        if (v < horizon) {
            return mix(sky, Rgba { 255, 255, 255, 255 }, v / horizon * 0.45);
        }
        return darker(ground, (v - horizon) / (1.0 - horizon) * 0.5);
    }

    Rgba face(const SamplePictures::Picture& p, double u, double v)
    {
        const Rgba clear { 255, 255, 255, 0 };
        // Outside the head circle the pixel is fully transparent, so the face sits on any
        // background.
        if (!inEllipse(u, v, 0.5, 0.5, 0.48, 0.48)) {
            return clear;
        }
        const Rgba skin = fromHex(p.colour);
        const Rgba detail = fromHex(p.accent);
        if (inEllipse(u, v, 0.34, 0.38, 0.07, 0.09) || inEllipse(u, v, 0.66, 0.38, 0.07, 0.09)) {
            return detail;
        }
        // The smile: a band of an ellipse below the centre.
        if (v > 0.58 && inEllipse(u, v, 0.5, 0.55, 0.28, 0.22) && !inEllipse(u, v, 0.5, 0.5, 0.24, 0.2)) {
            return detail;
        }
        return skin;
    }

    Rgba tile(const SamplePictures::Picture& p, double u, double v)
    {
        const Rgba clear { 255, 255, 255, 0 };
        // Rounded corners: outside the corner circles is transparent.
        const double r = 0.2;
        // Clamping gives the nearest point of the inner square from 0.2 to 0.8; a pixel farther
        // than r from it lies outside a rounded corner. At u = v = 0.02 the nearest point is (0.2,
        // 0.2) and the squared distance 0.0648 exceeds 0.04, so that pixel is clear.
        const double cx = std::clamp(u, r, 1.0 - r);
        const double cy = std::clamp(v, r, 1.0 - r);
        if ((u - cx) * (u - cx) + (v - cy) * (v - cy) > r * r) {
            return clear;
        }
        if (u > 0.3 && u < 0.7 && v > 0.3 && v < 0.7) {
            return fromHex(p.accent);
        }
        // Outside the accent square the tile darkens up to 25% toward the bottom.
        return mix(fromHex(p.colour), Rgba { 0, 0, 0, 255 }, v * 0.25);
    }

}

const std::vector<SamplePictures::Picture>& SamplePictures::all()
{
    // Built once on the first call and never changed, so the pointers find() returns stay valid
    // for the rest of the program.
    static const std::vector<Picture> pictures = {
        { "harbour", Shape::Landscape, 320, 200, 0x5b8fc7, 0x2d5f7a },
        { "meadow", Shape::Landscape, 240, 160, 0x8fc1e3, 0x4c8b3a },
        { "dusk", Shape::Landscape, 320, 240, 0xd9774a, 0x3b2f4a },
        { "lens", Shape::Tile, 200, 200, 0x333333, 0x8899aa },
        { "sunset", Shape::Landscape, 320, 200, 0xf39c4a, 0x5a2d4a },
        { "pier", Shape::Landscape, 320, 180, 0xc2876a, 0x2c3e50 },
        { "lighthouse", Shape::Landscape, 200, 300, 0x9ec9e8, 0xd64541 },
        { "boats", Shape::Landscape, 320, 200, 0x6fa8dc, 0x7f4f24 },
        { "street", Shape::Landscape, 300, 200, 0xa0a0a0, 0x303030 },
        { "smiley-wave", Shape::Face, 20, 20, 0xf6d13a, 0x5a3d00 },
        { "smiley-grin", Shape::Face, 20, 20, 0xf6d13a, 0x7a1f00 },
        { "avatar-demo", Shape::Face, 64, 64, 0x9fd3c7, 0x1f4e45 },
        { "avatar-marta", Shape::Face, 64, 64, 0xf2b8a2, 0x5e2a1b },
        { "avatar-olaf", Shape::Face, 64, 64, 0xc9d7f2, 0x1f2f5e },
        { "avatar-priya", Shape::Face, 64, 64, 0xe8c97a, 0x4e3a08 },
        { "avatar-admin", Shape::Face, 64, 64, 0xcccccc, 0x222222 },
        { "icon-talk", Shape::Tile, 48, 48, 0x2e86de, 0xffffff },
        { "icon-camera", Shape::Tile, 48, 48, 0x6c5ce7, 0xffeaa7 },
        { "icon-help", Shape::Tile, 48, 48, 0x27ae60, 0xffffff },
        { "icon-lock", Shape::Tile, 48, 48, 0x7f8c8d, 0xf1c40f },
        { "icon-link", Shape::Tile, 48, 48, 0xe67e22, 0xffffff },
    };
    return pictures;
}

const SamplePictures::Picture* SamplePictures::find(std::string_view name)
{
    for (const auto& p : all()) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

std::string SamplePictures::draw(const Picture& picture, int width, int height)
{
    std::vector<std::uint8_t> rgba;
    // Four bytes per pixel, rows from the top, each left to right, the layout handed to
    // PngWriter::encode.
    rgba.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Sample at the pixel centre in unit coordinates.
            const double u = (x + 0.5) / width;
            const double v = (y + 0.5) / height;
            Rgba c {};
            switch (picture.shape) {
            case Shape::Landscape:
                c = landscape(picture, u, v);
                break;
            case Shape::Face:
                c = face(picture, u, v);
                break;
            case Shape::Tile:
                c = tile(picture, u, v);
                break;
            }
            rgba.insert(rgba.end(), { c.r, c.g, c.b, c.a });
        }
    }
    return PngWriter::encode(width, height, rgba);
}

std::optional<std::string> SamplePictures::png(std::string_view name)
{
    const Picture* p = find(name);
    if (!p) {
        return std::nullopt;
    }
    return draw(*p, p->width, p->height);
}

std::optional<std::string> SamplePictures::thumbnail(std::string_view name, int boxWidth, int boxHeight)
{
    const Picture* p = find(name);
    if (!p || boxWidth <= 0 || boxHeight <= 0) {
        return std::nullopt;
    }
    // The scale is at most 1, so a picture is only ever shrunk, and the tighter box side decides.
    // harbour, 320 by 200, in a 100 by 100 box: min(1, 0.3125, 0.5) = 0.3125 gives 100 by 62.5,
    // rounded to 63; at least one pixel stays each way.
    const double scale = std::min({ 1.0, static_cast<double>(boxWidth) / p->width,
        static_cast<double>(boxHeight) / p->height });
    const int w = std::max(1, static_cast<int>(std::lround(p->width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(p->height * scale)));
    return draw(*p, w, h);
}

std::string SamplePictures::forumIcon(long long forumID)
{
    const auto id = static_cast<unsigned long long>(forumID);
    // The id, taken as unsigned, wraps on multiplication. The mask leaves each channel 0 to 127
    // and adding 0x20 to each makes it 32 to 159 with no carry, so the tile is never pale and its
    // white centre square stands out.
    const unsigned colour = static_cast<unsigned>((id * 2654435761ull) & 0x7f7f7f) + 0x202020;
    const Picture p { "forum-icon", Shape::Tile, 57, 57, colour, 0xffffff };
    return draw(p, p.width, p.height);
}

}
