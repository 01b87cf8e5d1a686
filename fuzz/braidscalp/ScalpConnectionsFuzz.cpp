// Feeds stored scalp connections to a scalp update: either edits (position, value) applied to the
// arrays a real update wrote, or raw doubles split into one array per braid. Whatever the arrays
// hold, the update must read them in bounds and either keep data that fits the braids and the
// mesh or recompute the connections; the mesh must come back unchanged.
#include <omp.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ScalpFixture.h"
#include "core/BraidInput.h"
#include "core/Scalp.h"
#include "core/ScalpInternals.h"
#include "FuzzSeeds.h"

using namespace orvo::trelix;

namespace {

const double kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

struct World {
    Scalp scalp;
    std::unique_ptr<scalpfixture::Braid> a, b;
    Strand* roots[2];
    Strand* const* children[2];
    std::uint64_t counts[2] = {3, 4};
    std::vector<std::vector<double>> written;
    World() {
        // One thread: the parallel loops have nothing to share at this size, and idle workers
        // would only slow the runs.
        omp_set_num_threads(1);
        scalp.editScalpMesh() = scalpfixture::hemisphere(8, 12);
        const double da[3] = {0.5, 0.2, 0.8}, db[3] = {-0.4, -0.3, 0.8};
        // Wide sample steps keep the patch strands short, so runs go to the reader, not to curves.
        a.reset(new scalpfixture::Braid(da, 3, 14, 0.06, 0.35, 4, 0.15));
        b.reset(new scalpfixture::Braid(db, 4, 14, 0.06, 0.3, 5, 0.15));
        roots[0] = &a->root;
        roots[1] = &b->root;
        children[0] = a->childPointers.data();
        children[1] = b->childPointers.data();
        run(nullptr, nullptr);
        scalp.getSerializedConnectionData(written);
        checkNothingCarriesOver();
    }
    void run(const double* const* stored, const std::uint64_t* lengths) {
        scalp.updateScalpStrands(roots, children, counts, nullptr, 2, kIdentity, stored, lengths);
    }
    void runStored(const std::vector<std::vector<double>>& arrays) {
        const double* pointers[2] = {arrays[0].data(), arrays[1].data()};
        const std::uint64_t lengths[2] = {arrays[0].size(), arrays[1].size()};
        run(pointers, lengths);
    }
    std::uint64_t hash() const {
        const scalpfixture::Braid* braids[2] = {a.get(), b.get()};
        return scalpfixture::hashOfUpdate(scalp, braids);
    }
    // The scene and its braids are built once and kept from input to input, so an input's result
    // must not depend on the inputs before it: the written connections give the same bits before
    // and after an update from connections that are refused.
    void checkNothingCarriesOver() {
        runStored(written);
        const std::uint64_t first = hash();
        std::vector<std::vector<double>> refused = written;
        refused[0][0] = 1e6;  // claims more values than the array holds
        runStored(refused);
        runStored(written);
        if (hash() != first) {
            std::fprintf(stderr, "fuzz braidscalp: an update's result depends on the update before it\n");
            std::abort();
        }
    }
};

World& world() {
    static World w;
    return w;
}

double readDouble(const std::uint8_t* p) {
    double v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return false;
    World& w = world();
    std::vector<std::vector<double>> arrays;
    if (data[0] & 1) {
        // Edits to the written arrays: (array and position in 2 bytes, value in 8).
        arrays = w.written;
        for (std::size_t at = 1; at + 10 <= size; at += 10) {
            const std::size_t which = data[at] & 1;
            std::vector<double>& arr = arrays[which];
            const std::size_t pos = (std::size_t(data[at] >> 1) << 8 | data[at + 1]) % arr.size();
            arr[pos] = readDouble(data + at + 2);
        }
    } else {
        const std::size_t n = (size - 1) / 8;
        const std::size_t split = n ? data[0] % (n + 1) : 0;
        arrays.resize(2);
        for (std::size_t i = 0; i < n; ++i) arrays[i < split ? 0 : 1].push_back(readDouble(data + 1 + 8 * i));
        for (auto& arr : arrays)
            if (arr.empty()) arr.push_back(0);
    }
    // Element 0 goes in as it came: a claim beyond the array's length must be refused, not read.
    const double* pointers[2] = {arrays[0].data(), arrays[1].data()};
    const std::uint64_t lengths[2] = {arrays[0].size(), arrays[1].size()};
    const std::vector<double> before = w.scalp.getScalpMesh().vertices;
    w.run(pointers, lengths);
    const auto& in = w.scalp.internals();
    if (w.scalp.getScalpMesh().vertices != before) std::abort();
    const std::size_t T = w.scalp.getScalpMesh().numTriangles();
    const bool accepted = in.diagram.sites == in.storedSites.data();
    if (accepted) {
        // Accepted: everything kept fits the braids and the mesh.
        for (std::uint64_t t : in.storedSiteTriangles)
            if (t >= T) std::abort();
        for (std::uint64_t t : in.storedLoopTriangles)
            if (t >= T) std::abort();
        if (in.storedSites.size() != 3 * in.diagram.numSites || in.siteOffsets.back() != in.diagram.numSites)
            std::abort();
        for (std::size_t j = 0; j + 1 < in.siteOffsets.size(); ++j)
            for (std::uint64_t k = in.siteOffsets[j]; k < in.siteOffsets[j + 1]; ++k) {
                if (in.siteSampleIndices[k] < 1 ||
                    in.siteSampleIndices[k] + 2 > in.allChildStrands[j]->numSamples)
                    std::abort();
                if (in.storedLoopCounts[k] != in.allChildStrands[j]->numHullVertices) std::abort();
            }
    }
    return accepted;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
