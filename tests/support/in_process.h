#pragma once

// Runs stages of the converter inside the test process, on values built by
// the test: a loaded cartridge and its embedded IWAD, or a sound image; and
// reads what they return.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/content_reader.h"
#include "app/conversion.h"
#include "common/error.h"
#include "common/output_sink.h"
#include "common/log.h"
#include "rom/cartridge.h"
#include "rom/iwad.h"
#include "support/bytes.h"
#include "support/rom_builder.h"
#include "support/run_converter.h"

// A fixture image loaded as the command line loads it (with the fixture
// cartridge table), with its embedded IWAD, and a log that collects the
// progress messages.
class LoadedGame {
public:
    explicit LoadedGame(const Bytes& image, const rom::CartridgeTable& table = rom::FixtureCartridges());

    const rom::Cartridge& cartridge() const { return *cartridge_; }
    const rom::EmbeddedIwad& iwad() const { return *iwad_; }
    const std::shared_ptr<const rom::EmbeddedIwad>& sharedIwad() const { return iwad_; }
    common::Log& log() { return messages_.log(); }
    const std::string& messages() const { return messages_.text(); }

private:
    std::shared_ptr<const rom::Cartridge> cartridge_;
    std::shared_ptr<const rom::EmbeddedIwad> iwad_;
    common::CollectingLog messages_;
};

// The message of the common::Error that `action` throws, or "" when it returns.
template <typename Action>
std::string FatalMessageOf(Action&& action) {
    try {
        action();
    } catch (const common::Error& error) {
        return error.what();
    }
    return "";
}

// A Content file of the source tree, by the name the converter asks for
// ("Content/<name>"), as app::ContentReader reads one.
std::vector<uint8_t> ReadSourceContent(const std::string& path);

// A conversion of a fixture image as the test executable runs it (with the
// fixture cartridge table) on `jobs` threads, with
// the source tree's Content files unless `readContent` reads others.
app::ConversionInput FixtureConversion(const Bytes& image, unsigned jobs,
                                       app::ContentReader readContent = ReadSourceContent);


// A log whose messages stay out of the test's output.
using QuietLog = common::CollectingLog;
