// The page for players: the ten known dumps of the game.

#include "cartridges.h"

namespace web {

const rom::CartridgeTable& Cartridges() {
    return rom::ProductCartridges();
}

}  // namespace web
