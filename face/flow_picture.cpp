// The places of a diagram's pieces, and its SVG. The time line runs across the middle of the
// picture, one slot per kept period or gap; an arrow's length is its amount's share of the
// largest amount, at least a few pixels so that a small payment still shows.
#include "face/flow_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace {

// Turns a cash-flow diagram into a picture in two steps. The placing step works out integer pixel
// coordinates and finished texts from the diagram and a size the caller chooses. The SVG step
// picks the size itself, asks for the places and prints them as markup, in painting order:
// background, plate, headings, time line, marks, arrows. No state is kept between calls, so any
// other drawing that uses the places at the same size gets the same layout.
constexpr int MARGIN = 24;
constexpr int HEADER = 34;  // the title and the NPV above the chart
constexpr int FOOTER = 18;  // the period marks below it
constexpr int MIN_ARROW = 10;
// With two arrows the offsets from the slot's centre are -5 and +5; with three they are -10, 0 and
// +10.
constexpr int PAIR_OFFSET = 5;  // arrows sharing a period stand apart by twice this

// Replaces the characters that XML reads as markup, so that labels, amounts and error texts stay
// plain text. Working byte by byte does not harm UTF-8, whose multi-byte sequences contain no
// ASCII bytes.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The width a diagram wants at the given slot width; the height is the caller's.
int FlowPictureWidth(const FlowDiagram& diagram, int slotWidth) {
    // An empty diagram counts as one slot. At 34 pixels a slot the minimum of 240 holds up to five
    // slots; six give 48 + 204 = 252.
    const int slots = std::max<int>(1, static_cast<int>(diagram.slots.size()));
    return std::max(240, 2 * MARGIN + slots * slotWidth);
}

}  // namespace

FlowPlaces PlaceFlowDiagram(const FlowDiagram& diagram, int width, int height) {
    FlowPlaces places;
    places.width = width;
    places.height = height;
    places.title = diagram.kind == TvmDiagram ? "Time value of money" : "Cash flows";
    if (diagram.hasNpv)
        places.npv = "NPV at i " + ShownNumber(diagram.format, diagram.rate) +
                     " %: " + ShownNumber(diagram.format, diagram.npv);
    const int top = HEADER, bottom = height - FOOTER;
    places.axisY = (top + bottom) / 2;
    places.axisLeft = MARGIN / 2;
    places.axisRight = width - MARGIN / 2;
    // The longest arrow stops 4 pixels short of the chart's edge: at height 260 the chart runs
    // from 34 to 242, the axis is at 138 and the reach is 100. In a very low picture the reach
    // stays at MIN_ARROW.
    const int reach = std::max(MIN_ARROW, (bottom - top) / 2 - 4);
    const size_t count = diagram.slots.size();
    // Must come before the division by count. The title, NPV and axis are already set, and the
    // SVG's error message relies on axisY.
    if (count == 0) return places;
    const double step = static_cast<double>(width - 2 * MARGIN) / static_cast<double>(count);
    // The amount is written on the first arrow of each run only.
    std::set<std::pair<std::string, CalcNumber>> written;
    for (size_t k = 0; k < count; ++k) {
        const FlowSlot& slot = diagram.slots[k];
        // The centre of slot k, computed from k each time so that rounding errors do not add up
        // along the line.
        const int x = MARGIN + static_cast<int>(std::lround(step * (static_cast<double>(k) + 0.5)));
        if (slot.omitted) {
            // A gap takes one slot however many periods it stands for, and has no arrows. Period 5
            // with 3 omitted is marked 5–7.
            places.ticks.push_back(
                {x,
                 PeriodText(slot.period) + "\xE2\x80\x93" +
                     PeriodText(slot.period + static_cast<double>(slot.omitted - 1)),
                 true});
            continue;
        }
        places.ticks.push_back({x, PeriodText(slot.period), false});
        const int pair = static_cast<int>(slot.arrows.size());
        for (int a = 0; a < pair; ++a) {
            const FlowArrow& arrow = slot.arrows[static_cast<size_t>(a)];
            FlowArrowPlace place;
            place.x = x + (pair > 1 ? (2 * a - (pair - 1)) * PAIR_OFFSET : 0);
            const double share =
                diagram.largest > 0 ? std::fabs(arrow.amount) / diagram.largest : 0;
            // With a reach of 100, a quarter of the largest amount gives 25 pixels, and 3 percent
            // gives 3, raised to 10. When the largest is 0 the share is 0, which avoids a division
            // by zero and leaves the minimum length.
            const int length = std::max(MIN_ARROW, static_cast<int>(std::lround(share * reach)));
            // A zero amount counts as not received and points down.
            place.received = arrow.amount > 0;
            place.fromY = places.axisY;
            place.toY = place.received ? places.axisY - length : places.axisY + length;
            place.label = arrow.label;
            // The insertion succeeds only the first time a label and amount occur together. The
            // set lasts for the whole diagram, not just one slot; later equal arrows keep an empty
            // amount, which the SVG takes as the sign to write no text beside them.
            if (written.insert({arrow.label, arrow.amount}).second)
                place.amount = ShownNumber(diagram.format, arrow.amount);
            places.arrows.push_back(place);
        }
    }
    return places;
}

