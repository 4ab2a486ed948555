// The converter: accepts the ten known dumps of the game.

#include "app/program_entry.h"

namespace app {

const rom::CartridgeTable& ProgramCartridges() {
    return rom::ProductCartridges();
}

}  // namespace app
