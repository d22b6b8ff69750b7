#pragma once

#include <string>

namespace kit {

// Points, as the platform measured them. Plain values, compared exactly:
// every layout in the system is made of small sums of whole or half points.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    static EdgeInsets all(double v) { return { v, v, v, v }; }
    EdgeInsets operator+(const EdgeInsets& o) const { return { top + o.top, left + o.left, bottom + o.bottom, right + o.right }; }
    EdgeInsets& operator+=(const EdgeInsets& o) { return *this = *this + o; }
    double horizontal() const { return left + right; }
    double vertical() const { return top + bottom; }
    bool operator==(const EdgeInsets&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static Rect make(Point origin, Size size) { return { origin.x, origin.y, size.width, size.height }; }
    Point origin() const { return { x, y }; }
    Size size() const { return { width, height }; }
    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains(Point p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }
    // Shrinks by the insets; negative insets grow the rectangle.
    Rect inset(const EdgeInsets& e) const { return { x + e.left, y + e.top, width - e.left - e.right, height - e.top - e.bottom }; }
    Rect offset(double dx, double dy) const { return { x + dx, y + dy, width, height }; }
    bool operator==(const Rect&) const = default;
};

// "(x, y, w, h)" with integral values written without decimals.
std::string describe(const Rect& r);
std::string describe(const Size& s);
std::string describe(const Point& p);
// Shortest text for a number: 12, 0.5, -3.25.
std::string formatNumber(double v);

}
