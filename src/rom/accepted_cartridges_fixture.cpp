// The test build of the converter: the same in every way, except that it
// also accepts the four synthetic fixture images of the end-to-end tests.

#include "rom/accepted_cartridges.h"

namespace rom {

const CartridgeTable& AcceptedCartridges() {
    return FixtureCartridges();
}

}  // namespace rom
