// Placeholder platform so that every module links while the platform layer is written; the
// canvas and backend files replace this one.
#include "platform/platform.h"

// Answers the platform calls with fixed values or no action, except that a headless WindowOpen
// sends MsgCreate and HeadlessSend passes messages straight to the stored procedure. The lock is
// recursive, so a thread that holds it may take it again.
std::recursive_mutex& CalcLock() {
    static std::recursive_mutex lock;
    return lock;
}
void PlatformSetTimer(int, int) {}
void PlatformKillTimer(int) {}
void PlatformSleep(int) {}
void PlatformRepaint() {}
void PlatformRequestClose() {}
static WindowProcedure windowProc = nullptr;
bool WindowOpen(WindowProcedure procedure, bool headless, int, bool) {
    windowProc = procedure;
    if (!headless) return false;
    // Runs before WindowOpen returns and without a null check, so a headless open needs a real
    // procedure.
    procedure(MsgCreate, 0, 0, 0);
    return true;
}
int WindowRunLoop() { return 0; }
void WindowInvalidate() {}
void WindowSetRepaintHook(void (*)()) {}
void WindowSetKeyHook(bool (*)(const char*, int&, int&)) {}
void WindowSetCommandHook(bool (*)(int)) {}
void WindowSetIcon(const Image*) {}
void HeadlessSend(int code, int x, int y, int timerId) {
    // A message sent before the first WindowOpen is dropped.
    if (windowProc) windowProc(code, x, y, timerId);
}
void HeadlessAdvance(int) {}
int HeadlessNextTimerDue() { return -1; }
bool HeadlessTimerArmed(int) { return false; }
bool HeadlessCloseRequested() { return false; }
bool ClipboardSetText(const std::u16string&) { return false; }
bool ClipboardGetText(std::u16string&) { return false; }
bool OpenHelpViewer(const std::string&) { return false; }
bool AcquireSingleInstance() { return true; }
