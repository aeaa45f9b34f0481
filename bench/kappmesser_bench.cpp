// The byte work of Kappmesser's edits on the longest music that loads whole (671,088 frames),
// beside a plain copy of the same 16,777,200 bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <vector>

#include "common/image_layout.hpp"
#include "edit/edits.hpp"

namespace {

using duver::WorkingMusic;

constexpr int64_t kFrames = 671088;
constexpr size_t kBytes = static_cast<size_t>(kFrames * duver::kFrameSize);
constexpr int kIterations = 60;

// Music as it stands after loading: in the 16 MiB buffer with its untouched room to grow,
// every frame with a volume.
WorkingMusic loaded_music() {
    WorkingMusic music;
    music.bytes.reserve(static_cast<size_t>(2 * duver::kImageSize));
    music.bytes.resize(kBytes);
    for (size_t i = 0; i < kBytes; ++i) music.bytes[i] = static_cast<uint8_t>((i * 13 + i / 25 * 7) % 251 + 1);
    for (size_t i = duver::kVolumeByte; i < kBytes; i += duver::kFrameSize) music.bytes[i] |= 0x0C;
    music.frames = static_cast<float>(kFrames);
    return music;
}

void Memcpy(benchmark::State& state) {
    std::vector<uint8_t> from(kBytes, 1), to(kBytes, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}
BENCHMARK(Memcpy)->Iterations(kIterations)->Unit(benchmark::kMillisecond);

// Filling 16,777,200 bytes of memory the process has not touched yet: the floor of every edit
// that makes the music longer by that much, as the system has to supply each new page. The
// block is as large as the music's buffer, which the allocator always maps afresh.
void FillFreshMemory(benchmark::State& state) {
    std::optional<std::vector<uint8_t>> fresh;
    for (auto _ : state) {
        state.PauseTiming();
        fresh.reset();
        fresh.emplace();
        fresh->reserve(static_cast<size_t>(2 * duver::kImageSize));
        state.ResumeTiming();
        fresh->resize(kBytes, 0);
        benchmark::DoNotOptimize(fresh->data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}
BENCHMARK(FillFreshMemory)->Iterations(kIterations)->Unit(benchmark::kMillisecond);

// Runs an edit on a fresh copy of the loaded music each time; making the copy and freeing it
// are not timed. The iterations are fixed: a cut from the start takes almost no time, and the
// untimed copy would otherwise be repeated until the timed part adds up.
template <typename Edit>
void run_edit(benchmark::State& state, Edit edit) {
    const WorkingMusic original = loaded_music();
    for (auto _ : state) {
        state.PauseTiming();
        WorkingMusic music;
        music.bytes.reserve(original.bytes.capacity());
        music.bytes = original.bytes;
        music.frames = original.frames;
        state.ResumeTiming();
        edit(music);
        benchmark::DoNotOptimize(music.bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

void CutStartFrames(benchmark::State& state) {
    run_edit(state, [&](WorkingMusic& m) { duver::remove_last_frames(m, state.range(0)); });
}
void CutEndFrames(benchmark::State& state) {
    run_edit(state, [&](WorkingMusic& m) { duver::remove_first_frames(m, state.range(0)); });
}
void NormaliseVolume(benchmark::State& state) {
    run_edit(state, [](WorkingMusic& m) { duver::set_every_volume(m, duver::kLoudest); });
}
void SetVolume(benchmark::State& state) {
    run_edit(state, [](WorkingMusic& m) { duver::set_every_volume(m, 7); });
}
void FadeIn(benchmark::State& state) {
    run_edit(state, [&](WorkingMusic& m) { duver::fade_in_frames(m, state.range(0)); });
}
void FadeOut(benchmark::State& state) {
    run_edit(state, [&](WorkingMusic& m) { duver::fade_out_frames(m, state.range(0)); });
}
void InsertSilenceBefore(benchmark::State& state) {
    run_edit(state, [&](WorkingMusic& m) { duver::append_silence(m, state.range(0)); });
}
void InsertSilenceAfter(benchmark::State& state) {
    run_edit(state, [&](WorkingMusic& m) { duver::prepend_silence(m, state.range(0)); });
}

// Cuts of one frame (the end cut moves every other byte) and of all frames but one; fades over
// every frame but the reference; silence of one frame and of a whole longest music.
BENCHMARK(CutStartFrames)->Arg(1)->Arg(kFrames - 1)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(CutEndFrames)->Arg(1)->Arg(kFrames - 1)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(NormaliseVolume)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(SetVolume)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(FadeIn)->Arg(kFrames - 1)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(FadeOut)->Arg(kFrames - 1)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(InsertSilenceBefore)->Arg(1)->Arg(kFrames)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(InsertSilenceAfter)->Arg(1)->Arg(kFrames)->Iterations(kIterations)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
