// The panels drawn: a heading on the face's body colour, then a plate of the display's colour
// with the tape's last lines, the schedule's groups under a chart of the balance, or the
// cash-flow diagram with its NPV.
#include "face/panels.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "face/flow_picture.h"
#include "face/panel_look.h"
#include "finance/flow_diagram.h"
#include "finance/schedule.h"
#include "machine/history.h"
#include "platform/utf.h"

namespace {

// Keeps which side panel is shown and paints it on request. TogglePanel and ClosePanel change the
// shared state, then set the window's extra width and invalidate it. PaintPanel reads that state
// and calc, and draws through a Painter, which takes face pixels and multiplies them by the
// surface's scale. The three paint functions call Heading before they draw anything else, because
// it fills the whole background. Only the fonts are kept from one painting to the next; tape
// lines, schedule and diagram are fetched or computed anew.
struct Panels {
    PanelKind shown = NoPanel;
    // Counts only while DiagramPanel is shown; held as an int and cast to FlowDiagramKind for
    // drawing.
    int diagramKind = TvmDiagram;
    FontPtr font, bold;
    // The scale the fonts were made for; 0 before the first painting, so MakeFonts then has to
    // make them.
    int fontScale = 0;
};
Panels panels;

constexpr int TEXT_HEIGHT = 11;  // face pixels of a line's cell
constexpr int HEADING = 18;      // the heading band

struct Painter {
    Image* image;
    int k;  // the surface's scale
    PanelColors colors;
    void Fill(int left, int top, int right, int bottom, Color color) const {
        FillRect(image, left * k, top * k, right * k, bottom * k, color);
    }
    // A text at face pixel (x, y), cut to the width it may take.
    void Text(Font* font, int x, int y, const std::string& text, Color ink, Color back,
              int width = 1000, bool right = false) const {
        std::u16string shown = Utf8ToUtf16(text);
        // TextAdvance is compared in surface pixels, so the width is scaled first. The default of
        // 1000 is far beyond the panel's 270 face pixels.
        while (!shown.empty() && TextAdvance(font, shown.data(), shown.size()) > width * k)
            shown.pop_back();
        int at = x * k;
        // Here x is the right edge. Measuring after the cut keeps a shortened text ending exactly
        // at x.
        if (right) at -= TextAdvance(font, shown.data(), shown.size());
        DrawText(image, font, at, y * k, shown.data(), shown.size(), ink, back);
    }
};

void MakeFonts() {
    const int k = SurfaceScale();
    // Fonts are remade only when the scale changes; a null font is tried again at the next
    // painting.
    if (panels.fontScale == k && panels.font) return;
    panels.font.reset(FontCreate(TEXT_HEIGHT * k, true, 0));
    panels.bold.reset(FontCreate(13 * k, true, 0));
    panels.fontScale = k;
}

void Heading(const Painter& p, int height, const std::string& title, const std::string& keys) {
    p.Fill(0, 0, PANEL_WIDTH, height, p.colors.body);
    p.Text(panels.bold.get(), 6, 3, title, p.colors.heading, p.colors.body);
    p.Text(panels.font.get(), PANEL_WIDTH - 6, 4, keys, p.colors.heading, p.colors.body, 120, true);
    // The plate leaves a border of 4 face pixels of the body at the sides and the bottom.
    p.Fill(4, HEADING, PANEL_WIDTH - 4, height - 4, p.colors.plate);
}

void PaintTape(const Painter& p, int height) {
    Heading(p, height, "Tape", "Ctrl+T closes");
    p.Text(panels.font.get(), 10, height - 6 - TEXT_HEIGHT,
           "Ctrl+Shift+C copies it, Ctrl+Shift+X clears it", p.colors.rule, p.colors.plate);
    const std::vector<std::string> lines = TapeLinesHeld();
    // The subtraction keeps the lines clear of the hint at the bottom: a height of 200 gives 161 /
    // 11 = 14 rows, from y 21 to 175, with the hint at 183.
    const int rows = (height - HEADING - 10 - TEXT_HEIGHT) / TEXT_HEIGHT;
    // Skips the oldest lines when they don't all fit: 20 lines in 14 rows start at index 6.
    const size_t first = lines.size() > static_cast<size_t>(rows) ? lines.size() - rows : 0;
    int y = HEADING + 3;
    if (lines.empty())
        p.Text(panels.font.get(), 10, y, "Nothing keyed yet", p.colors.text, p.colors.plate);
    for (size_t k = first; k < lines.size(); ++k, y += TEXT_HEIGHT) {
        const bool error = lines[k].find("Error") != std::string::npos;
        p.Text(panels.font.get(), 10, y, lines[k], error ? p.colors.paid : p.colors.text,
               p.colors.plate, PANEL_WIDTH - 20);
    }
}

// The groups' balances as bars, then a row per group: interest, principal, balance.
void PaintSchedule(const Painter& p, int height) {
    Heading(p, height, "Amortization", "Ctrl+A closes");
    const Schedule schedule = MakeSchedule(ScheduleInputsOf(calc));
    if (!schedule.error.empty()) {
        p.Text(panels.font.get(), 10, HEADING + 6, "No schedule:", p.colors.text, p.colors.plate);
        p.Text(panels.font.get(), 10, HEADING + 6 + TEXT_HEIGHT, schedule.error, p.colors.text,
               p.colors.plate, PANEL_WIDTH - 20);
        return;
    }
    const int chartBottom = HEADING + 56;
    const size_t groups = schedule.groups.size();
    // One scale serves both the balance and the stack of interest and principal, so their heights
    // can be compared within a group and between groups.
    CalcNumber largest = 0;
    for (const ScheduleGroup& g : schedule.groups)
        largest = std::max(
            {largest, std::fabs(g.balance), std::fabs(g.interest) + std::fabs(g.principal)});
    // Kept as a fraction so that rounding doesn't add up across the chart: 10 groups over 246
    // pixels give 24.6, and the bars start at 12, 36, 61.
    const double step = static_cast<double>(PANEL_WIDTH - 24) / static_cast<double>(groups);
    for (size_t g = 0; g < groups; ++g) {
        const ScheduleGroup& group = schedule.groups[g];
        const int left = 12 + static_cast<int>(step * static_cast<double>(g));
        // Ends one pixel before the next bar to leave a gap, but stays at least one pixel wide
        // when there are many groups.
        const int right =
            std::max(left + 1, 12 + static_cast<int>(step * static_cast<double>(g + 1)) - 1);
        // Signs are dropped, and the largest amount gets 48 pixels, so half of it gets 24. When
        // all amounts are zero the height is 0 instead of a division by zero.
        const auto Height = [&](CalcNumber v) {
            return largest > 0 ? static_cast<int>(std::lround(std::fabs(v) / largest * 48)) : 0;
        };
        // The balance in the plate's rule colour; interest over principal paid in the group.
        p.Fill(left, chartBottom - Height(group.balance), right, chartBottom, p.colors.rule);
        const int interest = Height(group.interest), principal = Height(group.principal);
        const int mid = (left + right) / 2;
        // The stack covers the right half of the balance bar. In a bar one pixel wide mid equals
        // left, so the stack hides the balance behind it.
        p.Fill(mid, chartBottom - interest - principal, right, chartBottom - principal,
               p.colors.paid);
        p.Fill(mid, chartBottom - principal, right, chartBottom, p.colors.received);
    }
    const int columns[] = {44, 112, 184, 262};  // right edges
    int y = chartBottom + 4;
    const char* titles[] = {"Pmts", "Interest", "Principal", "Balance"};
    for (int c = 0; c < 4; ++c)
        p.Text(panels.font.get(), columns[c], y, titles[c], p.colors.text, p.colors.plate, 80,
               true);
    y += TEXT_HEIGHT;
    const DisplayFormat& f = schedule.format;
    // One row is held back for the total: at a height of 300, y is 89 and 203 / 11 = 18 leaves 17
    // for groups. Groups beyond that have no row but still have their bars.
    const int rows = (height - 8 - y) / TEXT_HEIGHT - 1;
    for (size_t g = 0; g < groups && static_cast<int>(g) < rows; ++g, y += TEXT_HEIGHT) {
        const ScheduleGroup& group = schedule.groups[g];
        const std::string cells[] = {std::to_string(group.first) + "-" + std::to_string(group.last),
                                     ShownNumber(f, group.interest),
                                     ShownNumber(f, group.principal),
                                     ShownNumber(f, group.balance)};
        for (int c = 0; c < 4; ++c)
            p.Text(panels.font.get(), columns[c], y, cells[c], p.colors.text, p.colors.plate, 72,
                   true);
    }
    // Taken from the schedule itself, not summed from the rows above, so it doesn't depend on how
    // many rows fitted.
    const std::string total[] = {"Total", ShownNumber(f, schedule.interest),
                                 ShownNumber(f, schedule.principal),
                                 ShownNumber(f, schedule.balance)};
    for (int c = 0; c < 4; ++c)
        p.Text(panels.font.get(), columns[c], y, total[c], p.colors.paid, p.colors.plate, 72, true);
}

void PaintDiagram(const Painter& p, int height) {
    const FlowDiagram diagram =
        MakeFlowDiagram(FlowInputsOf(calc), static_cast<FlowDiagramKind>(panels.diagramKind));
    Heading(p, height, diagram.kind == TvmDiagram ? "Time value of money" : "Cash flows", "Ctrl+D");
    const int top = HEADING;
    // Placed in the area below the heading band, so the vertical places need top added before
    // drawing; the horizontal ones are used as they are.
    FlowPlaces places = PlaceFlowDiagram(diagram, PANEL_WIDTH, height - top);
    if (!places.npv.empty())
        p.Text(panels.font.get(), 10, top + 3, places.npv, p.colors.text, p.colors.plate);
    // Checked after the NPV is drawn, so an NPV text that is present still appears above the
    // error.
    if (!diagram.error.empty()) {
        p.Text(panels.font.get(), 10, top + 20, "No diagram: " + diagram.error, p.colors.text,
               p.colors.plate, PANEL_WIDTH - 20);
        return;
    }
    const int axis = top + places.axisY;
    p.Fill(places.axisLeft, axis, places.axisRight, axis + 1, p.colors.rule);
    for (const FlowTickPlace& tick : places.ticks) {
        // A gap tick gets its text but no mark on the axis.
        if (!tick.gap) p.Fill(tick.x, axis - 2, tick.x + 1, axis + 3, p.colors.rule);
        p.Text(panels.font.get(), tick.x + 6, height - 4 - TEXT_HEIGHT, tick.text, p.colors.text,
               p.colors.plate, 40, true);
    }
    for (const FlowArrowPlace& arrow : places.arrows) {
        const Color color = arrow.received ? p.colors.received : p.colors.paid;
        // An arrow may run up or down from its start; sorting the ends gives Fill its top before
        // its bottom.
        const int from = top + std::min(arrow.fromY, arrow.toY);
        const int to = top + std::max(arrow.fromY, arrow.toY);
        p.Fill(arrow.x, from, arrow.x + 2, to, color);
        // The head: rows of a triangle at the far end.
        for (int row = 0; row < 5; ++row) {
            // A received arrow has its tip at the top and a paid one at the bottom. The head
            // widens by 2 pixels a row around the middle of the shaft: row 0 adds nothing, row 1
            // is 2 wide and row 4 is 8.
            const int y = arrow.received ? from + row : to - 1 - row;
            p.Fill(arrow.x - row + 1, y, arrow.x + row + 1, y + 1, color);
        }
    }
}

}  // namespace

