// The state file loader on any bytes: the file loads, or it is refused and kept aside whole; it
// never crashes, a loaded state satisfies the machine's invariants, and the file written back
// after the load loads again to the same bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "fuzz/invariants.h"
#include "machine/machine.h"
#include "program/program_memory.h"
#include "store/state_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string directory;

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void RemoveDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In memory where there is such a file system: every load writes the file back with fsync.
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/velloran_fuzz_state_XXXXXX"
                                                        : "/tmp/velloran_fuzz_state_XXXXXX";
    if (!mkdtemp(pattern.data())) FuzzFailure("no temporary directory");
    directory = pattern;
    std::atexit(RemoveDirectory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = directory + "/velloran150";
    const std::string aside = path + ".bad";
    std::remove(aside.c_str());
    const Bytes input(data, data + size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    SetStateFilePath(path);
    MachineAccess().ResetToDefaults();

    // First the reading alone: what it loads must be a machine the calculator could be.
    const bool loaded = ReadStateFile();
    if (loaded) CheckMachineInvariants("read");
    GoToLine(0);

    // Then the start: the file is loaded or kept aside unchanged, and a whole file written.
    MachineAccess().ResetToDefaults();
    LoadState();
    CheckMachineInvariants("load");
    const size_t expectedSize =
        loaded ? STATE_FIXED_SIZE + 4 * static_cast<size_t>(calc.programLength) : size_t{0};
    if (!loaded || size != expectedSize) {
        if (!Exists(aside)) FuzzFailure("a file that did not load whole was not kept aside");
        if (ReadBytes(aside) != input) FuzzFailure("the file kept aside differs from the input");
    } else if (Exists(aside)) {
        FuzzFailure("a file that loaded whole was kept aside");
    }
    const Bytes written = ReadBytes(path);
    if (written.size() != STATE_FIXED_SIZE + 4 * static_cast<size_t>(calc.programLength))
        FuzzFailure("the file written back holds %zu bytes for %d lines", written.size(),
                    calc.programLength);

    // What was written loads again, to the same bytes.
    MachineAccess().ResetToDefaults();
    if (!ReadStateFile()) FuzzFailure("the file written back does not load");
    GoToLine(0);
    CheckMachineInvariants("reload");
    if (StateImage() != written) FuzzFailure("the file written back loads to another state");
    SetStateFilePath("");
    return 0;
}
