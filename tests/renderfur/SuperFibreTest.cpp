// Super fibres: with the switch on and width scale 4, every rendered strand of the groom pose is a
// super fibre standing for four groom strands of full density at its root width; without the switch
// no strand is one and both values are 0.
#include <gtest/gtest.h>

#include "RenderFurSupport.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YNameValueMap.h"
#include "mavotest/TempDir.h"

namespace {

std::string superFibreArchive(const std::string& args, bool on, float widthScale) {
    YNameValueMap map(args);
    YxMavoArchive a;
    EXPECT_TRUE(a.deserialize(map, false));
    a.furSuperFibreOn = on;
    a.furSuperFibreWidthScale = widthScale;
    YNameValueMap out;
    EXPECT_TRUE(a.serialize(out));
    return out.flatString();
}

TEST(SuperFibre, RenderedStrandsStandForTheGroomStrandsTheyReplace) {
    mavotest::TempDir dir;
    float density = 0.0f;
    const std::string path = dir.file("g.mv");
    renderfurtest::writeGroom(path, 35, 6, density);
    const std::string args = renderfurtest::archiveString(path, density, "RI_LINEAR", 1);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "super fibres" : "plain strands");
        renderfurtest::PlainRenderFur fur;
        ASSERT_TRUE(fur.construct(superFibreArchive(args, on, 4.0f), ""));
        const YMavoFur& f = fur.fur();
        ASSERT_GT(f.numStrands(), 0u);
        ASSERT_EQ(fur.strandRenderModes().size(), f.numStrands());
        EXPECT_FLOAT_EQ(fur.superFibre_densityScale(), 0.25f);
        std::size_t fullDensity = 0;
        for (std::size_t i = 0; i < f.numStrands(); ++i) {
            const YMavoStrand& s = *f.strand(i);
            EXPECT_EQ(fur.strandRenderModes()[i], on ? YxMavoFur::kSuperFibre : YxMavoFur::kRendered);
            ASSERT_GT(s.widthAtVertex(0), 0.0f);
            EXPECT_FLOAT_EQ(fur.superFibrePrimVarValue_originalWidth(s), on ? s.widthAtVertex(0) : 0.0f);
            EXPECT_FLOAT_EQ(fur.superFibrePrimVarValue_originalNumStrands(s), on ? s.densityScale() * 4.0f : 0.0f);
            if (s.densityScale() == 1.0f) {
                ++fullDensity;
                EXPECT_FLOAT_EQ(fur.superFibrePrimVarValue_originalNumStrands(s), on ? 4.0f : 0.0f);
            }
        }
        EXPECT_GT(fullDensity, 0u);
    }
}

}  // namespace
