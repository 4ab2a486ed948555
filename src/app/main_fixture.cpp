// The test build of the converter: the same in every way, except that it
// also accepts the four synthetic fixture images of the end-to-end tests.

#include "app/program_entry.h"

namespace app {

const rom::CartridgeTable& ProgramCartridges() {
    return rom::FixtureCartridges();
}

}  // namespace app
