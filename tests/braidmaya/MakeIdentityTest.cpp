// Freezing braid curve transforms: the normal samples turn by the frozen part, so the braid the core
// node builds from the curve stays as it was; one undo restores all.
#include <maya/MEulerRotation.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MMatrix.h>
#include <maya/MVectorArray.h>

#include <algorithm>
#include <cmath>

#include "BraidSessionTest.h"
#include "MayaBraidUtils.h"

namespace {

using braidmayatest::BraidSessionTest;

class MakeIdentity : public BraidSessionTest {
protected:
    /// A curve under a transform rotated 90 degrees about y, scaled by `scale` and moved, with two
    /// normal samples.
    MObject braidCurve(const char* name, double scale) {
        MObject curve = makeCurve(name);
        MFnTransform fn(MFnDagNode(curve).parent(0));
        fn.setRotation(MEulerRotation(0.0, M_PI / 2, 0.0));
        const double s[3] = {scale, scale, scale};
        fn.setScale(s);
        fn.setTranslation(MVector(1, 2, 3), MSpace::kTransform);
        MPlug values, params;
        EXPECT_TRUE(GetSampledNormalPlugs(values, params, curve, nullptr));
        MVectorArray normals;
        normals.append(MVector(0, 1, 0));
        normals.append(MVector(1, 0, 0));
        values.setValue(MFnVectorArrayData().create(normals));
        MDoubleArray at;
        at.append(0.0);
        at.append(1.0);
        params.setValue(MFnDoubleArrayData().create(at));
        return curve;
    }
    static MVectorArray Normals(const MObject& curve) {
        return MFnVectorArrayData(Plug(curve, "NormalValues").asMObject()).array();
    }
    static MMatrix Matrix(const MObject& curve) {
        return MFnTransform(MFnDagNode(curve).parent(0)).transformationMatrix();
    }
    static void ExpectNear(const MVector& got, const MVector& want) {
        EXPECT_NEAR(got.x, want.x, 1e-12);
        EXPECT_NEAR(got.y, want.y, 1e-12);
        EXPECT_NEAR(got.z, want.z, 1e-12);
    }
};

TEST_F(MakeIdentity, TheFrozenPartTurnsTheNormalsAndOneUndoRestoresEverything) {
    struct Case {
        const char* flags;
        double scale;
        MVector first, second;  // the turned (0,1,0) and (1,0,0)
        bool identity;          // the transform ends as the identity
    };
    // Rotation about y by 90 degrees takes x to -z; the normal matrix divides by the scale.
    const Case cases[] = {
        {"", 3.0, MVector(0, 1.0 / 3, 0), MVector(0, 0, -1.0 / 3), true},
        {" -r 1", 3.0, MVector(0, 1, 0), MVector(0, 0, -1), false},
        {" -s 1", 2.0, MVector(0, 0.5, 0), MVector(0.5, 0, 0), false},
        {" -t 1", 3.0, MVector(0, 1, 0), MVector(1, 0, 0), false},
        {" -t 0", 3.0, MVector(0, 1.0 / 3, 0), MVector(0, 0, -1.0 / 3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        session.resetScene();
        mayasim::flushUndo();
        MObject curve = braidCurve("braid", c.scale);
        const MVectorArray before = Normals(curve);
        const MMatrix matrixBefore = Matrix(curve);
        MPointArray cvsBefore;
        MFnNurbsCurve(curve).getCVs(cvsBefore, MSpace::kWorld);
        ASSERT_TRUE(mel(std::string("ymMavoBraidMakeIdentity") + c.flags + " braid"));
        const MVectorArray after = Normals(curve);
        ASSERT_EQ(after.length(), 2u);
        ExpectNear(after[0], c.first);
        ExpectNear(after[1], c.second);
        EXPECT_EQ(Matrix(curve).isEquivalent(MMatrix(), 1e-12), c.identity);
        // The curve stays where it was in the world.
        MPointArray cvsAfter;
        MFnNurbsCurve(curve).getCVs(cvsAfter, MSpace::kWorld);
        for (unsigned k = 0; k < cvsAfter.length(); ++k) EXPECT_LT(cvsAfter[k].distanceTo(cvsBefore[k]), 1e-9);

        ASSERT_TRUE(mayasim::undo());
        const MVectorArray restored = Normals(curve);
        ASSERT_EQ(restored.length(), 2u);
        for (unsigned k = 0; k < 2; ++k) EXPECT_EQ(restored[k], before[k]);
        EXPECT_TRUE(Matrix(curve) == matrixBefore);
        MPointArray cvsUndone;
        MFnNurbsCurve(curve).getCVs(cvsUndone, MSpace::kWorld);
        for (unsigned k = 0; k < cvsUndone.length(); ++k) EXPECT_EQ(cvsUndone[k], cvsBefore[k]);
        // Redo repeats the freeze once, not twice.
        ASSERT_TRUE(mayasim::redo());
        const MVectorArray redone = Normals(curve);
        ExpectNear(redone[0], c.first);
        ExpectNear(redone[1], c.second);
    }
}

TEST_F(MakeIdentity, ACurveWithoutNormalsGetsOneAtItsStartAndHelpIsShownWithNothingSelected) {
    MObject curve = braidCurve("braid", 1.0);
    // No samples yet: an empty array.
    ASSERT_TRUE(Plug(curve, "NormalValues").setValue(MFnVectorArrayData().create(MVectorArray())));
    ASSERT_TRUE(mel("ymMavoBraidMakeIdentity -r 1 braid"));
    const MVectorArray normals = Normals(curve);
    ASSERT_EQ(normals.length(), 1u);
    // The start tangent lies in the xy plane with a positive x, so the normal (0,1,0) x t =
    // (t.z, 0, -t.x) is (0, 0, -1) once divided by its length; the rotation takes -z to -x.
    MFnNurbsCurve fn(curve);
    double t0, t1;
    fn.getKnotDomain(t0, t1);
    ExpectNear(normals[0], MVector(-1, 0, 0));
    const MDoubleArray params = MFnDoubleArrayData(Plug(curve, "NormalParams").asMObject()).array();
    ASSERT_EQ(params.length(), 1u);
    EXPECT_EQ(params[0], t0);

    mayasim::clearMessages();
    ASSERT_TRUE(mel("select -clear"));
    ASSERT_TRUE(mel("ymMavoBraidMakeIdentity"));
    ASSERT_EQ(infos().size(), 1u);
    EXPECT_EQ(infos()[0].rfind("ymMavoBraidMakeIdentity\n    Reset the transform of the selected braid curves.", 0),
              0u);
}

// A braid curve under a rotated, scaled and moved transform feeds a core node. Freezing it makes the
// transform the identity while the core node's strands stay within 1e-9, and one undo step gives back both
// the transform and the same strands. Maya's own makeIdentity, which leaves the normals as they were, does
// move the strands: the twist depends on the turned normals. Under a non-uniform scale the normals must turn
// the way the core node carries them into world space (by the matrix itself, not by its inverse transpose,
// which moved these strands by up to 0.36).
TEST_F(MakeIdentity, TheBraidsStrandsStayWhileTheTransformBecomesTheIdentityAndOneUndoRestoresBoth) {
    struct Case {
        const char* name;
        const char* flags;
        MEulerRotation rotation;
        double scale[3];
        MVector translation;
    };
    const MEulerRotation turn(0.3, M_PI / 2, -0.2), none(0.0, 0.0, 0.0);
    const Case cases[] = {
        {"rotated, uniform scale, moved", "", turn, {3.0, 3.0, 3.0}, MVector(1, 2, 3)},
        {"non-uniform scale", "", none, {2.0, 3.0, 1.5}, MVector(0, 0, 0)},
        {"rotated, non-uniform scale, moved", "", turn, {2.0, 3.0, 1.5}, MVector(1, 2, 3)},
        {"rotated, non-uniform scale with a mirror, moved", "", MEulerRotation(-0.7, 0.4, 1.1), {0.5, -2.0, 4.0},
         MVector(-3, 0.5, 2)},
        {"the rotation alone under a non-uniform scale", " -r 1", turn, {2.0, 3.0, 1.5}, MVector(1, 2, 3)},
        {"the scale alone under a rotation", " -s 1", turn, {2.0, 3.0, 1.5}, MVector(1, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool all = *c.flags == 0;
        session.resetScene();
        mayasim::flushUndo();
        MObject core = makeCore("braidShape");
        MObject curve = makeCurve("strand");
        MFnTransform transform(MFnDagNode(curve).parent(0));
        ASSERT_TRUE(transform.setRotation(c.rotation));
        ASSERT_TRUE(transform.setScale(c.scale));
        ASSERT_TRUE(transform.setTranslation(c.translation, MSpace::kTransform));
        ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape strand"));
        // Two normal samples across the curve, which runs along x and bends in y.
        MPlug values, params;
        ASSERT_TRUE(GetSampledNormalPlugs(values, params, curve, nullptr));
        MVectorArray normals;
        normals.append(MVector(0, 1, 0));
        normals.append(MVector(0, 0.6, 0.8));
        ASSERT_TRUE(values.setValue(MFnVectorArrayData().create(normals)));
        MDoubleArray at;
        at.append(0.0);
        at.append(4.0);
        ASSERT_TRUE(params.setValue(MFnDoubleArrayData().create(at)));

        const std::vector<std::vector<double>> before = BraidStrands(core);
        ASSERT_FALSE(before.empty());
        const MMatrix matrixBefore = Matrix(curve);
        ASSERT_FALSE(matrixBefore.isEquivalent(MMatrix(), 1e-3));
        auto worstMove = [&](const std::vector<std::vector<double>>& got) {
            EXPECT_EQ(got.size(), before.size());
            double worst = 0;
            for (size_t s = 0; s < got.size() && s < before.size(); ++s) {
                EXPECT_EQ(got[s].size(), before[s].size()) << s;
                for (size_t k = 0; k < got[s].size() && k < before[s].size(); ++k)
                    worst = std::max(worst, std::fabs(got[s][k] - before[s][k]));
            }
            return worst;
        };

        mayasim::flushUndo();
        ASSERT_TRUE(mel(std::string("ymMavoBraidMakeIdentity") + c.flags + " strand"));
        EXPECT_EQ(mayasim::undoQueueLength(), 1u);
        EXPECT_EQ(Matrix(curve).isEquivalent(MMatrix(), 1e-12), all) << Matrix(curve);
        EXPECT_FALSE(Matrix(curve).isEquivalent(matrixBefore, 1e-6));
        EXPECT_LE(worstMove(BraidStrands(core)), 1e-9);

        ASSERT_TRUE(mayasim::undo());
        EXPECT_TRUE(Matrix(curve) == matrixBefore);
        EXPECT_EQ(worstMove(BraidStrands(core)), 0.0);
        ASSERT_TRUE(mayasim::redo());
        EXPECT_EQ(Matrix(curve).isEquivalent(MMatrix(), 1e-12), all);
        EXPECT_LE(worstMove(BraidStrands(core)), 1e-9);

        // The host's freeze alone keeps the curve in place but not the normals' meaning.
        ASSERT_TRUE(mayasim::undo());
        ASSERT_TRUE(mel(std::string("makeIdentity -a 1") + (all ? " -t 1 -r 1 -s 1" : c.flags) + " |strand"));
        EXPECT_GT(worstMove(BraidStrands(core)), 1e-3);
    }
}

}  // namespace
