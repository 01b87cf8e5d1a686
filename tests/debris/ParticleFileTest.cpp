// Debris instances read from particle files that an independent Python struct script wrote, in
// both formats and both byte orders.
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <orvo/Yprop/Particles.h>
#include <orvo/Yprop/PropertyContainer.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "DebrisTestSupport.h"
#include "FurTestSupport.h"
#include "YMavoStrand.h"

namespace {

using Particle = std::map<std::string, std::vector<double>>;

// The script's files in a temporary folder and what it says each particle holds.
struct Files {
    // Must outlive every read of the files, which is why it sits beside the parsed values.
    mavotest::TempDir dir;
    std::map<std::string, std::vector<Particle>> particles;

    // Runs the script once and parses its output. A line such as "particle full_be.pdc 2 offset 1
    // 2 3" stores {1, 2, 3} under key "offset" of particle 2 of that file; lines that start with
    // another word are skipped.
    Files() {
        std::istringstream lines(debristest::runScript("make_debris_particles.py", {dir.path()}));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string what, name, key;
            std::size_t index = 0;
            words >> what >> name;
            if (what != "particle") continue;
            words >> index >> key;
            std::vector<Particle>& list = particles[name];
            // Grown on demand, so the lines of a file may come in any order of particle index.
            if (list.size() <= index) list.resize(index + 1);
            // The remaining words are the components, so scalars and vectors share one
            // representation: a scalar is a list of length one.
            for (std::string v; words >> v;) list[index][key].push_back(std::strtod(v.c_str(), nullptr));
        }
    }
    std::string path(const std::string& name) const { return dir.file(name); }
};

// A function-local static: the script runs at the first call, and the files then stay available to
// all tests until the process ends.
const Files& files() {
    static const Files f;
    return f;
}

// Suffixes appended to a base name; each test repeats its checks for both formats and both byte
// orders.
const char* const kVariants[] = {"_be.pdc", "_le.pdc", "_be.pdb", "_le.pdb"};

// A fresh target for each read, with strands 0 to 8 and one prototype, so instances from one file
// cannot mix with those of another.
struct Reading {
    YMavoFur fur{nullptr, 12};
    // Owned by the fur, so the pointer is valid as long as the fur member is.
    YMavoDebris* debris;
    Reading() {
        debristest::makeCurvedFur(fur, 9);
        debris = fur.createDebris();
        // Any fixed value would do; it lets a test repeat the draws through randomTransformation
        // and compare.
        debris->seed() = 77;
        debris->editPrototypeSubdKits().push_back(new YMavoDebrisSubdKit("k"));
    }
};

// Takes the first three entries and does not check the length, so it is for vector properties
// only.
Yvec3<float> vec(const std::vector<double>& v) {
    return Yvec3<float>(float(v[0]), float(v[1]), float(v[2]));
}

TEST(DebrisParticleFiles, ScriptDescribesEveryFile) {
    // Six base names in four variants each.
    EXPECT_EQ(files().particles.size(), 24u);
    EXPECT_EQ(files().particles.at("full_be.pdc").size(), 7u);
}

