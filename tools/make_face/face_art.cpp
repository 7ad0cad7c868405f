// Drawing of the face, the pressed keys, the information panel and the icon, in the seen
// orientation: the display along the top, below it four rows of ten keys. A key of the key
// table at row r and column c lies in the seen column 10 - r (counted from the left) and in the
// seen row c + 1 (counted from the display).
#include "tools/make_face/face_art.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "engine/key_facts.h"
#include "platform/utf.h"
#include "tools/make_face/text.h"

namespace {

// The picture of each key: its key table index and the resource id of its pressed image. What
// is printed on, above and in front of it, its tone and the kind of its label are the key facts'
// (engine/key_facts.h); an empty f label prints nothing above the key (the digits' f function
// is FIX, shown by no print).
struct KeyArt {
    int index;  // key table row: 4 x row + column
    int bitmapId;
};

// clang-format off
constexpr KeyArt KEY_ART[] = {
    // index  bitmap
    {  0,     109 },
    {  1,     119 },
    {  2,     129 },
    {  3,     138 },
    {  4,     108 },
    {  5,     118 },
    {  6,     128 },
    {  7,     137 },
    {  8,     107 },
    {  9,     117 },
    { 10,     127 },
    { 11,     136 },
    { 12,     106 },
    { 13,     116 },
    { 14,     126 },
    { 15,     135 },
    { 16,     105 },
    { 17,     115 },
    { 18,     125 },
    { 20,     104 },
    { 21,     114 },
    { 22,     124 },
    { 23,     134 },
    { 24,     103 },
    { 25,     113 },
    { 26,     123 },
    { 27,     133 },
    { 28,     102 },
    { 29,     112 },
    { 30,     122 },
    { 31,     132 },
    { 32,     101 },
    { 33,     111 },
    { 34,     121 },
    { 35,     131 },
    { 36,     100 },
    { 37,     110 },
    { 38,     120 },
    { 39,     130 },
};
// clang-format on
static_assert(std::size(KEY_ART) == 39, "39 keys, ENTER once");

constexpr bool RowsInKeyTableOrder() {
    for (size_t k = 1; k < std::size(KEY_ART); ++k)
        if (KEY_ART[k].index <= KEY_ART[k - 1].index) return false;
    return true;
}
static_assert(RowsInKeyTableOrder(), "KEY_ART rows follow the key table");

// A printed label of the key facts in the markup of text.h: a combining macron or circumflex
// becomes a bar or a hat over the character before it, and the subscript j and digits and the
// superscript x are set small.
std::string Markup(const char16_t* label) {
    const std::u16string text(label);
    std::string markup;
    for (size_t k = 0; k < text.size(); ++k) {
        const char16_t c = text[k];
        const char16_t next = k + 1 < text.size() ? text[k + 1] : 0;
        if (next == u'\u0304' || next == u'\u0302') {
            markup += next == u'\u0304' ? '`' : '~';
            markup += Utf16ToUtf8(std::u16string(1, c));
            ++k;
        } else if (c == u'ŷ') {
            markup += "~y";
        } else if (c == u'ⱼ') {
            markup += "_j";
        } else if (c >= u'₀' && c <= u'₉') {
            markup += '_';
            markup += static_cast<char>('0' + (c - u'₀'));
        } else if (c == u'ˣ') {
            markup += "^x";
        } else {
            markup += Utf16ToUtf8(std::u16string(1, c));
        }
    }
    return markup;
}

// The printed labels of a key in markup: on the key, above it and on its front.
struct ArtLabels {
    std::string label, fLabel, gLabel;
};
ArtLabels LabelsOf(const KeyArt& art) {
    const KeyFacts& key = KEY_FACTS[art.index];
    return {Markup(key.printed), Markup(key.printedF), Markup(key.printedG)};
}

// Colours of the face.
const Rgb BODY_TOP = {50, 50, 54};
const Rgb BODY_BOTTOM = {27, 27, 30};
const Rgb PLATE_TOP = {176, 177, 181};
const Rgb PLATE_BOTTOM = {118, 119, 124};
const Rgb BEZEL = {34, 34, 37};
const Rgb DISPLAY = {255, 255, 228};  // the display window; the display texts' background
const Rgb F_PRINT = {240, 158, 52};   // f functions above the keys, and the brackets
const Rgb PANEL_HEADING = {25, 7, 163};

struct ToneColours {
    Rgb cap;      // top face of the key
    Rgb primary;  // primary label
    Rgb gPrint;   // g function on the front of the key
};

// Indexed by KeyTone.
const ToneColours TONES[] = {
    {{198, 198, 194}, {24, 24, 26}, {22, 72, 176}},    // ToneLight
    {{76, 76, 80}, {244, 244, 244}, {112, 172, 255}},  // ToneDark
    {{238, 138, 30}, {36, 20, 4}, {0, 0, 0}},          // ToneF
    {{54, 118, 214}, {250, 250, 255}, {0, 0, 0}},      // ToneG
};

// Corner radius of a key. Its pressed image is pure red wherever the key covers less than half
// of a pixel, so that drawing it leaves the face around the key as it is.
constexpr double KEY_RADIUS = 3.5;
// Rows of the sloped front of a key, below its top face, that carries the g function.
constexpr int FRONT_HEIGHT = 10;

// Font of each KeyPrint, indexed by it; the colour comes from the key's tone.
const TextStyle PRINT_STYLES[] = {
    {FONT_CONDENSED_BOLD, 10, {0, 0, 0}, 0},  // PrintWord
    {FONT_SANS_BOLD, 12, {0, 0, 0}, 0},       // PrintSign
    {FONT_SANS_BOLD, 12, {0, 0, 0}, 0},       // PrintLetter
    {FONT_SANS_BOLD, 13, {0, 0, 0}, 0},       // PrintPrefix
    {FONT_CONDENSED_BOLD, 10, {0, 0, 0}, 0},  // PrintTall
};

// Every length below is in face pixels and multiplied by the drawing scale: S for doubles,
// SI for whole pixels. At scale 1 both are 1 and change nothing.
double S = 1;
int SI = 1;

// Seen box of a key placed on the surface at (x, y) with the given size, at the drawing scale.
Box SeenBox(int x, int y, int width, int height) {
    return {double(VIEW_WIDTH - y - height) * S, double(x) * S, double(height) * S,
            double(width) * S};
}

KeyPlace PlaceOf(const KeyArt& art) {
    int row = art.index / 4;
    int column = art.index % 4;
    bool enter = art.index == 18;
    return {art.bitmapId, 66 + 48 * column, 3 + 29 * row, enter ? 73 : 25, 26};
}

const KeyArt* ArtOf(int bitmapId) {
    for (const KeyArt& art : KEY_ART)
        if (art.bitmapId == bitmapId) return &art;
    return nullptr;
}

// The style tightened (a pixel less between the letters), then shrunk a pixel at a time, until
// the label fits the width.
TextStyle Fitted(const std::string& label, TextStyle style, double width) {
    for (; style.pixelSize > 6 * SI; --style.pixelSize) {
        for (int tracking : {0, -SI}) {
            TextStyle trial = style;
            trial.tracking = tracking;
            InkSpan ink = LabelInk(label, trial);
            if (ink.right - ink.left <= width) return trial;
        }
    }
    return style;
}

// Draws one key in its seen box, up or pressed down.
void DrawKey(Canvas& canvas, const Box& box, const KeyArt& art, bool pressed) {
    const ToneColours& tone = TONES[KEY_FACTS[art.index].tone];
    const ArtLabels labels = LabelsOf(art);
    const double radius = KEY_RADIUS * S;
    const double drop = pressed ? S : 0;
    Rgb cap = pressed ? Shade(tone.cap, 0.80) : tone.cap;

    // Rim and the sides and front of the key.
    FillRoundRect(canvas, box, radius, Shade(tone.cap, 0.34), Shade(tone.cap, 0.26));
    Box body = {box.left + S, box.top + S, box.width - 2 * S, box.height - 2 * S};
    FillRoundRect(canvas, body, radius - 0.5 * S, Shade(cap, 0.70), Shade(cap, 0.58));
    // Top face, a little lighter at its upper edge. Pressed, the key sinks: its top face moves
    // down a pixel over the front, in a shadow.
    Box face = {box.left + 2 * S, box.top + S + drop, box.width - 4 * S,
                box.height - 2 * S - FRONT_HEIGHT * S};
    FillRoundRect(canvas, face, radius - S, Shade(cap, pressed ? 0.92 : 1.10), Shade(cap, 0.96));
    if (!pressed) {
        Box gloss = {face.left + S, face.top, face.width - 2 * S, S};
        FillRoundRect(canvas, gloss, 0, Shade(cap, 1.35), Shade(cap, 1.35), 0.55);
    } else {
        Box shadow = {face.left, face.top, face.width, S};
        FillRoundRect(canvas, shadow, 0, Shade(cap, 0.45), Shade(cap, 0.45), 0.8);
    }

    // Primary label, centred on the top face.
    double centreX = box.left + box.width / 2.0;
    if (KEY_FACTS[art.index].print == PrintTall) {
        // ENTER is two rows tall: its letters stand one below the other.
        TextStyle style{FONT_CONDENSED_BOLD, 10 * SI, tone.primary, 0};
        int capHeight = CapHeight(style);
        const std::string& letters = labels.label;
        const int count = static_cast<int>(letters.size());
        const double step = 11 * S;
        double first =
            face.top + (face.height - ((count - 1) * step + capHeight)) / 2.0 + capHeight;
        for (int k = 0; k < count; ++k)
            DrawLabelCentred(canvas, letters.substr(k, 1), style, centreX,
                             static_cast<int>(std::lround(first + k * step)));
    } else {
        TextStyle style = PRINT_STYLES[KEY_FACTS[art.index].print];
        style.color = tone.primary;
        style.pixelSize *= SI;
        style = Fitted(labels.label, style, box.width - 3 * S);
        int capHeight = CapHeight(style);
        int baseline =
            static_cast<int>(std::lround(face.top + face.height / 2.0 + capHeight / 2.0));
        DrawLabelCentred(canvas, labels.label, style, centreX, baseline);
    }

    // g function on the front, between the top face and the rim, made small enough to fit the
    // front of the pressed key too, so that it keeps its size when the key goes down.
    if (labels.gLabel[0] != '\0') {
        int frontTop = static_cast<int>(face.top + face.height);
        int frontBottom = static_cast<int>(box.top + box.height) - SI;
        TextStyle style =
            Fitted(labels.gLabel, {FONT_CONDENSED_BOLD, 8 * SI, tone.gPrint, 0}, box.width - 4 * S);
        for (; style.pixelSize > 6 * SI; --style.pixelSize) {
            InkSpan ink = LabelInk(labels.gLabel, style);
            if (ink.bottom - ink.top <= (FRONT_HEIGHT - 1) * SI) break;
        }
        DrawLabelInBand(canvas, labels.gLabel, style, centreX, frontTop, frontBottom);
    }
}

// The dark body, the plate with the display window, the f functions and the brackets: the
// face without its keys.
Canvas DrawFaceBackground() {
    Canvas canvas = MakeCanvas(VIEW_WIDTH * SI, VIEW_HEIGHT * SI, BODY_BOTTOM);
    FillVerticalGradient(canvas, BODY_TOP, BODY_BOTTOM);

    // Plate around the display and the display window. The window covers the display area of
    // the surface, x 8 to 48 and y 14 to 277, exactly in the display colour.
    FillRoundRect(canvas, {2 * S, 2 * S, (VIEW_WIDTH - 4.0) * S, 51 * S}, 5 * S, PLATE_TOP,
                  PLATE_BOTTOM);
    FillRoundRect(canvas, {3 * S, 2 * S, (VIEW_WIDTH - 6.0) * S, S}, 0, {222, 223, 226},
                  {222, 223, 226}, 0.8);
    FillRoundRect(canvas, {12 * S, 5 * S, 272 * S, 47 * S}, 3 * S, BEZEL, BEZEL);
    FillRoundRect(canvas, {16 * S, 8 * S, 264 * S, 41 * S}, 0, DISPLAY, DISPLAY);

    // A soft shadow under every key, and the f functions above the keys.
    for (const KeyArt& art : KEY_ART) {
        KeyPlace place = PlaceOf(art);
        Box box = SeenBox(place.x, place.y, place.width, place.height);
        FillRoundRect(canvas,
                      {box.left - 0.5 * S, box.top + S, box.width + S, box.height + 1.5 * S},
                      3.5 * S, {0, 0, 0}, {0, 0, 0}, 0.45);
        const std::string fLabel = LabelsOf(art).fLabel;
        if (fLabel.empty()) continue;
        TextStyle fStyle{FONT_CONDENSED_BOLD, 8 * SI, F_PRINT, 0};
        DrawLabelCentred(canvas, fLabel, fStyle, box.left + box.width / 2.0,
                         static_cast<int>(box.top) - 3 * SI);
    }
    TextStyle bracketStyle{FONT_CONDENSED_BOLD, 7 * SI, F_PRINT, 0};
    for (const KeyBracket& bracket : KEY_BRACKETS) {
        // Over the keys of one column of the key table, from the first key's row to the last's.
        const int column = bracket.firstKey % 4;
        Box first = SeenBox(66 + 48 * column, 3 + 29 * (bracket.firstKey / 4), 25, 26);
        Box last = SeenBox(66 + 48 * column, 3 + 29 * (bracket.lastKey / 4), 25, 26);
        const std::string text = Utf16ToUtf8(bracket.text);
        double left = first.left + 2 * S;
        double right = last.left + last.width - 2 * S;
        double lineY = first.top - 14.5 * S;
        InkSpan ink = LabelInk(text, bracketStyle);
        double centre = (left + right) / 2.0;
        double halfText = (ink.right - ink.left) / 2.0 + 3 * S;
        DrawLine(canvas, left, lineY + 3 * S, left, lineY, S, F_PRINT);
        DrawLine(canvas, left, lineY, centre - halfText, lineY, S, F_PRINT);
        DrawLine(canvas, centre + halfText, lineY, right, lineY, S, F_PRINT);
        DrawLine(canvas, right, lineY, right, lineY + 3 * S, S, F_PRINT);
        int capHeight = CapHeight(bracketStyle);
        DrawLabelCentred(canvas, text, bracketStyle, centre,
                         static_cast<int>(std::lround(lineY + capHeight / 2.0)));
    }
    return canvas;
}

}  // namespace

