// The in-memory clipboard of the headless window.
#include <mutex>

#include "platform/backend.h"

namespace {

// Holds one UTF-16 text under a mutex, so that threads may set and read it.
std::mutex clipboardLock;
std::u16string clipboardText;

}  // namespace

bool MemoryClipboardSet(const std::u16string& text) {
    std::lock_guard<std::mutex> guard(clipboardLock);
    clipboardText = text;
    return true;
}

bool MemoryClipboardGet(std::u16string& text) {
    std::lock_guard<std::mutex> guard(clipboardLock);
    // Empty text counts as no text; the caller's string is left as it was.
    if (clipboardText.empty()) return false;
    text = clipboardText;
    return true;
}
