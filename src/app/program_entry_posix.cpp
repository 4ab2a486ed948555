/*
 * POSIX entry point: tunes the heap, then hands the arguments, without the program name, to the
 * command line.
 */
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program_entry.h"
#include "common/heap.h"

int main(int argc, char** argv) {
    common::TuneTheHeap();
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return app::RunCommandLine(arguments, app::ProgramCartridges());
}
