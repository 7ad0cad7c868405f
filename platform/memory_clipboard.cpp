// The in-memory clipboard of the headless window.
#include <mutex>

#include "platform/backend.h"

namespace {

struct MemoryClipboard {
    std::mutex lock;
    std::u16string text;
};
MemoryClipboard clipboard;

}  // namespace

bool MemoryClipboardSet(const std::u16string& text) {
    std::lock_guard<std::mutex> guard(clipboard.lock);
    clipboard.text = text;
    return true;
}

bool MemoryClipboardGet(std::u16string& text) {
    std::lock_guard<std::mutex> guard(clipboard.lock);
    // An empty text counts as no text: the answer is false and the caller's string stays as it
    // was, even right after an empty string was set.
    if (clipboard.text.empty()) return false;
    text = clipboard.text;
    return true;
}
