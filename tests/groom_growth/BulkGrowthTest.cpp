// Growth in bulk against the plain routines: the sampler against one strand at a time, the bulk
// append against addStrand, and the verification report against each strand's own verdict, on
// random surfaces, at several thread counts.

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GrowthSupport.h"
#include "YMavoFur.h"
#include "YMavoFurStrandFaces.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "detail/YMavoStrandDetail.h"

namespace {

using V3 = Yvec3<float>;

// Sets the OpenMP thread count for one scope.
struct Threads {
    int old = omp_get_max_threads();
    explicit Threads(int n) { omp_set_num_threads(n); }
    ~Threads() { omp_set_num_threads(old); }
};

// A jittered nx x nz grid in which about a third of the quads are split into two triangles, plus
// a detached hexagon and pentagon, so that faces have 3 to 6 corners and uneven areas.
void randomSurface(YMavoSubd& s, unsigned nx, unsigned nz, unsigned seed, bool uvs) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    std::vector<float> points, u, v;
    std::vector<std::uint32_t> counts, indices;
    auto addPoint = [&](float x, float y, float z) {
        points.insert(points.end(), {x, y, z});
        u.push_back(x / float(nx + 4));
        v.push_back(z / float(nz));
        return static_cast<std::uint32_t>(u.size() - 1);
    };
    for (unsigned z = 0; z <= nz; ++z)
        for (unsigned x = 0; x <= nx; ++x)
            addPoint(float(x) + jitter(rng), 0.5f * jitter(rng), float(z) + jitter(rng));
    auto at = [&](unsigned x, unsigned z) { return z * (nx + 1) + x; };
    for (unsigned z = 0; z < nz; ++z)
        for (unsigned x = 0; x < nx; ++x) {
            if (rng() % 3 == 0) {
                counts.insert(counts.end(), {3, 3});
                indices.insert(indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z + 1)});
                indices.insert(indices.end(), {at(x, z), at(x + 1, z + 1), at(x + 1, z)});
            } else {
                counts.push_back(4);
                indices.insert(indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x + 1, z)});
            }
        }
    for (unsigned corners : {6u, 5u}) {
        const float cx = float(nx) + 2.5f, cz = corners == 6 ? 1.5f : 4.5f;
        counts.push_back(corners);
        for (unsigned k = 0; k < corners; ++k) {
            const float a = -6.2831853f * float(k) / float(corners);
            indices.push_back(addPoint(cx + 1.2f * std::cos(a), 0.2f * jitter(rng), cz + 1.2f * std::sin(a)));
        }
    }
    ASSERT_TRUE(s.rebuildTopology(counts.data(), indices.data(), counts.size()));
    s.updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    s.updateLimitVertices();
    if (uvs) s.updateUVs(indices.data(), u.size(), u.data(), v.data(), 1, 1);
}

std::unique_ptr<YMavoFur> randomFur(unsigned seed, std::size_t verticesPerStrand) {
    auto fur = std::make_unique<YMavoFur>(nullptr, verticesPerStrand);
    randomSurface(fur->subd(), 7 + seed % 5, 5 + seed % 3, seed, seed % 4 != 3);
    fur->setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    fur->growthSeed(static_cast<long>(seed) * 7919 - 3);
    return fur;
}

template <class T>
std::vector<unsigned char> bytesOf(const T* data, std::size_t count) {
    std::vector<unsigned char> out(count * sizeof(T));
    if (count) std::memcpy(out.data(), data, out.size());
    return out;
}

// The strand faces' tables: blocks, strand ids and the last samples.
struct FaceTables {
    std::vector<std::uint32_t> strandIds, firsts, counts, sampleFaces;
    std::vector<float> sampleParams;

    explicit FaceTables(const YMavoFurStrandFaces& f) : strandIds(f.strandIds) {
        for (const YMavoFurStrandFaces::F1StrandData& d : f.f1StrandData) {
            firsts.push_back(d.first);
            counts.push_back(d.count);
        }
        for (const YMavoFurStrandFaces::Sample& s : f.samples) {
            sampleFaces.push_back(s.first.value);
            sampleParams.insert(sampleParams.end(), {s.second.x, s.second.y});
        }
    }
};

