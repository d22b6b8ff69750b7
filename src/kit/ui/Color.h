#pragma once

#include <optional>
#include <string>

namespace kit {

// RGBA with components from 0 to 1. A colour that may be "nil" on the
// platform is a std::optional<Color>.
struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    // Components from 0 to 255, as the system writes its colours.
    static Color rgb(int r, int g, int b, double alpha = 1) { return { r / 255.0, g / 255.0, b / 255.0, alpha }; }
    static Color white(double level = 1, double alpha = 1) { return { level, level, level, alpha }; }

    // The platform's named colours.
    static Color black() { return white(0); }
    static Color whiteColor() { return white(1); }
    static Color gray() { return white(0.5); }
    static Color lightGray() { return white(2.0 / 3.0); }
    static Color darkGray() { return white(1.0 / 3.0); }
    static Color clear() { return { 0, 0, 0, 0 }; }
    static Color red() { return { 1, 0, 0, 1 }; }
    static Color green() { return { 0, 1, 0, 1 }; }
    static Color blue() { return { 0, 0, 1, 1 }; }
    static Color yellow() { return { 1, 1, 0, 1 }; }

    Color withAlpha(double alpha) const { return { r, g, b, alpha }; }
    // Every component within 0 to 1 (computed colours can overshoot).
    Color clamped() const;
    bool isClear() const { return a <= 0; }
    // Equal within 1/1000 per component, so 2/3 and 0.667 match.
    bool operator==(const Color& o) const;

    // "rgba(40,109,160,1)" with components rounded to 0..255.
    std::string describe() const;
};

}
