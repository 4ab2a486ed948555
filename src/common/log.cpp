#include "common/log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "common/message.h"

namespace common {

void StandardOutput::Write(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void StandardError::Write(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void Log::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = FormatMessage(format, args);
    va_end(args);
    line += '\n';
    sink_.Write(line);
}

// What Printf("%s\n", message) prints, without formatting the message a
// second time: the message and its newline, cut to 1023 characters, then
// the line's own newline.
void Log::Progress(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string lines = FormatMessage(format, args);
    va_end(args);
    lines += '\n';
    lines.resize(std::min(lines.size(), kMaxMessageLength));
    lines += '\n';
    sink_.Write(lines);
}

}  // namespace common
