// Shader attributes as RenderMan parameters: classes by name code or by count, array sizes,
// borrowed values, names already declared, and the subset form that cuts lists down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ymsRmanTokenStorage.h"
#include "ymsShaderAttrs.h"

namespace {

using V3 = Yvec3<float>;
using H4 = Yhvec3<float>;

std::vector<std::string> tokensOf(const ymsRmanTokenStorage& s) {
    return {s.tokens.begin(), s.tokens.end()};
}

std::vector<V3> colours(std::size_t n) {
    std::vector<V3> out;
    for (std::size_t i = 0; i < n; ++i) out.emplace_back(float(i), float(i) + 0.25f, float(i) + 0.5f);
    return out;
}

// The one declaration a single colour attribute of `n` elements gets on a primitive with counts
// uniform 10, varying 40, vertex 50, face-varying `faceVarying`.
std::string colourDeclaration(const std::string& key, std::size_t n, unsigned faceVarying = 120) {
    ymsShaderAttrs a;
    a.colorAttrs[key] = colours(n);
    ymsRmanTokenStorage s;
    a.ToRenderMan(10, 40, 50, faceVarying, s);
    if (s.tokens.size() != 1) return "<" + std::to_string(s.tokens.size()) + " parameters>";
    EXPECT_EQ(s.values[0], a.colorAttrs[key].data());
    EXPECT_EQ(s.valueCounts[0], 3 * n);
    return s.tokens[0];
}

TEST(ShaderAttrsRenderMan, ClassComesFromTheValueCountInItsOrder) {
    const struct {
        std::size_t n;
        unsigned faceVarying;
        const char* expected;
    } cases[] = {
        {50, 120, "vertex color Cs"},     {120, 120, "facevarying color Cs"},
        {50, 50, "vertex color Cs"},  // face-varying as many as vertices: vertex
        {40, 120, "varying color Cs"},    {10, 120, "uniform color Cs"},
        {3, 120, "constant color[3] Cs"}, {1, 120, "constant color Cs"},
        {40, 40, "facevarying color Cs"},  // face-varying is tried before varying
    };
    for (const auto& c : cases)
        EXPECT_EQ(colourDeclaration("Cs", c.n, c.faceVarying), c.expected)
            << c.n << " elements, face-varying " << c.faceVarying;
}

TEST(ShaderAttrsRenderMan, OneValueOnAPrimitiveOfOneUniformElementIsUniform) {
    ymsShaderAttrs a;
    a.floatAttrs["Kd"] = {0.5f};
    ymsRmanTokenStorage s;
    a.ToRenderMan(1, 4, 4, 4, s);
    EXPECT_EQ(tokensOf(s), std::vector<std::string>{"uniform float Kd"});
    EXPECT_EQ(s.values[0], a.floatAttrs["Kd"].data());
}

TEST(ShaderAttrsRenderMan, NameCodesFixTheClassAndTheParameterName) {
    const struct {
        const char* key;
        std::size_t n;
        const char* expected;
    } cases[] = {
        {"rmanXVxFwidth", 7, "vertex float width"},
        {"rmanXVxFwidth", 50, "vertex float width"},
        {"rmanXUnCtint", 3, "uniform color tint"},
        {"rmanXVgCtint", 3, "varying color tint"},
        {"rmanXFvCtint", 3, "facevarying color tint"},
        {"rmanXCoCtint", 2, "constant color[2] tint"},  // any other code: constant, sized by count
        {"rmanXCoCtint", 1, "constant color tint"},
        {"rmanXVxCt", 50, "vertex color t"},
        {"rmanXVxC", 50, "vertex color rmanXVxC"},  // 8 characters: no code, classed by count
        {"rmanXVxC", 3, "constant color[3] rmanXVxC"},
        {"RMANXVxCtint", 3, "constant color[3] RMANXVxCtint"},  // the code prefix is case-exact
    };
    for (const auto& c : cases) {
        if (std::string(c.key).find('F', 7) == 7) {
            ymsShaderAttrs a;
            a.floatAttrs[c.key] = std::vector<float>(c.n, 1.0f);
            ymsRmanTokenStorage s;
            a.ToRenderMan(10, 40, 50, 120, s);
            EXPECT_EQ(tokensOf(s), std::vector<std::string>{c.expected}) << c.key;
            EXPECT_TRUE(s.IsAlreadyDeclared(c.key));
            EXPECT_FALSE(s.IsAlreadyDeclared("width"));
        } else {
            EXPECT_EQ(colourDeclaration(c.key, c.n), c.expected) << c.key << " with " << c.n;
        }
    }
}

TEST(ShaderAttrsRenderMan, StringsAreConstantUnlessCodedAndPointAtTheAttributesCharacters) {
    ymsShaderAttrs a;
    a.stringAttrs["maps"] = {"hair.tex", "skin.tex"};
    a.stringAttrs["one"] = {"x"};
    a.stringAttrs["rmanXUnSgroup"] = {"g1", "g2"};
    a.stringAttrs["rmanXZzSlist"] = {"a", "b", "c"};
    ymsRmanTokenStorage s;
    a.ToRenderMan(2, 2, 2, 2, s);  // 2 is every count, yet strings are not classed by count
    EXPECT_EQ(tokensOf(s), (std::vector<std::string>{"constant string[2] maps", "constant string one",
                                                     "uniform string group", "constant string[3] list"}));
    ASSERT_EQ(s.stringArrays.size(), 4u);
    const auto* maps = static_cast<const char* const*>(s.values[0]);
    EXPECT_EQ(maps[0], a.stringAttrs["maps"][0].c_str());
    EXPECT_EQ(maps[1], a.stringAttrs["maps"][1].c_str());
    EXPECT_EQ(s.valueCounts, (std::vector<std::size_t>{2, 1, 2, 3}));
}

TEST(ShaderAttrsRenderMan, MapsGoInKindOrderWithTheirTypesAndCounts) {
    ymsShaderAttrs a;
    a.stringAttrs["s"] = {"x"};
    a.hpointAttrs["h"] = {H4(1, 2, 3, 4)};
    a.pointAttrs["p"] = {V3(1, 2, 3)};
    a.vectorAttrs["v"] = {V3(1, 0, 0)};
    a.normalAttrs["n"] = {V3(0, 1, 0)};
    a.colorAttrs["c"] = {V3(1, 1, 1)};
    a.intAttrs["i"] = {1, 2};
    a.floatAttrs["fb"] = {1};
    a.floatAttrs["fa"] = {2};
    ymsRmanTokenStorage s;
    a.ToRenderMan(100, 100, 100, 100, s);
    EXPECT_EQ(tokensOf(s),
              (std::vector<std::string>{"constant float fa", "constant float fb", "constant int[2] i",
                                        "constant color c", "constant normal n", "constant vector v",
                                        "constant point p", "constant hpoint h", "constant string s"}));
    EXPECT_EQ(s.valueCounts, (std::vector<std::size_t>{1, 1, 2, 3, 3, 3, 3, 4, 1}));
    EXPECT_EQ(s.values[7], a.hpointAttrs["h"].data());
    EXPECT_EQ(s.tokens.size(), s.values.size());
}

TEST(ShaderAttrsRenderMan, DeclaredNamesAreLeftOutAcrossMapsAndCalls) {
    ymsShaderAttrs a;
    a.floatAttrs["Kd"] = {0.5f};
    a.floatAttrs["blocked"] = {1.0f};
    a.floatAttrs["empty"] = {};
    a.colorAttrs["Kd"] = {V3(1, 1, 1)};     // already appended from the float map
    a.colorAttrs["empty"] = {V3(1, 0, 0)};  // declared, with no parameter, by the empty float list
    a.stringAttrs["blocked"] = {"x"};
    ymsRmanTokenStorage s;
    s.BlockDeclaration("blocked");
    a.ToRenderMan(10, 40, 50, 120, s);
    EXPECT_EQ(tokensOf(s), std::vector<std::string>{"constant float Kd"});
    EXPECT_EQ(s.declaredNames, (std::set<std::string>{"Kd", "blocked", "empty"}));
    a.ToRenderMan(10, 40, 50, 120, s);  // a second call adds nothing
    EXPECT_EQ(s.tokens.size(), 1u);
    EXPECT_EQ(s.values.size(), 1u);
}

TEST(ShaderAttrsRenderMan, SubsetFormCutsVertexAndUniformListsInIndexOrder) {
    ymsShaderAttrs a;
    a.floatAttrs["perVertex"] = {0, 1, 2, 3, 4, 5, 6, 7};
    a.colorAttrs["perCurve"] = colours(3);
    a.intAttrs["single"] = {9};
    a.vectorAttrs["few"] = {V3(1, 2, 3), V3(4, 5, 6)};
    ymsRmanTokenStorage s;
    a.ToRenderMan(3, 8, 100, {2, 0}, {5, 2, 9}, s);
    EXPECT_EQ(tokensOf(s), (std::vector<std::string>{"vertex float perVertex", "constant int single",
                                                     "uniform color perCurve", "constant vector[2] few"}));
    EXPECT_EQ(a.floatAttrs["perVertex"], (std::vector<float>{5, 2}));  // position 9 lies past the end
    EXPECT_EQ(a.colorAttrs["perCurve"], (std::vector<V3>{colours(3)[2], colours(3)[0]}));
    EXPECT_EQ(a.vectorAttrs["few"].size(), 2u);  // constant: not cut
    EXPECT_EQ(s.values[0], a.floatAttrs["perVertex"].data());
    EXPECT_EQ(s.values[2], a.colorAttrs["perCurve"].data());
    EXPECT_EQ(s.valueCounts, (std::vector<std::size_t>{2, 1, 6, 6}));

    // A second call works on the cut lists: the float list now has 2 elements, a vertex count.
    ymsRmanTokenStorage again;
    a.ToRenderMan(5, 2, 100, {}, {1}, again);
    EXPECT_EQ(tokensOf(again)[0], "vertex float perVertex");
    EXPECT_EQ(a.floatAttrs["perVertex"], std::vector<float>{2});
}

TEST(ShaderAttrsRenderMan, SubsetFormStopsAMapAtTheExcludedCount) {
    ymsShaderAttrs a;
    a.floatAttrs["a"] = {1, 2};
    a.floatAttrs["b"] = {1, 2, 3, 4};  // the excluded count
    a.floatAttrs["c"] = {1, 2, 3};     // after it in key order: untouched too
    a.floatAttrs["rmanXVxFd"] = {1, 2, 3, 4};
    a.intAttrs["i"] = {1, 2, 3, 4};  // the next map starts again, and stops at once
    a.intAttrs["j"] = {7};
    a.colorAttrs["c"] = colours(3);
    ymsRmanTokenStorage s;
    a.ToRenderMan(3, 5, 4, {0, 1, 2}, {2}, s);
    EXPECT_EQ(tokensOf(s), (std::vector<std::string>{"constant float[2] a", "uniform color c"}));
    EXPECT_EQ(s.declaredNames, (std::set<std::string>{"a", "c"}));
    EXPECT_EQ(a.floatAttrs["c"].size(), 3u);
}

TEST(ShaderAttrsRenderMan, SubsetFormDeclaresNeitherEmptyListsNorCodedListsItCannotCut) {
    ymsShaderAttrs a;
    a.floatAttrs["empty"] = {};
    a.colorAttrs["empty"] = colours(1);
    a.floatAttrs["rmanXVxFodd"] = {1, 2, 3};  // vertex by code, yet 3 is neither vertex nor uniform count
    a.floatAttrs["rmanXUnFone"] = {4};
    a.floatAttrs["rmanXVxFuni"] = {1, 2, 3, 4, 5};  // coded vertex, count of the uniform elements
    ymsRmanTokenStorage s;
    a.ToRenderMan(5, 8, 100, {4, 0}, {1}, s);
    EXPECT_EQ(tokensOf(s),
              (std::vector<std::string>{"uniform float one", "vertex float uni", "constant color empty"}));
    EXPECT_EQ(a.floatAttrs["rmanXVxFodd"], (std::vector<float>{1, 2, 3}));  // kept whole, left out
    EXPECT_TRUE(s.IsAlreadyDeclared("rmanXVxFodd"));
    EXPECT_EQ(a.floatAttrs["rmanXVxFuni"], (std::vector<float>{5, 1}));
    EXPECT_EQ(s.tokens.size(), s.values.size());
    EXPECT_EQ(s.tokens.size(), s.valueCounts.size());
}

}  // namespace
