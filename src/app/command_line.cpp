/*
 * Converts the ROM named by argv[1], writes both output files into the current directory, and
 * prints progress and errors on standard output.
 */
#include "app/command_line.h"

#include <new>
#include <stdexcept>
#include <string>

#include "app/conversion.h"
#include "common/error.h"
#include "common/input_file.h"
#include "common/log.h"

namespace app {

int RunCommandLine(int argc, char** argv, const rom::CartridgeTable& cartridges) {
    common::StandardOutput console;
    common::Log log(console);
    if (argc < 2) {
        log.Printf("Provide the location of the Murken Rom as a command line parameter.");
        // With no ROM given, only the usage line is printed and the exit status is still 0.
        return 0;
    }
    try {
        ConversionInput input;
        input.romPath = argv[1];
        input.romFile = common::ReadInputFile(input.romPath);
        input.cartridges = &cartridges;
        const ConvertedFiles files = Convert(std::move(input), log);
        WriteOutputs(files, ".", log);
        return 0;
    } catch (const common::Error& error) {
        log.Printf("ERROR: %s", error.what());
    } catch (const std::bad_alloc&) {
        log.Printf("ERROR: %s", common::kOutOfMemory);
    } catch (const std::length_error&) {
        log.Printf("ERROR: %s", common::kOutOfMemory);
    }
    return 1;
}

}  // namespace app