void expectSameTables(const FaceTables& a, const FaceTables& b, const std::string& where) {
    EXPECT_EQ(a.strandIds, b.strandIds) << where;
    EXPECT_EQ(a.firsts, b.firsts) << where;
    EXPECT_EQ(a.counts, b.counts) << where;
    EXPECT_EQ(a.sampleFaces, b.sampleFaces) << where;
    // Bit patterns, so that a NaN or a signed zero would count as a difference.
    EXPECT_EQ(bytesOf(a.sampleParams.data(), a.sampleParams.size()),
              bytesOf(b.sampleParams.data(), b.sampleParams.size()))
        << where;
}

// Every byte a strand set is made of: vertex buffer, each attribute, the views and the faces.
struct FurBytes {
    std::vector<std::vector<unsigned char>> arrays;
    std::vector<std::string> names;
    std::vector<std::size_t> views;

    explicit FurBytes(const YMavoFur& fur) {
        const YMavoVertexBuffer& b = fur.vertexBuffer();
        add("positions", bytesOf(b.positions.data(), b.positions.size()));
        add("colours", bytesOf(b.colours.data(), b.colours.size()));
        for (const YMavoStrandAttributes::AttributeInterface* a : fur.attributes().attributes()) {
            if (a->typeId() == YMavoStrandAttributes::TypeAffineMatrix) {
                const auto& frames = fur.attributes().rootSubdMatrixAttr()->values();
                add(a->name(), bytesOf(frames.data(), frames.size()));
            } else {
                YMavoStrandAttributes::visit(*a, [&](const auto& typed) {
                    add(a->name(), bytesOf(typed.values().data(), typed.values().size()));
                });
            }
        }
        for (std::size_t k = 0; k < fur.numStrands(); ++k)
            views.insert(views.end(), {fur.strand(k)->index(), fur.strand(k)->firstVertex()});
    }
    void add(const std::string& name, std::vector<unsigned char> bytes) {
        names.push_back(name);
        arrays.push_back(std::move(bytes));
    }
};

void expectSameFur(const YMavoFur& bulk, const YMavoFur& plain, const std::string& where) {
    const FurBytes a(bulk), b(plain);
    ASSERT_EQ(a.names, b.names) << where;
    for (std::size_t i = 0; i < a.arrays.size(); ++i)
        EXPECT_EQ(a.arrays[i], b.arrays[i]) << where << " " << a.names[i];
    EXPECT_EQ(a.views, b.views) << where;
    expectSameTables(FaceTables(bulk.strandFaces()), FaceTables(plain.strandFaces()), where);
    EXPECT_TRUE(bulk.strandFaces().checkConsistency(bulk)) << where;
}

// What addRandomStraightStrands does, one addStrand per sample: a straight strand of length 1
// along the surface normal, coloured with the display gradient, at the sample's texture point.
bool addStraightOneByOne(YMavoFur& fur, std::size_t count, std::vector<YMavoStrand*>& added) {
    const std::vector<YMavoFurStrandFaces::Sample>& samples =
        fur.strandFaces().sampleAdditionalStrands(count, fur);
    const std::size_t n = fur.numVerticesPerStrand();
    std::vector<YMavoVertex> vertices(n);
    added.assign(count, nullptr);
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const YSubdF1Index face = samples[k].first;
        const Yvec2<float> uv = samples[k].second;
        const Yhmat3<float> frame = fur.surfaceTransformationMatrixAtIndexedPoint(face, Yvec2<double>(uv));
        const V3 origin = frame.row(3), normal = frame.row(1);
        Yvec2<float> c[4];
        Yvec2<float> textureUV(0.0f, 0.0f);
        if (fur.subd().getF1UVs(c, face.face(), face.subFace())) {
            const Yvec2<float> lower = c[0] + uv.x * (c[1] - c[0]);
            const Yvec2<float> upper = c[3] + uv.x * (c[2] - c[3]);
            textureUV = lower + uv.y * (upper - lower);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const YMavoColour3<unsigned char> g =
                YMavoStrandInternal::DisplayGradient(i, n, fur.displayRootColour(), fur.displayTipColour());
            vertices[i].position = origin + (n > 1 ? float(i) / float(n - 1) : 0.0f) * normal;
            vertices[i].distanceFromRoot = 0;
            vertices[i].packedDirection = YMavoVertex::ZeroDirection;
            vertices[i].r = g.r;
            vertices[i].g = g.g;
            vertices[i].b = g.b;
        }
        added[k] = fur.addStrand(vertices, face, Yvec2<double>(uv), textureUV, 0x1B, 1.0f, 1.0f);
        if (!added[k]) return false;
    }
    return samples.size() == count;
}

