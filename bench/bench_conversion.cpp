/*
 * Builds a conversion input from an image file, the fixture cartridges and a job count, then
 * converts it into the current directory as the command line does.
 */
#include "bench_conversion.h"

#include "cli/output_files.h"
#include "common/heap.h"
#include "common/input_file.h"
#include "common/log.h"
#include "rom/cartridge_table.h"

void ConvertLikeTheCommandLine(const std::filesystem::path& image, unsigned jobs) {
    common::TuneTheHeap();
    common::DiscardedMessages sink;
    common::Log log(sink);
    // The same log is passed for both log arguments of the output call.
    cli::ConvertIntoDirectory(BenchConversion(image, jobs), cli::OutputDirectory::Current(), {log, log});
}

app::ConversionInput BenchConversion(const std::filesystem::path& image, unsigned jobs) {
    app::ConversionInput input;
    input.romFile = common::ReadInputFile(image.string());
    input.cartridges = &rom::FixtureCartridges();
    input.jobs = jobs;
    return input;
}