void SetArtScale(int scale) {
    SI = scale;
    S = scale;
    SetTextScale(scale);
}

std::vector<KeyPlace> FaceKeys() {
    std::vector<KeyPlace> keys;
    for (const KeyArt& art : KEY_ART) keys.push_back(PlaceOf(art));
    return keys;
}

Canvas DrawFaceView() {
    Canvas canvas = DrawFaceBackground();
    for (const KeyArt& art : KEY_ART) {
        KeyPlace place = PlaceOf(art);
        DrawKey(canvas, SeenBox(place.x, place.y, place.width, place.height), art, false);
    }
    return canvas;
}

Canvas DrawPressedKeyView(int bitmapId, std::vector<bool>& covered) {
    const KeyArt* art = ArtOf(bitmapId);
    KeyPlace place = PlaceOf(*art);
    Box box = SeenBox(place.x, place.y, place.width, place.height);
    // The background is the same for every key at one scale: drawn once, each key is drawn
    // on it and the band around the key put back afterwards (a key draws inside its box; the
    // band is wider still).
    static Canvas background;
    static int backgroundScale = 0;
    if (backgroundScale != SI) {
        background = DrawFaceBackground();
        backgroundScale = SI;
    }
    const int margin = 8 * SI;
    const int left = std::max(0, static_cast<int>(box.left) - margin);
    const int top = std::max(0, static_cast<int>(box.top) - margin);
    const int right = std::min(background.width, static_cast<int>(box.left + box.width) + margin);
    const int bottom = std::min(background.height, static_cast<int>(box.top + box.height) + margin);
    Canvas saved = MakeCanvas(right - left, bottom - top, {0, 0, 0});
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            PixelAt(saved, x - left, y - top) = PixelAt(background, x, y);
    DrawKey(background, box, *art, true);
    int width = static_cast<int>(box.width);
    int height = static_cast<int>(box.height);
    Canvas key = MakeCanvas(width, height, {0, 0, 0});
    covered.assign(static_cast<size_t>(width) * height, false);
    Box local = {0, 0, box.width, box.height};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            PixelAt(key, x, y) =
                PixelAt(background, static_cast<int>(box.left) + x, static_cast<int>(box.top) + y);
            covered[static_cast<size_t>(y) * width + x] =
                RoundRectCoverage(local, KEY_RADIUS * S, x, y) >= 0.5;
        }
    }
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            PixelAt(background, x, y) = PixelAt(saved, x - left, y - top);
    return key;
}

