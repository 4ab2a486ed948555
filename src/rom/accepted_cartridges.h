#pragma once

// The dumps a converter accepts, chosen when it is linked: the product (the
// executable for players and the page's module) links
// accepted_cartridges_product.cpp, the ten known dumps of the game; the test
// builds link accepted_cartridges_fixture.cpp, which also holds the four
// synthetic fixture images of the end-to-end tests.

#include "rom/cartridge_table.h"

namespace rom {

const CartridgeTable& AcceptedCartridges();

}  // namespace rom
