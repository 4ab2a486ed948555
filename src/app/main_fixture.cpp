// The test build of the converter: the same in every way, except that it
// also accepts the four synthetic fixture images of the end-to-end tests.

#include "app/command_line.h"
#include "app/conversion.h"

int main(int argc, char** argv) {
    app::UseOneHeapForEveryThread();
    return app::RunCommandLine(argc, argv, rom::FixtureCartridges());
}
