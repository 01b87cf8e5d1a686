// The groom export under an address-space limit too small for its archive: wherever the memory
// runs out (the strands' curves, a sample streamed to the file, the archive's close in the
// destructor of its last handle), the export answers false with its error and leaves no file,
// and the process lives on; given room, the archive reads back whole.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "AlembicTestGroom.h"
#include "GroomFileTestSupport.h"
#include "MavoAlembicIO.h"
#include "mavotest/AddressSpaceLimit.h"
#include "mavotest/TempDir.h"

#if defined(__SANITIZE_ADDRESS__)
#define ARCHIVE_MEMORY_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARCHIVE_MEMORY_UNDER_ASAN 1
#endif
#endif

// The sanitizer's allocator maps its own regions, whatever M_ARENA_MAX says, and dies instead of failing an
// allocation when a limit refuses one of them: the sanitizer build leaves this test out, as it leaves out
// the sweep's limits, and the optimised build runs it.
#ifndef ARCHIVE_MEMORY_UNDER_ASAN
namespace {

namespace Abc = Alembic::Abc;

// Per-curve layout: a transform and a curves object a strand.
constexpr std::size_t kStrands = 4000;
enum Outcome { kWhole = 10, kFailed = 11 };

// One export under the child's limit: kWhole when it succeeded and the archive holds every strand,
// kFailed when it failed with its error and left no file; anything else is a fault.
int exportUnderLimit(const YMavoFur* fur, const std::string& path) {
    groomtest::MessageCapture messages;
    const YMavoFur* furs[1] = {fur};
    const bool ok = MavoAlembicIO::ExportFurNodes(furs, 1, nullptr, nullptr, nullptr, path.c_str(), 0, nullptr,
                                                  nullptr, nullptr);
    if (!mavotest::liftAddressSpaceLimit()) return 2;
    if (ok) {
        Abc::IArchive archive = alembictest::openArchive(path);
        Abc::IObject groom = archive.getTop().getChild("transform").getChild("furNode_0");
        return groom.getNumChildren() == kStrands ? kWhole : 3;
    }
    if (messages.errors().find("MavoAlembicIO::ExportFurNodes() - " + path + ": ") == std::string::npos) return 4;
    std::FILE* left = std::fopen(path.c_str(), "rb");
    if (left) std::fclose(left);
    return left ? 5 : kFailed;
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
        auto fur = alembictest::makeGroom(kStrands, 4);
        // From far too little to room for all of it, in steps finer than the share the close takes.
        std::vector<std::uint64_t> margins;
        for (std::uint64_t mib = 2; mib < 42; ++mib) margins.push_back(mib << 20);
        const std::vector<int> codes = mavotest::exitCodesUnderLimits(
            margins, [&](std::uint64_t margin) { return exportUnderLimit(fur.get(), dir.file(std::to_string(margin))); },
            8);
        int whole = 0, failed = 0;
        for (std::size_t k = 0; k < margins.size(); ++k) {
            whole += codes[k] == kWhole;
            failed += codes[k] == kFailed;
            if (codes[k] != kWhole && codes[k] != kFailed)
                std::fprintf(stderr, "%llu MiB above what is mapped: exit code %d\n",
                             (unsigned long long)(margins[k] >> 20), codes[k]);
        }
        // The limits tried reach from failure to success.
        if (failed == 0 || whole == 0) std::fprintf(stderr, "%d whole, %d failed\n", whole, failed);
        std::_Exit(whole + failed == int(margins.size()) && failed > 0 && whole > 0 ? 0 : 1);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

}  // namespace
#endif
