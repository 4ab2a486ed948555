#pragma once

// The dumps an executable accepts, chosen when it is built: the product
// (the executable for players and the page's module) accepts the ten known
// dumps of the game; the test flavour also the four synthetic fixture images
// of the end-to-end tests. CMake's murken_accepts() makes the choice for
// each executable, defining MURKEN_ACCEPTS_FIXTURES for the test flavour and
// linking the fixture table into it alone. Only the entry points include
// this header.

#include "rom/cartridge_table.h"

namespace rom {

inline const CartridgeTable& AcceptedCartridges() {
#ifdef MURKEN_ACCEPTS_FIXTURES
    return FixtureCartridges();
#else
    return ProductCartridges();
#endif
}

}  // namespace rom
