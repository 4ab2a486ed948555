#pragma once

// The one way a conversion fails. Every check that refuses its input throws
// an Error whose text is the message the command line prints after
// "ERROR: "; the stages write nothing outside their own return values, so
// nothing needs to be undone. Running out of memory surfaces as
// std::bad_alloc and is reported with kOutOfMemory.

#include <stdexcept>
#include <string>
#include <utility>

// The printf checks of the compiler. mingw's plain "printf" stands for
// Microsoft's printf, which knows no %zu; the C library the converter is
// linked with there is mingw's own C99 printf, whose format mingw names.
#ifdef __MINGW_PRINTF_FORMAT
#define MURKEN_PRINTF(fmt, args) __attribute__((format(__MINGW_PRINTF_FORMAT, fmt, args)))
#else
#define MURKEN_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#endif

namespace common {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure on a file that the system refused: besides the message, the
// path the system was given and the system's own words for why ("No such
// file or directory"), which the command line shows on standard error.
class FileError : public Error {
public:
    FileError(const std::string& message, std::string path, std::string reason)
        : Error(message), path_(std::move(path)), reason_(std::move(reason)) {}
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

inline constexpr const char* kOutOfMemory = "Mem_Alloc: Out of memory";

// Throws an Error with the message formatted the printf way; like every
// console message it is cut to 1023 characters.
[[noreturn]] void Fail(const char* format, ...) MURKEN_PRINTF(1, 2);

// Throws a FileError: the system refused `path` for `reason`.
[[noreturn]] void FailOnFile(const std::string& path, const std::string& reason, const char* format, ...)
    MURKEN_PRINTF(3, 4);

}  // namespace common
