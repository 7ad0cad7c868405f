// The batch mode's token reader on any script: read from an argument and from a file the same
// tokens come out, none holding a blank or a comment; each is either a step the face can take
// (a key of the table, a point of the surface, the keys of a number) or refused with a
// message that shows every byte printable and names the token's number.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/keyboard.h"
#include "face/script_tokens.h"
#include "fuzz/invariants.h"
#include "platform/platform.h"

namespace {

std::vector<std::string> TokensOf(ScriptSource source) {
    std::vector<std::string> tokens;
    std::string token;
    while (NextScriptToken(source, token)) tokens.push_back(token);
    if (source.failed) FuzzFailure("reading the script failed");
    return tokens;
}

void CheckStep(const std::string& token, const ScriptStep& step) {
    switch (step.action) {
    case ScriptAction::Tap:
    case ScriptAction::Touch:
        if (step.key < 0 || step.key >= KEY_COUNT)
            FuzzFailure("token '%s' taps key %d", token.c_str(), step.key);
        break;
    case ScriptAction::TapPoint:
        if (step.x < 0 || step.y < 0 || step.x >= SURFACE_WIDTH || step.y >= SURFACE_HEIGHT)
            FuzzFailure("token '%s' taps (%d, %d)", token.c_str(), step.x, step.y);
        break;
    case ScriptAction::Number:
        for (char c : token)
            if (NumberKeyIndex(c) < 0) FuzzFailure("number token '%s'", token.c_str());
        break;
    case ScriptAction::NumberText: {
        // Keyed (always in program mode) or pasted, never a key outside the table.
        std::vector<int> keys;
        for (bool programMode : {false, true}) {
            if (!NumberTokenKeys(token, programMode, keys)) {
                if (programMode) FuzzFailure("number token '%s' has no keys", token.c_str());
                continue;
            }
            for (int key : keys)
                if (key < 0 || key >= KEY_COUNT)
                    FuzzFailure("number token '%s' keys %d", token.c_str(), key);
        }
        break;
    }
    case ScriptAction::Lift: break;
    }
}

// The message is safe to print on a terminal: no control or escape bytes, and it names the
// token's number.
void CheckMessage(const std::string& message, size_t number) {
    for (unsigned char c : message)
        if (c < 0x20 || c == 0x7F) FuzzFailure("the message shows the byte 0x%02x as it is", c);
    if (message.find("(token " + std::to_string(number) + ")") == std::string::npos)
        FuzzFailure("the message does not name token %zu: %s", number, message.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);

    ScriptSource fromArgument;
    fromArgument.arguments.push_back(script);
    const std::vector<std::string> tokens = TokensOf(fromArgument);

    const int fd = memfd_create("velloran_script", MFD_CLOEXEC);
    if (fd < 0) FuzzFailure("no memory file");
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size))
        FuzzFailure("the memory file took less");
    lseek(fd, 0, SEEK_SET);
    ScriptSource fromFile;
    fromFile.fd = fd;
    const std::vector<std::string> fileTokens = TokensOf(fromFile);
    close(fd);
    if (fileTokens != tokens)
        FuzzFailure("%zu tokens from the argument, %zu from a file", tokens.size(),
                    fileTokens.size());

    for (size_t k = 0; k < tokens.size(); ++k) {
        const std::string& token = tokens[k];
        if (token.empty()) FuzzFailure("an empty token");
        for (char c : token)
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' ||
                c == '#')
                FuzzFailure("token %zu holds the byte 0x%02x", k + 1, c);
        ScriptStep step;
        if (ReadScriptToken(token, step)) {
            CheckStep(token, step);
        } else {
            CheckMessage(UnknownTokenMessage(token, k + 1), k + 1);
        }
    }
    return 0;
}
