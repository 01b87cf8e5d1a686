// The RIB host composes a node's procedural call only where the process can take its text: a call past
// that is refused whole, with a warning naming the node, never handed on cut short.
#include <gtest/gtest.h>
#include <mayasim/Session.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "RibHost.h"
#include "mavotest/AddressSpaceLimit.h"
#include "mavotest/LimitedChild.h"
#include "ymsRibGen.h"

// The sanitizer's allocator maps its own regions and dies instead of failing an allocation when a limit
// refuses one of them: the sanitizer build leaves this test out, and the optimised build runs it.
#ifndef MAVOTEST_UNDER_ASAN

namespace {

// A generator whose procedural data is `bytes` long, with a quote and a backslash to escape.
class LongCallGenerator : public ymsRibGen {
public:
    explicit LongCallGenerator(std::size_t bytes) : m_bytes(bytes) {}
    void Rib() override {
        outputKind = 1;
        procLibrary = "yrMavo.so";
        ribData.assign(m_bytes, 'a');
        ribData[1] = '"';
        ribData[2] = '\\';
    }

private:
    std::size_t m_bytes;
};

// Under an address-space limit that leaves 512 MiB, a call of 256 MiB of data (which the host holds up
// to four times over while it writes: its stream growing and the text taken from it) gives no RIB and
// the warning; with 2 GiB left it is written whole, its data read back byte for byte.
TEST(RibHostMemory, AProceduralCallPastWhatTheProcessCanTakeIsRefusedWholeNotCutShort) {
    constexpr std::size_t kData = std::size_t(256) << 20;
    struct Case {
        std::uint64_t margin;
        bool written;
    } const cases[] = {{std::uint64_t(512) << 20, false}, {std::uint64_t(2) << 30, true}};
    const auto child = [&](const Case& c) {
        mayasim::Session session;
        LongCallGenerator generator(kData);
        if (!mavotest::limitAddressSpace(c.margin)) std::_Exit(4);
        std::string rib;
        try {
            rib = ribhost::writeRib(generator, "longFur", {{1.0}, 0.0, 0.5, {}});
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "out of memory out of the RIB export\n");
            std::_Exit(5);
        }
        generator.ribData.clear();
        generator.ribData.shrink_to_fit();
        std::string warnings;
        for (const std::string& t : mayasim::messageTexts(mayasim::MessageKind::Warning))
            warnings += t + "\n";
        if (!c.written) {
            if (!rib.empty() || warnings.find("RIB export of longFur: ") == std::string::npos ||
                warnings.find("Nothing is written for it.") == std::string::npos) {
                std::fprintf(stderr, "not refused: %zu bytes of RIB; %s\n", rib.size(), warnings.c_str());
                std::_Exit(6);
            }
            std::_Exit(0);
        }
        std::vector<ribhost::Request> requests;
        std::string error;
        if (!ribhost::parseRib(rib, requests, error)) {
            std::fprintf(stderr, "%s; %s\n", error.c_str(), warnings.c_str());
            std::_Exit(7);
        }
        rib.clear();
        rib.shrink_to_fit();
        const ribhost::Request* call = nullptr;
        for (const ribhost::Request& q : requests)
            if (q.name == "Procedural") call = &q;
        if (call == nullptr || call->arrays.size() != 3 || call->arrays[1].size() != 2) {
            std::fprintf(stderr, "no procedural call\n");
            std::_Exit(8);
        }
        const std::string& data = call->arrays[1][1];
        if (data.size() != kData || data.compare(0, 4, "a\"\\a") != 0 ||
            data.find_first_not_of('a', 3) != std::string::npos) {
            std::fprintf(stderr, "the data came back as %zu bytes\n", data.size());
            std::_Exit(9);
        }
        std::_Exit(0);
    };
    mavotest::expectEachChildExitsCleanly(cases, child);
}

}  // namespace

#endif  // MAVOTEST_UNDER_ASAN
