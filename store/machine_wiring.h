// The machine's wiring of the store, included by machine/ alone (the layer check keeps it so)
// and by the tests: a face lends its follower of a reset once, through MachineSetFace, and the
// machine hands it on.
#pragma once

// The face's part of a reset: its layout, fonts and face picture made again for the default
// settings (unturned, brightness 1.0). The store knows nothing of the face; with no follower a
// reset changes only the machine state. Answers the follower it replaces.
using ResetFollower = void (*)();
ResetFollower SetResetFollower(ResetFollower follow);
