// A groom of 1M strands × 12 vertices saved to and loaded from a format 24 groom file, against
// zlib alone on the same (decompressed) bytes at the same level: in memory (compress2 and
// uncompress), through zlib's own gzip file interface and through the readers' gzip input. Saves
// compress on every hardware thread; the block compressor is also timed alone on 1 and 16 threads
// beside compress2's one, and the files' sizes are given against compress2's single stream. Saves
// report x_compress2 (compress2's time over theirs) and x_blocks (their time over the 16-thread
// block compressor's on the same bytes), both from runs of the same process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "YMavoFur.h"
#include "YMavoGroomFileIO.h"
#include "YMavoGzInput.h"
#include "YMavoStrand.h"
#include "YMavoSubd.h"
#include "detail/YMavoGzOutput.h"
#include "detail/YMavoParallelGzip.h"

namespace {

constexpr std::size_t kStrands = 1000000;

std::string tempPath(const char* name) {
    return "/tmp/" + std::string(name) + "." + std::to_string(getpid());
}

// A 64 × 64 grid with a million grown strands, their tips bent so that the data is not trivial.
YMavoFur& groom() {
    static YMavoFur* fur = [] {
        auto* f = new YMavoFur(nullptr, 12);
        std::vector<std::uint32_t> counts, indices;
        std::vector<float> points, u, v;
        const unsigned n = 64;
        for (unsigned z = 0; z <= n; ++z)
            for (unsigned x = 0; x <= n; ++x) {
                points.insert(points.end(), {float(x), 0.1f * float((x * 7 + z * 3) % 5), float(z)});
                u.push_back(float(x) / n);
                v.push_back(float(z) / n);
            }
        for (unsigned z = 0; z < n; ++z)
            for (unsigned x = 0; x < n; ++x) {
                const std::uint32_t a = z * (n + 1) + x;
                counts.push_back(4);
                indices.insert(indices.end(), {a, a + n + 1, a + n + 2, a + 1});
            }
        YMavoSubd& s = f->subd();
        s.rebuildTopology(counts.data(), indices.data(), counts.size());
        s.updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
        s.updateUVs(indices.data(), u.size(), u.data(), v.data(), 1, 1);
        f->setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
        f->startUpdatingStrands();
        f->addRandomStraightStrands(kStrands, nullptr);
        for (std::size_t k = 0; k < f->numStrands(); ++k) {
            Yvec3<float>* p = f->strand(k)->vertices();
            for (int i = 1; i < 12; ++i) p[i].x += 0.01f * float(i * i) * float(k % 17);
        }
        f->stopUpdatingStrands(0x4F);
        return f;
    }();
    return *fur;
}

// The decompressed bytes of a saved groom file: what zlib alone is given.
const std::string& fileBytes(int level) {
    static std::string bytes[10];
    if (bytes[level].empty()) {
        const std::string path = tempPath("groombench-bytes");
        YMavoGroomFileIO::write(groom(), path, static_cast<short>(level), 0);
        gzFile f = gzopen(path.c_str(), "rb");
        char buffer[1 << 16];
        int n;
        while ((n = gzread(f, buffer, sizeof buffer)) > 0) bytes[level].append(buffer, n);
        gzclose(f);
        std::remove(path.c_str());
    }
    return bytes[level];
}

// compress2's output size for the same bytes, with the 18 bytes of a gzip header and trailer.
double singleStreamGzipSize(int level) {
    static double sizes[10] = {};
    if (sizes[level] == 0) {
        const std::string& bytes = fileBytes(level);
        std::vector<unsigned char> out(compressBound(bytes.size()));
        uLongf size = out.size();
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), level);
        sizes[level] = double(size) - 6 + 18;  // zlib's 2-byte header and Adler-32 out, gzip's in
    }
    return sizes[level];
}

// Seconds per compress2 call and per 16-thread run of the block compressor on the same bytes, by
// level, from the latest runs in this process: the saves report their time against both.
double g_compress2Seconds[10] = {};
double g_blocksSeconds[10] = {};

double secondsEach(const benchmark::State& state, std::chrono::steady_clock::time_point start) {
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// x_compress2: how many times faster than compress2 a save is (goal 10 or more);
// x_blocks: the save's time over the block compressor's alone (goal 1.2 at most).
void BM_GroomFileSave(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    YMavoFur& fur = groom();
    const std::string path = tempPath("groombench-save");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (YMavoGroomFileIO::write(fur, path, static_cast<short>(level), 0) != 0)
            state.SkipWithError("save failed");
    }
    const double each = secondsEach(state, start);
    if (g_compress2Seconds[level] > 0.0) state.counters["x_compress2"] = g_compress2Seconds[level] / each;
    if (g_blocksSeconds[level] > 0.0) state.counters["x_blocks"] = each / g_blocksSeconds[level];
    struct stat saved;
    if (::stat(path.c_str(), &saved) == 0)
        state.counters["size_vs_single_stream"] = double(saved.st_size) / singleStreamGzipSize(level);
    state.SetBytesProcessed(state.iterations() * static_cast<long>(fileBytes(level).size()));
    std::remove(path.c_str());
}

