// Placing debris on a fur's strands: adding and removing, prototype folders, re-placement after
// strand edits, dropped strands, and placement on several threads.
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <omp.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "DebrisTestSupport.h"
#include "FurTestSupport.h"
#include "YMavoCopyFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"

namespace {

using debristest::snapshot;
using debristest::values;

// A fur with debris of `kits` prototypes and `perStrand` instances on every strand.
struct Scene {
    YMavoFur fur{nullptr, 12};
    // Owned by the fur; using it after the fur is gone is an error.
    YMavoDebris* debris;

    // The seed, style, limits and prototypes are set before the loop because adding an instance
    // draws and shapes it at once with the values then in force. Two scenes with the same
    // arguments are therefore equal, which many tests below rely on.
    Scene(std::size_t strands, int perStrand, YMavoDebrisDeformationStyle style = YMavoDebrisRigid) {
        debristest::makeCurvedFur(fur, strands);
        debris = fur.createDebris();
        debris->seed() = 1234;
        debris->deformationStyle() = style;
        debris->xRotationLimits(-20.0f, 20.0f);
        debris->zRotationLimits(0.0f, 90.0f);
        debris->scaleLimits(0.5f, 1.5f);
        debris->editPrototypeSubdKits().push_back(debristest::makePlaneKit("a"));
        // A second prototype makes the prototype draw matter: with one, modulo 1 would give 0 for
        // each instance.
        debris->editPrototypeSubdKits().push_back(debristest::makePlaneKit("b"));
        for (std::size_t s = 0; s < strands; ++s)
            for (int k = 0; k < perStrand; ++k)
                debris->addDebrisInstanceToStrand(int(s), *fur.strand(s), true, nullptr);
    }
};

TEST(DebrisPlacement, AddAndRemoveKeepEachInstancesSeed) {
    Scene scene(4, 3);
    YMavoDebris& debris = *scene.debris;
    EXPECT_EQ(debris.numDebrisInstancesOnStrand(2), 3u);
    EXPECT_EQ(debris.numDebrisInstancesOnAllStrands(), 12u);
    // A copy, since the removal and the update below change the map's own list.
    const std::vector<YMavoDebrisInstance> before = debris.debrisInstanceMap().at(2);
    EXPECT_TRUE(debris.removeLastDebrisInstanceFromStrand(2));
    // Draws and shapes the remaining instances afresh; their results must not depend on the
    // instance that was removed.
    debris.updateDebrisInstancesOnAllStrands();
    const auto& after = debris.debrisInstanceMap().at(2);
    ASSERT_EQ(after.size(), 2u);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(values(after[k].transformMat()), values(before[k].transformMat()));
    // Added again, the instance takes per-strand index 2 and the removed one's values.
    EXPECT_TRUE(debris.addDebrisInstanceToStrand(2, *scene.fur.strand(2), true, nullptr));
    EXPECT_EQ(debris.debrisInstanceMap().at(2)[2].strandDebrisID(), 2);
    EXPECT_EQ(values(debris.debrisInstanceMap().at(2)[2].transformMat()), values(before[2].transformMat()));
    EXPECT_EQ(debris.debrisInstanceMap().at(2)[2].prototypeID(), before[2].prototypeID());
    // The third removal empties the list and must erase the strand's entry too; the next one finds
    // nothing and returns false.
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(debris.removeLastDebrisInstanceFromStrand(2));
    EXPECT_EQ(debris.debrisInstanceMap().count(2), 0u);
    EXPECT_EQ(debris.numDebrisInstancesOnStrand(2), 0u);
    EXPECT_FALSE(debris.removeLastDebrisInstanceFromStrand(2));
}

// Scene a fills strands upwards with indices 0 and 1, scene b downwards with 1 and then 0.
// Agreement shows that an instance depends on its strand, index and debris seed and not on what
// was added before it.
TEST(DebrisPlacement, TwoDebrisWithOneSeedAgreeWhateverTheOrder) {
    Scene a(6, 2), b(6, 0);
    for (int s = 5; s >= 0; --s) {
        b.debris->addDebrisInstanceToStrand(s, 1, *b.fur.strand(s), true, nullptr);
        b.debris->addDebrisInstanceToStrand(s, 0, *b.fur.strand(s), true, nullptr);
    }
    for (int s = 0; s < 6; ++s)
        for (int k = 0; k < 2; ++k) {
            const YMavoDebrisInstance& x = a.debris->debrisInstanceMap().at(s)[k];
            // The lists keep insertion order, so index 0 of scene b is its second entry: 1 - k
            // pairs equal indices.
            const YMavoDebrisInstance& y = b.debris->debrisInstanceMap().at(s)[1 - k];
            EXPECT_EQ(x.strandDebrisID(), y.strandDebrisID());
            EXPECT_EQ(values(x.transformMat()), values(y.transformMat()));
        }
}

TEST(DebrisPlacement, DisabledStrandsAndMissingPrototypesRefuse) {
    Scene scene(3, 0);
    YMavoStrand& strand = *scene.fur.strand(1);
    strand.isMaskEnabled(false);  // only the root bit left
    EXPECT_FALSE(scene.debris->addDebrisInstanceToStrand(1, strand, true, nullptr));
    // A refusal must not leave an empty list under the strand, as a plain operator[] lookup would.
    EXPECT_EQ(scene.debris->debrisInstanceMap().count(1), 0u);
    scene.debris->clearPrototypesAndInstances();
    EXPECT_FALSE(scene.debris->addDebrisInstanceToStrand(0, *scene.fur.strand(0), true, nullptr));
    EXPECT_TRUE(scene.debris->debrisInstanceMap().empty());
}

TEST(DebrisPlacement, PrototypeFolderIsReadInNameOrderAndOnlyFiles) {
    mavotest::TempDir dir;
    // The names are out of alphabetical order and test the ending: .obj, .OBJ and .Obj are
    // accepted, .oBJ is not. A bare ".obj" counts, while "ob" is shorter than the ending and
    // "e.obj.bak" does not end with it.
    for (const char* name : {"e.obj.bak", "d.oBJ", "c.Obj", "a.obj", "b.OBJ", ".obj", "ob"})
        std::ofstream(dir.file(name)) << "v 0 0 0\n";
    // A folder with a matching name, which must not be taken for a prototype.
    ASSERT_EQ(mkdir(dir.file("sub.obj").c_str(), 0755), 0);
    YMavoDebris debris;
    furtest::MessageCapture capture;
    EXPECT_FALSE(debris.setInstanceGeometryOBJDirectoryPath(dir.file("missing")));
    EXPECT_NE(capture.errors().find("YMavoDebris::setOBJsPath() - cannot find directory ["),
              std::string::npos);
    // The failed call must not store the path, so loading right after it has no folder to read and
    // returns false.
    EXPECT_TRUE(debris.instanceGeometryOBJDirectoryPath().empty());
    EXPECT_FALSE(debris.loadDebrisPrototypes());
    ASSERT_TRUE(debris.setInstanceGeometryOBJDirectoryPath(dir.path()));
    ASSERT_TRUE(debris.loadDebrisPrototypes());
    std::vector<std::string> names;
    for (const YMavoDebrisSubdKit* kit : debris.prototypeSubdKits()) names.push_back(kit->sourceName);
    const std::string d = dir.path() + "/";
    // Byte order puts '.' before the letters. The names carry the full path.
    EXPECT_EQ(names, (std::vector<std::string>{d + ".obj", d + "a.obj", d + "b.OBJ", d + "c.Obj"}));

    mavotest::TempDir empty;
    ASSERT_TRUE(debris.setInstanceGeometryOBJDirectoryPath(empty.path()));
    // An empty folder is a success with a warning, and it replaces the four prototypes loaded
    // before with none.
    EXPECT_TRUE(debris.loadDebrisPrototypesFromOBJs());
    EXPECT_TRUE(debris.prototypeSubdKits().empty());
    EXPECT_NE(capture.warnings().find("could not find any obj files in directory " + empty.path()),
              std::string::npos);
}

// Flag bits 0x1, 0x2 and 0x10 each have to trigger a new placement on their own; bit 0x4 must not.
TEST(DebrisPlacement, EditBatchesReshapeEveryInstance) {
    for (unsigned flags : {0x1u, 0x2u, 0x10u}) {
        SCOPED_TRACE(flags);
        Scene scene(5, 2);
        // The instances already exist, so the new limits show only once they are placed again. The
        // scene "expected" sets the same limits before adding anything.
        scene.debris->yPositionLimits(0.1f, 0.2f);  // acts at the next re-placement
        Scene expected(5, 0);
        expected.debris->yPositionLimits(0.1f, 0.2f);
        for (int s = 0; s < 5; ++s)
            for (int k = 0; k < 2; ++k)
                expected.debris->addDebrisInstanceToStrand(s, *expected.fur.strand(s), true, nullptr);
        const std::vector<float> stale = snapshot(*scene.debris);
        scene.fur.startUpdatingStrands();
        scene.fur.stopUpdatingStrands(0x4);
        EXPECT_EQ(snapshot(*scene.debris), stale) << "a colour batch leaves debris alone";
        scene.fur.startUpdatingStrands();
        scene.fur.stopUpdatingStrands(flags);
        // Exact equality: placing again gives bit for bit what adding afresh gives, because both
        // repeat the same seeded draws.
        EXPECT_EQ(snapshot(*scene.debris), snapshot(*expected.debris));
        // Rules out that the batch did nothing and the limits simply made no difference.
        EXPECT_NE(snapshot(*scene.debris), stale);
    }
}

TEST(DebrisPlacement, ListedBatchesReshapeToo) {
    Scene scene(4, 2);
    const std::vector<float> before = snapshot(*scene.debris);
    YMavoStrand& strand = *scene.fur.strand(2);
    scene.fur.startUpdatingStrands();
    // Starts at 1 to keep the root in place. The shift grows along the strand, 0.2 at vertex 1 and
    // 2.2 at vertex 11, so the strand changes its shape and does not just move.
    for (std::size_t i = 1; i < strand.numVertices(); ++i) strand.vertices()[i].x += 0.2f * float(i);
    // This overload names the edited strands instead of covering the whole fur.
    scene.fur.stopUpdatingStrands(std::vector<YMavoStrand*>{&strand}, 0x2);
    const auto& moved = scene.debris->debrisInstanceMap().at(2);
    EXPECT_EQ(moved[0].gtoData().frame.translation(), strand.positionOnStrand(moved[0].vertexID(), false));
    EXPECT_NE(snapshot(*scene.debris), before);
    // Entries past the fur's strands are not counted.
    scene.debris->debrisInstanceMap()[100].push_back(moved[0]);
    // Four strands with two instances each; the one under key 100 does not count.
    EXPECT_EQ(scene.debris->numDebrisInstancesOnAllStrands(), 8u);
}

TEST(DebrisPlacement, DebrisFollowsItsStrand) {
    for (YMavoDebrisDeformationStyle style : {YMavoDebrisRigid, YMavoDebrisFlexible}) {
        Scene scene(4, 2, style);
        const std::vector<float> before = snapshot(*scene.debris);
        const Yvec3<float> shift(0.5f, 0.25f, -1.0f);
        debristest::shiftStrands(scene.fur, shift, 0x2);
        for (const auto& [s, instances] : scene.debris->debrisInstanceMap()) {
            for (const YMavoDebrisInstance& d : instances) {
                const YMavoStrand& strand = *scene.fur.strand(s);
                // The vertex position is read after the shift, so this is the strand's new point.
                const Yvec3<float> at = strand.positionOnStrand(d.vertexID(), false);
                if (style == YMavoDebrisRigid) {
                    EXPECT_EQ(d.gtoData().frame.translation(), at);
                } else {
                    EXPECT_EQ(d.flexibleDebrisVertices().size(), 2u * d.numFlexibleVertices());
                }
            }
        }
        // Everything moved by the shift, up to rounding.
        const std::vector<float> after = snapshot(*scene.debris);
        ASSERT_EQ(after.size(), before.size());
        // Shifting back must restore the first state. The tolerance covers the rounding of adding
        // the shift to the vertices and subtracting it again.
        debristest::shiftStrands(scene.fur, -1.0f * shift, 0x2);
        const std::vector<float> back = snapshot(*scene.debris);
        for (std::size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(back[i], before[i], 1e-5f) << i;
        // Without this, debris that ignored both shifts would pass the round trip too.
        EXPECT_NE(after, before);
    }
}

TEST(DebrisPlacement, InstancesOfDeletedStrandsAreDroppedNotShaped) {
    Scene scene(6, 2);
    // operator[] creates an empty list under -3. The clean-up has to check the lower bound as
    // well, or a negative key could end up as a strand index.
    scene.debris->debrisInstanceMap()[-3];  // an entry no strand can have
    scene.fur.startUpdatingStrands();
    // Leaves strands 0 to 2. The instances of strands 3 to 5 now refer to strands that no longer
    // exist, so they must be dropped before anything is shaped.
    scene.fur.deleteStrands(3, false);
    scene.fur.stopUpdatingStrands(0x1);
    const auto& map = scene.debris->debrisInstanceMap();
    EXPECT_EQ(map.size(), 3u);
    for (const auto& [s, instances] : map) {
        EXPECT_LT(s, 3);
        EXPECT_GE(s, 0);
        for (const YMavoDebrisInstance& d : instances)
            EXPECT_EQ(d.strand(), scene.fur.strand(std::size_t(s)));
    }
    EXPECT_EQ(scene.debris->numDebrisInstancesOnAllStrands(), 6u);
    // New strands under the old indices get the debris of new additions only.
    debristest::makeCurvedFur(scene.fur, 3);
    EXPECT_EQ(scene.debris->numDebrisInstancesOnAllStrands(), 6u);
}

// The destination shrinks from 8 strands to 5. The remaining instances are placed on the copied
// strands with their old seeds, so they must match a scene built with 5 strands and moved in the
// same way.
TEST(DebrisPlacement, CopyingAGroomInReplacesTheDestinationsDebris) {
    Scene destination(8, 2);
    YMavoFur source(nullptr, 12);
    debristest::makeCurvedFur(source, 5);
    debristest::shiftStrands(source, Yvec3<float>(0.0f, 0.0f, 0.3f), 0x2);
    YMavoCopyFur::Copy(destination.fur, source);
    Scene expected(5, 2);
    debristest::shiftStrands(expected.fur, Yvec3<float>(0.0f, 0.0f, 0.3f), 0x2);
    EXPECT_EQ(destination.debris->debrisInstanceMap().size(), 5u) << "strands 5 to 7 are gone";
    for (const auto& [s, instances] : destination.debris->debrisInstanceMap())
        for (const YMavoDebrisInstance& d : instances)
            EXPECT_EQ(d.strand(), destination.fur.strand(std::size_t(s)));
    const std::vector<float> got = snapshot(*destination.debris), want = snapshot(*expected.debris);
    ASSERT_EQ(got.size(), want.size());
    // Compared with a tolerance, not bit for bit, as the two furs got their vertices along
    // different routes.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << i;
}

TEST(DebrisPlacement, FurOwnsItsDebris) {
    auto fur = std::make_unique<YMavoFur>(nullptr, 12);
    YMavoDebris* a = fur->createDebris();
    YMavoDebris* b = fur->createDebris();
    EXPECT_EQ(a->fur(), fur.get());
    EXPECT_EQ(fur->debris().size(), 2u);
    YMavoDebris foreign;
    // A debris of no fur, and on the stack: removing it must be ignored, since deleting it would
    // be fatal.
    fur->removeDebris(&foreign);
    fur->removeDebris(nullptr);
    EXPECT_EQ(fur->debris().size(), 2u);
    // From here on the pointer a must not be used; the set keeps b alone.
    fur->removeDebris(a);
    EXPECT_EQ(fur->debris().size(), 1u);
    EXPECT_EQ(*fur->debris().begin(), b);
    b->editPrototypeSubdKits().push_back(debristest::makePlaneKit("x"));
    fur.reset();  // frees b and its prototype (checked by the sanitizer build)
}

// Builds a large enough scene, 600 strands with 3 instances each, and lets a shift place all of
// them again under the given OpenMP thread count. The old count is restored so that later tests
// are unaffected.
std::vector<float> placeWithThreads(int threads, YMavoDebrisDeformationStyle style) {
    Scene scene(600, 3, style);
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    debristest::shiftStrands(scene.fur, Yvec3<float>(0.0f, 0.5f, 0.0f), 0x2);
    omp_set_num_threads(saved);
    return snapshot(*scene.debris);
}

TEST(DebrisPlacement, ThreadCountDoesNotChangeInstances) {
    for (YMavoDebrisDeformationStyle style : {YMavoDebrisRigid, YMavoDebrisFlexible}) {
        const std::vector<float> one = placeWithThreads(1, style);
        // Bit-exact for any team size, which holds if each instance uses nothing but its own
        // seeded generator and its strand. 16 and 3 threads split the 600 strands differently.
        EXPECT_EQ(placeWithThreads(16, style), one);
        EXPECT_EQ(placeWithThreads(3, style), one);
    }
}

TEST(DebrisPlacement, SeveralFursPlaceAtOnce) {
    const std::vector<float> alone = placeWithThreads(1, YMavoDebrisRigid);
    std::vector<std::unique_ptr<Scene>> scenes;
    // Built one after another on this thread; the threads below do just the shifting and placing.
    for (int i = 0; i < 6; ++i) scenes.push_back(std::make_unique<Scene>(600, 3));
    srand48(31);
    const long expectedNext = lrand48();
    // Rewinds after peeking at the next number, so the final check sees that same number unless
    // some thread drew from the shared generator.
    srand48(31);
    std::vector<std::thread> threads;
    // Each lambda refers to an element of the vector, so the vector must not change until all
    // threads are joined.
    for (auto& scene : scenes)
        threads.emplace_back(
            [&scene] { debristest::shiftStrands(scene->fur, Yvec3<float>(0.0f, 0.5f, 0.0f), 0x2); });
    for (std::thread& t : threads) t.join();
    // All scenes have the same seed and shift, so one serial result serves for each of them.
    for (auto& scene : scenes) EXPECT_EQ(snapshot(*scene->debris), alone);
    EXPECT_EQ(lrand48(), expectedNext) << "the process-wide sequence is untouched";
}

// The same on plain threads only (no OpenMP team anywhere), which the thread sanitizer can follow.
TEST(DebrisPlacement, SeveralFursPlaceAtOnceOnPlainThreads) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    const std::vector<float> alone = placeWithThreads(1, YMavoDebrisFlexible);
    std::vector<std::unique_ptr<Scene>> scenes;
    for (int i = 0; i < 4; ++i) scenes.push_back(std::make_unique<Scene>(600, 3, YMavoDebrisFlexible));
    std::vector<std::thread> threads;
    for (auto& scene : scenes)
        threads.emplace_back([&scene] {
            // The OpenMP thread count is a setting of each thread; the call on the main thread
            // does not carry over to a new std::thread, so it is repeated here.
            omp_set_num_threads(1);
            debristest::shiftStrands(scene->fur, Yvec3<float>(0.0f, 0.5f, 0.0f), 0x2);
        });
    for (std::thread& t : threads) t.join();
    for (auto& scene : scenes) EXPECT_EQ(snapshot(*scene->debris), alone);
    scenes.clear();  // torn down while OpenMP still runs on this thread alone
    omp_set_num_threads(saved);
}

// The expected layout is nine lines: a rule, the label and one more line, then one line for each
// of the three strands, then a separator, the overall hash and a closing rule.
TEST(DebrisPlacement, DumpListsPerStrandHashes) {
    Scene scene(3, 2);
    mavotest::TempDir dir;
    scene.debris->dumpDebrisDataToFile(dir.file("dump.txt").c_str(), "entry one");
    std::ifstream in(dir.file("dump.txt"));
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u + 3u + 3u);
    EXPECT_EQ(lines[0], "---- ---- ---- ----");
    EXPECT_EQ(lines[1], "entry one");
    // Strand 0's hash, recomputed here from the instances.
    const std::uint64_t C = 6364136223846793005ULL;
    // Four running hashes over per-strand index, matrix, a term that is zero for this rigid scene,
    // and prototype. Adding before multiplying makes them depend on order: indices 0 and 1 give
    // ((1 + 0) * C + 1) * C. Unsigned overflow wraps, which the result relies on.
    std::uint64_t A = 1, B = 1, S = 1, P = 1;
    for (const YMavoDebrisInstance& d : scene.debris->debrisInstanceMap().at(0)) {
        A = (A + std::uint64_t(d.strandDebrisID())) * C;
        for (float v : d.transformMat().m) {
            std::uint32_t bits;
            // The bit pattern is hashed, not the value, so even 0 and -0 give different hashes.
            std::memcpy(&bits, &v, 4);
            B = (B + bits) * C;
        }
        // Not a no-op: the multiplication still runs for each instance, so S counts them; two
        // instances leave C * C.
        S = (S + 0) * C;
        P = (P + std::uint64_t(d.prototypeID())) * C;
    }
    std::ostringstream first;
    first << "0: " << A << " " << B << " " << S << " " << P;
    EXPECT_EQ(lines[3], first.str());
    EXPECT_EQ(lines[6], "-------");
    // rfind with position 0 matches at the start of the line only, so this checks the prefix and
    // leaves the overall hash itself unchecked.
    EXPECT_EQ(lines[7].rfind("hash: ", 0), 0u);
    EXPECT_EQ(lines[8], "---- ---- ---- ----");
}

}  // namespace
