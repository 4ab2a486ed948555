#pragma once

// Runs stages of the converter inside the test process. Fatal errors arrive
// as FatalError exceptions (the tests link the throwing variant).

#include <string>

#include "common/fatal.h"
#include "support/rom_builder.h"
#include "support/run_converter.h"

// Writes the image into a scratch directory under `fileName`, resets every
// program-wide table and runs Rom_Open on it.
class LoadedRom {
public:
    explicit LoadedRom(const Bytes& image, const std::string& fileName = "rom.z64");
    const ScratchDir& dir() const { return dir_; }

private:
    ScratchDir dir_;
};

// The message of the FatalError that `action` throws, or "" when it returns.
template <typename Action>
std::string FatalMessageOf(Action&& action) {
    try {
        action();
    } catch (const FatalError& error) {
        return error.what();
    }
    return "";
}
