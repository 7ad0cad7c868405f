// The annunciator strip: the pending prefix in three slots, then the modes (ALG, PEND, BEGIN,
// D.MY, C, PRGM). Nothing is shown while a program runs.
#include "presentation/annunciators.h"

#include <iterator>

// clang-format off
// ORDER PrefixState
const char16_t PREFIX_ANNUNCIATORS[PREFIX_COUNT][3][8] = {
    // slot 1  slot 2  slot 3        prefix
    {u"",      u"",    u""},         // 0  none
    {u"f",     u"",    u""},         // 1  f
    {u"",      u"g",   u""},         // 2  g
    {u"",      u"",    u"RCL"},      // 3  RCL
    {u"",      u"",    u"STO"},      // 4  STO
    {u"f",     u"",    u"RCL"},      // 5  RCL f
    {u"f",     u"",    u"STO"},      // 6  STO f
    {u"",      u"g",   u"RCL"},      // 7  RCL g
    {u"",      u"g",   u"STO"},      // 8  STO g
    {u"",      u"",    u""},         // 9  exponent entry
    {u"",      u"g",   u"GTO"},      // 10 GTO
    {u"",      u"",    u""},         // 11 full mantissa shown
    {u"",      u"",    u"STO +"},    // 12 STO +
    {u"",      u"",    u"STO −"},    // 13 STO −
    {u"",      u"",    u"STO ×"},    // 14 STO ×
    {u"",      u"",    u"STO ÷"},    // 15 STO ÷
    {u"",      u"",    u"RCL +"},    // 16 RCL +
    {u"",      u"",    u"RCL −"},    // 17 RCL −
    {u"",      u"",    u"RCL ×"},    // 18 RCL ×
    {u"",      u"",    u"RCL ÷"},    // 19 RCL ÷
    {u"",      u"",    u"GTO ."},    // 20 GTO .
};
// clang-format on
static_assert(std::size(PREFIX_ANNUNCIATORS) == PREFIX_COUNT);

std::vector<std::u16string> AnnunciatorTexts() {
    std::vector<std::u16string> texts;
    if (calc.runActive) return texts;
    int prefix = calc.prefix >= 0 && calc.prefix < PREFIX_COUNT ? calc.prefix : PrefixNone;
    for (const char16_t* slot : PREFIX_ANNUNCIATORS[prefix])
        if (slot[0]) texts.emplace_back(slot);
    bool algPending = calc.algKeyedOp != AlgNone || calc.algPendingOp != AlgNone;
    if (calc.algMode && !calc.programMode) texts.emplace_back(u"ALG");
    if (calc.algMode && algPending) texts.emplace_back(u"PEND");
    if (!calc.endMode) texts.emplace_back(u"BEGIN");
    if (!calc.mdyDates) texts.emplace_back(u"D.MY");
    if (!calc.simpleOddPeriod) texts.emplace_back(u"C");
    if (calc.programMode) texts.emplace_back(u"PRGM");
    return texts;
}
