/*
 * Loads fixture images as the command line does, and prepares conversion inputs that read Content
 * files from the source tree.
 */
#include "support/in_process.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "common/input_file.h"

// iwad_ is built from cartridge_, which works because cartridge_ is declared first and so is
// initialised first.
LoadedGame::LoadedGame(const Bytes& image, const rom::CartridgeTable& table)
    : cartridge_(std::make_shared<const rom::Cartridge>(rom::LoadCartridge(image, table))),
      iwad_(std::make_shared<const rom::EmbeddedIwad>(cartridge_)) {}

std::vector<uint8_t> ReadSourceContent(const std::string& path) {
    return common::ReadInputFile((std::filesystem::path(MURKEN_CONTENT_DIR).parent_path() / path).string());
}

app::ConversionInput FixtureConversion(const Bytes& image, unsigned jobs, app::ContentReader readContent) {
    app::ConversionInput input;
    input.romFile = image;
    input.cartridges = &rom::FixtureCartridges();
    input.readContent = std::move(readContent);
    input.jobs = jobs;
    return input;
}