void BM_GroomFileLoad(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const std::string path = tempPath("groombench-load");
    YMavoGroomFileIO::write(groom(), path, static_cast<short>(level), 0);
    for (auto _ : state) {
        auto fur = std::make_unique<YMavoFur>(nullptr, 12);
        if (YMavoGroomFileIO::read(*fur, path, 1.0f) != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(fur->vertexBuffer().positions.data());
        // Freeing the loaded groom is not part of loading it.
        state.PauseTiming();
        fur.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(fileBytes(level).size()));
    std::remove(path.c_str());
}

void BM_ZlibCompressSameBytes(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const std::string& bytes = fileBytes(level);
    std::vector<unsigned char> out(compressBound(bytes.size()));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        uLongf size = out.size();
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), level);
        benchmark::DoNotOptimize(out.data());
    }
    g_compress2Seconds[level] = secondsEach(state, start);
    state.SetBytesProcessed(state.iterations() * static_cast<long>(bytes.size()));
}

void BM_ZlibUncompressSameBytes(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const std::string& bytes = fileBytes(level);
    std::vector<unsigned char> packed(compressBound(bytes.size()));
    uLongf packedSize = packed.size();
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), level);
    std::vector<unsigned char> out(bytes.size());
    for (auto _ : state) {
        uLongf size = out.size();
        uncompress(out.data(), &size, packed.data(), packedSize);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(bytes.size()));
}

// zlib's gzip file interface writing and reading the same bytes in one call each.
void BM_GzFileWriteSameBytes(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const std::string& bytes = fileBytes(level);
    const std::string path = tempPath("groombench-gz");
    const std::string mode = "wb" + std::to_string(level);
    for (auto _ : state) {
        gzFile f = gzopen(path.c_str(), mode.c_str());
        for (std::size_t at = 0; at < bytes.size(); at += 1u << 30)
            gzwrite(f, bytes.data() + at,
                    static_cast<unsigned>(std::min<std::size_t>(bytes.size() - at, 1u << 30)));
        gzclose(f);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(bytes.size()));
    std::remove(path.c_str());
}

// Writes the same bytes as one gzip file at the benchmark's level, with zlib's gzip file interface
// or (`blocks`) the saves' block-parallel output, and times `readAll(path, out)`.
template <class ReadAll>
void readSameBytes(benchmark::State& state, const char* name, ReadAll readAll, bool blocks = false) {
    const int level = static_cast<int>(state.range(0));
    const std::string& bytes = fileBytes(level);
    const std::string path = tempPath(name);
    if (blocks) {
        YMavoFilesInternal::GzOutput out;
        std::string error;
        if (!out.open(path, "wb" + std::to_string(level), error) ||
            gzwrite(out.stream(), bytes.data(), static_cast<unsigned>(bytes.size())) <= 0 ||
            !out.commit(error))
            state.SkipWithError("write failed");
    } else {
        gzFile w = gzopen(path.c_str(), ("wb" + std::to_string(level)).c_str());
        gzwrite(w, bytes.data(), static_cast<unsigned>(bytes.size()));
        gzclose(w);
    }
    std::string out(bytes.size(), '\0');
    for (auto _ : state) {
        if (!readAll(path, out)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(bytes.size()));
    std::remove(path.c_str());
}

void BM_GzFileReadSameBytes(benchmark::State& state) {
    readSameBytes(state, "groombench-gzr", [](const std::string& path, std::string& out) {
        gzFile f = gzopen(path.c_str(), "rb");
        const int got = gzread(f, &out[0], static_cast<unsigned>(out.size()));
        gzclose(f);
        return got == static_cast<int>(out.size());
    });
}

// The same file through the readers' input, which reads and decompresses on threads of its own
// and checks the CRC-32 on the reading one.
bool readWithInput(const std::string& path, std::string& out) {
    YMavoGzInput input;
    return input.open(path) && input.read(&out[0], out.size()) == out.size();
}

void BM_GzInputReadSameBytes(benchmark::State& state) {
    readSameBytes(state, "groombench-gzi", readWithInput);
}

// The same through the readers' input from a file of the saves' block-parallel output.
void BM_GzInputReadBlockFile(benchmark::State& state) {
    readSameBytes(state, "groombench-gzb", readWithInput, true);
}

// The block-parallel compressor alone on the same bytes, into a file without the flush to disk:
// at one thread it is the like of compress2, at 16 the saves' own compression.
void BM_ParallelGzipSameBytes(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const unsigned threads = static_cast<unsigned>(state.range(1));
    const std::string& bytes = fileBytes(level);
    const std::string path = tempPath("groombench-pgz");
    off_t size = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        YMavoFilesInternal::ParallelGzip gzip(fd, level, Z_DEFAULT_STRATEGY, threads);
        gzip.write(bytes.data(), bytes.size());
        std::string error;
        if (fd < 0 || !gzip.finish(error)) state.SkipWithError("compression failed");
        size = ::lseek(fd, 0, SEEK_CUR);
        ::close(fd);
    }
    if (threads == 16) g_blocksSeconds[level] = secondsEach(state, start);
    if (g_compress2Seconds[level] > 0.0)
        state.counters["x_compress2"] = g_compress2Seconds[level] / secondsEach(state, start);
    state.counters["size_vs_single_stream"] = double(size) / singleStreamGzipSize(level);
    state.SetBytesProcessed(state.iterations() * static_cast<long>(bytes.size()));
    std::remove(path.c_str());
}

