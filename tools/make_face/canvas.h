// The drawing surface of the face generator: an RGB canvas in double precision with
// anti-aliased rounded rectangles, lines and gradients. Everything is computed by fixed
// sampling patterns, so the same picture comes out byte for byte on every run.
#pragma once

#include <vector>

struct Rgb {
    double r, g, b;  // 0 to 255
};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row from the top
};

// A rectangle in pixel units: x from left to left + width, y from top to top + height.
struct Box {
    double left, top, width, height;
};

Canvas MakeCanvas(int width, int height, Rgb fill);
Rgb& PixelAt(Canvas& canvas, int x, int y);
Rgb PixelAt(const Canvas& canvas, int x, int y);

// c scaled by k (brighter above 1, darker below), kept within 0..255.
Rgb Shade(Rgb c, double k);
// The colour t of the way from a to b.
Rgb Mix(Rgb a, Rgb b, double t);

// Lays colour c over the pixel with the given opacity (0..1); points outside are ignored.
void BlendPixel(Canvas& canvas, int x, int y, Rgb c, double alpha);

// Share of pixel (x, y) covered by the rounded rectangle, from 8 x 8 samples.
double RoundRectCoverage(const Box& box, double radius, int x, int y);

// Fills a rounded rectangle with a vertical gradient from top to bottom colour.
void FillRoundRect(Canvas& canvas, const Box& box, double radius, Rgb top, Rgb bottom,
                   double opacity = 1.0);
// A straight stroke of the given width between two points, with round ends.
void DrawLine(Canvas& canvas, double x0, double y0, double x1, double y1, double width, Rgb c,
              double opacity = 1.0);
// Fills the whole canvas with a vertical gradient.
void FillVerticalGradient(Canvas& canvas, Rgb top, Rgb bottom);
