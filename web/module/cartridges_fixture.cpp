// The page the tests drive: also the four synthetic fixture images.

#include "cartridges.h"

namespace web {

const rom::CartridgeTable& Cartridges() {
    return rom::FixtureCartridges();
}

}  // namespace web
