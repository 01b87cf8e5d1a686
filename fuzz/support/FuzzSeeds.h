#pragma once
// A target whose own valid inputs are refused tests nothing but its refusals: the seeds named
// "accept.*" in a target's seed folder are inputs its reader must take. A target calls
// checkAccepted from LLVMFuzzerInitialize with the function that says whether an input was taken;
// the check runs once at start-up on those few files, so short runs stay short. A target whose
// inputs can also be taken and then refused by the library it drives says, in Reached(), what each
// input came to: its seeds "accept.refusedX" must then reach the refusal "refusedX", and its other
// "accept.*" seeds must be built whole ("built") and refused nothing, so that neither kind can
// silently turn into the other.

#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace fuzzseeds {

using Accepts = bool (*)(const std::uint8_t* data, std::size_t size);

/// What the last input came to, for a target that says: "built" when all it evaluated was built,
/// and "refusedX" for each refusal X it met. Cleared before each seed is read.
inline std::set<std::string>& Reached() {
    static std::set<std::string> reached;
    return reached;
}

inline std::string ReachedText() {
    std::string text;
    for (const std::string& r : Reached()) text += " " + r;
    return text.empty() ? " nothing" : text;
}

/// Why the seed `name` ("accept.*") did not come to what its name asks, or empty when it did.
inline std::string MissedOutcome(const char* name) {
    const std::string want = name + 7;
    const std::set<std::string>& r = Reached();
    if (want.compare(0, 7, "refused") == 0)
        return r.count(want) ? std::string() : "it reached" + ReachedText() + ", not " + want;
    bool refused = false;
    for (const std::string& x : r) refused = refused || x.compare(0, 7, "refused") == 0;
    return r.count("built") && !refused ? std::string() : "it reached" + ReachedText() + ", not built alone";
}

/// With MAVO_FUZZ_SEED_REPORT set, says of every seed in `folder` (or in the folder the variable
/// names, when it names one) whether it is taken, then exits: how a new seed is told to be one the
/// target must accept.
inline void reportSeeds(Accepts accepts, const char* folder) {
    const char* report = std::getenv("MAVO_FUZZ_SEED_REPORT");
    if (!report) return;
    if (DIR* other = opendir(report)) {
        closedir(other);
        folder = report;
    }
    if (DIR* d = opendir(folder)) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            const std::string path = std::string(folder) + "/" + e->d_name;
            std::ifstream in(path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            Reached().clear();
            const bool taken = accepts(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            std::fprintf(stderr, "fuzz seeds: %s %s, reached%s\n", taken ? "taken  " : "refused", e->d_name,
                         ReachedText().c_str());
        }
        closedir(d);
    }
    std::exit(0);
}

/// Aborts, naming the seed, when `accepts` refuses a seed named "accept.*" in `folder`, when the
/// folder holds none, and (with `outcomes`) when a taken seed did not come to what its name asks.
inline void checkAccepted(Accepts accepts, const char* folder, bool outcomes = false) {
    reportSeeds(accepts, folder);
    DIR* d = opendir(folder);
    if (!d) {
        std::fprintf(stderr, "fuzz seeds: cannot open the seed folder %s\n", folder);
        std::abort();
    }
    int checked = 0;
    while (dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, "accept.", 7) != 0) continue;
        const std::string path = std::string(folder) + "/" + e->d_name;
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Reached().clear();
        if (!accepts(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
            std::fprintf(stderr, "fuzz seeds: the target refuses its valid seed %s\n", path.c_str());
            std::abort();
        }
        const std::string missed = outcomes ? MissedOutcome(e->d_name) : std::string();
        if (!missed.empty()) {
            std::fprintf(stderr, "fuzz seeds: %s: %s\n", path.c_str(), missed.c_str());
            std::abort();
        }
        ++checked;
    }
    closedir(d);
    if (checked == 0) {
        std::fprintf(stderr, "fuzz seeds: no seed named accept.* in %s shows that inputs get in\n", folder);
        std::abort();
    }
}

}  // namespace fuzzseeds

/// The two entry points of a target whose whole work is `readsIn` (true when the input was taken):
/// the start-up check of its accept.* seeds, then each input.
#define MAVO_FUZZ_READER(readsIn) MAVO_FUZZ_READER_CHECKING(readsIn, false)
/// The same for a target that says in Reached() what each input came to.
#define MAVO_FUZZ_READER_REACHING(readsIn) MAVO_FUZZ_READER_CHECKING(readsIn, true)
#define MAVO_FUZZ_READER_CHECKING(readsIn, outcomes)                            \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {                        \
        fuzzseeds::checkAccepted(&readsIn, MAVO_FUZZ_SEEDS_DIR, outcomes);      \
        return 0;                                                               \
    }                                                                           \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
        readsIn(data, size);                                                    \
        return 0;                                                               \
    }