// The saves' output with the same bytes in one write: pipe, compression, flush to disk, rename.
void BM_GzOutputSameBytes(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const std::string& bytes = fileBytes(level);
    const std::string path = tempPath("groombench-gzo");
    for (auto _ : state) {
        YMavoFilesInternal::GzOutput out;
        std::string error;
        if (!out.open(path, "wb" + std::to_string(level), error)) state.SkipWithError(error.c_str());
        for (std::size_t at = 0; at < bytes.size(); at += 1u << 30)
            gzwrite(out.stream(), bytes.data() + at,
                    static_cast<unsigned>(std::min<std::size_t>(bytes.size() - at, 1u << 30)));
        if (!out.commit(error)) state.SkipWithError(error.c_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(bytes.size()));
    std::remove(path.c_str());
}

// A save and the 16-thread block compressor alone on the same bytes back to back in every
// iteration, their order swapped each time: load that comes and goes on a shared machine weighs on
// both halves of a pair alike. Reports the medians of the saves (save_ms), of the compressor's runs
// (blocks_ms) and of the ratio within each pair (x_blocks, the goal's figure).
void BM_GroomFileSaveAgainstBlocksPaired(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    YMavoFur& fur = groom();
    const std::string& bytes = fileBytes(level);
    const std::string path = tempPath("groombench-paired"), blocksPath = tempPath("groombench-pairedb");
    std::vector<double> saves, blocks, ratios;
    for (auto _ : state) {
        double seconds[2];
        for (int half = 0; half < 2; ++half) {
            const bool saveNow = (half == 0) == (ratios.size() % 2 == 0);
            const auto start = std::chrono::steady_clock::now();
            if (saveNow) {
                if (YMavoGroomFileIO::write(fur, path, static_cast<short>(level), 0) != 0)
                    state.SkipWithError("save failed");
            } else {
                const int fd = ::open(blocksPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                YMavoFilesInternal::ParallelGzip gzip(fd, level, Z_DEFAULT_STRATEGY, 16);
                gzip.write(bytes.data(), bytes.size());
                std::string error;
                if (fd < 0 || !gzip.finish(error)) state.SkipWithError("compression failed");
                ::close(fd);
            }
            seconds[saveNow ? 0 : 1] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        saves.push_back(seconds[0]);
        blocks.push_back(seconds[1]);
        ratios.push_back(seconds[0] / seconds[1]);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
    };
    state.counters["save_ms"] = 1000.0 * median(saves);
    state.counters["blocks_ms"] = 1000.0 * median(blocks);
    state.counters["x_blocks"] = median(ratios);
    if (g_compress2Seconds[level] > 0.0) state.counters["x_compress2"] = g_compress2Seconds[level] / median(saves);
    std::remove(path.c_str());
    std::remove(blocksPath.c_str());
}

}  // namespace

// The anchors first: the saves report their ratios against them.
BENCHMARK(BM_ZlibCompressSameBytes)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParallelGzipSameBytes)
    ->ArgsProduct({{1, 6}, {1, 16}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_GroomFileSave)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroomFileSaveAgainstBlocksPaired)
    ->Arg(1)
    ->Arg(6)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_GzOutputSameBytes)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GzFileWriteSameBytes)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroomFileLoad)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZlibUncompressSameBytes)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GzFileReadSameBytes)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GzInputReadSameBytes)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GzInputReadBlockFile)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
