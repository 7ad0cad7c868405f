// The whole machine state as one block of bytes, to be put back exactly: the saved settings,
// stack, registers and program, and the working state besides (the number being keyed, the
// pending prefix and its details, the stack lift, the display line, program mode, the
// program's current line and the screen shown). Undo keeps these. What belongs to a face alone
// (the key under the pointer, colours derived from the brightness) and to a run in progress is
// not in it. The caller holds the machine's guard.
#pragma once

#include <cstdint>
#include <vector>

using MachineSnapshot = std::vector<uint8_t>;

MachineSnapshot TakeSnapshot();
// Puts the snapshot's state in the machine. Answers false, changing nothing, for bytes that
// are not a snapshot of this build. faceLookChanged tells the caller that the face's turn,
// brightness or colours differ from before, so that the face draws itself anew.
bool RestoreSnapshot(const MachineSnapshot& snapshot, bool& faceLookChanged);
