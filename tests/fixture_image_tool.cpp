// Writes a fixture image that the test executable converts:
//   murken-fixture-image PATH [IDENTITY [ORDER [CONTENT]]]
// IDENTITY is E0 (the default), E1, J0 or P0; ORDER the way the dump stores
// it: cartridge (the default), swapped16 or reversed32; CONTENT minimal (the
// default: just what a conversion needs) or structured (realistic content
// for every stage). Used by the installation checks and the Windows build's
// checks, which run the converter outside the tests.

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "support/byte_orders.h"
#include "support/game_builder.h"
#include "support/structured_game.h"

namespace {

std::optional<fixture::Identity> IdentityNamed(const std::string& name) {
    for (const fixture::Identity identity : fixture::kIdentities) {
        if (fixture::IdentityName(identity) == name) {
            return identity;
        }
    }
    return std::nullopt;
}

std::optional<StoredOrder> OrderNamed(const std::string& name) {
    for (const StoredOrder order : {StoredOrder::Cartridge, StoredOrder::Swapped16, StoredOrder::Reversed32}) {
        if (OrderName(order) == name) {
            return order;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string identityName = argc > 2 ? argv[2] : "E0";
    const std::string orderName = argc > 3 ? argv[3] : "cartridge";
    const std::string content = argc > 4 ? argv[4] : "minimal";
    const std::optional<fixture::Identity> identity = IdentityNamed(identityName);
    const std::optional<StoredOrder> order = OrderNamed(orderName);
    if (argc < 2 || argc > 5 || !identity || !order || (content != "minimal" && content != "structured")) {
        std::fprintf(stderr, "usage: %s PATH [E0|E1|J0|P0 [cartridge|swapped16|reversed32 [minimal|structured]]]\n",
                     argv[0]);
        return 2;
    }
    fixture::GameContent game =
        content == "minimal" ? fixture::MinimalGame(*identity) : fixture::StructuredGame(fixture::SmallScale());
    game.identity = *identity;
    const Bytes image = StoreInOrder(game.Build().image, *order);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return out ? 0 : 1;
}