Canvas DrawPanelView() {
    Canvas canvas = MakeCanvas(VIEW_WIDTH * SI, VIEW_HEIGHT * SI, DISPLAY);
    // A fine frame along the edges, clear of every text of the information screens.
    Rgb frame = {206, 202, 160};
    FillRoundRect(canvas, {2 * S, 2 * S, (VIEW_WIDTH - 4.0) * S, (VIEW_HEIGHT - 4.0) * S}, 5 * S,
                  frame, frame);
    FillRoundRect(canvas, {3 * S, 3 * S, (VIEW_WIDTH - 6.0) * S, (VIEW_HEIGHT - 6.0) * S}, 4 * S,
                  DISPLAY, DISPLAY);

    // The close mark covers x 7 to 23 and y 12 to 27 of the surface, the hints mark x 24 to 39
    // and the same y: seen, two buttons one above the other near the top right corner.
    Box close = SeenBox(7, 12, 17, 16);
    Box hints = SeenBox(24, 12, 16, 16);
    Box closeButton = {close.left + S, close.top + 1.5 * S, close.width - 2 * S,
                       close.width - 2 * S};
    Box hintsButton = {hints.left + S, hints.top + S, hints.width - 2 * S, hints.height - 2 * S};
    FillRoundRect(canvas, closeButton, 3 * S, {196, 70, 58}, {160, 44, 36});
    FillRoundRect(canvas, hintsButton, 3 * S, {60, 44, 196}, PANEL_HEADING);
    double cx = closeButton.left + closeButton.width / 2.0;
    double cy = closeButton.top + closeButton.height / 2.0;
    Rgb white = {255, 255, 255};
    DrawLine(canvas, cx - 3.2 * S, cy - 3.2 * S, cx + 3.2 * S, cy + 3.2 * S, 1.6 * S, white);
    DrawLine(canvas, cx - 3.2 * S, cy + 3.2 * S, cx + 3.2 * S, cy - 3.2 * S, 1.6 * S, white);
    DrawLabelInBand(canvas, "?", {FONT_SANS_BOLD, 11 * SI, white, 0},
                    hintsButton.left + hintsButton.width / 2.0, static_cast<int>(hintsButton.top),
                    static_cast<int>(hintsButton.top + hintsButton.height));
    return canvas;
}

