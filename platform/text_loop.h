// The event loop of a face drawn as text in a terminal: no window and no surface to show, only
// the terminal's input to watch beside the timers and the requests of other threads. Behind the
// same window calls as the other backends, so the engine's timers, waits, repaints and close
// requests work unchanged.
#pragma once

#include "platform/platform.h"

// The input can be read, or the terminal's size may have changed: the face reads what is there
// without waiting.
constexpr int MsgInput = 32800;  // beyond the window messages of platform.h
// A second start on the same state file asks for the calculator: a terminal has no window to
// raise, so the face shows it another way.
constexpr int MsgRaiseRequest = 32801;

// Opens the text loop on inputFd: the procedure of the face installed (WindowSetFace) gets
// MsgCreate and the first MsgPaint, then, from
// WindowRunLoop, MsgInput, MsgTimer (ticks of timers started from any thread, on the loop's
// thread), MsgPaint (after WindowInvalidate or a worker's PlatformRepaint: the face draws on the
// loop's thread only) and last MsgDestroy, after which WindowRunLoop returns. SIGINT, SIGTERM and
// SIGHUP, and the input closing (a terminal hung up), end the loop as a close request does;
// SIGWINCH brings MsgInput; a raise request of a second start brings MsgRaiseRequest. These signals
// are blocked in the calling thread, and so in every thread it starts afterwards, and are taken
// only while the loop waits; the handlers and the mask in place before are put back when the loop
// ends.
bool TextLoopOpen(int inputFd);
