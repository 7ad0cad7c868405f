// The desktop's font file: the sans-serif face fontconfig finds, for the glyph source of
// fonts.cpp. Only the window program reads the font configuration.
#include <fontconfig/fontconfig.h>

#include <string>

#include "platform/freetype_glyphs.h"

namespace {

// Families in the order they are tried: the condensed face fits the display band best.
const char* const FONT_FAMILIES[] = {"DejaVu Sans Condensed", "DejaVu Sans", "sans-serif"};

bool HasFamily(FcPattern* pattern, const char* family) {
    FcChar8* name = nullptr;
    for (int n = 0; FcPatternGetString(pattern, FC_FAMILY, n, &name) == FcResultMatch; ++n)
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0) return true;
    return false;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Debian's fontconfig 2.14 loses a few bytes while it parses its configuration files, out of
// our reach; the leak checker of the sanitizer builds is told to pass over them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// The note about the suppressions used would end up in what a script reads from the program.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

// The regular upright face of the first family fontconfig really has; for the generic
// "sans-serif" whatever it matches.
bool FindFontFile(std::string& path, int& index) {
    if (!FcInit()) return false;
    for (const char* family : FONT_FAMILIES) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) continue;
        bool generic = std::string(family) == "sans-serif";
        FcChar8* file = nullptr;
        int faceIndex = 0;
        bool found = false;
        if ((generic || HasFamily(match, family)) &&
            FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex);
            path = reinterpret_cast<const char*>(file);
            index = faceIndex;
            found = !path.empty();
        }
        FcPatternDestroy(match);
        if (found) return true;
    }
    return false;
}
