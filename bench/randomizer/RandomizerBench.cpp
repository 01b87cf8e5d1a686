// Draws of the randomizer one at a time and in bulk, against std::mt19937 giving the same outputs.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "YRandomizer.h"
#include "YRandomizerVectorBatches.h"

namespace {

constexpr std::size_t kCount = 1 << 20;

void BM_StdMt19937Raw(benchmark::State& state) {
    std::mt19937 engine(1234);
    std::vector<std::uint32_t> out(kCount);
    for (auto _ : state) {
        for (std::uint32_t& u : out) u = engine();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kCount));
}

void BM_RandomizerRaw(benchmark::State& state) {
    YRandomizer rnd(1234);
    std::vector<std::uint32_t> out(kCount);
    const bool bulk = state.range(0) != 0;
    for (auto _ : state) {
        if (bulk) {
            rnd.raw(out.data(), out.size());
        } else {
            for (std::uint32_t& u : out) u = rnd.raw();
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kCount));
}

void BM_RandomizerDiscard(benchmark::State& state) {
    YRandomizer rnd(1234);
    for (auto _ : state) {
        rnd.discard(kCount);
        benchmark::DoNotOptimize(rnd.raw());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kCount));
}

// What vector(Normalize, Spherical) did on std::mt19937: the reference for the vector draws.
Yvec3<float> stdVector(std::mt19937& engine) {
    Yvec3<float> v;
    do {
        v.z = 2.0f * (static_cast<float>(engine()) * 0x1p-32f) - 1.0f;
        v.y = 2.0f * (static_cast<float>(engine()) * 0x1p-32f) - 1.0f;
        v.x = 2.0f * (static_cast<float>(engine()) * 0x1p-32f) - 1.0f;
    } while (v.length2() > 1.0f);
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) return Yvec3<float>(1.0f, 0.0f, 0.0f);
    return v.normalize();
}

void BM_StdMt19937Vectors(benchmark::State& state) {
    std::mt19937 engine(1234);
    std::vector<Yvec3<float>> out(kCount);
    for (auto _ : state) {
        for (Yvec3<float>& v : out) v = stdVector(engine);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kCount));
}

void BM_RandomizerVectors(benchmark::State& state) {
    YRandomizer rnd(1234);
    std::vector<Yvec3<float>> out(kCount);
    const bool bulk = state.range(0) != 0;
    for (auto _ : state) {
        if (bulk) {
            rnd.vectors(out.data(), out.size(), YRandomizer::Normalize, YRandomizer::Spherical);
        } else {
            for (Yvec3<float>& v : out) v = rnd.vector(YRandomizer::Normalize, YRandomizer::Spherical);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kCount));
}

// Making a batch, timing either the engine's steps through it (the serial share of parallel
// vector draws) or the making of its pieces' vectors (parallel work, here on one thread).
void BM_BatchMake(benchmark::State& state) {
    YRandomizer rnd(1234);
    YRandomizerVectorBatches batches(rnd, YRandomizer::Normalize, YRandomizer::Spherical);
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    const bool timePieces = state.range(1) != 0;
    std::size_t slot = 0;
    for (auto _ : state) {
        if (timePieces) state.PauseTiming();
        batches.prepare(slot, count);
        if (timePieces) {
            state.ResumeTiming();
        } else {
            state.PauseTiming();
        }
        for (std::size_t p = 0; p < batches.pieces(slot); ++p) batches.makePiece(slot, p);
        if (!timePieces) state.ResumeTiming();
        slot = 1 - slot;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(count));
}

// A first batch, storage included, and its pieces: what a call's first block waits for.
void BM_BatchFirst(benchmark::State& state) {
    YRandomizer rnd(1234);
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        YRandomizerVectorBatches batches(rnd, YRandomizer::Normalize, YRandomizer::Spherical);
        batches.prepare(0, count);
        for (std::size_t p = 0; p < batches.pieces(0); ++p) batches.makePiece(0, p);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(count));
}

// The parallel share, on one thread: reading a batch as interpolation does, 11 vectors a strand.
void BM_BatchRead(benchmark::State& state) {
    YRandomizer rnd(1234);
    YRandomizerVectorBatches batches(rnd, YRandomizer::Normalize, YRandomizer::Spherical);
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    batches.prepare(0, count);
    for (std::size_t p = 0; p < batches.pieces(0); ++p) batches.makePiece(0, p);
    std::vector<Yvec3<float>> out(count);
    for (auto _ : state) {
        for (std::size_t first = 0; first + 11 <= count; first += 11)
            batches.vectors(0, first, 11, out.data() + first);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(count));
}

}  // namespace

BENCHMARK(BM_StdMt19937Raw);
BENCHMARK(BM_RandomizerRaw)->Arg(0)->Arg(1);
BENCHMARK(BM_RandomizerDiscard);
BENCHMARK(BM_StdMt19937Vectors);
BENCHMARK(BM_RandomizerVectors)->Arg(0)->Arg(1);
BENCHMARK(BM_BatchMake)->ArgsProduct({{1 << 14, 11 << 15, 11 << 17}, {0, 1}});
BENCHMARK(BM_BatchFirst)->Arg(11 << 15)->Arg(11 << 17);
BENCHMARK(BM_BatchRead)->Arg(1 << 14)->Arg(11 << 15)->Arg(11 << 17);

BENCHMARK_MAIN();
