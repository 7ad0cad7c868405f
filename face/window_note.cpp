// The window's notes: a few words in a white box over the display window, left there until the
// next key or click, for what the window has to tell that is no result of the calculator's.
#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "face/face.h"
#include "face/window.h"

namespace {

std::u16string note;  // under the machine's guard; empty when no note is shown

constexpr Color NOTE_BACK = Rgb(255, 255, 255);
constexpr int NOTE_MARGIN = 3;  // face pixels between the box's edge and the text

// The note in lines of at most width face pixels: broken at a line feed, else after a blank or a
// "/" (a file's path breaks between its folders), a piece longer than a line cut where it must.
std::vector<std::u16string> Lines(const std::u16string& text, int width) {
    const int k = SurfaceScale();
    auto advance = [k](const std::u16string& piece) {
        return (TextAdvance(SmallFont(), piece.c_str(), piece.size()) + k / 2) / k;
    };
    std::vector<std::u16string> lines;
    std::u16string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(u" /\n", start);
        end = end == std::u16string::npos ? text.size() : end + 1;
        std::u16string piece = text.substr(start, end - start);
        start = end;
        const bool lineEnds = !piece.empty() && piece.back() == u'\n';
        if (lineEnds) piece.pop_back();
        if (!line.empty() && advance(line + piece) > width) {
            lines.push_back(line);
            line.clear();
        }
        line += piece;
        while (line.size() > 1 && advance(line) > width) {  // a piece wider than a line
            size_t cut = line.size() - 1;
            while (cut > 1 && advance(line.substr(0, cut)) > width) --cut;
            lines.push_back(line.substr(0, cut));
            line = line.substr(cut);
        }
        if (lineEnds) {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

void ShowWindowNote(const std::u16string& text) {
    note = text;
    MarkScreenChanged();
}

bool ClearWindowNote() {
    if (note.empty()) return false;
    note.clear();
    MarkScreenChanged();
    return true;
}

// The box covers the display window; the lines read along it as the display's texts do, the
// first nearest the window's upper edge as the face is seen. On the turned face everything is
// turned with it.
void PaintWindowNote() {
    if (note.empty()) return;
    const DisplayRect area =
        CurrentDisplayGeometry().area;  // the display window, of the current orientation
    FillFaceRect(area, NOTE_BACK);
    const int k = SurfaceScale();
    const int cell = (FontCellHeight(SmallFont()) + k / 2) / k;
    const int length = area.bottom - area.top - 2 * NOTE_MARGIN;
    const int room = (area.right - area.left - NOTE_MARGIN) / cell;
    const std::vector<std::u16string> lines = Lines(note, length);
    for (int n = 0; n < static_cast<int>(lines.size()) && n < room; ++n) {
        int x = area.left + NOTE_MARGIN + n * cell, y = area.bottom - NOTE_MARGIN;
        if (calc.rotated180) {
            x = area.right - NOTE_MARGIN - n * cell;
            y = area.top + NOTE_MARGIN;
        }
        DrawCalcText(SmallFont(), x, y, lines[n].c_str(), lines[n].size(), HEADING_COLOR,
                     NOTE_BACK);
    }
}
