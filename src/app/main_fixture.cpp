// The test build of the converter: the same in every way, except that it
// also accepts the four synthetic fixture images of the end-to-end tests.

#include "app/command_line.h"
#include "common/heap.h"

int main(int argc, char** argv) {
    common::TuneTheHeap();
    return app::RunCommandLine(argc, argv, rom::FixtureCartridges());
}
