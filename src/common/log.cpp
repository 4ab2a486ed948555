#include "common/log.h"

#include <cstdarg>
#include <cstdio>

#include "common/fatal.h"
#include "common/file.h"

namespace {

constexpr int kMessageBufferSize = 1024;

struct MessageBuffer {
    char text[kMessageBufferSize];
};

MessageBuffer FormatMessage(const char* format, va_list args) {
    MessageBuffer buffer;
    std::vsnprintf(buffer.text, sizeof buffer.text, format, args);
    return buffer;
}

void PrintLine(const char* text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
}

}  // namespace

void Log_Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const MessageBuffer message = FormatMessage(format, args);
    va_end(args);
    PrintLine(message.text);
}

void Log_Progress(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const MessageBuffer message = FormatMessage(format, args);
    va_end(args);
    Log_Printf("%s\n", message.text);
}

void Sys_Error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const MessageBuffer message = FormatMessage(format, args);
    va_end(args);
    Log_Printf("ERROR: %s", message.text);
    std::fflush(stdout);
    File_DiscardUnfinished();
    Sys_Terminate(message.text);
}