void TogglePanel(PanelKind kind) {
    // Must be tested before the general case, which would close the diagram panel instead of
    // turning it to the cash flows.
    if (kind == DiagramPanel && panels.shown == DiagramPanel && panels.diagramKind == TvmDiagram) {
        panels.diagramKind = CashFlowDiagram;
    } else if (panels.shown == kind) {
        panels.shown = NoPanel;
    } else {
        panels.shown = kind;
        // A newly opened panel resets the kind, so the diagram starts with the TVM registers
        // again.
        panels.diagramKind = TvmDiagram;
    }
    WindowSetPanelWidth(panels.shown == NoPanel ? 0 : PANEL_WIDTH);
    WindowInvalidate();
}

PanelKind ShownPanel() { return panels.shown; }

void ClosePanel() {
    // Returns early so that closing with no panel shown causes no resize or redraw.
    if (panels.shown == NoPanel) return;
    panels.shown = NoPanel;
    WindowSetPanelWidth(0);
    WindowInvalidate();
}
int ShownDiagramKind() { return panels.diagramKind; }

ImagePtr PaintPanel(int height) {
    if (panels.shown == NoPanel) return nullptr;
    // Has to run before the painting below, which uses the fonts straight from the shared state.
    MakeFonts();
    const int k = SurfaceScale();
    ImagePtr image(ImageCreateDirect(PANEL_WIDTH * k, height * k));
    // A failed image gives the caller the same null as no panel.
    if (!image) return nullptr;
    // The Painter only borrows the image; ownership stays with the pointer returned at the end.
    Painter p{image.get(), k, PanelColorsAt(calc.brightness)};
    switch (panels.shown) {
    case TapePanel: PaintTape(p, height); break;
    case SchedulePanel: PaintSchedule(p, height); break;
    default: PaintDiagram(p, height); break;
    }
    return image;
}
