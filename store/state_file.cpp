// The saved machine state: the byte image of the settings, the stack, the financial and storage
// registers and the program, written field by field in little-endian order; its load with the
// checks that keep a damaged file from reaching the engine, the atomic save, the defaults and
// the calculator reset.
#include "store/state_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/calc_state.h"
#include "engine/entry.h"
#include "platform/utf.h"
#include "program/program_memory.h"
#include "store/machine_wiring.h"
#include "store/saved_file.h"

namespace {

constexpr size_t FINANCIAL_OFFSET = 120;                         // n, i, PV, PMT, FV, Nj
constexpr size_t FIVE_REGISTERS_END = FINANCIAL_OFFSET + 5 * 8;  // n, i, PV, PMT, FV
constexpr size_t MAX_STATE_SIZE = STATE_FIXED_SIZE + 4 * MAX_PROGRAM_LINES;

// The state file in use and what this process knows of it.
struct StateFileUse {
    std::string path;                 // "" : no state file
    bool makeDirectory = false;       // the default location: its directory is made when missing
    bool isProtected = false;         // a file that did not load stays as it is: nothing written
    std::string saveProblem;          // why the state is not saved at present, "" when it is
    std::string reportedProblem;      // the last problem written to standard error
    std::vector<uint8_t> savedImage;  // the bytes the file was last given by this process
    bool saveFailed = false;          // the last save at exit did not write the file
    StateLoad lastLoad = StateLoad::NoFile;  // what the last load found
};
StateFileUse stateFile;

ResetFollower resetFollower = nullptr;  // the face's part of a reset

// ------------------------------------------------------------------ the byte image

struct ByteWriter {
    std::vector<uint8_t> bytes;
    void U32(uint32_t v) {
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F64(double v) {
        uint64_t u = std::bit_cast<uint64_t>(v);
        for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<uint8_t>(u >> (8 * k)));
    }
};

struct ByteReader {
    const std::vector<uint8_t>& bytes;
    size_t pos;
    uint32_t U32() {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(bytes[pos + k]) << (8 * k);
        pos += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    double F64() {
        uint64_t u = 0;
        for (int k = 0; k < 8; ++k) u |= static_cast<uint64_t>(bytes[pos + k]) << (8 * k);
        pos += 8;
        return std::bit_cast<double>(u);
    }
};

// The saved fields as the file holds them, checked before any of them reaches the machine.
struct StoredState {
    int32_t prefix, decimalComma, rotated180, entryState, fixFormat, algMode, endMode,
        simpleOddPeriod, mdyDates, displayDigits, programLine, programLength, stackWindowOn;
    double brightness;
    uint32_t displayTextColor, annunciatorColor, infoTextColor;
    double T, Z, Y, X, LSTx;
    double n, i, PV, PMT, FV;
    double Nj[REGISTER_COUNT];
    double registers[REGISTER_COUNT];
    std::vector<Keycode> program;
};

// One field of the fixed part: its bytes in the file, how the machine's value is written, how
// the file's value is read into a StoredState, and how a checked value reaches the machine
// (null: it does not).
struct StateField {
    size_t size;
    void (*write)(ByteWriter& w);
    void (*read)(ByteReader& r, StoredState& s);
    void (*commit)(const StoredState& s);
};

template <auto Machine, auto Stored>
constexpr StateField Int() {
    return {4, [](ByteWriter& w) { w.I32(calc.*Machine); },
            [](ByteReader& r, StoredState& s) { s.*Stored = r.I32(); },
            [](const StoredState& s) { calc.*Machine = s.*Stored; }};
}
template <auto Machine, auto Stored>
constexpr StateField Colour() {
    return {4, [](ByteWriter& w) { w.U32(calc.*Machine); },
            [](ByteReader& r, StoredState& s) { s.*Stored = r.U32(); },
            [](const StoredState& s) { calc.*Machine = s.*Stored; }};
}
template <auto Machine, auto Stored>
constexpr StateField Number() {
    return {8, [](ByteWriter& w) { w.F64(calc.*Machine); },
            [](ByteReader& r, StoredState& s) { s.*Stored = r.F64(); },
            [](const StoredState& s) { calc.*Machine = s.*Stored; }};
}
template <auto Machine, auto Stored>
constexpr StateField Numbers() {
    return {8 * REGISTER_COUNT,
            [](ByteWriter& w) {
                for (double v : calc.*Machine) w.F64(v);
            },
            [](ByteReader& r, StoredState& s) {
                for (double& v : s.*Stored) v = r.F64();
            },
            [](const StoredState& s) {
                for (int k = 0; k < REGISTER_COUNT; ++k) (calc.*Machine)[k] = (s.*Stored)[k];
            }};
}
// Saved but not restored: the program comes back at line 000, its length from its lines.
template <auto Machine, auto Stored>
constexpr StateField SavedInt() {
    return {4, [](ByteWriter& w) { w.I32(calc.*Machine); },
            [](ByteReader& r, StoredState& s) { s.*Stored = r.I32(); }, nullptr};
}
constexpr StateField Reserved() {
    return {4, [](ByteWriter& w) { w.I32(0); }, [](ByteReader& r, StoredState&) { r.I32(); },
            nullptr};
}
// The keyed digits of an entry are not saved: such a state comes back complete.
constexpr StateField EntryStateField() {
    StateField field = Int<&CalcState::entryState, &StoredState::entryState>();
    field.commit = [](const StoredState& s) {
        calc.entryState = s.entryState == Entering ? Complete : s.entryState;
    };
    return field;
}

using C = CalcState;
using S = StoredState;

// clang-format off
// The fixed part of the state file, field by field in stored order (all little-endian).
constexpr StateField STATE_FIELDS[] = {
    // field                                                         offset
    Int<&C::prefix, &S::prefix>(),                                 //   0
    Int<&C::decimalComma, &S::decimalComma>(),                     //   4
    Int<&C::rotated180, &S::rotated180>(),                         //   8
    EntryStateField(),                                             //  12
    Int<&C::fixFormat, &S::fixFormat>(),                           //  16
    Reserved(),                                                    //  20
    Int<&C::algMode, &S::algMode>(),                               //  24
    Int<&C::endMode, &S::endMode>(),                               //  28
    Int<&C::simpleOddPeriod, &S::simpleOddPeriod>(),               //  32
    Int<&C::mdyDates, &S::mdyDates>(),                             //  36
    Int<&C::displayDigits, &S::displayDigits>(),                   //  40
    SavedInt<&C::programLine, &S::programLine>(),                  //  44
    SavedInt<&C::programLength, &S::programLength>(),              //  48
    Int<&C::stackWindowOn, &S::stackWindowOn>(),                   //  52
    Number<&C::brightness, &S::brightness>(),                      //  56
    Colour<&C::displayTextColor, &S::displayTextColor>(),          //  64
    Colour<&C::annunciatorColor, &S::annunciatorColor>(),          //  68
    Colour<&C::infoTextColor, &S::infoTextColor>(),                //  72
    Reserved(),                                                    //  76
    Number<&C::T, &S::T>(),                                        //  80, the stack
    Number<&C::Z, &S::Z>(),                                        //  88
    Number<&C::Y, &S::Y>(),                                        //  96
    Number<&C::X, &S::X>(),                                        // 104
    Number<&C::LSTx, &S::LSTx>(),                                  // 112
    Number<&C::n, &S::n>(),                                        // 120, the financial registers
    Number<&C::i, &S::i>(),                                        // 128
    Number<&C::PV, &S::PV>(),                                      // 136
    Number<&C::PMT, &S::PMT>(),                                    // 144
    Number<&C::FV, &S::FV>(),                                      // 152
    Numbers<&C::Nj, &S::Nj>(),                                     // 160, the cash-flow counts
    Numbers<&C::registers, &S::registers>(),                       // 408, R0 to CF30
};
// clang-format on

// The offset of row `row`; the whole fixed part for the row after the last.
constexpr size_t OffsetOf(size_t row) {
    size_t offset = 0;
    for (size_t k = 0; k < row; ++k) offset += STATE_FIELDS[k].size;
    return offset;
}
static_assert(OffsetOf(std::size(STATE_FIELDS)) == STATE_FIXED_SIZE, "the fields fill 656 bytes");
static_assert(OffsetOf(19) == 80 && OffsetOf(24) == FINANCIAL_OFFSET && OffsetOf(29) == 160 &&
              OffsetOf(30) == 408);

std::vector<uint8_t> EncodeState() {
    ByteWriter w;
    for (const StateField& field : STATE_FIELDS) field.write(w);
    // Program lines 1 to programLength, offset 656.
    for (int line = 1; line <= calc.programLength; ++line) w.I32(calc.programSteps[line]);

    return w.bytes;
}

// The fixed part; the caller has checked that it is all there.
StoredState DecodeFixedPart(const std::vector<uint8_t>& bytes) {
    ByteReader r{bytes, 0};
    StoredState s;
    for (const StateField& field : STATE_FIELDS) field.read(r, s);
    return s;
}

// A value the calculator can hold: 0 or a magnitude from 9.99999999e-100 to 9.999999999e99.
bool IsCalcNumber(double v) {
    double a = std::fabs(v);
    return a == 0 || (a >= CALC_MIN && a <= CALC_MAX);
}

bool IsFlag(int32_t v) { return v == 0 || v == 1; }

// True when every field holds a value the calculator itself could have saved.
bool IsValidState(const StoredState& s) {
    bool settings = s.prefix >= 0 && s.prefix < PREFIX_COUNT && IsFlag(s.decimalComma) &&
                    IsFlag(s.rotated180) && s.entryState >= Entering &&
                    s.entryState <= ErrorShown && IsFlag(s.fixFormat) && IsFlag(s.algMode) &&
                    IsFlag(s.endMode) && IsFlag(s.simpleOddPeriod) && IsFlag(s.mdyDates) &&
                    s.displayDigits >= 0 && s.displayDigits <= 9 && s.programLine >= 0 &&
                    s.programLine <= MAX_PROGRAM_LINES && s.programLength >= 0 &&
                    s.programLength <= MAX_PROGRAM_LINES && IsFlag(s.stackWindowOn) &&
                    std::isfinite(s.brightness) && s.brightness > 0;
    if (!settings) return false;
    for (double v : {s.T, s.Z, s.Y, s.X, s.LSTx, s.n, s.i, s.PV, s.PMT, s.FV})
        if (!IsCalcNumber(v)) return false;
    for (int k = 0; k < REGISTER_COUNT; ++k)
        if (!IsCalcNumber(s.Nj[k]) || !IsCalcNumber(s.registers[k])) return false;
    for (Keycode k : s.program)
        if (!IsValidKeycode(k)) return false;
    return true;
}

void CommitState(const StoredState& s) {
    for (const StateField& field : STATE_FIELDS)
        if (field.commit) field.commit(s);
    // The program comes back whole, at line 000 (programLine is not restored); its keycodes
    // were checked with the rest.
    SetProgramKeycodes(s.program.data(), static_cast<int>(s.program.size()));
}

// ------------------------------------------------------------------ files

enum class ReadResult {
    Loaded,     // the whole state was read and is in the machine
    Oversized,  // loaded, but the file holds more than its program: kept aside as well
    Missing,    // no file
    Damaged,    // a file that does not load
    NotAFile,   // the path names a directory, a device or the like
    Unusable,   // the path cannot even be looked at (too long, no permission, a loop of links)
};

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

ReadResult ReadState(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        bool missing = errno == ENOENT || errno == ENOTDIR;
        return missing ? ReadResult::Missing : ReadResult::Unusable;
    }
    if (!S_ISREG(st.st_mode)) return ReadResult::NotAFile;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ReadResult::Damaged;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return ReadResult::NotAFile;
    }
    // One byte more than the largest state tells a file that is too long.
    std::vector<uint8_t> bytes(MAX_STATE_SIZE + 1);
    size_t size = 0;
    bool readError = false;
    while (size < bytes.size()) {
        ssize_t got = read(fd, bytes.data() + size, bytes.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) readError = true;
        if (got <= 0) break;
        size += static_cast<size_t>(got);
    }
    close(fd);
    if (readError) return ReadResult::Damaged;
    bytes.resize(size);

