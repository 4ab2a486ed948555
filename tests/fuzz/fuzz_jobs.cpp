// The same image converted with one job and with three, in memory: both
// runs must end alike, with the same messages, and the same bytes of both
// files, or the same "ERROR: " line after the same messages. The input is
// read as FuzzConversion (fuzz/load_game.h) reads it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/conversion.h"
#include "app/failure_report.h"
#include "common/log.h"
#include "fuzz/load_game.h"
#include "support/in_process.h"

namespace {

struct Outcome {
    bool converted = false;
    std::string console;  // ending with the "ERROR: " line after a failure
    Bytes iwad;
    Bytes soundFont;

    bool operator==(const Outcome&) const = default;
};

Outcome ConvertWithJobs(const uint8_t* data, size_t size, unsigned jobs) {
    app::ConversionInput conversion = FuzzConversion(data, size);
    conversion.jobs = jobs;
    common::CollectingLog messages;
    Outcome outcome;
    try {
        const app::FilesInMemory files = app::ConvertInMemory(std::move(conversion), messages.log());
        outcome.converted = true;
        outcome.iwad = files.iwad.Joined();
        outcome.soundFont = files.soundFont.Joined();
    } catch (...) {
        app::PrintCurrentFailure(messages.log());
    }
    outcome.console = messages.text();
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Outcome one = ConvertWithJobs(data, size, 1);
    const Outcome three = ConvertWithJobs(data, size, 3);
    if (one != three) {
        std::fprintf(stderr, "one job and three differ: %s / %s, %zu / %zu bytes of messages\n",
                     one.converted ? "converted" : "failed", three.converted ? "converted" : "failed",
                     one.console.size(), three.console.size());
        std::abort();
    }
    return 0;
}
