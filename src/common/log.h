#pragma once

// Console output and the single fatal-error path. Everything goes to standard
// output; every message is formatted into a 1024-byte buffer and cut there.

#define MURKEN_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

// Prints the formatted text followed by one newline.
void Log_Printf(const char* format, ...) MURKEN_PRINTF(1, 2);

// Prints the formatted text followed by a newline and an empty line.
void Log_Progress(const char* format, ...) MURKEN_PRINTF(1, 2);

// Prints "ERROR: " and the formatted message as one line, discards any output
// file still being written, and ends the conversion with exit status 1.
[[noreturn]] void Sys_Error(const char* format, ...) MURKEN_PRINTF(1, 2);
