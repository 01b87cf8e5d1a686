// The groom export under an address-space limit too small for its archive: wherever the memory
// runs out (the strands' curves, a sample streamed to the file, the archive's close in the
// destructor of its last handle), the export answers false with its error and leaves no file,
// and the process lives on; given room, the archive reads back whole.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "AlembicTestGroom.h"
#include "GroomFileTestSupport.h"
#include "MavoAlembicIO.h"
#include "mavotest/TempDir.h"

namespace {

namespace Abc = Alembic::Abc;

// Per-curve layout: a transform and a curves object a strand.
constexpr std::size_t kStrands = 4000;
// The limits tried, above what the process maps when it starts the export: from far too little
// to room for all of it, in steps finer than the share the archive's close takes.
constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
constexpr std::uint64_t kFirstMargin = 2 * kMiB, kMarginStep = kMiB, kMargins = 40;
constexpr int kAtOnce = 8;

std::uint64_t mappedBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    const bool read = statm && std::fscanf(statm, "%lu", &pages) == 1;
    if (statm) std::fclose(statm);
    return read ? std::uint64_t(pages) * std::uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

bool setSoftLimit(rlim_t bytes) {
    rlimit r{};
    if (getrlimit(RLIMIT_AS, &r) != 0) return false;
    r.rlim_cur = bytes == RLIM_INFINITY ? r.rlim_max : bytes;
    return setrlimit(RLIMIT_AS, &r) == 0;
}

enum Outcome { kWhole = 10, kRefused = 11 };

// One export `margin` bytes above what is mapped: kWhole when it succeeded and the archive holds
// every strand, kRefused when it failed with its error and no file; anything else is a fault.
[[noreturn]] void exportUnder(const YMavoFur* const* furs, const std::string& path, std::uint64_t margin) {
    groomtest::MessageCapture messages;
    std::string expected = "MavoAlembicIO::ExportFurNodes() - " + path + ": ";
    expected.reserve(expected.size() + 256);
    malloc_trim(0);
    const std::uint64_t mapped = mappedBytes();
    if (mapped == 0 || !setSoftLimit(rlim_t(mapped + margin))) std::_Exit(2);
    const bool ok = MavoAlembicIO::ExportFurNodes(furs, 1, nullptr, nullptr, nullptr, path.c_str(), 0, nullptr,
                                                  nullptr, nullptr);
    if (!setSoftLimit(RLIM_INFINITY)) std::_Exit(3);
    if (ok) {
        Abc::IArchive archive = alembictest::openArchive(path);
        if (!archive.valid()) std::_Exit(4);
        Abc::IObject groom = archive.getTop().getChild("transform").getChild("furNode_0");
        if (groom.getNumChildren() != kStrands) std::_Exit(5);
        std::_Exit(kWhole);
    }
    if (messages.errors().find(expected) == std::string::npos) {
        std::fprintf(stderr, "margin %llu: no error in \"%s\"\n", (unsigned long long)margin,
                     messages.errors().c_str());
        std::_Exit(6);
    }
    if (std::FILE* left = std::fopen(path.c_str(), "rb")) {
        std::fclose(left);
        std::_Exit(7);
    }
    std::_Exit(kRefused);
}

TEST(AlembicExport, PastTheAddressSpaceLimitTheExportFailsAndTheProcessLives) {
    const auto child = [] {
        // Every thread's allocations from the one heap that grows the mapped size: another arena's
        // heap grows within address space reserved before the limit.
        if (mallopt(M_ARENA_MAX, 1) != 1) std::_Exit(19);
        mavotest::TempDir dir;
        // A small export first, so that what the library and the streams set up once is mapped.
        auto small = alembictest::makeGroom(2, 4);
        const YMavoFur* smallFurs[1] = {small.get()};
        const std::string warm = dir.file("warm.abc");
        if (!MavoAlembicIO::ExportFurNodes(smallFurs, 1, nullptr, nullptr, nullptr, warm.c_str(), 0, nullptr,
                                           nullptr, nullptr))
            std::_Exit(20);
        std::remove(warm.c_str());
        auto fur = alembictest::makeGroom(kStrands, 4);
        const YMavoFur* furs[1] = {fur.get()};
        int whole = 0, refused = 0;
        for (std::uint64_t first = 0; first < kMargins; first += kAtOnce) {
            std::vector<pid_t> pids;
            for (std::uint64_t k = first; k < first + kAtOnce && k < kMargins; ++k) {
                const std::uint64_t margin = kFirstMargin + k * kMarginStep;
                const std::string path = dir.file("limited" + std::to_string(k) + ".abc");
                const pid_t pid = fork();
                if (pid == 0) exportUnder(furs, path, margin);
                if (pid < 0) std::_Exit(21);
                pids.push_back(pid);
            }
            for (std::size_t i = 0; i < pids.size(); ++i) {
                int status = 0;
                if (waitpid(pids[i], &status, 0) != pids[i]) std::_Exit(22);
                const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                if (code == kWhole) {
                    ++whole;
                } else if (code == kRefused) {
                    ++refused;
                } else {
                    std::fprintf(stderr, "margin %llu MiB: %s %d\n",
                                 (unsigned long long)((kFirstMargin + (first + i) * kMarginStep) / kMiB),
                                 WIFEXITED(status) ? "exit" : "signal",
                                 WIFEXITED(status) ? code : WTERMSIG(status));
                    std::_Exit(23);
                }
            }
        }
        // The limits tried reach from failure to success.
        if (refused == 0 || whole == 0) {
            std::fprintf(stderr, "%d whole, %d refused\n", whole, refused);
            std::_Exit(24);
        }
        std::_Exit(0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

}  // namespace