    // n, i, PV, PMT and FV keep what the file holds of them even when the rest does not load.
    if (size >= FIVE_REGISTERS_END) {
        ByteReader r{bytes, FINANCIAL_OFFSET};
        double five[5];
        for (double& v : five) v = r.F64();
        bool valid = true;
        for (double v : five) valid = valid && IsCalcNumber(v);
        if (valid) {
            calc.n = five[0];
            calc.i = five[1];
            calc.PV = five[2];
            calc.PMT = five[3];
            calc.FV = five[4];
        }
    }
    if (size < STATE_FIXED_SIZE) return ReadResult::Damaged;
    StoredState s = DecodeFixedPart(bytes);
    if (s.programLength < 0 || s.programLength > MAX_PROGRAM_LINES) return ReadResult::Damaged;
    size_t expected = STATE_FIXED_SIZE + 4 * static_cast<size_t>(s.programLength);
    if (size < expected) return ReadResult::Damaged;
    ByteReader r{bytes, STATE_FIXED_SIZE};
    for (int line = 0; line < s.programLength; ++line) s.program.push_back(r.I32());
    if (!IsValidState(s)) return ReadResult::Damaged;
    CommitState(s);
    return size > expected ? ReadResult::Oversized : ReadResult::Loaded;
}

// A path as a message shows it: bytes that could disturb a terminal or hide from a reader are
// escaped, as in the tokens of a script.
std::string Shown(const std::string& path) { return EscapedText(path, 4096); }

