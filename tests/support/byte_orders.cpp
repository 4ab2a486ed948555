/*
 * Builds the bytes a dump of each stored order would hold, and gives each order its name;
 * StoreInOrder copies the image and reverses each 2- or 4-byte group in place.
 */
#include "support/byte_orders.h"

#include <algorithm>
#include <cstddef>

Bytes StoreInOrder(const Bytes& cartridge, StoredOrder order) {
    Bytes out = cartridge;
    const size_t unit = order == StoredOrder::Swapped16 ? 2 : order == StoredOrder::Reversed32 ? 4 : 1;
    // Bytes after the last whole unit keep their place: 7 bytes in Reversed32 leave bytes 4 to 6
    // unchanged.
    for (size_t i = 0; unit > 1 && i + unit <= out.size(); i += unit) {
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(i + unit));
    }
    return out;
}

std::string OrderName(StoredOrder order) {
    switch (order) {
        case StoredOrder::Cartridge: return "cartridge";
        case StoredOrder::Swapped16: return "swapped16";
        default: return "reversed32";
    }
}