// One step of a growth history: add `count` strands, or (count 0) cut back to `keep`.
struct Step {
    std::size_t count;
    std::size_t keep;
};

struct History {
    unsigned seed;
    std::size_t verticesPerStrand;
    std::vector<Step> steps;
};

// Adding to an empty and to an existing fur, removal then re-adding, everything removed, and
// counts below the thread count; the larger counts run the parallel paths.
const History kHistories[] = {
    {1, 12, {{2600, 0}, {3, 0}, {0, 1900}, {1500, 0}, {0, 0}, {7, 0}, {1, 0}}},
    {2, 5, {{1, 0}, {15, 0}, {700, 0}, {0, 700}, {0, 650}, {2000, 0}}},
    {3, 2, {{5000, 0}, {0, 4999}, {17, 0}, {0, 0}, {513, 0}}},
    {4, 1, {{900, 0}, {600, 0}, {0, 10}, {4, 0}}},
    {7, 3, {{511, 0}, {512, 0}, {0, 3}, {2048, 0}}},
};

// Runs `check` on two identical fresh furs for every history at every thread count.
template <class Check>
void forEachHistory(std::initializer_list<int> threadCounts, const Check& check) {
    for (const History& h : kHistories)
        for (int threads : threadCounts) {
            Threads scope(threads);
            std::unique_ptr<YMavoFur> bulk = randomFur(h.seed, h.verticesPerStrand);
            std::unique_ptr<YMavoFur> plain = randomFur(h.seed, h.verticesPerStrand);
            check(h, "seed " + std::to_string(h.seed) + " threads " + std::to_string(threads), *bulk, *plain);
        }
}

TEST(BulkGrowth, SamplerGivesWhatOneStrandAtATimeGives) {
    forEachHistory({1, 3, 16}, [](const History& h, const std::string& run, YMavoFur& bulk, YMavoFur& plain) {
        YMavoFurStrandFaces& fb = bulk.strandFaces();
        YMavoFurStrandFaces& fp = plain.strandFaces();
        for (std::size_t s = 0; s < h.steps.size(); ++s) {
            const std::size_t count = h.steps[s].count;
            if (count == 0) continue;  // removal needs strands: the fur test covers it
            fb.sampleAdditionalStrands(count, bulk);
            std::vector<std::uint32_t> faces;
            std::vector<float> params;
            for (std::size_t k = 0; k < count; ++k) {
                ASSERT_EQ(1u, fp.sampleAdditionalStrands(1, plain).size());
                faces.push_back(fp.samples[0].first.value);
                params.insert(params.end(), {fp.samples[0].second.x, fp.samples[0].second.y});
            }
            // The blocks as the last single step left them, with every single step's sample.
            FaceTables oneByOne(fp);
            oneByOne.sampleFaces = faces;
            oneByOne.sampleParams = params;
            expectSameTables(FaceTables(fb), oneByOne, run + " step " + std::to_string(s));
        }
    });
}

TEST(BulkGrowth, AppendGivesWhatAddStrandGives) {
    forEachHistory({1, 4, 16}, [](const History& h, const std::string& run, YMavoFur& bulk, YMavoFur& plain) {
        for (YMavoFur* fur : {&bulk, &plain}) {
            // Extra attributes: one with a default that is not zero, one of two values per
            // strand and one already longer than any strand count here.
            YMavoStrandAttributes& a = fur->attributes();
            a.createAttribute<float>("painted", 1, 0.25f);
            a.createAttribute<Yvec3<float>>("pair", 2, V3(1.0f, 2.0f, 3.0f));
            a.createAttribute<int>("long", 1, 9)->updateNumStrands(9000);
        }
        for (std::size_t s = 0; s < h.steps.size(); ++s) {
            const std::string where = run + " step " + std::to_string(s);
            const Step& step = h.steps[s];
            if (step.count == 0) {
                bulk.deleteStrands(step.keep, false);
                plain.deleteStrands(step.keep, false);
                expectSameFur(bulk, plain, where);
                continue;
            }
            bulk.captureStrandsToSnapshot();
            bulk.strandRootBVHIsDirty() = bulk.enabledStrandBVHIsDirty() = false;
            bulk.strandBoundingBoxIsDirty() = false;
            std::vector<YMavoStrand*> addedBulk, addedPlain;
            ASSERT_TRUE(bulk.addRandomStraightStrands(step.count, &addedBulk)) << where;
            ASSERT_TRUE(addStraightOneByOne(plain, step.count, addedPlain)) << where;
            expectSameFur(bulk, plain, where);
            ASSERT_EQ(step.count, addedBulk.size());
            const std::size_t first = bulk.numStrands() - step.count;
            for (std::size_t k = 0; k < step.count; ++k) ASSERT_EQ(bulk.strand(first + k), addedBulk[k]);
            EXPECT_EQ(0u, bulk.strandsSnapshotSize()) << where;
            EXPECT_TRUE(bulk.strandRootBVHIsDirty() && bulk.enabledStrandBVHIsDirty() &&
                        bulk.strandBoundingBoxIsDirty())
                << where;
        }
    });
}

