/*
 * Times sound::DecodeVadpcmFrame over a whole encoded wave, one frame at a time into a single
 * output buffer, for 22050 samples and for 1 Mi samples. The input is built once: a tone with
 * deterministic noise, encoded with an order-two predictor book. The decoder state starts fresh on
 * every pass.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sound/sn64_bank.h"
#include "sound/vadpcm.h"
#include "support/sound_builder.h"

namespace {

// A second of a tone with some noise, encoded as a game wave would be.
void BM_VadpcmDecode(benchmark::State& state) {
    const size_t count = static_cast<size_t>(state.range(0));
    std::vector<int16_t> pcm = fixture::SineWave(count, 73.3, 12000);
    for (size_t i = 0; i < count; ++i) {
        // The added noise is (i * 7919) % 601 - 300, from -300 to 300: at i = 1 it is 106 - 300 =
        // -194.
        pcm[i] = static_cast<int16_t>(pcm[i] + static_cast<int>((i * 7919) % 601) - 300);
    }
    const fixture::VadpcmBook book = fixture::OrderTwoBook(1.9, -0.95);
    const Bytes frames = fixture::VadpcmEncode(pcm, book);
    sound::PredictorBook predictors{};
    std::copy(book.begin(), book.end(), predictors.begin());
    // The output has room for the samples of every whole stored frame.
    std::vector<int16_t> out(frames.size() / sound::kVadpcmFrameSize * sound::kVadpcmFrameSamples);
    for (auto _ : state) {
        // A fresh state on each pass makes every iteration decode from the same starting history.
        sound::VadpcmState decoder{};
        // Frame f reads the fixed-size span at f times the frame size and writes its samples at f
        // times the samples per frame.
        for (size_t f = 0; f * sound::kVadpcmFrameSize < frames.size(); ++f) {
            sound::DecodeVadpcmFrame(
                std::span(frames).subspan(f * sound::kVadpcmFrameSize).first<sound::kVadpcmFrameSize>(), predictors,
                decoder, std::span(out).subspan(f * sound::kVadpcmFrameSamples).first<sound::kVadpcmFrameSamples>());
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Items are decoded samples, and the label says so in the report.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
    state.SetLabel("items = samples");
}
BENCHMARK(BM_VadpcmDecode)->Arg(22050)->Arg(1 << 20);

}  // namespace