TEST(DebrisParticleFiles, FullFilesGiveTheWrittenInstances) {
    for (const char* variant : kVariants) {
        const std::string name = std::string("full") + variant;
        SCOPED_TRACE(name);
        Reading r;
        // std::set iterates in sorted order, so the channels come out as colorPP, kind,
        // temperature whatever the order written here.
        const std::set<std::string> channels = {"temperature", "kind", "colorPP", "missing"};
        ASSERT_TRUE(r.debris->readInstancesFromGTOFile(files().path(name), &channels, false));
        // The files hold a particle with id 100, so the counter must have moved past it for new
        // instances not to repeat an id.
        EXPECT_GT(YMavoDebrisInstanceGTOData::nextParticleID(), 100);
        std::size_t matched = 0;
        for (const Particle& p : files().particles.at(name)) {
            const int strand = int(p.at("strandID")[0]);
            // The fur has nine strands. Particles on other strands are left out here and must have
            // been left out by the reader too, which the counts after the loop confirm.
            if (strand < 0 || strand >= 9) continue;
            const int index = int(p.at("strandDebrisID")[0]);
            const YMavoDebrisInstance* found = nullptr;
            // Searched by per-strand index and not by subscript: indices in a file may have gaps,
            // as on strand 1, where the second instance has index 3.
            for (const YMavoDebrisInstance& d : r.debris->debrisInstanceMap().at(strand))
                if (d.strandDebrisID() == index) found = &d;
            ASSERT_NE(found, nullptr) << "strand " << strand << " index " << index;
            ++matched;
            const YMavoDebrisInstanceGTOData& g = found->gtoData();
            EXPECT_EQ(g.particleID, int(p.at("id")[0]));
            // Narrowed to float first, because the file stores floats; the comparisons below can
            // then be exact.
            const float t = float(p.at("tPosition")[0]);
            EXPECT_EQ(g.tPosition, t);
            EXPECT_EQ(g.presenceFlags, 0x3);
            // Twelve vertices span 11 segments, so t = 0.5 would be vertex position 5.5.
            EXPECT_EQ(found->vertexID(), 11.0f * t);
            EXPECT_EQ(g.offset, vec(p.at("offset")));
            EXPECT_EQ(g.scalePP, vec(p.at("scalePP")));
            const YMavoStrand& s = *r.fur.strand(std::size_t(strand));
            // The frame's origin is the point on the strand itself; the offset enters just the
            // instance's matrix, checked below.
            EXPECT_EQ(g.frame.translation(), s.positionOnStrand(11.0f * t, false));
            // Default limits draw no rotation and unit scale: the axes carry scalePP alone, and
            // the offset moves the instance in the strand frame.
            const Yhmat3<float>& m = found->transformMat();
            // The rows of the matrix are the instance's axes, so their lengths are its scale
            // factors. The rotation to the strand frame leaves lengths alone apart from rounding,
            // hence the tolerance.
            for (int a = 0; a < 3; ++a) EXPECT_NEAR(m.row(a).length(), g.scalePP[a], 1e-5f);
            // The offset is turned as a direction, without translation, and the strand point is
            // added afterwards.
            const Yvec3<float> expected = y_xformdir(g.offset, g.frame) + g.frame.translation();
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.translation()[c], expected[c], 1e-5f);
            // Channels in the set's order; the missing name is skipped.
            ASSERT_EQ(g.channels.size(), 3u);
            EXPECT_EQ(g.channels[0].name(), "colorPP");
            EXPECT_EQ(g.channels[0].type(), YMavoGTOChannelPrimvar::FloatTriple);
            // The stored floats are widened to double and narrowed back by vec, which loses
            // nothing.
            EXPECT_EQ(vec(std::vector<double>(g.channels[0].values().begin(), g.channels[0].values().end())),
                      vec(p.at("colorPP")));
            EXPECT_EQ(g.channels[1].name(), "kind");
            EXPECT_EQ(g.channels[1].type(), YMavoGTOChannelPrimvar::Integer);
            // Integer channels keep their values as floats too; the type tag alone tells them
            // apart.
            EXPECT_EQ(g.channels[1].values(), std::vector<float>{float(p.at("kind")[0])});
            EXPECT_EQ(g.channels[2].name(), "temperature");
            EXPECT_EQ(g.channels[2].type(), YMavoGTOChannelPrimvar::Float);
            EXPECT_EQ(g.channels[2].values(), std::vector<float>{float(p.at("temperature")[0])});
        }
        // Also shows that the loop above compared something and did not skip every particle.
        EXPECT_EQ(matched, 5u);
        EXPECT_EQ(r.debris->numDebrisInstancesOnAllStrands(), 5u) << "strands -1 and 9 are skipped";
        // Index 3 on a strand that held one: made with its own seed's draws.
        int prototype;
        float t;
        Yvec3<float> rot, scale;
        r.debris->randomTransformation(1, 3, prototype, t, rot, scale);
        EXPECT_EQ(r.debris->debrisInstanceMap().at(1)[1].prototypeID(), prototype);
    }
}

// Without a strand column the particle id itself is the strand number, so ids 5 and 7 put one
// instance on each of those strands.
TEST(DebrisParticleFiles, IdsAloneNameTheStrands) {
    for (const char* variant : kVariants) {
        SCOPED_TRACE(variant);
        Reading r;
        ASSERT_TRUE(r.debris->readInstancesFromGTOFile(files().path(std::string("ids_only") + variant),
                                                       nullptr, true));
        EXPECT_EQ(r.debris->numDebrisInstancesOnStrand(5), 1u);
        EXPECT_EQ(r.debris->numDebrisInstancesOnStrand(7), 1u);
        EXPECT_EQ(r.debris->numDebrisInstancesOnAllStrands(), 2u);
        // A lower bound, since the counter is shared by the whole process and an earlier test may
        // have raised it further.
        EXPECT_GE(YMavoDebrisInstanceGTOData::nextParticleID(), 8);
        // The static reader needs no fur or debris and must arrive at the same strands as the full
        // read just did.
        EXPECT_EQ(YMavoDebris::ReadOnlyStrandIDsFromGTOFile(files().path(std::string("ids_only") + variant)),
                  (std::set<std::int32_t>{5, 7}));
        EXPECT_EQ(YMavoDebris::ReadOnlyStrandIDsFromGTOFile(
                      files().path(std::string("strandids_after_id") + variant)),
                  (std::set<std::int32_t>{2, 6}));
    }
}