// Renames a file that did not load out of the way, to the first free name of FILE.bad,
// FILE.bad.1 ... FILE.bad.9 (the last is replaced when all are taken).
bool KeepAside(const std::string& path, const char* why) {
    for (int k = 0; k <= 9; ++k) {
        // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) about "." + to_string(k).
        std::string name = path + ".bad";
        if (k) name += '.' + std::to_string(k);
        if (k < 9 && Exists(name)) continue;
        if (rename(path.c_str(), name.c_str()) != 0) return false;  // errno tells why
        std::fprintf(stderr, "velloran: the state file %s %s; it is kept as %s\n",
                     Shown(path).c_str(), why, Shown(name).c_str());
        return true;
    }
    return false;
}

// Records why the state is not saved ("" once it is again) and tells standard error each new
// reason once, so that a save retried after every change does not repeat it.
void SetSaveProblem(const std::string& problem) {
    stateFile.saveProblem = problem;
    if (problem.empty() || problem == stateFile.reportedProblem) return;
    stateFile.reportedProblem = problem;
    std::fprintf(stderr, "velloran: %s\n", problem.c_str());
}

// The path stays as it is for the rest of the run: nothing is written there.
void Protect(const std::string& problem) {
    stateFile.isProtected = true;
    SetSaveProblem(problem + "; no state is saved there");
}

}  // namespace

