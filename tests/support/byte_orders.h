#pragma once

#include <string>

#include "support/bytes.h"

// The three ways cartridge dumps are stored, with their customary names.
enum class StoredOrder { Cartridge, Swapped16, Reversed32 };

// The image as a dump of that kind holds it.
Bytes StoreInOrder(const Bytes& cartridge, StoredOrder order);
std::string OrderName(StoredOrder order);
