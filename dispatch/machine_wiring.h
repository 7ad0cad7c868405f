// The machine's wiring of the dispatch, included by machine/ alone (the layer check keeps it
// so): a face lends its commands once, through MachineSetFace, and the machine hands them on.
#pragma once

// What the face lends the dispatch: its own command g RCL (the register windows, drawn by the
// face), and what it does after the state's look has changed (dispatch/service_commands.h):
// after the turn (its geometry, fonts and a repaint) and after a brightness step (its palettes
// rebuilt). Until they are lent, g RCL only drops its prefix and the look changes on the state
// alone.
struct FaceCommands {
    void (*toggleRegisterScreen)();  // g RCL
    void (*followRotation)();        // after 12 RCL g f
    void (*followBrightness)();      // after 12 RCL g + and -
};
void SetFaceCommands(const FaceCommands& commands);
