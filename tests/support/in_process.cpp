#include "support/in_process.h"

LoadedGame::LoadedGame(const Bytes& image, const std::string& fileName)
    : cartridge_(std::make_unique<rom::Cartridge>(rom::LoadCartridge(image, fileName, rom::FixtureCartridges()))),
      iwad_(std::make_unique<rom::EmbeddedIwad>(*cartridge_)) {}
