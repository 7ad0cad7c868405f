// The state file: its byte layout, the round trip of every saved field, damaged files that load
// as the defaults and are kept aside, saves that fail without touching the previous file, and
// the choice of the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "program/program_memory.h"
#include "store/state_file.h"
#include "tests/state_dir_fixture.h"

namespace {

namespace fs = std::filesystem;

// Joins four bytes with the lowest first, so B8 0B 00 00 reads as 0xB8 + 0x0B00 = 3000. The top
// byte is cast before its shift because a byte promotes to int, and one of 0x80 or more shifted by
// 24 would not fit there. Nothing checks the range, so callers must make sure that at + 4 bytes
// exist.
uint32_t U32At(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Gathers eight bytes, lowest first, and reinterprets the bits without converting them, so a test
// may compare the result with == even for values such as -599.55 that binary cannot hold exactly.
double F64At(const Bytes& b, size_t at) {
    uint64_t u = 0;
    for (int k = 0; k < 8; ++k) u |= static_cast<uint64_t>(b[at + k]) << (8 * k);
    return std::bit_cast<double>(u);
}

// The inverse of U32At. It overwrites bytes in place and never grows the vector, so a test resizes
// its file before putting keycodes behind the fixed part.
void PutU32(Bytes& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// The inverse of F64At. It copies the bit pattern whatever it means, which is how the damaged
// files below get their NaN and infinity.
void PutF64(Bytes& b, size_t at, double v) {
    uint64_t u = std::bit_cast<uint64_t>(v);
    for (int k = 0; k < 8; ++k) b[at + k] = static_cast<uint8_t>(u >> (8 * k));
}

// A machine in which every saved field differs from its default and from its neighbours.
void SetDistinctState() {
    calc.prefix = PrefixSto;
    calc.decimalComma = 1;
    calc.rotated180 = 1;
    calc.entryState = ErrorShown;
    calc.fixFormat = 0;
    calc.algMode = 1;
    calc.endMode = 0;
    calc.simpleOddPeriod = 0;
    calc.mdyDates = 0;
    calc.displayDigits = 7;
    calc.stackWindowOn = 1;
    calc.brightness = 1.4;
    calc.displayTextColor = 0x00112233;
    calc.annunciatorColor = 0x00445566;
    calc.infoTextColor = 0x00778899;
    calc.T = 1.5;
    calc.Z = -2.25;
    calc.Y = 3.125e50;
    calc.X = -4.0625e-50;
    calc.LSTx = 5.5;
    calc.n = 360;
    calc.i = 0.5;
    calc.PV = 100000;
    calc.PMT = -599.55;
    calc.FV = 7.25;
    // Each slot gets a value of its own, Nj from 10 to 40 and the registers from -100.5 down to
    // -130.5, so a slot shifted by one place shows up.
    for (int k = 0; k < REGISTER_COUNT; ++k) {
        calc.Nj[k] = 10 + k;
        calc.registers[k] = -100.5 - k;
    }
    ClearProgram();
    for (Keycode k : {3000, 1254, 30012}) ASSERT_TRUE(AppendProgramKeycode(k));
    GoToLine(2);
}

// A valid 656-byte file of the default machine with X = 42 and n = 360.
Bytes DefaultFile() {
    // Starting from zeros means that only the non-zero defaults need writing; the prefix, the
    // program line and length, and the registers from offset 408 on stay 0.
    Bytes b(STATE_FIXED_SIZE, 0);
    PutU32(b, 12, 1);    // entryState Complete
    PutU32(b, 16, 1);    // FIX
    PutU32(b, 28, 1);    // END
    PutU32(b, 32, 1);    // simple odd period
    PutU32(b, 36, 1);    // M.DY
    PutU32(b, 40, 2);    // FIX 2
    PutF64(b, 56, 1.0);  // brightness
    PutU32(b, 68, 0x808080);
    PutU32(b, 72, 0x808080);
    PutF64(b, 104, 42);   // X
    PutF64(b, 120, 360);  // n
    // The cash flow counts default to 1, unlike the registers, and fill offsets 160 to 407.
    for (int k = 0; k < REGISTER_COUNT; ++k) PutF64(b, 160 + 8 * k, 1.0);
    return b;
}

// Points the store at the fixture's own path with an empty program before each test. The path, the
// write limit and the calculator are shared by the whole process, so what one test changes would
// otherwise reach the next.
class StoreFile : public StateDirTest {
protected:
    void SetUp() override {
        StateDirTest::SetUp();
        SetStateFilePath(path);
        ClearProgram();
    }
    void TearDown() override {
        StateDirTest::TearDown();
        // A test that stops at an ASSERT while a limit is set never reaches its own reset, and the
        // saves of later tests would then fail; -1 lifts the limit.
        SetStateWriteLimit(-1);
        ClearProgram();
    }
    // Every name in the directory but the state file itself.
    std::vector<std::string> OtherFiles() {
        // The name compared must stay the last part of the fixture's path. Directory order is
        // unspecified, so callers only ask whether the list is empty, which rules out both
        // leftover temporary files and .bad copies.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename() != "velloran150") names.push_back(entry.path().filename());
        return names;
    }
};

TEST_F(StoreFile, ThreeLinesGiveA668ByteFileEndingInTheKeycodes) {
    SetDistinctState();
    ASSERT_TRUE(WriteStateFile());
    Bytes b = ReadBytes(path);
    ASSERT_EQ(b.size(), 668u);
    EXPECT_EQ(U32At(b, 656), 3000u);
    EXPECT_EQ(U32At(b, 660), 1254u);
    EXPECT_EQ(U32At(b, 664), 30012u);
}

TEST_F(StoreFile, FieldsLieAtTheirOffsetsLittleEndian) {
    SetDistinctState();
    ASSERT_TRUE(WriteStateFile());
    Bytes b = ReadBytes(path);
    // This must be an ASSERT: the reads below index the vector unchecked, and on a shorter file
    // they would run past its end.
    ASSERT_EQ(b.size(), 668u);
    struct Word {
        size_t offset;
        uint32_t value;
    };
    const Word words[] = {
        {0, PrefixSto}, {4, 1},  {8, 1},           {12, ErrorShown}, {16, 0},          {20, 0},
        {24, 1},        {28, 0}, {32, 0},          {36, 0},          {40, 7},          {44, 2},
        {48, 3},        {52, 1}, {64, 0x00112233}, {68, 0x00445566}, {72, 0x00778899}, {76, 0},
    };
    for (const Word& w : words) EXPECT_EQ(U32At(b, w.offset), w.value) << "offset " << w.offset;
    struct Number {
        size_t offset;
        double value;
    };
    // The arrays are probed at both ends: Nj at 160 and 160 + 8 * 30 = 400, the registers at 408
    // and 408 + 8 * 30 = 648. The last register ends at 656, where the keycodes begin.
    const Number numbers[] = {
        {56, 1.4},   {80, 1.5},  {88, -2.25}, {96, 3.125e50}, {104, -4.0625e-50},
        {112, 5.5},  {120, 360}, {128, 0.5},  {136, 100000},  {144, -599.55},
        {152, 7.25}, {160, 10},  {400, 40},   {408, -100.5},  {648, -130.5},
    };
    for (const Number& n : numbers) EXPECT_EQ(F64At(b, n.offset), n.value) << "offset " << n.offset;
}

// The golden file of the default machine with one flag turned, for each flag in turn: each file
// is read into that flag alone and written back byte for byte. The flags hold 0 or 1 only, so no
// single state tells them all apart; one turned at a time, a field table that read one flag's
// word into another flag (two rows swapped, however alike their values) fails.
struct FlagField {
    const char* name;
    // A pointer to member lets one loop read every flag as calc.*member, so a new flag needs only
    // a new row in the table.
    Flag CalcState::*member;
    size_t offset;
};

// clang-format off
const FlagField FLAG_FIELDS[] = {
    // name               member                       offset
    {"decimalComma",      &CalcState::decimalComma,    4},
    {"rotated180",        &CalcState::rotated180,      8},
    {"fixFormat",         &CalcState::fixFormat,       16},
    {"algMode",           &CalcState::algMode,         24},
    {"endMode",           &CalcState::endMode,         28},
    {"simpleOddPeriod",   &CalcState::simpleOddPeriod, 32},
    {"mdyDates",          &CalcState::mdyDates,        36},
    {"stackWindowOn",     &CalcState::stackWindowOn,   52},
};
// clang-format on

TEST_F(StoreFile, EachFlagIsReadFromItsOwnWord) {
    const Bytes golden = DefaultFile();
    for (const FlagField& turned : FLAG_FIELDS) {
        SCOPED_TRACE(turned.name);
        Bytes b = golden;
        // Turns 0 into 1 and 1 into 0: fixFormat at offset 16 holds 1 in the golden file, so its
        // round writes 0.
        PutU32(b, turned.offset, 1 - U32At(golden, turned.offset));
        WriteBytes(path, b);
        // The distinct state holds the opposite of the golden value in all eight flags, so a flag
        // that the read left untouched fails in the rounds where another one is turned.
        SetDistinctState();
        ASSERT_TRUE(ReadStateFile());
        for (const FlagField& f : FLAG_FIELDS) {
            // Only the turned flag is expected from the changed file. If two rows of the store's
            // table were swapped, the turned value would land in the other flag and both
            // comparisons would fail.
            const uint32_t expected = U32At(f.offset == turned.offset ? b : golden, f.offset);
            EXPECT_EQ(static_cast<uint32_t>(calc.*f.member), expected) << f.name;
        }
        ASSERT_TRUE(WriteStateFile());
        // Comparing the whole file also shows that the three program lines of the distinct state
        // were replaced, since b ends at 656 bytes.
        EXPECT_EQ(ReadBytes(path), b);
    }
}

TEST_F(StoreFile, EverySavedFieldComesBack) {
    SetDistinctState();
    ASSERT_TRUE(WriteStateFile());

    // A different machine, then the file again.
    SetDefaultSettings();
    // Clears the numbers by hand so that no value checked below can be left over from before the
    // save.
    calc.T = calc.Z = calc.Y = calc.X = calc.LSTx = 0;
    calc.n = calc.i = calc.PV = calc.PMT = calc.FV = 0;
    for (int k = 0; k < REGISTER_COUNT; ++k) calc.Nj[k] = calc.registers[k] = 0;
    ClearProgram();
    ASSERT_TRUE(ReadStateFile());

    // ReadStateFile brings a pending prefix back as saved; it is LoadState that ends with no
    // prefix, as AValidFileLoadsWithNoPrefixAtLine000 shows.
    EXPECT_EQ(calc.prefix, PrefixSto);
    EXPECT_EQ(calc.decimalComma, 1);
    EXPECT_EQ(calc.rotated180, 1);
    EXPECT_EQ(calc.entryState, ErrorShown);
    EXPECT_EQ(calc.fixFormat, 0);
    EXPECT_EQ(calc.algMode, 1);
    EXPECT_EQ(calc.endMode, 0);
    EXPECT_EQ(calc.simpleOddPeriod, 0);
    EXPECT_EQ(calc.mdyDates, 0);
    EXPECT_EQ(calc.displayDigits, 7);
    EXPECT_EQ(calc.stackWindowOn, 1);
    EXPECT_EQ(calc.brightness, 1.4);
    EXPECT_EQ(calc.displayTextColor, 0x00112233u);
    EXPECT_EQ(calc.annunciatorColor, 0x00445566u);
    EXPECT_EQ(calc.infoTextColor, 0x00778899u);
    EXPECT_EQ(calc.T, 1.5);
    EXPECT_EQ(calc.Z, -2.25);
    EXPECT_EQ(calc.Y, 3.125e50);
    EXPECT_EQ(calc.X, -4.0625e-50);
    EXPECT_EQ(calc.LSTx, 5.5);
    EXPECT_EQ(calc.n, 360);
    EXPECT_EQ(calc.i, 0.5);
    EXPECT_EQ(calc.PV, 100000);
    EXPECT_EQ(calc.PMT, -599.55);
    EXPECT_EQ(calc.FV, 7.25);
    for (int k = 0; k < REGISTER_COUNT; ++k) {
        EXPECT_EQ(calc.Nj[k], 10 + k) << "Nj " << k;
        EXPECT_EQ(calc.registers[k], -100.5 - k) << "register " << k;
    }
    ASSERT_EQ(calc.programLength, 3);
    EXPECT_EQ(ProgramKeycode(1), 3000);
    EXPECT_EQ(ProgramKeycode(2), 1254);
    EXPECT_EQ(ProgramKeycode(3), 30012);
    // The program comes back at line 000.
    EXPECT_EQ(calc.programLine, 0);
}

// The file itself keeps the Entering value, so the change to Complete happens on reading. Other
// states survive: EverySavedFieldComesBack gets ErrorShown back.
TEST_F(StoreFile, AStateSavedDuringAnEntryLoadsAsComplete) {
    SetDistinctState();
    calc.entryState = Entering;
    ASSERT_TRUE(WriteStateFile());
    EXPECT_EQ(U32At(ReadBytes(path), 12), static_cast<uint32_t>(Entering));
    ASSERT_TRUE(ReadStateFile());
    EXPECT_EQ(calc.entryState, Complete);
}

TEST_F(StoreFile, AMissingFileGivesTheDefaultsAndIsWritten) {
    SetDistinctState();
    calc.n = calc.i = calc.PV = calc.PMT = calc.FV = 0;
    LoadState();
    EXPECT_EQ(calc.displayDigits, 2);
    EXPECT_EQ(calc.fixFormat, 1);
    EXPECT_EQ(calc.algMode, 0);
    EXPECT_EQ(calc.endMode, 1);
    EXPECT_EQ(calc.mdyDates, 1);
    EXPECT_EQ(calc.simpleOddPeriod, 1);
    EXPECT_EQ(calc.rotated180, 0);
    EXPECT_EQ(calc.brightness, 1.0);
    EXPECT_EQ(calc.annunciatorColor, 0x808080u);
    EXPECT_EQ(calc.programLength, 0);
    EXPECT_EQ(calc.X, 0);
    EXPECT_EQ(calc.registers[5], 0);
    EXPECT_EQ(calc.Nj[5], 1);
    // Loading writes the defaults out at once, without waiting for a save on exit, and an absent
    // file leaves no .bad copy.
    EXPECT_EQ(ReadBytes(path).size(), STATE_FIXED_SIZE);
    EXPECT_TRUE(OtherFiles().empty());
}

TEST_F(StoreFile, AValidFileLoadsWithNoPrefixAtLine000) {
    Bytes b = DefaultFile();
    PutU32(b, 0, PrefixRcl);  // a pending prefix
    PutU32(b, 44, 1);         // programLine
    PutU32(b, 48, 1);         // programLength
    // The size has to agree with the length word, here 656 + 4 * 1 = 660; otherwise the file would
    // count as damaged or be kept aside as too long.
    b.resize(660);
    PutU32(b, 656, 3000);
    WriteBytes(path, b);
    LoadState();
    EXPECT_EQ(calc.X, 42);
    EXPECT_EQ(calc.prefix, PrefixNone);
    EXPECT_EQ(calc.programLength, 1);
    EXPECT_EQ(calc.programLine, 0);
    // Only word 44 changes, so the rewritten file still holds PrefixRcl at offset 0 while
    // calc.prefix is already PrefixNone: the pending prefix is dropped in memory, not in the file.
    Bytes written = b;
    PutU32(written, 44, 0);  // the program stands at line 000
    EXPECT_EQ(ReadBytes(path), written);
    EXPECT_TRUE(OtherFiles().empty());
}

// Damaged files: each loads as the defaults (n to FV as the file holds them when it does), is
// kept aside unchanged, and a complete default file takes its place.
struct DamagedCase {
    const char* name;
    // Changes a fresh DefaultFile in place. A plain function pointer is enough because none of the
    // lambdas captures anything.
    void (*damage)(Bytes&);
    // True needs sound values at offsets 120 to 159. The garbage case is long enough to reach them
    // but holds arbitrary bytes there, so it is false too.
    bool keepsFinancial;  // the file still holds n, i, PV, PMT and FV
};

// Each case breaks one rule and keeps the rest valid where it can. 700 bytes are 4 short of the
// 656 + 12 * 4 = 704 that 12 lines need, while the 1000-line file has its full 4656 bytes, so only
// the limit of 999 can reject it. 0xFFFFFFFF is -1 as a signed length. The two tiny numbers differ
// in sign to show that the lower bound applies to the magnitude.
const DamagedCase DAMAGED_CASES[] = {
    {"empty", [](Bytes& b) { b.clear(); }, false},
    {"short of the financial registers", [](Bytes& b) { b.resize(150); }, false},
    {"one byte short", [](Bytes& b) { b.resize(655); }, true},
    {"700 bytes for 12 lines", [](Bytes& b) { PutU32(b, 48, 12), b.resize(700, 0); }, true},
    {"program longer than 999", [](Bytes& b) { PutU32(b, 48, 1000), b.resize(656 + 4000); }, true},
    {"negative program length", [](Bytes& b) { PutU32(b, 48, 0xFFFFFFFF); }, true},
    {"flag 2", [](Bytes& b) { PutU32(b, 24, 2); }, true},
    {"entry state 3", [](Bytes& b) { PutU32(b, 12, 3); }, true},
    {"FIX 10", [](Bytes& b) { PutU32(b, 40, 10); }, true},
    {"brightness NaN", [](Bytes& b) { PutF64(b, 56, NAN); }, true},
    {"brightness 0", [](Bytes& b) { PutF64(b, 56, 0); }, true},
    {"X infinite", [](Bytes& b) { PutF64(b, 104, INFINITY); }, true},
    {"register 1e300", [](Bytes& b) { PutF64(b, 408 + 8 * 7, 1e300); }, true},
    {"X below the smallest number", [](Bytes& b) { PutF64(b, 104, 1e-100); }, true},
    {"register below the smallest", [](Bytes& b) { PutF64(b, 408 + 8 * 7, -5e-101); }, true},
    {"keycode of no key", [](Bytes& b) { PutU32(b, 48, 1), b.resize(660), PutU32(b, 656, 4900); },
     true},
    {"keycode of an unrecordable prefix",
     [](Bytes& b) { PutU32(b, 48, 1), b.resize(660), PutU32(b, 656, 905); }, true},
    {"garbage",
     [](Bytes& b) {
         b.resize(3001);
         // A fixed seed gives the same bytes on every run, so a failure can be repeated; the
         // unsigned multiplication wraps by definition.
         uint32_t seed = 12345;
         for (uint8_t& byte : b)
             byte = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
     },
     false},
};

TEST_F(StoreFile, DamagedFilesLoadTheDefaultsAndAreKeptAside) {
    for (const DamagedCase& c : DAMAGED_CASES) {
        SCOPED_TRACE(c.name);
        Bytes b = DefaultFile();
        c.damage(b);
        WriteBytes(path, b);
        SetDistinctState();
        // 5 is neither the default nor the file's 360, so the checks below can tell values taken
        // from the file from values left alone.
        calc.n = calc.i = calc.PV = calc.PMT = calc.FV = 5;
        LoadState();

        EXPECT_EQ(calc.displayDigits, 2);
        EXPECT_EQ(calc.algMode, 0);
        EXPECT_EQ(calc.brightness, 1.0);
        EXPECT_EQ(calc.X, 0);
        EXPECT_EQ(calc.registers[7], 0);
        EXPECT_EQ(calc.Nj[0], 1);
        EXPECT_EQ(calc.programLength, 0);
        EXPECT_EQ(calc.programLine, 0);
        // The garbage case enters neither branch, since nothing definite can be said about n after
        // it.
        if (c.keepsFinancial) {
            EXPECT_EQ(calc.n, 360);
            // The expected 0 also comes from the file: DefaultFile leaves offset 128 at zero, and
            // the 5 set before the load must be gone.
            EXPECT_EQ(calc.i, 0);
        } else if (b.empty() || b.size() == 150) {
            EXPECT_EQ(calc.n, 5) << "n to FV keep their values";
        }
        EXPECT_EQ(ReadBytes(path + ".bad"), b);
        EXPECT_EQ(ReadBytes(path).size(), STATE_FIXED_SIZE);
        // Frees the name for the next case, whose copy would otherwise go to .bad.1 and fail the
        // comparison above.
        fs::remove(path + ".bad");
    }
}

TEST_F(StoreFile, ALongerFileLoadsAndIsKeptAside) {
    Bytes b = DefaultFile();
    PutU32(b, 48, 1);
    // One line needs 660 bytes, so 12 surplus bytes of 0x55 follow the keycode. The program loads,
    // but writing it back gives 660 bytes and drops that tail, which is why the original is kept
    // aside.
    b.resize(660 + 12, 0x55);
    PutU32(b, 656, 3000);
    WriteBytes(path, b);
    LoadState();
    EXPECT_EQ(calc.X, 42);
    ASSERT_EQ(calc.programLength, 1);
    EXPECT_EQ(ProgramKeycode(1), 3000);
    EXPECT_EQ(ReadBytes(path + ".bad"), b);
    EXPECT_EQ(ReadBytes(path).size(), 660u);
}

// A file with all 999 lines loads whole and is written back to the same bytes; a shorter program
// loaded after it leaves nothing of the longer one behind its last line.
TEST_F(StoreFile, AFullProgramLoadsWholeAndAShorterOneAfterIt) {
    Bytes full = DefaultFile();
    PutU32(full, 48, MAX_PROGRAM_LINES);
    full.resize(STATE_FIXED_SIZE + 4 * MAX_PROGRAM_LINES);
    for (int line = 1; line <= MAX_PROGRAM_LINES; ++line)  // GTO steps to lines 000 to 998
        PutU32(full, STATE_FIXED_SIZE + 4 * (line - 1), 30000 + line - 1);
    WriteBytes(path, full);
    LoadState();
    ASSERT_EQ(calc.programLength, MAX_PROGRAM_LINES);
    EXPECT_EQ(ProgramKeycode(1), 30000);
    EXPECT_EQ(ProgramKeycode(500), 30499);
    EXPECT_EQ(ProgramKeycode(MAX_PROGRAM_LINES), 30998);
    EXPECT_EQ(StateImage(), full);
    EXPECT_EQ(ReadBytes(path), full);
    EXPECT_FALSE(fs::exists(path + ".bad"));

    Bytes two = DefaultFile();
    PutU32(two, 48, 2);
    two.resize(STATE_FIXED_SIZE + 8);
    PutU32(two, 656, 3000);
    PutU32(two, 660, 1254);
    WriteBytes(path, two);
    LoadState();
    ASSERT_EQ(calc.programLength, 2);
    EXPECT_EQ(ProgramKeycode(2), 1254);
    // Reads the step array directly, because the lines behind the program's end are what matters
    // here. An ASSERT stops at the first stale line instead of reporting up to 997 of them.
    for (int line = 3; line <= MAX_PROGRAM_LINES; ++line)
        ASSERT_EQ(calc.programSteps[line], 0) << "line " << line;
    EXPECT_EQ(StateImage(), two);
}

TEST_F(StoreFile, ASecondDamagedFileDoesNotReplaceTheFirst) {
    WriteBytes(path, Bytes(10, 1));
    LoadState();
    // The first load has already put a default file at path, so this damages the state a second
    // time while .bad still holds the first file.
    WriteBytes(path, Bytes(20, 2));
    LoadState();
    EXPECT_EQ(ReadBytes(path + ".bad"), Bytes(10, 1));
    EXPECT_EQ(ReadBytes(path + ".bad.1"), Bytes(20, 2));
}

TEST_F(StoreFile, AFailedSaveLeavesThePreviousFile) {
    SetDistinctState();
    ASSERT_TRUE(WriteStateFile());
    Bytes before = ReadBytes(path);

    calc.X = 99;
    // A fourth line makes the new image 672 bytes, longer than each limit below, so every save is
    // cut off: before its first byte, inside the fixed part, or 5 bytes before the end.
    AppendProgramKeycode(3000);
    for (long limit : {0L, 100L, 667L}) {
        SCOPED_TRACE(limit);
        SetStateWriteLimit(limit);  // the disk fills up after this many bytes
        EXPECT_FALSE(WriteStateFile());
        // The save on exit meets the same full disk and must leave the previous file just as
        // intact.
        SaveStateOnExit();
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_TRUE(OtherFiles().empty()) << "no temporary file is left behind";
    }
    SetStateWriteLimit(-1);
    // The failed saves did not spoil the state in memory: once the limit is lifted it is written
    // whole, 656 + 4 * 4 = 672 bytes.
    EXPECT_TRUE(WriteStateFile());
    EXPECT_EQ(ReadBytes(path).size(), 672u);
}

TEST_F(StoreFile, AFileThatCannotBeCreatedIsReportedAndNothingElseChanges) {
    WriteBytes(dir + "/plain", Bytes(3, 7));
    SetStateFilePath(dir + "/plain/velloran150");  // its directory is a file
    EXPECT_FALSE(WriteStateFile());
    LoadState();  // the defaults; no crash
    SaveStateOnExit();
    EXPECT_EQ(calc.displayDigits, 2);
    EXPECT_EQ(ReadBytes(dir + "/plain"), Bytes(3, 7));
}

TEST_F(StoreFile, APathThatIsNoFileIsLeftAlone) {
    fs::create_directory(path);  // a directory where the file should be
    LoadState();
    EXPECT_FALSE(WriteStateFile());
    SaveStateOnExit();
    EXPECT_TRUE(fs::is_directory(path));
    // The directory is not moved aside as .bad either; that treatment is for files that were read
    // and found damaged.
    EXPECT_TRUE(OtherFiles().empty());
}

TEST_F(StoreFile, ASaveThroughALinkKeepsTheLink) {
    std::string target = dir + "/kept";
    WriteBytes(target, DefaultFile());
    SetStateFilePath(dir + "/link");
    ASSERT_EQ(symlink(target.c_str(), (dir + "/link").c_str()), 0);
    LoadState();
    EXPECT_EQ(calc.X, 42);
    calc.X = 7;
    SaveStateOnExit();
    // Renaming a new file over the link's own name would turn the link into a regular file and
    // leave the target with X = 42; both checks are needed to rule that out.
    EXPECT_TRUE(fs::is_symlink(dir + "/link"));
    EXPECT_EQ(F64At(ReadBytes(target), 104), 7);
}

TEST_F(StoreFile, NoStateFileReadsAndWritesNothing) {
    // A valid file with X = 42 lies at the fixture's path, so a load that still read it would give
    // 42 instead of 0, and a save that still wrote it would change the bytes compared at the end.
    WriteBytes(path, DefaultFile());
    SetStateFilePath("");
    calc.X = 5;
    LoadState();
    EXPECT_EQ(calc.X, 0) << "the defaults, not the file";
    calc.X = 6;
    EXPECT_FALSE(WriteStateFile());
    SaveStateOnExit();
    EXPECT_EQ(ReadBytes(path), DefaultFile());
    EXPECT_TRUE(OtherFiles().empty());
}

// The environment is changed for the duration of one test.
class ScopedEnv {
public:
    // A null value removes the variable for the scope. The old value is copied into a string
    // before the change, because setenv may invalidate the pointer that getenv returned.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

private:
    std::string name_, old_;
    // Tells a variable that was not set from one set to an empty value, so the destructor removes
    // the first and restores the second.
    bool had_ = false;
};

TEST_F(StoreFile, TheDefaultFileLiesInTheStateDirectory) {
    // Stays unset for the whole test, since a value from the environment of the test run would
    // name the file itself. The inner blocks undo their own variables before the next one starts.
    ScopedEnv chosen("VELLORAN_STATE", nullptr);
    {
        ScopedEnv xdg("XDG_STATE_HOME", dir.c_str());
        UseDefaultStateFile();
        EXPECT_EQ(StateFilePath(), dir + "/velloran/velloran150");
        LoadState();  // makes the directory
        EXPECT_EQ(ReadBytes(dir + "/velloran/velloran150").size(), STATE_FIXED_SIZE);
    }
    {
        ScopedEnv xdg("XDG_STATE_HOME", "relative/dir");  // not absolute: not used
        // With the relative directory refused, the path is built from HOME and .local/state, so
        // HOME has to point into the test's directory.
        ScopedEnv home("HOME", dir.c_str());
        UseDefaultStateFile();
        EXPECT_EQ(StateFilePath(), dir + "/.local/state/velloran/velloran150");
    }
    {
        // This variable names the file itself, not a directory, so nothing is appended to it.
        ScopedEnv file("VELLORAN_STATE", (dir + "/mine").c_str());
        UseDefaultStateFile();
        EXPECT_EQ(StateFilePath(), dir + "/mine");
    }
}

}  // namespace
