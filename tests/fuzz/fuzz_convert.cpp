// A whole conversion of an image in memory, without writing the output
// files, on two threads: the stages' failures meet the pool's hand-over of
// results and its clean-up of the tasks still queued or running. The input
// is read as FuzzConversion (fuzz/load_game.h) reads it.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "app/conversion.h"
#include "common/error.h"
#include "common/log.h"
#include "fuzz/load_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    app::ConversionInput conversion = FuzzConversion(data, size);
    conversion.jobs = 2;
    common::CollectingLog messages;
    try {
        app::ConvertInMemory(std::move(conversion), messages.log());
    } catch (const common::Error&) {
    }
    return 0;
}
