// murken-bench-image half|full [path]: writes the benchmark image of that
// size, by default where the conversion benchmark looks for it.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>

#include "bench_image.h"

int main(int argc, char** argv) {
    const std::string_view name = argc > 1 ? argv[1] : "";
    if (name != "half" && name != "full") {
        std::fprintf(stderr, "usage: murken-bench-image half|full [path]\n");
        return 2;
    }
    const BenchImageSize size = name == "full" ? BenchImageSize::Full : BenchImageSize::Half;
    const std::filesystem::path path = argc > 2 ? std::filesystem::path(argv[2]) : BenchImagePath(size);
    try {
        WriteBenchImage(size, path);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "murken-bench-image: %s\n", error.what());
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}