std::string FlowDiagramSvg(const FlowDiagram& diagram, const PanelColors& colors) {
    const int height = 260;
    const int width = FlowPictureWidth(diagram, 34);
    FlowPlaces places = PlaceFlowDiagram(diagram, width, height);
    char body[8], plate[8], text[8], rule[8], received[8], paid[8], heading[8];
    ColorHex(colors.body, body);
    ColorHex(colors.plate, plate);
    ColorHex(colors.text, text);
    ColorHex(colors.rule, rule);
    ColorHex(colors.received, received);
    ColorHex(colors.paid, paid);
    ColorHex(colors.heading, heading);
    const std::string alternative = FlowDiagramText(diagram);
    // Holds only the fixed markup with its numbers, colours and font family. Texts of unknown
    // length are appended to the string instead, since snprintf would cut them off here.
    char line[512];
    std::string svg;
    std::snprintf(line, sizeof line,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                  "viewBox=\"0 0 %d %d\" role=\"img\" aria-labelledby=\"flow-title flow-desc\" "
                  "font-family=\"%s\">\n",
                  width, height, width, height, PANEL_FONT_FAMILY);
    svg += line;
    // The ids of the title and description must match the aria-labelledby list in the opening tag.
    svg += "<title id=\"flow-title\">" + Escaped(places.title) + "</title>\n";
    svg += "<desc id=\"flow-desc\">" + Escaped(alternative) + "</desc>\n";
    std::snprintf(line, sizeof line, "<rect width=\"%d\" height=\"%d\" fill=\"%s\"/>\n", width,
                  height, body);
    svg += line;
    std::snprintf(line, sizeof line,
                  "<rect x=\"4\" y=\"%d\" width=\"%d\" height=\"%d\" rx=\"4\" fill=\"%s\"/>\n",
                  HEADER - 4, width - 8, height - HEADER, plate);
    svg += line;
    std::snprintf(line, sizeof line,
                  "<text x=\"8\" y=\"14\" font-size=\"12\" font-weight=\"bold\" fill=\"%s\">",
                  heading);
    svg += line + Escaped(places.title) + "</text>\n";
    if (!places.npv.empty()) {
        std::snprintf(line, sizeof line, "<text x=\"8\" y=\"26\" font-size=\"10\" fill=\"%s\">",
                      heading);
        svg += line + Escaped(places.npv) + "</text>\n";
    }
    // The document is closed here, before the time line, but the title, description and any NPV
    // are already in it.
    if (!diagram.error.empty()) {
        std::snprintf(line, sizeof line,
                      "<text x=\"12\" y=\"%d\" font-size=\"11\" fill=\"%s\">No diagram: ",
                      places.axisY, text);
        svg += line + Escaped(diagram.error) + "</text>\n</svg>\n";
        return svg;
    }
    std::snprintf(line, sizeof line,
                  "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"%s\" "
                  "stroke-width=\"1.5\"/>\n",
                  places.axisLeft, places.axisY, places.axisRight, places.axisY, rule);
    svg += line;
    for (const FlowTickPlace& tick : places.ticks) {
        if (!tick.gap) {
            std::snprintf(line, sizeof line,
                          "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"%s\"/>\n", tick.x,
                          places.axisY - 3, tick.x, places.axisY + 3, rule);
            svg += line;
        } else {
            // The break in the time line: two slanted strokes.
            std::snprintf(line, sizeof line,
                          "<path d=\"M%d %dl4 -8M%d %dl4 -8\" stroke=\"%s\" fill=\"none\"/>\n",
                          tick.x - 5, places.axisY + 4, tick.x + 1, places.axisY + 4, rule);
            svg += line;
        }
        std::snprintf(line, sizeof line,
                      "<text x=\"%d\" y=\"%d\" font-size=\"9\" text-anchor=\"middle\" "
                      "fill=\"%s\">",
                      tick.x, height - 6, text);
        svg += line + Escaped(tick.text) + "</text>\n";
    }
    for (const FlowArrowPlace& arrow : places.arrows) {
        const char* color = arrow.received ? received : paid;
        // Signed towards the time line: the shaft ends 5 pixels short of the tip, while the head's
        // base lies 7 pixels from it, so the two overlap by 2 and no gap shows. A received arrow
        // with its tip at 38 has its shaft end at 43 and its base at 45.
        const int head = arrow.received ? 5 : -5;
        std::snprintf(line, sizeof line,
                      "<g stroke=\"%s\" fill=\"%s\"><line x1=\"%d\" y1=\"%d\" x2=\"%d\" "
                      "y2=\"%d\" stroke-width=\"2\"/><path d=\"M%d %dl-4 %dh8z\" "
                      "stroke=\"none\"/></g>\n",
                      color, color, arrow.x, arrow.fromY, arrow.x, arrow.toY + head, arrow.x,
                      arrow.toY, head + (arrow.received ? 2 : -2));
        svg += line;
        if (!arrow.amount.empty()) {
            // The label and the amount beside the arrow's shaft, read from the time line out.
            const int y = arrow.received ? places.axisY - 6 : places.axisY + 6;
            // Turned by -90 degrees about its own anchor, the text runs upwards with its letters
            // rising left towards the shaft. The anchor "start" makes it begin 6 pixels above the
            // time line; "end" makes it finish 6 below, so neither crosses the line.
            std::snprintf(line, sizeof line,
                          "<text x=\"%d\" y=\"%d\" font-size=\"9\" fill=\"%s\" "
                          "text-anchor=\"%s\" transform=\"rotate(-90 %d %d)\">",
                          arrow.x + 12, y, color, arrow.received ? "start" : "end", arrow.x + 12,
                          y);
            svg += line + Escaped(arrow.label + " " + arrow.amount) + "</text>\n";
        }
    }
    svg += "</svg>\n";
    return svg;
}
