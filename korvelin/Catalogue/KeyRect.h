#pragma once

// A key's area in a key picture, in points, with the origin at the picture's bottom-left
// corner (y grows upward). Views with a top-left origin flip y themselves.
struct KeyRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    // Half-open on both axes ([x, x + width), [y, y + height)), so a point on the margin
    // between two neighbouring keys lies in neither; an empty rectangle contains nothing.
    constexpr bool contains(double px, double py) const {
        return width > 0.0 && height > 0.0 && px >= x && px < x + width && py >= y && py < y + height;
    }

    friend constexpr bool operator==(const KeyRect&, const KeyRect&) = default;
};
