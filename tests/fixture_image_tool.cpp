// Writes a minimal fixture image that the test executable converts:
//   murken-fixture-image path [E0|E1|J0|P0]
// Used by the installation checks, which run the converter outside the tests.

#include <cstdio>
#include <fstream>
#include <string>

#include "support/game_builder.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s path [E0|E1|J0|P0]\n", argv[0]);
        return 2;
    }
    const std::string wanted = argc > 2 ? argv[2] : "E0";
    for (const fixture::Identity identity : fixture::kIdentities) {
        if (fixture::IdentityName(identity) == wanted) {
            const Bytes image = fixture::MinimalGame(identity).Build().image;
            std::ofstream out(argv[1], std::ios::binary);
            out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
            return out ? 0 : 1;
        }
    }
    std::fprintf(stderr, "unknown identity %s\n", wanted.c_str());
    return 2;
}