// A refusal leaves `added` as count null entries.
TEST(BulkGrowth, RefusalsLeaveNullEntries) {
    YMavoFur bare(nullptr, 4);
    std::vector<YMavoStrand*> added(2, nullptr);
    growthtest::LevelCapture errors(yMavoError);
    EXPECT_FALSE(bare.addRandomStraightStrands(3, &added));
    EXPECT_EQ(std::vector<YMavoStrand*>(3, nullptr), added);
    EXPECT_EQ("YMavoFur::addRandomStraightStrands() - the surface has no face to grow on\n", errors.text());
}

TEST(BulkGrowth, VerificationReportCountsEveryFailure) {
    for (int threads : {1, 16}) {
        Threads scope(threads);
        std::unique_ptr<YMavoFur> fur = randomFur(5, 6);
        fur->startUpdatingStrands();
        ASSERT_TRUE(fur->addRandomStraightStrands(3000, nullptr));
        const float nan = std::numeric_limits<float>::quiet_NaN();
        auto& frames = fur->attributes().rootSubdMatrixAttr()->values();
        for (std::size_t k = 0; k < fur->numStrands(); k += 7) {
            YMavoStrand& s = *fur->strand(k);
            switch (k % 5) {
                case 0:
                    s.vertices()[k % 6].y = nan;
                    break;
                case 1:
                    s.vertices()[3] = s.vertices()[2];
                    break;
                case 2:
                    frames[k].zAxis = V3(0.0f, 0.0f, 0.0f);
                    break;
                case 3:
                    frames[k].translation.x = nan;
                    break;
                default:
                    s.vertices()[1].x = nan;
                    frames[k].xAxis.y = nan;
                    break;
            }
        }
        // The report, counted strand by strand.
        std::size_t failed = 0, counts[4] = {0, 0, 0, 0};
        std::vector<YMavoStrand*> listed;
        for (std::size_t k = 0; k < fur->numStrands(); ++k) {
            unsigned char bits = 0;
            if (k % 3 == 0) listed.push_back(fur->strand(k));
            if (fur->strand(k)->verify(&bits, false)) continue;
            ++failed;
            for (int b = 0; b < 4; ++b) counts[b] += (bits >> b) & 1u;
        }
        ASSERT_GT(counts[0] * counts[1] * counts[2] * counts[3], 0u);
        std::ostringstream expected;
        expected << "YMavoFur::stopUpdatingStrands() -- Bad data found on " << failed
                 << " strand(s) (v.1):" << counts[0] << " bad vertices, " << counts[1] << " bad frames, "
                 << counts[2] << " collapsed vertices, " << counts[3] << " collapsed frames\n";
        growthtest::LevelCapture errors(yMavoError);
        fur->stopUpdatingStrands(YMavoFur::VerifyStrands);
        EXPECT_EQ(expected.str(), errors.text()) << threads;

        // The listed form reports only its strands, in its own wording.
        std::size_t listedFailed = 0, listedCounts[4] = {0, 0, 0, 0};
        for (YMavoStrand* s : listed) {
            unsigned char bits = 0;
            if (s->verify(&bits, false)) continue;
            ++listedFailed;
            for (int b = 0; b < 4; ++b) listedCounts[b] += (bits >> b) & 1u;
        }
        std::ostringstream expectedListed;
        expectedListed << "YMavoFur::stopUpdatingStrands() --Bad data found on " << listedFailed
                       << " strand(s) (v.3): " << listedCounts[0] << " bad vertices, " << listedCounts[1]
                       << " bad frames, " << listedCounts[2] << " collapsed vertices, " << listedCounts[3]
                       << " collapsed frames\n";
        growthtest::LevelCapture listedErrors(yMavoError);
        fur->stopUpdatingStrands(listed, YMavoFur::VerifyStrands);
        EXPECT_EQ(expectedListed.str(), listedErrors.text()) << threads;
    }
}

}  // namespace
