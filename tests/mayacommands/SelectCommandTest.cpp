// ymMavoSelect run from MEL: strands inside or outside a closed box mesh on a groom moved away from world
// space, against the box's own inside test; where the volume comes from; its errors; and the counting of
// hits a ray reports twice.
#include <gtest/gtest.h>

#include <maya/MFloatArray.h>
#include <maya/MFnMesh.h>
#include <maya/MPointArray.h>

#include <algorithm>

#include "CommandTestSupport.h"

namespace {

class SelectCommandTest : public commandtest::CommandTest {
protected:
    // A closed box mesh with outward faces, under its own transform; returns the transform's name.
    std::string makeBox(const Yvec3<double>& lo, const Yvec3<double>& hi, const char* name) {
        MPointArray p;
        for (int i = 0; i < 8; ++i)
            p.append(MPoint(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        MIntArray counts, connects;
        for (const auto& f : faces) {
            counts.append(4);
            for (int v : f) connects.append(v);
        }
        MFnMesh fn;
        const MObject transform = fn.create(8, 6, p, counts, connects);
        MFnDependencyNode(transform).setName(name);
        box = {lo, hi};
        return name;
    }
    bool insideBox(const Yvec3<double>& w, double margin, bool& near) const {
        bool in = true;
        near = false;
        for (int c = 0; c < 3; ++c) {
            in = in && w[c] > box.first[c] && w[c] < box.second[c];
            near = near || std::abs(w[c] - box.first[c]) < margin || std::abs(w[c] - box.second[c]) < margin;
        }
        return in;
    }
    // The strands the box holds a vertex of, in strand order, and whether any vertex lies too near a face
    // for a ray to call.
    std::vector<int> expected(bool inside, bool& ambiguous) {
        const std::vector<Yvec3<double>> w = worldPositions();
        const std::size_t n = groom().numVerticesPerStrand();
        std::vector<int> out;
        ambiguous = false;
        for (const YMavoStrand* s : groom().strands()) {
            if (!s->isEnabled()) continue;
            bool any = false;
            for (std::size_t k = 0; k < n; ++k) {
                bool near = false;
                any = insideBox(w[s->index() * n + k], 1e-4, near) || any;
                ambiguous = ambiguous || near;
            }
            if (any == inside) out.push_back(int(s->index()));
        }
        return out;
    }
    std::pair<Yvec3<double>, Yvec3<double>> box;
};

TEST_F(SelectCommandTest, StrandsInsideAndOutsideAClosedMeshOfAMovedGroom) {
    playMoved();
    const std::vector<Yvec3<double>> w = worldPositions();
    Yvec3<double> lo(1e9, 1e9, 1e9), hi(-1e9, -1e9, -1e9);
    for (const Yvec3<double>& p : w)
        for (int c = 0; c < 3; ++c) lo[c] = std::min(lo[c], p[c]), hi[c] = std::max(hi[c], p[c]);
    // Half the groom across x, and in z only the upper part of the strands: roots outside, tips inside.
    const double midX = 0.5 * (lo.x + hi.x) + 0.0123, midZ = 0.5 * (lo.z + hi.z) + 0.0071;
    const std::string volume = makeBox({lo.x - 1, lo.y - 1, midZ}, {midX, hi.y + 1, hi.z + 1}, "volume");
    groom().strand(1)->isMaskEnabled(false);
    for (bool inside : {true, false}) {
        SCOPED_TRACE(inside);
        bool ambiguous = false;
        const std::vector<int> want = expected(inside, ambiguous);
        ASSERT_FALSE(ambiguous);
        MCommandResult r;
        ASSERT_TRUE(mel("select -r " + transformName() + "; ymMavoSelect -volume " + volume +
                            (inside ? " -inside" : " -inside -outside"),
                        r));
        MIntArray got;
        ASSERT_TRUE(r.getResult(got));
        EXPECT_EQ(ints(got), want);
        EXPECT_FALSE(want.empty());
        for (int s : ints(got)) EXPECT_NE(s, 1) << "disabled strands are never chosen";
    }
    // The volume among the selected objects, without -volume; the selection is left as it was.
    MCommandResult r;
    ASSERT_TRUE(mel("select -r " + transformName() + " " + volume + "; ymMavoSelect", r));
    MIntArray got;
    ASSERT_TRUE(r.getResult(got));
    bool ambiguous = false;
    EXPECT_EQ(ints(got), expected(true, ambiguous));
}

TEST_F(SelectCommandTest, ErrorsLeaveTheSelectionAsItWas) {
    makeBox({-1, -1, 0.5}, {2, 2, 3}, "volume");
    struct Row {
        std::string mel;
        const char* error;
    };
    const Row rows[] = {
        {"select -r " + transformName() + "; ymMavoSelect -volume noSuchMesh", "ymMavoSelect -- Mesh name passed as input doesn't seen to exist."},
        {"select -r " + transformName() + "; ymMavoSelect -volume " + transformName(), "ymMavoSelect -- Mesh name doesn't seem to be a mesh type."},
        {"select -r volume; ymMavoSelect", "ymMavoSelect -- You must select or provide the furnode as target."},
        {"select -r " + transformName() + "; ymMavoSelect", "ymMavoSelect -- You must select or provide a mesh for volume selection."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mel);
        MSelectionList before;
        ASSERT_TRUE(mel(row.mel.substr(0, row.mel.find("; "))));
        MGlobal::getActiveSelectionList(before);
        EXPECT_FALSE(mel(row.mel));
        EXPECT_NE(errors().find(row.error), std::string::npos);
        MSelectionList after;
        MGlobal::getActiveSelectionList(after);
        ASSERT_EQ(after.length(), before.length());
        for (unsigned int i = 0; i < after.length(); ++i) {
            MObject a, b;
            after.getDependNode(i, a);
            before.getDependNode(i, b);
            EXPECT_EQ(a, b);
        }
    }
}

TEST(SelectHits, RepeatsOfOnePointCountOnce) {
    EXPECT_EQ(YmMavoSelectCmd::distinctHits({}), 0u);
    EXPECT_EQ(YmMavoSelectCmd::distinctHits({1, 2, 3, 1}), 1u);
    EXPECT_EQ(YmMavoSelectCmd::distinctHits({1, 2, 3, 1, 1, 2, 3, 1}), 1u);
    EXPECT_EQ(YmMavoSelectCmd::distinctHits({1, 2, 3, 1, 1, 1, 3, 1, 1, 1, 3, 1}), 2u);
}

}  // namespace
