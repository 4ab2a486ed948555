#include "common/log.h"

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

void Log::Progress(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string message = FormatMessage(format, args);
    va_end(args);
    Printf("%s\n", message.c_str());
}

}  // namespace common
