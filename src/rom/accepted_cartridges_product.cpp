// The converter for players: the ten known dumps of the game.

#include "rom/accepted_cartridges.h"

namespace rom {

const CartridgeTable& AcceptedCartridges() {
    return ProductCartridges();
}

}  // namespace rom
