#include "support/in_process.h"

LoadedGame::LoadedGame(const Bytes& image, const std::string& fileName, const rom::CartridgeTable& table)
    : cartridge_(std::make_unique<rom::Cartridge>(rom::LoadCartridge(image, fileName, table))),
      iwad_(std::make_unique<rom::EmbeddedIwad>(*cartridge_)) {}
