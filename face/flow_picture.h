// The cash-flow diagram drawn: where each arrow, period mark and text of a diagram goes in a
// picture of a given size (shared by the SVG and the window's panel), and the diagram as SVG.
#pragma once

#include <string>
#include <vector>

#include "face/panel_look.h"
#include "finance/flow_diagram.h"

struct FlowArrowPlace {
    int x;               // the arrow's line
    int fromY, toY;      // from the time line to the head
    bool received;       // drawn up
    std::string label;   // "PMT"
    std::string amount;  // the amount as the display shows it, on the first arrow of a run
};

struct FlowTickPlace {
    int x;
    std::string text;  // the period, or "…" and the count left out for a gap
    bool gap;
};

struct FlowPlaces {
    int width, height;
    int axisY, axisLeft, axisRight;
    std::vector<FlowArrowPlace> arrows;
    std::vector<FlowTickPlace> ticks;
    std::string title;  // "Cash flows" or "Time value of money"
    std::string npv;    // "NPV at 0.54 %: 0.00", or empty
};

FlowPlaces PlaceFlowDiagram(const FlowDiagram& diagram, int width, int height);

// The diagram as a standalone SVG document with a title and a text alternative; a diagram with
// an error shows its reason.
std::string FlowDiagramSvg(const FlowDiagram& diagram, const PanelColors& colors);
