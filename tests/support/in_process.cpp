#include "support/in_process.h"

#include <vector>

LoadedGame::LoadedGame(const Bytes& image, const std::string& fileName, const rom::CartridgeTable& table)
    : cartridge_(std::make_unique<rom::Cartridge>(rom::LoadCartridge(image, fileName, table))),
      iwad_(std::make_unique<rom::EmbeddedIwad>(*cartridge_)) {}

Bytes Joined(const common::FileContents& file) {
    Bytes bytes;
    for (const std::vector<uint8_t>& piece : file.pieces) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    return bytes;
}