// Properties missing from a file come from two sources: offset and scalePP take neutral values (0
// and 1), while the position on the strand is drawn from the instance's own seed.
TEST(DebrisParticleFiles, IdAndPositionOnlyDrawTheRest) {
    for (const char* variant : kVariants) {
        SCOPED_TRACE(variant);
        Reading r;
        ASSERT_TRUE(r.debris->readInstancesFromGTOFile(files().path(std::string("id_position") + variant),
                                                       nullptr, false));
        for (int s = 0; s < 3; ++s) {
            const YMavoDebrisInstance& d = r.debris->debrisInstanceMap().at(s).at(0);
            EXPECT_EQ(d.gtoData().offset, Yvec3<float>(0, 0, 0));
            EXPECT_EQ(d.gtoData().scalePP, Yvec3<float>(1, 1, 1));
            int prototype;
            float t;
            Yvec3<float> rot, scale;
            // The draws depend on strand, index and debris seed, so calling this after the read
            // gives the values the reader used.
            r.debris->randomTransformation(s, 0, prototype, t, rot, scale);
            EXPECT_EQ(d.gtoData().tPosition, t);
        }
    }
}

TEST(DebrisParticleFiles, WorldOffsetsMoveInstancesInFurSpace) {
    for (const char* variant : kVariants) {
        const std::string name = std::string("world_offset") + variant;
        SCOPED_TRACE(name);
        Reading r;
        ASSERT_TRUE(r.debris->readInstancesFromGTOFile(files().path(name), nullptr, false));
        for (const Particle& p : files().particles.at(name)) {
            const YMavoDebrisInstance& d = r.debris->debrisInstanceMap().at(int(p.at("strandID")[0])).at(0);
            // Unlike "offset", which is turned by the strand frame, this vector is added as it
            // stands: with a strand point (1, 0, 0) and a world offset (0, 0, 2) the instance sits
            // at (1, 0, 2).
            const Yvec3<float> expected = d.gtoData().frame.translation() + vec(p.at("worldOffset"));
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(d.transformMat().translation()[c], expected[c], 1e-5f);
        }
    }
}

// Each refusal must return false, or an empty set from the static reader, leave a message where
// one is checked, and create no instances. One capture serves the whole test, so each check looks
// for a text of its own.
TEST(DebrisParticleFiles, RefusalsAreReported) {
    Reading r;
    furtest::MessageCapture capture;
    // The id column of this file holds floats. It does not count as an 'id' property, which is
    // reported as a warning, while an unreadable file below is an error.
    EXPECT_FALSE(r.debris->readInstancesFromGTOFile(files().path("float_id_le.pdc"), nullptr, false));
    EXPECT_NE(
        capture.warnings().find("YMavoDebris::readInstancesFromGTOFile() - Could not find 'id' property in "),
        std::string::npos);
    EXPECT_FALSE(r.debris->readInstancesFromGTOFile(files().path("no_such_file.pdb"), nullptr, false));
    EXPECT_NE(capture.errors().find("Could not get first particle object from file "), std::string::npos);
    EXPECT_TRUE(YMavoDebris::ReadOnlyStrandIDsFromGTOFile(files().path("no_such_file.pdc")).empty());
    EXPECT_TRUE(YMavoDebris::ReadOnlyStrandIDsFromGTOFile(files().path("float_id_be.pdb")).empty());
    // Switched only now, so that the refusals above come from the files and not from the
    // deformation style. The file read next is one that rigid debris accepts.
    r.debris->deformationStyle() = YMavoDebrisFlexible;
    EXPECT_FALSE(r.debris->readInstancesFromGTOFile(files().path("full_le.pdc"), nullptr, false));
    EXPECT_NE(capture.errors().find("Can only read GTO files for 'rigid' debris."), std::string::npos);
    EXPECT_FALSE(r.debris->writeInstancesToGTOFile("x.pdc"));
    // Nothing may be left behind by the failed reads, not even empty entries.
    EXPECT_TRUE(r.debris->debrisInstanceMap().empty());
}