Canvas DrawIcon(int size, std::vector<uint8_t>& alpha) {
    // The face in miniature, keys without their print, on a body with rounded corners.
    double k = size * 0.94 / VIEW_WIDTH;
    double left = size * 0.03;
    double top = (size - VIEW_HEIGHT * k) / 2.0;
    auto at = [&](double l, double t, double w, double h) {
        return Box{left + l * k, top + t * k, w * k, h * k};
    };
    Box body = at(0, 0, VIEW_WIDTH, VIEW_HEIGHT);
    double bodyRadius = std::max(1.0, 14 * k);
    Canvas canvas = MakeCanvas(size, size, BODY_BOTTOM);
    alpha.assign(static_cast<size_t>(size) * size, 0);
    for (int y = 0; y < size; ++y) {
        double t = (y + 0.5 - body.top) / body.height;
        Rgb c = Mix(BODY_TOP, BODY_BOTTOM, std::min(1.0, std::max(0.0, t)));
        for (int x = 0; x < size; ++x) {
            PixelAt(canvas, x, y) = c;
            alpha[static_cast<size_t>(y) * size + x] =
                static_cast<uint8_t>(std::lround(255 * RoundRectCoverage(body, bodyRadius, x, y)));
        }
    }
    // A light rim keeps the dark body apart from a dark desktop.
    Box inner = {body.left + std::max(1.0, 3 * k), body.top + std::max(1.0, 3 * k),
                 body.width - 2 * std::max(1.0, 3 * k), body.height - 2 * std::max(1.0, 3 * k)};
    Canvas rim = canvas;
    FillRoundRect(canvas, body, bodyRadius, {120, 120, 126}, {70, 70, 76});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            BlendPixel(canvas, x, y, PixelAt(rim, x, y),
                       RoundRectCoverage(inner, std::max(0.5, bodyRadius - 3 * k), x, y));
    FillRoundRect(canvas, at(8, 8, VIEW_WIDTH - 16.0, 50), 6 * k, PLATE_TOP, PLATE_BOTTOM);
    FillRoundRect(canvas, at(16, 13, 262, 40), 3 * k, BEZEL, BEZEL);
    FillRoundRect(canvas, at(21, 17, 252, 32), 0, DISPLAY, DISPLAY);
    if (size >= 32) {
        // A payment on the display, as after 360 n 0.5 i 100000 PV PMT.
        TextStyle digits{FONT_CONDENSED, static_cast<int>(std::lround(30 * k)), {40, 40, 44}, 0};
        InkSpan ink = LabelInk("-599.55", digits);
        int x = static_cast<int>(std::lround(left + 262 * k - ink.right));
        int baseline = static_cast<int>(std::lround(top + 33 * k - (ink.top + ink.bottom) / 2.0));
        DrawLabel(canvas, "-599.55", digits, x, baseline);
    }
    for (const KeyArt& art : KEY_ART) {
        KeyPlace place = PlaceOf(art);
        Box seen = SeenBox(place.x, place.y, place.width, place.height);
        const ToneColours& tone = TONES[KEY_FACTS[art.index].tone];
        Rgb cap = KEY_FACTS[art.index].tone == ToneDark ? Shade(tone.cap, 1.3) : tone.cap;
        Box key = at(seen.left + 1, seen.top + 1, seen.width - 2, seen.height - 2);
        FillRoundRect(canvas, key, 3 * k, Shade(cap, 1.12), Shade(cap, 0.80));
    }
    return canvas;
}
