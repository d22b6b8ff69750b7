/*
 * Renders the graph through cairo into PNG bytes. It paints a vertical gradient taken from the
 * theme, then draws each pie chart's slices as filled wedges with a one-point edge, centred in the
 * padded plot area by the plot's anchor. The theme is a name limited to the two known constants,
 * and the colour getters read it. Cairo objects sit in RAII handles, so every early return in
 * drawPNG releases what was made.
 */
#include "kit/ui/XYGraph.h"

#include "kit/ui/PieChart.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kit {

namespace {

// Owns a cairo object and releases it with its own function.
template<class T, void (*Release)(T*)>
struct CairoHandle {
    struct Deleter {
        // unique_ptr calls the release function only for non-null pointers.
        void operator()(T* p) const { Release(p); }
    };
    std::unique_ptr<T, Deleter> handle;
    explicit CairoHandle(T* p)
        : handle(p)
    {
    }
    T* get() const { return handle.get(); }
};

void setColor(cairo_t* cr, const Color& color)
{
    // Components are clamped before cairo receives them.
    const Color c = color.clamped();
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<Bytes*>(closure);
    // Cairo's stream callback: each chunk is appended to the Bytes passed as closure, and success
    // is always reported.
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}

XYGraph::XYGraph(Rect frame)
    : frame_(frame)
{
}

void XYGraph::applyTheme(const std::string& name)
{
    // Any other name, including a different case, leaves the theme as it was.
    if (name == kThemeSlate || name == kThemePlainWhite)
        theme_ = name;
}

Color XYGraph::backgroundTop() const
{
    // Slate runs from a lighter top to a darker bottom; Plain White is a uniform white.
    return theme_ == kThemeSlate ? Color { 0.43, 0.47, 0.53, 1 } : Color::whiteColor();
}

Color XYGraph::backgroundBottom() const
{
    return theme_ == kThemeSlate ? Color { 0.20, 0.22, 0.26, 1 } : Color::whiteColor();
}

Color XYGraph::edgeColor() const
{
    return theme_ == kThemeSlate ? Color { 0.85, 0.87, 0.9, 1 } : Color::black();
}

Rect XYGraph::plotArea(Size size) const
{
    // Measured from the origin, so the frame's own position never moves the plot area.
    return Rect { 0, 0, size.width, size.height }.inset(padding_);
}

void XYGraph::addPlot(std::shared_ptr<PieChart> plot)
{
    // A null plot is ignored; the same plot may be added twice.
    if (plot)
        plots_.push_back(std::move(plot));
}

std::shared_ptr<PieChart> XYGraph::plotWithIdentifier(const std::string& identifier) const
{
    // Returns the first match in the order the plots were added.
    for (const auto& plot : plots_)
        if (plot->identifier() == identifier)
            return plot;
    return nullptr;
}

Bytes XYGraph::drawPNG(Size size) const
{
    if (size.width <= 0 || size.height <= 0)
        size = frame_.size();
    const int width = static_cast<int>(std::lround(size.width));
    const int height = static_cast<int>(std::lround(size.height));
    // Sizes are rounded first, so a width of 0.4 becomes 0 and gives empty bytes. Anything above
    // 4096 pixels on a side also gives empty bytes.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return {};

    CairoHandle<cairo_surface_t, cairo_surface_destroy> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return {};
    CairoHandle<cairo_t, cairo_destroy> context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return {};

    CairoHandle<cairo_pattern_t, cairo_pattern_destroy> background(cairo_pattern_create_linear(0, 0, 0, height));
    const Color top = backgroundTop();
    const Color bottom = backgroundBottom();
    cairo_pattern_add_color_stop_rgba(background.get(), 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(background.get(), 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, background.get());
    cairo_paint(cr);

    const Rect area = plotArea(size);
    for (const auto& plot : plots_) {
        // Example: with area {20, 20, 160, 60} and anchor (0.5, 0.25), cx = 20 + 80 = 100 and cy =
        // 20 + 60 × 0.75 = 65.
        const double cx = area.x + area.width * plot->centerAnchor().x;
        // The anchor counts from the bottom, as the chart kit's y axis does.
        const double cy = area.y + area.height * (1 - plot->centerAnchor().y);
        // A negative radius draws a zero-size wedge.
        const double radius = std::max(0.0, plot->pieRadius());
        for (const auto& slice : plot->slices()) {
            // Cairo's y axis points down: an angle on paper is its negative here.
            cairo_move_to(cr, cx, cy);
            // After negation, a counter-clockwise sweep on paper (end ≥ start) has decreasing
            // cairo angles, which cairo_arc_negative draws; the reverse sweep uses cairo_arc.
            if (slice.endAngle >= slice.startAngle)
                cairo_arc_negative(cr, cx, cy, radius, -slice.startAngle, -slice.endAngle);
            else
                cairo_arc(cr, cx, cy, radius, -slice.startAngle, -slice.endAngle);
            cairo_close_path(cr);
            setColor(cr, slice.fill);
            // fill_preserve keeps the path so the edge can be stroked along it.
            cairo_fill_preserve(cr);
            setColor(cr, edgeColor());
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
    }

    Bytes png;
    if (cairo_surface_write_to_png_stream(surface.get(), appendBytes, &png) != CAIRO_STATUS_SUCCESS)
        return {};
    return png;
}

}
