// Anti-aliased shapes on the generator's RGB canvas, by supersampling on a fixed grid.
#include "tools/make_face/canvas.h"

#include <algorithm>
#include <cmath>

namespace {

// 8 by 8 gives 64 samples, so coverage moves in steps of 1/64. Doubling this number makes each
// sampled pixel four times as costly.
constexpr int SAMPLES = 8;  // per pixel and axis

double Clamp255(double v) { return std::min(255.0, std::max(0.0, v)); }

// The right and bottom edges are exclusive, so a sample on the border of two adjoining boxes
// belongs to one of them only.
bool InsideRoundRect(const Box& box, double radius, double sx, double sy) {
    double right = box.left + box.width;
    double bottom = box.top + box.height;
    if (sx < box.left || sx >= right || sy < box.top || sy >= bottom) return false;
    // Limits the radius to half the shorter side: a 10 by 4 box with radius 5 uses 2. A larger
    // radius would make the corner circles overlap.
    double r = std::min(radius, std::min(box.width, box.height) * 0.5);
    if (r <= 0) return true;
    // (cx, cy) is the nearest point of the box shrunk by r. Along a straight edge one difference
    // is 0 and the test passes; only in the corners does the circle decide.
    double cx = std::min(std::max(sx, box.left + r), right - r);
    double cy = std::min(std::max(sy, box.top + r), bottom - r);
    double dx = sx - cx;
    double dy = sy - cy;
    return dx * dx + dy * dy <= r * r;
}

// t is the projection onto the line, held to 0..1, so points beyond an end measure to that end and
// lines get round caps. A segment of no length takes t = 0 and becomes a dot.
double SegmentDistance(double px, double py, double x0, double y0, double x1, double y1) {
    double dx = x1 - x0;
    double dy = y1 - y0;
    double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0;
    t = std::min(1.0, std::max(0.0, t));
    double ex = px - (x0 + t * dx);
    double ey = py - (y0 + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

Canvas MakeCanvas(int width, int height, Rgb fill) {
    Canvas canvas;
    canvas.width = width;
    canvas.height = height;
    canvas.pixels.assign(static_cast<size_t>(width) * height, fill);
    return canvas;
}

// Pixels are stored row by row. The indices are not checked, so callers must stay inside the
// canvas.
Rgb& PixelAt(Canvas& canvas, int x, int y) {
    return canvas.pixels[static_cast<size_t>(y) * canvas.width + x];
}

Rgb PixelAt(const Canvas& canvas, int x, int y) {
    return canvas.pixels[static_cast<size_t>(y) * canvas.width + x];
}

// k above 1 brightens, and the clamp holds the result: 200 * 1.5 = 300 becomes 255.
Rgb Shade(Rgb c, double k) { return {Clamp255(c.r * k), Clamp255(c.g * k), Clamp255(c.b * k)}; }

// t is not limited here; outside 0..1 the result leaves the range between a and b, so callers
// clamp it first.
Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Pixels off the canvas are skipped, which lets the shapes below overhang its edges without
// clipping themselves.
void BlendPixel(Canvas& canvas, int x, int y, Rgb c, double alpha) {
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height || alpha <= 0) return;
    Rgb& p = PixelAt(canvas, x, y);
    p = Mix(p, c, std::min(1.0, alpha));
}

double RoundRectCoverage(const Box& box, double radius, int x, int y) {
    // A pixel wholly outside the box, or wholly inside it and clear of the rounded corners,
    // has every sample out or in: the count below would come to exactly 0 or 1.
    const double right = box.left + box.width, bottom = box.top + box.height;
    if (x + 1 <= box.left || x >= right || y + 1 <= box.top || y >= bottom) return 0;
    const double r = std::max(0.0, std::min(radius, std::min(box.width, box.height) * 0.5));
    // The pixel must avoid the corners in at least one direction. In a box from 0 to 10 with
    // radius 3, columns 3 to 6 count as full in every row, while pixel (0, 0) goes on to be
    // sampled.
    if (x >= box.left && x + 1 <= right && y >= box.top && y + 1 <= bottom &&
        ((x >= box.left + r && x + 1 <= right - r) || (y >= box.top + r && y + 1 <= bottom - r)))
        return 1;
    int inside = 0;
    for (int j = 0; j < SAMPLES; ++j) {
        for (int i = 0; i < SAMPLES; ++i) {
            // Samples sit at the centres of the sub-cells, from 0.0625 to 0.9375 of the pixel,
            // never on its border.
            double sx = x + (i + 0.5) / SAMPLES;
            double sy = y + (j + 0.5) / SAMPLES;
            if (InsideRoundRect(box, radius, sx, sy)) ++inside;
        }
    }
    return static_cast<double>(inside) / (SAMPLES * SAMPLES);
}

void FillRoundRect(Canvas& canvas, const Box& box, double radius, Rgb top, Rgb bottom,
                   double opacity) {
    // Rounding outward includes the pixels that the box covers only in part.
    int x0 = static_cast<int>(std::floor(box.left));
    int y0 = static_cast<int>(std::floor(box.top));
    int x1 = static_cast<int>(std::ceil(box.left + box.width));
    int y1 = static_cast<int>(std::ceil(box.top + box.height));
    for (int y = y0; y < y1; ++y) {
        // The colour is taken at the row's centre, which can lie above a fractional top edge: top
        // 10.8 and row 10 give 10.5 and a negative t, hence the clamp below.
        double t = box.height > 1 ? (y + 0.5 - box.top) / box.height : 0.5;
        Rgb c = Mix(top, bottom, std::min(1.0, std::max(0.0, t)));
        for (int x = x0; x < x1; ++x) {
            double coverage = RoundRectCoverage(box, radius, x, y);
            if (coverage > 0) BlendPixel(canvas, x, y, c, coverage * opacity);
        }
    }
}

void DrawLine(Canvas& canvas, double x0, double y0, double x1, double y1, double width, Rgb c,
              double opacity) {
    double half = width * 0.5;
    int left = static_cast<int>(std::floor(std::min(x0, x1) - half));
    int right = static_cast<int>(std::ceil(std::max(x0, x1) + half));
    int top = static_cast<int>(std::floor(std::min(y0, y1) - half));
    int bottom = static_cast<int>(std::ceil(std::max(y0, y1) + half));
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            int inside = 0;
            for (int j = 0; j < SAMPLES; ++j) {
                for (int i = 0; i < SAMPLES; ++i) {
                    double sx = x + (i + 0.5) / SAMPLES;
                    double sy = y + (j + 0.5) / SAMPLES;
                    if (SegmentDistance(sx, sy, x0, y0, x1, y1) <= half) ++inside;
                }
            }
            // Samples are counted before the single blend, so a pixel is never painted twice by
            // one line. opacity comes first to keep the division in floating point: 0.5 * 8 / 64 =
            // 0.0625.
            if (inside > 0) BlendPixel(canvas, x, y, c, opacity * inside / (SAMPLES * SAMPLES));
        }
    }
}

// Overwrites every pixel, so it has to come before any shapes. Dividing by height - 1 puts the
// bottom colour on the last row: five rows give 0, 0.25, 0.5, 0.75 and 1. A single row takes the
// top colour.
void FillVerticalGradient(Canvas& canvas, Rgb top, Rgb bottom) {
    for (int y = 0; y < canvas.height; ++y) {
        Rgb c = Mix(top, bottom,
                    canvas.height > 1 ? static_cast<double>(y) / (canvas.height - 1) : 0.0);
        for (int x = 0; x < canvas.width; ++x) PixelAt(canvas, x, y) = c;
    }
}