StateLoad LastStateLoad() { return stateFile.lastLoad; }

void SetStateFilePath(const std::string& path) {
    stateFile.path = path;
    stateFile.makeDirectory = false;
    stateFile.isProtected = false;
    stateFile.saveFailed = false;
    stateFile.saveProblem.clear();
    stateFile.reportedProblem.clear();
    stateFile.savedImage.clear();
}

void UseDefaultStateFile() {
    const char* chosen = std::getenv("VELLORAN_STATE");
    if (chosen && *chosen) {
        SetStateFilePath(chosen);
        return;
    }
    std::string base;
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* user = getpwuid(getuid());
            home = user ? user->pw_dir : nullptr;
        }
        if (!home || !*home) {
            SetStateFilePath("");
            return;
        }
        base = std::string(home) + "/.local/state";
    }
    SetStateFilePath(base + "/velloran/" + STATE_FILE_NAME);
    stateFile.makeDirectory = true;
}

std::string StateFilePath() { return stateFile.path; }

void SetStateWriteLimit(long bytes) { SetSaveWriteLimit(bytes); }

bool ReadStateFile() {
    if (stateFile.path.empty()) return false;
    const ResolvedTarget target = ResolveOwnLinks(stateFile.path);
    if (!target.refused.empty() || target.tooManyLinks) return false;
    ReadResult result = ReadState(target.path);
    return result == ReadResult::Loaded || result == ReadResult::Oversized;
}

std::vector<uint8_t> StateImage() {
    if (calc.entryState != Entering) return EncodeState();
    // The digits being keyed are not part of the file: the image holds the number as ENTER
    // would complete it, and the machine goes on keying as it was.
    const CalcNumber x = calc.X;
    const int32_t entryState = calc.entryState, prefix = calc.prefix;
    const Flag overflow = calc.overflowFlag;
    TerminateEntry(false);
    std::vector<uint8_t> image = EncodeState();
    calc.X = x;
    calc.entryState = entryState;
    calc.prefix = prefix;
    calc.overflowFlag = overflow;
    return image;
}

bool WriteStateImage(const std::vector<uint8_t>& image) {
    if (stateFile.path.empty() || stateFile.isProtected) return false;
    const ResolvedTarget target = ResolveOwnLinks(stateFile.path);
    const std::string& path = target.tooManyLinks ? stateFile.path : target.path;
    if (!target.refused.empty()) {
        Protect("the state file " + Shown(target.refused) + " has become a link of another user");
        return false;
    }
    if (!SaveFile(stateFile.path, image, stateFile.makeDirectory)) {
        SetSaveProblem("the state cannot be saved as " + Shown(path) + ": " + std::strerror(errno));
        return false;
    }
    stateFile.savedImage = image;
    SetSaveProblem("");
    return true;
}

bool WriteStateFile() { return WriteStateImage(EncodeState()); }