// Built in memory because a column can then be made shorter than the particle count. A column is
// used only if it has a value for each particle; otherwise it is ignored as a whole and not
// padded.
TEST(DebrisParticleFiles, ShortColumnsAreNeverReadPastTheirEnd) {
    Reading r;
    Yprop::Particles particles;
    particles.ids()->values() = {0, 1, 2};
    particles.relinkPointers();
    auto* strandIDs = particles.createProperty<Yprop::IntProperty>("points", "strandID", true);
    strandIDs->values() = {4};  // one value for three particles
    auto* heat = particles.createProperty<Yprop::FloatProperty>("points", "heat", true);
    heat->values() = {1.0f};
    auto* frames = particles.createProperty<Yprop::Hmat3fProperty>("points", "frames", true);
    // Full length on purpose: this channel is refused for its type, while "heat" is refused for
    // its length.
    frames->values().resize(3);
    const std::set<std::string> channels = {"frames", "heat"};
    furtest::MessageCapture capture;
    // Bad optional columns do not fail the read; they are reported and left out.
    ASSERT_TRUE(r.debris->readInstancesFromParticles(particles, "memory", &channels));
    EXPECT_NE(capture.warnings().find("property 'strandID' has 1 values for 3 particles"), std::string::npos);
    EXPECT_NE(capture.errors().find("YMavoDebris::readInstancesFromGTOFile() - Can't yet accept "
                                    "Yprop::DataLayout #6 for property named 'frames'"),
              std::string::npos);
    // The short strand list is ignored: ids name the strands; the short channel is left out.
    for (int s = 0; s < 3; ++s) {
        // Ids 0, 1 and 2 serve as strand numbers. Had the single value 4 been used, an instance
        // would be on strand 4 instead.
        ASSERT_EQ(r.debris->numDebrisInstancesOnStrand(s), 1u);
        EXPECT_TRUE(r.debris->debrisInstanceMap().at(s)[0].gtoData().channels.empty());
    }
}

TEST(DebrisParticleFiles, ParticleIdsStayInRange) {
    Reading r;
    Yprop::Particles particles;
    // The largest int and a negative id. Neither is a strand of this fur, yet the first still
    // moves the counter.
    particles.ids()->values() = {2147483647, -5};
    particles.relinkPointers();
    ASSERT_TRUE(r.debris->readInstancesFromParticles(particles, "memory", nullptr));
    // One past the largest id would overflow, so the counter is held at the maximum. It is shared
    // by the process; the other tests compare it with lower bounds, which still hold at this
    // value.
    EXPECT_EQ(YMavoDebrisInstanceGTOData::nextParticleID(), 2147483647);
    YMavoDebrisInstanceGTOData a, b;
    // Each new record takes its id from the counter, so at the limit the ids repeat.
    EXPECT_EQ(a.particleID, 2147483647);
    EXPECT_EQ(b.particleID, 2147483647) << "the counter stops instead of wrapping";
}

TEST(DebrisParticleFiles, ParticleObjectOfTheInstances) {
    Reading r;
    {
        // Without instances the object must still be complete: header, matrix and the point
        // properties with zero elements, so a consumer finds the same layout in either case.
        const std::unique_ptr<Yprop::PropertyContainer> empty = r.debris->buildParticleObject();
        EXPECT_EQ(empty->objectName(), "particles");
        EXPECT_EQ(empty->objectProtocol(), "particle");
        // The cast also checks the property's type; a matrix of another kind would give null.
        const auto* g = dynamic_cast<const Yprop::Hmat3fProperty*>(empty->find("object", "globalMatrix"));
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->size(), 1u);
        EXPECT_TRUE((*g)[0].isidentity());
        EXPECT_EQ(empty->find("points", "tangent")->size(), 0u);
    }
    ASSERT_TRUE(r.debris->readInstancesFromGTOFile(files().path("full_le.pdb"), nullptr, false));
    const std::unique_ptr<Yprop::PropertyContainer> object = r.debris->buildParticleObject();
    const Yprop::Component& points = *object->component("points");
    std::vector<std::string> names;
    for (std::size_t i = 0; i < points.propertyCount(); ++i) names.push_back(points.property(i)->name());
    // The order of the properties is part of the expectation, not just their names.
    EXPECT_EQ(names,
              (std::vector<std::string>{"id", "strandID", "strandDebrisID", "prototypeID", "xAxis", "yAxis",
                                        "zAxis", "position", "tangent", "offset", "scalePP", "tPosition"}));
    // The static casts rely on the types behind these names; unlike the dynamic_cast above they
    // would not notice a change of type.
    const auto& ids = static_cast<const Yprop::IntProperty*>(points.find("id"))->values();
    const auto& strands = static_cast<const Yprop::IntProperty*>(points.find("strandID"))->values();
    const auto& positions = static_cast<const Yprop::Vec3fProperty*>(points.find("position"))->values();
    // The arrays are parallel and run strand by strand: entry 3 pairs id 100 with strand 2.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{5, 7, 3, 100, 11}));
    EXPECT_EQ(strands, (std::vector<std::int32_t>{0, 1, 1, 2, 2}));
    // The written position is the point on the strand, without the particle's offset.
    EXPECT_EQ(positions[0], r.debris->debrisInstanceMap().at(0)[0].gtoData().frame.translation());
    furtest::MessageCapture capture;
    // Writing returns false and says so, and it must not leave an empty or partial file at the
    // path.
    EXPECT_FALSE(r.debris->writeInstancesToGTOFile(files().path("out.pdc")));
    EXPECT_NE(capture.errors().find("nothing was written to"), std::string::npos);
    EXPECT_FALSE(std::ifstream(files().path("out.pdc")).good());
}

}  // namespace
