#pragma once

// How a fatal error ends the conversion once its message is printed. The
// converter exits with status 1; the tests and fuzz targets link a version
// that throws FatalError instead, so one process can survive many failures.

#include <stdexcept>
#include <string>

class FatalError : public std::runtime_error {
public:
    explicit FatalError(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] void Sys_Terminate(const char* message);
