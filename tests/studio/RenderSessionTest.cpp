// The groom rendered as a groomer renders it: after a brush stroke on the grown head, the fur node goes
// through the MtoA extension loaded by path, for an interactive render (plain curves) and for a file
// export (a procedural node, expanded by the Arnold procedural as a renderer would), and through a RIB
// export of the generator the node publishes (its procedural call's data expanded by the same
// procedural); each gives the strands the fur node shows, strand by strand in strand order.
#include "GrownHeadSession.h"

#include <ai.h>
#include <mtoasim/Session.h>

#include "RibHost.h"
#include "mavotest/ReadBackArchive.h"
#include "mavotest/ReadBackCheck.h"
#include "ymsRibGen.h"
#include "arnoldsim/ArnoldSim.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace studio {
namespace {

class RenderSession : public GrownHeadSession {
protected:
    void SetUp() override {
        GrownHeadSession::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_universe = AiUniverse();
        std::string error;
        static const bool procedural = arnoldsim::loadPlugin(MAVO_ARNOLD_PROCEDURAL_PATH, error);
        ASSERT_TRUE(procedural) << error;
    }
    void TearDown() override {
        AiUniverseDestroy(m_universe);
        GrownHeadSession::TearDown();
    }
    std::unique_ptr<mtoasim::Session> exporter(const mtoasim::Options& options) {
        auto s = std::make_unique<mtoasim::Session>(m_universe, options);
        std::string error;
        EXPECT_TRUE(s->loadExtension(MAVO2ARNOLD_PATH, error)) << error;
        return s;
    }
    // The points of a curves node, its first motion key, carried to the scene by `matrix`.
    static std::vector<Yvec3<float>> pointsOf(const AtNode* curves, const AtMatrix& matrix) {
        std::vector<Yvec3<float>> out;
        const AtArray* points = AiNodeGetArray(curves, AtString("points"));
        if (points == nullptr) return out;
        const auto* p = static_cast<const AtVector*>(AiArrayMapConst(points));
        for (unsigned i = 0; i < AiArrayGetNumElements(points); ++i) {
            const AtVector w = AiM4PointByMatrixMult(matrix, p[i]);
            out.emplace_back(w.x, w.y, w.z);
        }
        AiArrayUnmapConst(points);
        return out;
    }
    static std::vector<unsigned> countsOf(const AtNode* curves) {
        std::vector<unsigned> out;
        const AtArray* counts = AiNodeGetArray(curves, AtString("num_points"));
        if (counts == nullptr) return out;
        const auto* c = static_cast<const uint32_t*>(AiArrayMapConst(counts));
        out.assign(c, c + AiArrayGetNumElements(counts));
        AiArrayUnmapConst(counts);
        return out;
    }
    // The curves the procedural expands `procedural` into.
    const AtNode* expanded(const AtNode* procedural) {
        const std::string want = std::string(AiNodeGetName(procedural)) + "/curves";
        const AtNode* curves = nullptr;
        for (const arnoldsim::Expansion& e : arnoldsim::render(m_universe, 1))
            for (const AtNode* n : e.nodes)
                if (n != nullptr && want == AiNodeGetName(n)) curves = n;
        return curves;
    }
    // How far the curves lie from the groom's strands, curve k against strand k; `ends` is the points a
    // curve repeats at each end. Infinite when the counts differ.
    static double apart(const std::vector<unsigned>& counts, const std::vector<Yvec3<float>>& points,
                        const Groom& groom, unsigned ends) {
        if (counts.size() != groom.size()) return INFINITY;
        double most = 0.0;
        std::size_t k = 0;
        for (std::size_t s = 0; s < groom.size(); ++s) {
            const std::vector<Yvec3<float>>& strand = groom.strands[s];
            if (counts[s] != strand.size() + 2 * ends || k + counts[s] > points.size()) return INFINITY;
            for (unsigned i = 0; i < counts[s]; ++i) {
                const std::size_t v = std::clamp<std::size_t>(i < ends ? 0 : i - ends, 0, strand.size() - 1);
                const Yvec3<float> d = points[k + i] - strand[v];
                most = std::max({most, double(std::fabs(d.x)), double(std::fabs(d.y)), double(std::fabs(d.z))});
            }
            k += counts[s];
        }
        return k == points.size() ? most : INFINITY;
    }
    AtUniverse* m_universe = nullptr;
};

TEST_F(RenderSession, TheInteractiveRenderTheFileExportAndRibGiveTheNodesStrands) {
    ASSERT_TRUE(mel("setAttr " + m_furShape + ".renderDensityScale 1; setAttr " + m_furShape +
                    ".curveInterpolation 1"));
    ASSERT_TRUE(mel("ymMavoBrushContext brush1; setToolTo brush1; ymMavoBrushContext -e -radius 0.1 -fallOff 0 brush1",
                    false));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    const short y = FrontView::pixelY(0.7);
    ASSERT_TRUE(mayasim::stroke({{FrontView::pixelX(-0.4), y}, {FrontView::pixelX(0.0), y}, {FrontView::pixelX(0.4), y}}));
    ASSERT_TRUE(mel("setToolTo selectSuperContext", false));
    const Groom shown = groom();
    ASSERT_GT(shown.size(), 200u);
    const MDagPath fur = shapePath(m_furShape);
    ASSERT_TRUE(fur.isValid());

    // Interactive: plain b-spline curves whose ends repeat once, in the surface's space with its matrix.
    {
        auto session = exporter(mtoasim::Options());
        std::string error;
        const AtNode* curves = session->exportNode(fur, &error);
        ASSERT_NE(curves, nullptr) << error;
        ASSERT_TRUE(AiNodeIs(curves, AtString("curves")));
        const AtMatrix m = AiNodeGetMatrix(curves, AtString("matrix"));
        EXPECT_LT(apart(countsOf(curves), pointsOf(curves, m), shown, 1), 1e-5);
    }
    // A file export, after the save that writes the groom file the procedural reads: the procedural's
    // curves, in world space.
    ASSERT_TRUE(MFileIO::save());
    {
        mtoasim::Options options;
        options.fileExport = true;
        auto session = exporter(options);
        std::string error;
        AtNode* procedural = session->exportNode(fur, &error);
        ASSERT_NE(procedural, nullptr) << error;
        ASSERT_TRUE(AiNodeIs(procedural, AtString("MavoArnoldProcedural")));
        const AtNode* curves = expanded(procedural);
        ASSERT_NE(curves, nullptr);
        EXPECT_LT(apart(countsOf(curves), pointsOf(curves, AiM4Identity()), shown, 0), 1e-5);
    }
    AiUniverseDestroy(m_universe);
    m_universe = AiUniverse();
    // RIB: one procedural call, whose data the procedural expands into the same curves.
    {
        std::string error;
        std::unique_ptr<ymsRibGen> generator(ribhost::findGenerator(fur, error));
        ASSERT_NE(generator, nullptr) << error;
        const std::string rib = ribhost::writeRib(*generator, m_furShape, {{1.0}, 0.0, 0.5, {}});
        EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackRibText(rib, m_furShape + ".rib"),
                                                    {m_furShape, fur.fullPathName().asChar()}));
        std::vector<ribhost::Request> requests;
        ASSERT_TRUE(ribhost::parseRib(rib, requests, error)) << error << "\n" << rib;
        const ribhost::Request* call = nullptr;
        for (const ribhost::Request& q : requests)
            if (q.name == "Procedural") call = &q;
        ASSERT_NE(call, nullptr) << rib;
        ASSERT_EQ(call->arrays.size(), 3u);
        ASSERT_EQ(call->arrays[0], std::vector<std::string>{"DynamicLoad"});
        ASSERT_EQ(call->arrays[1].size(), 2u);
        AtNode* procedural = AiNode(m_universe, AtString("MavoArnoldProcedural"), AtString("fromRib"));
        AiNodeSetStr(procedural, AtString("args"), AtString(call->arrays[1][1].c_str()));
        const AtNode* curves = expanded(procedural);
        ASSERT_NE(curves, nullptr);
        EXPECT_LT(apart(countsOf(curves), pointsOf(curves, AiM4Identity()), shown, 0), 1e-5);
    }
}

}  // namespace
}  // namespace studio
