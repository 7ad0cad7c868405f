// The panels beside the face in the desktop window: the tape (Ctrl+T), the amortization
// schedule (Ctrl+A) and the cash-flow diagram (Ctrl+D). One is shown at a time; the window grows
// by its width. Each is drawn from the machine state when the window is drawn, in the face's
// colours at its brightness, at the surface's scale.
#pragma once

#include "platform/platform.h"

enum PanelKind : int { NoPanel = 0, TapePanel = 1, SchedulePanel = 2, DiagramPanel = 3 };

constexpr int PANEL_WIDTH = 270;  // face pixels

// Shows the panel, or closes it when it is the one shown; on the window thread.
void TogglePanel(PanelKind kind);
PanelKind ShownPanel();
void ClosePanel();
// The diagram panel shows the TVM registers or the cash flows; Ctrl+D again while it is shown
// turns from one to the other, a third time closes it.
int ShownDiagramKind();

// Under the machine's guard: the shown panel's picture for a window height of height face
// pixels (as the window shows it, unturned), or null when none is shown.
ImagePtr PaintPanel(int height);
