// Inside the platform layer: what a window backend provides, and the state every backend
// shares (the face's hooks of WindowSetFace). window.cpp sends each window call to the backend
// that is open; with no window open the headless one serves.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

struct WindowBackend {
    bool (*open)(int scale, bool portrait);  // makes the window; the caller then sends MsgCreate
    void (*show)();                          // shows it: the first MsgPaint
    int (*runLoop)();
    void (*invalidate)();
    void (*setTimer)(int id, int periodMs);
    void (*killTimer)(int id);
    void (*sleep)(int ms);
    void (*repaint)();
    void (*requestClose)();
    bool (*clipboardSet)(const std::u16string& text);
    bool (*clipboardGet)(std::u16string& text);
    void (*iconChanged)();  // WindowIcon() was replaced
};

extern const WindowBackend HEADLESS_BACKEND;
extern const WindowBackend SDL_BACKEND;
extern const WindowBackend WEB_BACKEND;   // the page's canvas, in the browser build only
extern const WindowBackend TEXT_BACKEND;  // text_loop.cpp

// WindowOpen with the backend given: makes it the open one, sends MsgCreate, then shows it. On
// false the headless backend serves again.
bool OpenBackend(const WindowBackend& backend, int scale, bool portrait);
// A backend's open says why it failed (WindowOpenFailure then gives it).
void SetWindowOpenFailure(std::string why);
// The desktop window's title bar shows title (nothing when no window is open).
void SdlShowTitle(const std::string& title);
// The desktop window's panel beside the face: its width, and its picture for the frame being
// shown.
void SdlSetPanelWidth(int facePixels);
void SdlShowPanel(const Image& panel);
// The page's title in the browser build.
void WebShowTitle(const std::string& title);
// From WatchTerminationRequests until StopWatchingTerminationRequests a thread sleeps on the
// pipe the termination signals write to and calls notify (on that thread) for each request,
// also for one that came before it started.
void WatchTerminationRequests(void (*notify)());
void StopWatchingTerminationRequests();

// The face's hooks as WindowSetFace installed them last (all null before), for a backend to call
// at once: a copy, so that a face installed meanwhile changes nothing of a call under way.
WindowFace InstalledFace();
// Hands a message to the face's procedure on the calling thread (nothing when none is set).
void DeliverMessage(int code, int x, int y, int timerId);

// Delivery on the caller's thread for the backends without a loop of their own (headless, the
// web page), in inline_delivery.cpp. InlineOpen starts a new window; destroyed, called after its
// destroy message, lets the backend drop its timers. InlineDeliver hands one message over
// (nothing once destroyed) and, when no message is in hand after it, carries out a close asked
// for meanwhile and turns pending invalidations into one MsgPaint.
void InlineOpen(void (*destroyed)());
void InlineDeliver(int code, int x, int y, int timerId);
void InlineFlushPaint();
void InlineInvalidate();
void InlineRequestClose();
bool InlineMessageInHand();
bool InlineCloseRequested();
bool InlineDestroyed();
// The icon given with WindowSetIcon, or null. Read on the window thread.
const Image* WindowIcon();

// The in-memory clipboard of the headless window.
bool MemoryClipboardSet(const std::u16string& text);
bool MemoryClipboardGet(std::u16string& text);

// True once for each request of a second start to raise the window (single_instance.cpp), for
// a caller that polls; the desktop window is woken by WatchRaiseRequests instead.
bool SingleInstanceRaiseRequested();
// From WatchRaiseRequests until StopWatchingRaiseRequests a thread sleeps on the raise socket
// and calls raise (on that thread) for every request that arrives. Nothing without the lock.
void WatchRaiseRequests(void (*raise)());
void StopWatchingRaiseRequests();
// The single-instance lock of a state file in a given directory, as AcquireSingleInstance takes
// it in the runtime directory: the lock files, and the socket a second start writes to (a
// window's only: a script takes the lock without one, and a second start on its file does not
// ask it to raise anything).
struct InstanceLock {
    std::vector<int> lockFiles;
    std::vector<std::string> lockPaths;
    int raiseSocket = -1;
    std::string socketPath;
    std::string directory;
};
InstanceClaim AcquireInstanceLock(const std::string& directory, const std::string& stateFile,
                                  InstanceLock& lock, bool window = true,
                                  std::string* problem = nullptr);
bool InstanceRaiseRequested(InstanceLock& lock);
// Removes the lock's files and lets it go.
void ReleaseInstanceLock(InstanceLock& lock);
// The first of candidates that is a private directory of the user's (its own, not a link, mode
// 0700 or stricter), made first when missing if make is set. note tells why the ones passed
// over were; false when none will do.
struct RuntimeCandidate {
    std::string path;
    bool make;
};
bool ChooseRuntimeDirectory(const std::vector<RuntimeCandidate>& candidates, std::string& directory,
                            std::string& note);

// The desktop window's presentation: the surface turned 90 degrees clockwise (unless portrait)
// and scaled. A window pixel gives the surface pixel shown there; false outside the surface.
bool WindowPointToSurface(int windowX, int windowY, int scale, bool portrait, int& x, int& y);
// The window pixel at the top-left of the square that shows surface pixel (x, y).
void SurfacePointToWindow(int x, int y, int scale, bool portrait, int& windowX, int& windowY);
