// ymMavoStrandAttr's clump operations and lighting bake from MEL: spectral clumps into ClumpID, one
// cubic curve per clump that scipy evaluates through the clump's first and last points, rod values
// given to the strands of clumps that got their curve, frames carried between opposite tangents, and
// the lighting of a moved groom against an independent transcription of the shading in world space.
#include <gtest/gtest.h>

#include <maya/MDoubleArray.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTransform.h>
#include <maya/MItDag.h>
#include <maya/MPointArray.h>
#include <maya/MVector.h>

#include <array>
#include <cstdio>
#include <map>
#include <set>

#include "CommandTestSupport.h"
#include "YMavoClumpCurves.h"
#include "YMavoStrandAttributes.h"

namespace {

class ClumpLightingCommandTest : public commandtest::CommandTest {
protected:
    std::vector<MObject> curveShapes() {
        std::vector<MObject> out;
        for (MItDag it(MItDag::kDepthFirst, MFn::kNurbsCurve); !it.isDone(); it.next()) out.push_back(it.currentItem());
        return out;
    }
    std::string select() { return "select -r " + transformName() + "; "; }
    YMavoStrandAttributes& table() { return groom().attributes(); }
    // The curve's ends as scipy evaluates them from its knots and control points.
    std::vector<MPoint> scipyEnds(MFnNurbsCurve& curve) {
        MDoubleArray knots;
        MPointArray cvs;
        EXPECT_TRUE(curve.getKnots(knots));
        EXPECT_TRUE(curve.getCVs(cvs));
        const std::string path = sceneFile("curve.txt");
        {
            std::ofstream out(path);
            out.precision(17);
            for (unsigned i = 0; i < knots.length(); ++i) out << knots[i] << " ";
            out << "\n";
            for (unsigned i = 0; i < cvs.length(); ++i) out << cvs[i].x << " " << cvs[i].y << " " << cvs[i].z << "\n";
        }
        const std::string command = "/usr/bin/python3 " + std::string(MAVO_SOURCE_TREE) +
                                    "/tests/mayacommands/clump_curve_ends.py " + path;
        std::FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        std::vector<MPoint> ends;
        double x, y, z;
        while (pipe && std::fscanf(pipe, "%lf %lf %lf", &x, &y, &z) == 3) ends.emplace_back(x, y, z);
        if (pipe) {
            EXPECT_EQ(pclose(pipe), 0);
        }
        return ends;
    }
};

TEST_F(ClumpLightingCommandTest, ClumpsBecomeCurvesThroughTheirEndsAndGiveTheirRodsToTheirStrands) {
    const std::size_t N = groom().numStrands();
    const unsigned int n = unsigned(groom().numVerticesPerStrand());
    ASSERT_GE(n, 4u);
    groom().strand(3)->isRootEnabled(false);
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -detectClumps 3 -detectClumpsRadius 5 -detectClumpsNgbs 6"));
    const auto* ids = table().findAttributeAs<int>("ClumpID");
    ASSERT_NE(ids, nullptr);
    std::set<int> used;
    for (std::size_t s = 0; s < N; ++s) {
        if (s == 3) {
            EXPECT_EQ(ids->value(s), -1);
            continue;
        }
        EXPECT_GE(ids->value(s), 0) << s;
        EXPECT_LT(ids->value(s), 3) << s;
        used.insert(ids->value(s));
    }
    ASSERT_GE(used.size(), 2u);

    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -addIntrProps"));
    // The disabled strand is in no clump: its values stay as they are.
    const Yvec3<float> disabledM1 = table().findAttributeAs<Yvec3<float>>("rootFrame_m1")->value(3);
    const float disabledBending = table().findAttributeAs<float>("bendingStiffness")->value(3);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -buildClumpCurves"));
    const std::string log = testing::internal::GetCapturedStderr();
    for (int id : used) EXPECT_NE(log.find("rod " + std::to_string(id) + "  len="), std::string::npos) << log;

    const std::vector<MObject> shapes = curveShapes();
    ASSERT_EQ(shapes.size(), used.size());
    std::vector<double> expectedKnots = {0, 0};
    for (unsigned int i = 0; i + 2 < n; ++i) expectedKnots.push_back(i);
    expectedKnots.push_back(n - 3);
    expectedKnots.push_back(n - 3);
    for (const MObject& shape : shapes) {
        MFnNurbsCurve curve(shape);
        EXPECT_EQ(curve.degree(), 3);
        ASSERT_EQ(curve.numCVs(), int(n));
        MDoubleArray knots;
        ASSERT_TRUE(curve.getKnots(knots));
        ASSERT_EQ(knots.length(), expectedKnots.size());
        for (unsigned i = 0; i < knots.length(); ++i) EXPECT_EQ(knots[i], expectedKnots[i]) << i;
        MPointArray cvs;
        ASSERT_TRUE(curve.getCVs(cvs));
        const std::vector<MPoint> ends = scipyEnds(curve);
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_LT((ends[0] - cvs[0]).length(), 1e-5);
        EXPECT_LT((ends[1] - cvs[n - 1]).length(), 1e-5);
        // The rod is sampled at equal spacing: the curve is not collapsed onto its root.
        EXPECT_GT((cvs[n - 1] - cvs[0]).length(), 1e-3);
    }

    // Every member of one clump has the clump's rod values; its frame stays orthonormal about its own
    // tangent.
    const auto* bending = table().findAttributeAs<float>("bendingStiffness");
    const auto* t = table().findAttributeAs<Yvec3<float>>("rootFrame_t");
    const auto* m1 = table().findAttributeAs<Yvec3<float>>("rootFrame_m1");
    const auto* m2 = table().findAttributeAs<Yvec3<float>>("rootFrame_m2");
    std::map<int, float> clumpBending;
    for (std::size_t s = 0; s < N; ++s) {
        if (s == 3) continue;
        const int id = ids->value(s);
        if (!clumpBending.count(id)) clumpBending[id] = bending->value(s);
        EXPECT_EQ(bending->value(s), clumpBending[id]) << s;
        EXPECT_NEAR(m1->value(s).length(), 1.0f, 1e-4f) << s;
        EXPECT_NEAR(m2->value(s).length(), 1.0f, 1e-4f) << s;
        EXPECT_NEAR(y_dot(m1->value(s), t->value(s)), 0.0f, 1e-4f) << s;
        EXPECT_NEAR(y_dot(m2->value(s), t->value(s)), 0.0f, 1e-4f) << s;
        EXPECT_NEAR(y_dot(m1->value(s), m2->value(s)), 0.0f, 1e-4f) << s;
    }
    EXPECT_EQ(table().findAttributeAs<Yvec3<float>>("rootFrame_m1")->value(3), disabledM1);
    EXPECT_EQ(bending->value(3), disabledBending);
}

// The neighbour count of detection: a negative one is refused before any strand is touched (alone,
// as a mere modifier, it changes nothing); one beyond the groom, up to the largest a long argument
// holds, finds every strand and clumps as the count of all its segments does.
TEST_F(ClumpLightingCommandTest, TheNeighbourCountOfDetectionIsRefusedWhenNegativeAndBoundedByTheGroom) {
    const std::string before = sceneText();
    for (const char* count : {"-1", "-2147483648"}) {
        mayasim::clearMessages();
        EXPECT_FALSE(mel(select() + "ymMavoStrandAttr -detectClumps 3 -detectClumpsNgbs " + count)) << count;
        const std::vector<std::string> bad = mayasim::messageTexts(mayasim::MessageKind::Error);
        ASSERT_EQ(bad.size(), 1u) << count;
        EXPECT_EQ(bad[0],
                  std::string("The number of neighbours (-detectClumpsNgbs) cannot be negative: ") + count);
        EXPECT_EQ(table().findAttribute("ClumpID"), nullptr) << count;
        EXPECT_EQ(sceneText(), before) << count;
    }
    EXPECT_TRUE(mel(select() + "ymMavoStrandAttr -dcn -1"));
    EXPECT_EQ(table().findAttribute("ClumpID"), nullptr);

    const auto clumpIds = [this] {
        const auto* ids = table().findAttributeAs<int>("ClumpID");
        return ids ? ids->values() : std::vector<int>();
    };
    const std::size_t segments = groom().numStrands() * (groom().numVerticesPerStrand() - 1);
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -dc 3 -dcr 5 -dcn " + std::to_string(segments))) << errors();
    const std::vector<int> everySegment = clumpIds();
    ASSERT_EQ(everySegment.size(), groom().numStrands());
    for (const char* count : {"200000", "2147483647"}) {
        ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -dc 3 -dcr 5 -dcn " + count)) << count << errors();
        EXPECT_EQ(clumpIds(), everySegment) << count;
    }
}

TEST_F(ClumpLightingCommandTest, AGroomWithoutClumpIdsGivesOneCurveOfEveryEnabledStrand) {
    const std::size_t N = groom().numStrands();
    ASSERT_EQ(table().findAttribute("ClumpID"), nullptr);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -bcc"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("rod -1  len="), std::string::npos) << log;
    const auto* ids = table().findAttributeAs<int>("ClumpID");
    ASSERT_NE(ids, nullptr);
    for (std::size_t s = 0; s < N; ++s) EXPECT_EQ(ids->value(s), -1);
    EXPECT_EQ(curveShapes().size(), 1u);
    // Without intrinsic properties nothing is written back.
    EXPECT_EQ(table().findAttribute("bendingStiffness"), nullptr);
    EXPECT_EQ(table().findAttribute("rootFrame_m1"), nullptr);
}

TEST(ClumpCurveFrames, RotationsCarryTheRodsFrameOntoEveryTangentIncludingTheOppositeOne) {
    EXPECT_EQ(YMavoClumpCurves::knots(4), (std::vector<double>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(YMavoClumpCurves::knots(6), (std::vector<double>{0, 0, 0, 1, 2, 3, 3, 3}));
    const Yvec3<double> t(0.0, 0.6, 0.8), m1(1.0, 0.0, 0.0);
    const Yvec3<double> m2 = y_cross(t, m1);
    const Yvec3<double> targets[] = {t, -t, Yvec3<double>(0, -0.6, -0.8 + 1e-12), Yvec3<double>(1, 0, 0),
                                     Yvec3<double>(0, 0, -1), Yvec3<double>(-0.48, -0.6, -0.64)};
    for (Yvec3<double> to : targets) {
        to /= to.length();
        SCOPED_TRACE(::testing::Message() << to.x << " " << to.y << " " << to.z);
        const Yvec3<double> r1 = YMavoClumpCurves::rotateOnto(t, to, m1);
        const Yvec3<double> r2 = YMavoClumpCurves::rotateOnto(t, to, m2);
        const Yvec3<double> rt = YMavoClumpCurves::rotateOnto(t, to, t);
        EXPECT_LT((rt - to).length(), 1e-9);
        EXPECT_NEAR(r1.length(), 1.0, 1e-9);
        EXPECT_NEAR(r2.length(), 1.0, 1e-9);
        EXPECT_NEAR(y_dot(r1, to), 0.0, 1e-9);
        EXPECT_NEAR(y_dot(r1, r2), 0.0, 1e-9);
        // A rotation, not a reflection: the frame keeps its handedness about the new tangent.
        EXPECT_LT((y_cross(to, r1) - r2).length(), 1e-9);
    }
}

// The shading of one vertex as written out for the check, in double precision from world positions.
struct LightingReference {
    double L[3];
    LightingReference() {
        const double l = std::sqrt(0.30 * 0.30 + 0.96 * 0.96 + 0.48 * 0.48);
        L[0] = 0.30 / l, L[1] = 0.96 / l, L[2] = 0.48 / l;
    }
};

TEST_F(ClumpLightingCommandTest, LightingOfAMovedGroomIsShadedInWorldSpaceFromTheLastCamera) {
    const std::size_t N = groom().numStrands();
    const unsigned int n = unsigned(groom().numVerticesPerStrand());
    // Without local densities the node is passed over, silently and successfully.
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -bsl 2"));
    EXPECT_EQ(table().findAttribute("Lighting"), nullptr);

    playMoved();
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -computeLocalDensities 3"));
    groom().strand(2)->isRootEnabled(false);
    // One strand along the light: its diffuse term rounds to the edge of its domain.
    const LightingReference ref;
    const double c = std::cos(0.7), sn = std::sin(0.7);
    // The light in the groom's own space (the inverse rotation about z), so the strand points along it
    // in the world.
    const Yvec3<float> along(float(c * ref.L[0] + sn * ref.L[1]), float(-sn * ref.L[0] + c * ref.L[1]), float(ref.L[2]));
    {
        Yvec3<float>* p = groom().strand(0)->vertices();
        for (unsigned int v = 1; v < n; ++v) p[v] = p[0] + along * (0.5f * float(v));
    }
    const MObject cam1 = mayasim::createNode("camera");
    const MObject cam2 = mayasim::createNode("camera");
    const MVector eye(4.0, 9.0, -6.0);
    ASSERT_TRUE(MFnTransform(MFnDagNode(cam1).parent(0)).setTranslation(MVector(-20, 1, 1), MSpace::kTransform));
    ASSERT_TRUE(MFnTransform(MFnDagNode(cam2).parent(0)).setTranslation(eye, MSpace::kTransform));
    const std::string cam1Name = MFnDagNode(MFnDagNode(cam1).parent(0)).name().asChar();
    const std::string cam2Name = MFnDagNode(MFnDagNode(cam2).parent(0)).name().asChar();
    ASSERT_TRUE(mel("ymMavoStrandAttr -bsl 4 " + cam1Name + " " + transformName() + " " + cam2Name));

    const auto* lighting = table().findAttributeAs<Yvec3<float>>("Lighting");
    ASSERT_NE(lighting, nullptr);
    EXPECT_EQ(lighting->flags(), 0x30u);
    EXPECT_EQ(lighting->dim(), n);
    const auto* gradient = table().findAttributeAs<Yvec3<float>>("LocalDensityGradient");
    // World = local rotated by 0.7 about z, then moved by (3, -1, 2), as playMoved places the mesh.
    const auto world = [&](const Yvec3<float>& p) {
        return std::array<double, 3>{c * p.x - sn * p.y + 3.0, sn * p.x + c * p.y - 1.0, p.z + 2.0};
    };
    const auto rotate = [&](const Yvec3<float>& g) {
        return std::array<double, 3>{c * g.x - sn * g.y, sn * g.x + c * g.y, double(g.z)};
    };
    const auto dot = [](const std::array<double, 3>& a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const auto unit = [](std::array<double, 3> a) {
        const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        for (double& x : a) x = l > 0 ? x / l : 0.0;
        return a;
    };
    std::size_t checked = 0;
    for (std::size_t s = 0; s < N; ++s) {
        const YMavoStrand& strand = *groom().strand(s);
        for (unsigned int v = 0; v < n; ++v) {
            const Yvec3<float> got = lighting->value(s, v);
            if (s == 2) {
                EXPECT_EQ(got, Yvec3<float>(0, 0, 0));
                continue;
            }
            const auto p = world(strand.vertices()[v]);
            const auto a = world(strand.vertices()[std::min(v + 1, n - 1)]);
            const auto b = world(strand.vertices()[v > 0 ? v - 1 : 0]);
            const auto T = unit({a[0] - b[0], a[1] - b[1], a[2] - b[2]});
            const auto V = unit({eye.x - p[0], eye.y - p[1], eye.z - p[2]});
            const double tl = dot(T, ref.L);
            const double d = std::sqrt(std::max(0.0, 1.0 - tl * tl));
            const auto g = rotate(gradient->value(s, v));
            const double N3[3] = {-g[0], -g[1], -g[2]};
            const double ln = ref.L[0] * N3[0] + ref.L[1] * N3[1] + ref.L[2] * N3[2];
            const double R[3] = {2 * ln * N3[0] - ref.L[0], 2 * ln * N3[1] - ref.L[1], 2 * ln * N3[2] - ref.L[2]};
            const double sp = std::pow(std::max(dot(V, R), 0.0), 4.0);
            ASSERT_TRUE(std::isfinite(got.x) && std::isfinite(got.y) && std::isfinite(got.z)) << s << " " << v;
            // Float rounding of a near-zero 1 - (T.L)^2 is amplified by the square root.
            const float tolerance = s == 0 ? 2e-3f : 1e-4f;
            EXPECT_NEAR(got.x, 0.33 * d + sp, tolerance) << s << " " << v;
            EXPECT_NEAR(got.y, 0.33 * d + sp, tolerance) << s << " " << v;
            EXPECT_NEAR(got.z, 0.25 * d + sp, tolerance) << s << " " << v;
            ++checked;
        }
    }
    EXPECT_GT(checked, N);

    // An exponent of 0 makes the specular term 1 at every vertex of the enabled strands.
    ASSERT_TRUE(mel("ymMavoStrandAttr -bsl 0 " + transformName()));
    lighting = table().findAttributeAs<Yvec3<float>>("Lighting");
    for (std::size_t s = 0; s < N; ++s)
        for (unsigned int v = 0; v < n; ++v) {
            if (s == 2) continue;
            EXPECT_GE(lighting->value(s, v).z, 1.0f) << s << " " << v;
            EXPECT_LE(lighting->value(s, v).x, 1.33f + 1e-5f) << s << " " << v;
        }
}

}  // namespace
