// Masks on the grown head as a groomer makes them: by a list of strands through `ymMavoStrands`, and by a
// selection made with the strand-select tool's marquee through the viewport's pointer events and then
// applied.
// The strands masked out are left out of what follows: a length flood passes them by, the viewport's fur
// drawer leaves them out, and an Alembic export writes only the strands the mask keeps.
#include "GrownHeadSession.h"

#include <maya/MFnIntArrayData.h>
#include <maya/MPlug.h>

#include <set>
#include <string>
#include <vector>

namespace studio {
namespace {

class MaskSession : public GrownHeadSession {
protected:
    // A flood setting every length the tool reaches to 0.3: the strands it changed. The others must keep
    // every vertex; those it changed keep their roots and take the new length.
    std::set<std::size_t> floodedStrands() {
        EXPECT_TRUE(mel("ymMavoLengthContext len1; setToolTo len1; ymMavoLengthContext -e -selectionMode 0 "
                        "-length 0.3 len1",
                        false));
        EXPECT_TRUE(mayasim::movePointer({1, 1}));
        const auto [before, after] = edit("length flood", [&] { ASSERT_TRUE(mel("ymMavoLengthContext -e -flood len1")); });
        std::set<std::size_t> changed;
        if (after.size() != before.size()) {
            ADD_FAILURE() << "the flood changed the strand count";
            return changed;
        }
        for (std::size_t s = 0; s < after.size(); ++s) {
            if (after.sameStrand(before, s)) continue;
            changed.insert(s);
            EXPECT_EQ(std::memcmp(&after.root(s), &before.root(s), sizeof(Yvec3<float>)), 0) << s;
            EXPECT_NEAR(after.length(s), 0.3f, 3e-3f) << s;
        }
        EXPECT_TRUE(mel("setToolTo selectSuperContext", false));
        return changed;
    }
};

TEST_F(MaskSession, StrandsMaskedOutByAListAreLeftOutOfAFloodTheDrawingAndAnAlembicExport) {
    const mayasim::Image unmasked = picture();
    const Groom grown = groom();
    const std::set<std::size_t> kept = {3, 17, 40, 41, 99, 250};
    std::string list;
    for (const std::size_t s : kept) list += (list.empty() ? "" : " ") + std::to_string(s);
    edit("mask by list", [&] { ASSERT_TRUE(mel("ymMavoStrands -maskByIndexList \"" + list + "\" " + m_furTransform)); });
    // Drawn: the strands masked out are gone from the picture; undone, the picture is the one before.
    const mayasim::Image masked = picture();
    std::size_t lit = 0, litMasked = 0;
    for (int y = 0; y < unmasked.height; ++y)
        for (int x = 0; x < unmasked.width; ++x) {
            lit += unmasked.pixel(x, y) != masked.pixel(0, 0) ? 1 : 0;
            litMasked += masked.pixel(x, y) != masked.pixel(0, 0) ? 1 : 0;
        }
    EXPECT_GT(lit, 10 * litMasked) << "the masked picture shows six strands of " << grown.size();
    EXPECT_GT(litMasked, 0u);
    ASSERT_TRUE(mayasim::undo());
    {
        const mayasim::Image undone = picture();
        std::size_t differ = 0;
        for (int y = 0; y < unmasked.height; ++y)
            for (int x = 0; x < unmasked.width; ++x) differ += undone.pixel(x, y) != unmasked.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differ, 0u);
    }
    ASSERT_TRUE(mayasim::redo());

    // Exported, only the strands the mask keeps, in strand order.
    const Groom exported = throughAlembic(m_files.file("masked.abc"));
    Groom keptStrands;
    for (const std::size_t s : kept) keptStrands.strands.push_back(grown.strands[s]);
    EXPECT_LT(largestDifference(exported, keptStrands), 5e-5f);

    EXPECT_EQ(floodedStrands(), kept);
}

TEST_F(MaskSession, AStrandSelectionAppliedAsTheMaskKeepsOnlyTheSelectedStrandsInAFlood) {
    ASSERT_TRUE(mel("select -r " + m_furShape + "; ymMavoStrandSelectContext sel1; setToolTo sel1", false));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    // A marquee over the brow, dragged from corner to corner over the strands the view shows.
    picture();
    const short x0 = FrontView::pixelX(-0.3), x1 = FrontView::pixelX(0.3);
    const short y0 = FrontView::pixelY(0.6), y1 = FrontView::pixelY(0.8);
    ASSERT_TRUE(mayasim::stroke({{x0, y0}, {short((x0 + x1) / 2), short((y0 + y1) / 2)}, {x1, y1}}));
    ASSERT_TRUE(mel("setToolTo selectSuperContext", false));
    const std::vector<std::string> selectors = nodesOfType("ymMavoStrandSelectNode");
    ASSERT_EQ(selectors.size(), 1u);
    const MObject selector = nodeNamed(selectors[0]);
    MObject data;
    ASSERT_TRUE(MFnDependencyNode(selector).findPlug("selectedStrands", true).getValue(data));
    const MIntArray picked = MFnIntArrayData(data).array();
    std::set<std::size_t> selected;
    for (unsigned int i = 0; i < picked.length(); ++i) selected.insert(std::size_t(picked[i]));
    const Groom grown = groom();
    ASSERT_GT(selected.size(), 5u);
    ASSERT_LT(selected.size(), grown.size() / 2);
    // The selected strands are those the marquee caught on the screen.
    for (const std::size_t s : selected) {
        double nearest = 1e30;
        for (const Yvec3<float>& p : grown.strands[s]) {
            const double dx = std::max(0.0, std::fabs(double(p.x)) - 0.3), dy = std::max(0.0, std::fabs(double(p.y) - 0.7) - 0.1);
            nearest = std::min(nearest, std::hypot(dx, dy));
        }
        EXPECT_LT(nearest, 2.0 * FrontView::kWidth / FrontView::kPixels) << s;
    }

    edit("apply the selection", [&] { ASSERT_TRUE(mel("setAttr " + selectors[0] + ".applySelection 1")); });
    EXPECT_EQ(floodedStrands(), selected);
}

}  // namespace
}  // namespace studio
