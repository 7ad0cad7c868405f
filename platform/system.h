// The narrow system interface the engine may use: the state guard, window timers, waits, the
// worker's repaint and the close request. It is the same under the SDL window and headless, so
// the engine never knows which one runs it.
#pragma once

#include <mutex>

// Guards the machine state (and the canvas it is painted into) between the window thread and
// the one worker thread. The window thread holds it while it handles a message; a worker holds
// it for one step at a time and never across a wait, so touches and timer ticks get through.
std::recursive_mutex& CalcLock();

// Window timers by id. Any thread may start or stop them; ticks arrive on the window thread as
// timer messages. Starting a running timer restarts it.
void PlatformSetTimer(int id, int periodMs);
void PlatformKillTimer(int id);

// A wait of the calling thread. Headless it passes on the virtual clock and returns at once.
void PlatformSleep(int ms);

// Repaints the current screen into the window surface from any thread (a worker's repaint);
// the window thread presents it. The caller holds CalcLock.
void PlatformRepaint();

// Asks the window to close, as the OFF key does; the destroy message then saves the state.
void PlatformRequestClose();
