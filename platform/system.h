// The narrow system interface of the layers below the faces: window timers, waits, the worker's
// repaint and the close request. engine/calc_state.h, finance/calendar.cpp (its wait),
// run/runner.cpp and machine/worker.cpp (the runs' timers and repaints) and
// dispatch/keyboard.cpp (the OFF key) include it, as platform.h does. It is the same under every
// window backend, so none of them knows which one runs it.

#pragma once

// Window timers by id. Any thread may start or stop them; ticks arrive on the window thread as
// timer messages. Starting a running timer restarts it.
void PlatformSetTimer(int id, int periodMs);
void PlatformKillTimer(int id);

// A wait of the calling thread. Headless it passes on the virtual clock and returns at once.
void PlatformSleep(int ms);

// Repaints the current screen into the window surface from any thread (a worker's repaint);
// the window thread presents it. The face's repaint (WindowFace) takes the machine's guard:
// the caller must not hold it.
void PlatformRepaint();

// Asks the window to close, as the OFF key does; the destroy message then saves the state.
void PlatformRequestClose();
