#pragma once

// The module's table of accepted dumps: the product's in one flavour of the
// page, the test build's in the other (cartridges_product.cpp,
// cartridges_fixture.cpp), as the two executables have theirs.

#include "rom/cartridge_table.h"

namespace web {

const rom::CartridgeTable& Cartridges();

}  // namespace web