bool IsSavedStateImage(const std::vector<uint8_t>& image) {
    return !stateFile.savedImage.empty() && image == stateFile.savedImage;
}

bool StateSavesPossible() { return !stateFile.path.empty() && !stateFile.isProtected; }

std::string StateSaveProblem() { return stateFile.saveProblem; }

void LoadState() { WriteStateImage(LoadStateUnwritten()); }

std::vector<uint8_t> LoadStateUnwritten() {
    ClearProgram();
    bool loaded = false;
    stateFile.lastLoad = StateLoad::NoFile;
    if (!stateFile.path.empty()) {
        const ResolvedTarget target = ResolveOwnLinks(stateFile.path);
        const std::string& path = target.tooManyLinks ? stateFile.path : target.path;
        const std::string& refused = target.refused;
        ReadResult result = !refused.empty()      ? ReadResult::NotAFile
                            : target.tooManyLinks ? ReadResult::Unusable
                                                  : ReadState(path);
        const int why = target.tooManyLinks ? ELOOP : errno;
        loaded = result == ReadResult::Loaded || result == ReadResult::Oversized;
        stateFile.lastLoad = result == ReadResult::Loaded      ? StateLoad::Loaded
                             : result == ReadResult::Oversized ? StateLoad::LoadedOversized
                             : result == ReadResult::Missing   ? StateLoad::NoFile
                                                               : StateLoad::NotLoaded;
        bool keepAside = result == ReadResult::Damaged || result == ReadResult::Oversized;
        const std::string what =
            result == ReadResult::Oversized ? "holds more than its program" : "did not load";
        if (!refused.empty()) {
            Protect("the state file " + Shown(refused) +
                    " is a symbolic link that belongs to another user; it is not followed");
        } else if (result == ReadResult::NotAFile) {
            Protect(Shown(path) + " is not a regular file");
        } else if (result == ReadResult::Unusable) {
            Protect("the state file " + Shown(path) + " cannot be used: " + std::strerror(why));
        } else if (keepAside && !KeepAside(path, what.c_str())) {
            Protect("the state file " + Shown(path) + " " + what + " and cannot be kept aside (" +
                    std::strerror(errno) + "); it is left as it is");
        }
    }
    if (!loaded) ResetMachineState();
    std::vector<uint8_t> image = EncodeState();
    GoToLine(0);
    FinishOperation(LiftEnabled);
    return image;
}

void SaveStateOnExit() {
    stateFile.saveFailed = false;
    if (stateFile.path.empty()) return;
    if (stateFile.isProtected) {
        stateFile.saveFailed = true;  // told at the start
        return;
    }
    if (!WriteStateFile()) {
        stateFile.saveFailed = true;
        std::fprintf(stderr, "velloran: the state could not be saved; %s is kept as it was\n",
                     Shown(stateFile.path).c_str());
    }
}

bool StateSaveFailed() { return stateFile.saveFailed; }

void ResetTransientFlags() {
    calc.lastKeyWasF = 0;
    calc.singleStep = 0;
    calc.sstSaved = 0;
    calc.programMode = 0;
    calc.startNewEntry = 1;
    calc.registerDot = 0;
    calc.runActive = 0;
    calc.lastKeyWasFinancial = 0;
    calc.screen = FaceScreen;
    calc.solverGuess = 0.0;
    calc.algPendingOp = AlgNone;
    calc.algKeyedOp = AlgNone;
}

void SetDefaultSettings() {
    calc.prefix = PrefixNone;
    calc.decimalComma = 0;
    calc.rotated180 = 0;
    calc.entryState = Complete;
    calc.fixFormat = 1;
    calc.algMode = 0;
    calc.endMode = 1;
    calc.simpleOddPeriod = 1;
    calc.mdyDates = 1;
    calc.displayDigits = 2;
    calc.programLine = 0;
    calc.stackWindowOn = 0;
    calc.brightness = 1.0;
    calc.displayTextColor = Rgb(0, 0, 0);
    calc.annunciatorColor = Rgb(128, 128, 128);
    calc.infoTextColor = Rgb(128, 128, 128);
}

void ResetMachineState() {
    ResetTransientFlags();
    SetDefaultSettings();
    ClearRegisters();
    ClearStack();
    ClearProgram();
}

void ResetCalculator() {
    ResetMachineState();
    WriteStateFile();
    GoToLine(calc.programLine);
    if (resetFollower) resetFollower();
}

ResetFollower SetResetFollower(ResetFollower follow) {
    ResetFollower previous = resetFollower;
    resetFollower = follow;
    return previous;
}
