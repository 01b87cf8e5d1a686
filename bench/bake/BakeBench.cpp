// Frames of a 1M-point animated mesh attribute written to and read from a bake file with each codec,
// against raw zlib (compress2/uncompress at the default level) and raw blosc (level 9, byte shuffle,
// 4-byte items) on the same frame bytes. Throughput counts the frame bytes (12 MB per frame).
#include <benchmark/benchmark.h>
#include <blosc.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Ybake/Scene.h"
#include "Ybake/StreamFile.h"

using namespace Ybake;

namespace {

constexpr std::uint32_t kPoints = 1000000;

// The scene, its one animated attribute and its take, shared by the benchmarks as the source of
// frame bytes. `points` locates the attribute's data inside a frame, so it belongs with this
// scene's frames only.
struct MeshScene {
    Scene scene{"bench"};
    TypedDataAttr<Yvec3<float>>* points = nullptr;
    Take* take = nullptr;
    explicit MeshScene(std::uint32_t frames) {
        scene.beginDataDescription();
        Node* n = new Node(scene, nullptr, "mesh", "shape", 0, nullptr);
        MeshAttr* m = MeshAttr::create(n, "geometry", "g", 0, nullptr);
        points = TypedDataAttr<Yvec3<float>>::create(m, "points", "p", kPoints, AttrFlags::Animated, nullptr);
        scene.endDataDescription();
        // The 1 given after the scene is the number BM_BakeRead later passes to `find`. For 50
        // frames the times are 1, 50 and 1 at FPS24, while the frame indices used for writing run
        // from 0 to 49.
        take = Take::createAnimTake(scene, 1, MayaTime(1.0, MayaTime::FPS24), MayaTime(double(frames), MayaTime::FPS24),
                                    MayaTime(1.0, MayaTime::FPS24));
    }
    // A rippling grid: smooth in space and time, as baked meshes are.
    void fill(Frame& f, std::uint32_t frame) const {
        // The frame is begun with this scene before the address of its points is taken.
        f.beginWrite(&scene, AccessAnimated);
        auto* p = reinterpret_cast<float*>(points->address(f));
        for (std::uint32_t i = 0; i < kPoints; ++i) {
            // The million points form a 1000 by 1000 grid: point 12345 has column 345 and row 12,
            // so x is 3.45 and z is 0.12.
            const float x = float(i % 1000) * 0.01f, z = float(i / 1000) * 0.01f;
            p[3 * i] = x;
            // Only the height depends on the frame number, which shifts the ripple's phase by 0.05
            // per frame; x and z repeat exactly.
            p[3 * i + 1] = 0.1f * std::sin(x * 3.0f + 0.05f * float(frame)) * std::cos(z * 2.0f);
            p[3 * i + 2] = z;
        }
    }
};

// The process id keeps benchmark processes running at the same time from writing to one another's
// file.
std::string tempPath() { return "/tmp/bake-bench." + std::to_string(getpid()) + ".bake"; }

void BM_BakeWrite(benchmark::State& state) {
    const std::uint32_t codec = static_cast<std::uint32_t>(state.range(0));
    const std::uint32_t frames = static_cast<std::uint32_t>(state.range(1));
    MeshScene ms(frames);
    Frame f;
    // Filled once, outside the timed loop, so the sines are not measured. Every index then gets
    // the same bytes, unlike in BM_BakeRead, where each frame is filled anew.
    ms.fill(f, 0);
    const std::string path = tempPath();
    for (auto _ : state) {
        // A new stream per iteration puts opening and finishing the file into the measured time
        // along with the frames.
        StreamFile sf;
        sf.writeBegin(path, &ms.scene, nullptr);
        // The codec is chosen after `writeBegin` and before the first frame is written.
        sf.setFrameCodecID(codec, FrameCodec::Encode);
        for (std::uint32_t i = 0; i < frames; ++i) sf.writeFrame(&f, i, ms.take);
        sf.writeEnd();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(frames) * f.getFrameSize());
    std::remove(path.c_str());
}

void BM_BakeRead(benchmark::State& state) {
    const std::uint32_t codec = static_cast<std::uint32_t>(state.range(0));
    const std::uint32_t frames = static_cast<std::uint32_t>(state.range(1));
    MeshScene ms(frames);
    const std::string path = tempPath();
    {
        // Writing the input is not timed. The block ends the writer and its frame before the same
        // path is opened for reading.
        Frame f;
        StreamFile sf;
        sf.writeBegin(path, &ms.scene, nullptr);
        sf.setFrameCodecID(codec, FrameCodec::Encode);
        for (std::uint32_t i = 0; i < frames; ++i) {
            ms.fill(f, i);
            sf.writeFrame(&f, i, ms.take);
        }
        sf.writeEnd();
    }
    Scene in;
    StreamFile sf;
    sf.readBegin(path, &in, nullptr);
    // The take comes from the scene that was read, not from `ms`, because `in` has its own
    // objects; it can be looked up only after `readBegin`.
    const Take* take = in.getTakes().find(1);
    Frame f;
    for (auto _ : state)
        for (std::uint32_t i = 0; i < frames; ++i) benchmark::DoNotOptimize(sf.readFrame(&f, i, take));
    // The size is asked for after the loop, when `f` has held a frame that was read; before that
    // it is a fresh object.
    state.SetBytesProcessed(state.iterations() * std::int64_t(frames) * f.getFrameSize());
    sf.readEnd();
    std::remove(path.c_str());
}

void BM_RawZlib(benchmark::State& state) {
    const std::uint32_t frames = static_cast<std::uint32_t>(state.range(0));
    MeshScene ms(1);
    Frame f;
    ms.fill(f, 0);
    // `compressBound` gives the largest size zlib can need for this input, so the output buffer
    // suffices even for data that does not shrink.
    std::vector<unsigned char> out(compressBound(f.getFrameSize())), back(f.getFrameSize());
    for (auto _ : state)
        for (std::uint32_t i = 0; i < frames; ++i) {
            // zlib takes the buffer's capacity in this variable and overwrites it with the length
            // produced, so it is set again for every frame; `m` works the same way.
            uLongf n = out.size();
            compress2(out.data(), &n, f.getData(), f.getFrameSize(), Z_DEFAULT_COMPRESSION);
            uLongf m = back.size();
            uncompress(back.data(), &m, out.data(), n);
        }
    // Each pass both compresses and restores a frame, but its bytes count once, so the rate is
    // that of the round trip.
    state.SetBytesProcessed(state.iterations() * std::int64_t(frames) * f.getFrameSize());
}

void BM_RawBlosc(benchmark::State& state) {
    const std::uint32_t frames = static_cast<std::uint32_t>(state.range(0));
    MeshScene ms(1);
    Frame f;
    ms.fill(f, 0);
    blosc_init();
    // Blosc gets four threads here, whereas the zlib baseline runs on the calling thread alone;
    // keep this in mind when comparing the two.
    blosc_set_nthreads(4);
    // Blosc may add up to BLOSC_MAX_OVERHEAD bytes to data it cannot shrink, hence the larger
    // output buffer.
    std::vector<unsigned char> out(f.getFrameSize() + BLOSC_MAX_OVERHEAD), back(f.getFrameSize());
    for (auto _ : state)
        for (std::uint32_t i = 0; i < frames; ++i) {
            const int n = blosc_compress(9, 1, 4, f.getFrameSize(), f.getData(), out.data(), out.size());
            blosc_decompress(out.data(), back.data(), back.size());
            benchmark::DoNotOptimize(n);
        }
    state.SetBytesProcessed(state.iterations() * std::int64_t(frames) * f.getFrameSize());
    blosc_destroy();
}

// The same as a bake file does with its frames, without the file's structure: blosc, then the bytes
// written to a file and read back, so that the codec's cost and the disk's are both in the baseline.
void BM_RawBloscFile(benchmark::State& state) {
    const std::uint32_t frames = static_cast<std::uint32_t>(state.range(0));
    MeshScene ms(1);
    Frame f;
    ms.fill(f, 0);
    blosc_init();
    blosc_set_nthreads(4);
    std::vector<unsigned char> out(f.getFrameSize() + BLOSC_MAX_OVERHEAD), back(f.getFrameSize());
    const std::string path = tempPath();
    for (auto _ : state) {
        // Offset and compressed length of each frame, needed to find them again because the file
        // itself holds no index. Two frames of 100 bytes would give (0, 100) and (100, 100).
        std::vector<std::pair<long, int>> at;
        FILE* w = std::fopen(path.c_str(), "wb");
        long pos = 0;
        for (std::uint32_t i = 0; i < frames; ++i) {
            const int n = blosc_compress(9, 1, 4, f.getFrameSize(), f.getData(), out.data(), out.size());
            std::fwrite(out.data(), 1, n, w);
            at.emplace_back(pos, n);
            pos += n;
        }
        // Closing flushes the buffered bytes, so the reader opened next sees the whole file.
        std::fclose(w);
        FILE* r = std::fopen(path.c_str(), "rb");
        for (const auto& [p, n] : at) {
            std::fseek(r, p, SEEK_SET);
            // `out` is reused for the compressed bytes read back, which is possible because all
            // frames have been written by now.
            std::fread(out.data(), 1, n, r);
            blosc_decompress(out.data(), back.data(), back.size());
        }
        std::fclose(r);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(frames) * f.getFrameSize());
    std::remove(path.c_str());
    blosc_destroy();
}

// 50 frames keep a run within the shared disk (the none codec writes 600 MB); `--benchmark_filter`
// with the /1000 arguments gives the full thousand frames.
#define CODECS                                                                                  \
    ->Args({FrameCodecFactoryManager::NoneID, 50})->Args({FrameCodecFactoryManager::ZlibID, 50}) \
        ->Args({FrameCodecFactoryManager::BloscID, 50})->Args({FrameCodecFactoryManager::BloscID, 1000})
// The arguments are codec, then frame count, matching `range(0)` and `range(1)`. Wall-clock time
// is used because the main thread's CPU time would miss disk waits and work done on other threads.
BENCHMARK(BM_BakeWrite) CODECS->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BakeRead) CODECS->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawZlib)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// One iteration is already a long run: 50 frames are 600 MB of input and 1000 are 12 GB.
BENCHMARK(BM_RawBlosc)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawBloscFile)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
