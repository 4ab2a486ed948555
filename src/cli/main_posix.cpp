// The converter's entry point on POSIX systems: the arguments are UTF-8
// already. Each executable links the cartridges it accepts
// (rom/accepted_cartridges.h).

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "common/heap.h"
#include "rom/accepted_cartridges.h"

int main(int argc, char** argv) {
    common::TuneTheHeap();
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return cli::RunCommandLine(arguments, rom::AcceptedCartridges());
}
