// Shader attributes gathered from a Maya node: names and kind letters, attribute kinds per map
// family, arrays with gaps, the reports for what a family cannot read, and the variant id.
#include <gtest/gtest.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <mayasim/Scripting.h>

#include <sstream>
#include <string>
#include <vector>

#include "FurNodeTestSupport.h"
#include "ShaderTestSupport.h"
#include "ymsShaderAttrs.h"

namespace {

using shadertest::extraShader;

// Joins the session's messages of one kind in their order and closes a message that lacks a final
// newline with one. Expected strings can therefore end in a newline whether or not the message
// carried its own, and two messages never run together on one line.
std::string joined(mayasim::MessageKind kind) {
    std::string out;
    // The empty() test has to come first, since back() on an empty string is undefined. An empty
    // message still adds a bare newline, so a comparison with "" notices it.
    for (const std::string& m : mayasim::messageTexts(kind))
        out += m + (m.empty() || m.back() != '\n' ? "\n" : "");
    return out;
}

// Writes the gathered object through ToStream so that a test can compare all of its text at once,
// unexpected values included. Nine significant digits are enough to tell any two different floats
// apart.
std::string text(const ymsShaderAttrs& a) {
    std::ostringstream out;
    out.precision(9);
    a.ToStream(out);
    return out.str();
}

// Fixture for gathering from a transform called prim: a test adds attributes to it in MEL, calls
// gather(), then compares the object it passed in and the two report strings. Values set in the
// object before the call take part too, which is how the tests check what is kept and what is
// replaced.
class ShaderAttrsFromMaya : public furnodetest::FurNodeTest {
protected:
    void SetUp() override {
        FurNodeTest::SetUp();
        mel("createNode transform -name prim;");
    }
    // A failed ASSERT in a helper returns from the helper alone, so the test body runs on after a
    // bad script. The script is streamed to show which one failed.
    void mel(const std::string& script) { ASSERT_TRUE(mayasim::executeMel(script)) << script; }
    // Looks the node up by name on every call, so it finds the current prim after a test has
    // deleted and recreated it. EXPECT is used because ASSERT cannot return from a function that
    // has a result.
    MDagPath path(const char* name = "prim") {
        MSelectionList list;
        MDagPath p;
        EXPECT_TRUE(list.add(name));
        EXPECT_TRUE(list.getDagPath(0, p));
        return p;
    }
    // Gathers the node's attributes into `a`, keeping the warnings and errors written meanwhile.
    void gather(ymsShaderAttrs& a, int variantId = -1) {
        // Messages from the set-up or from an earlier gather would otherwise be counted as reports
        // of this call.
        mayasim::clearMessages();
        a.FromMaya(path(), variantId);
        warnings = joined(mayasim::MessageKind::Warning);
        errors = joined(mayasim::MessageKind::Error);
    }
    // Reports of the latest gather() alone; each call overwrites both strings, so a test that
    // gathers twice must check the first result before the second call.
    std::string warnings, errors;
};

// The four attributes are near misses: no prefix, the prefix in capitals, a kind letter with
// nothing after it, and a name one letter longer than the nugget plug's. None of them may add an
// entry, disturb the two already there or be reported.
TEST_F(ShaderAttrsFromMaya, ANodeWithoutShaderAttributesLeavesTheObjectAsItWas) {
    mel("addAttr -ln width -at double prim; addAttr -ln RMANFfoo -at double prim; addAttr -ln rmanF -at "
        "double prim;"
        " addAttr -ln ribShaderNuggetsX -at message -m prim;");
    ymsShaderAttrs a;
    a.floatAttrs["keep"] = {1.0f};
    // An entry without values still counts in NumAttrs(), yet it has no part in the text, so the
    // count below is 2 while the text shows one attribute.
    a.stringAttrs["empty"] = {};
    gather(a);
    EXPECT_EQ(a.NumAttrs(), 2);
    EXPECT_EQ(text(a), ":rmanFkeep=1");
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(errors, "");
}

// The kind letter picks the map and what follows it is the key: rmanF__width gives the float key
// __width. A valid rmanX name is kept whole as the key, and the text puts rmanF before it, hence
// rmanFrmanXVxFwidth. An unhandled name is reported without its first five characters, so rmanfoo
// shows as "oo", while a long enough rmanX name with an unknown letter is reported in full.
TEST_F(ShaderAttrsFromMaya, AttributeNamesPickTheMapTheKeyAndTheReports) {
    const struct {
        const char* name;
        // The exact text of the object after the gather; an empty string means that no value was
        // taken.
        const char* text;
        // The exact warning with its newline. A name may be both gathered and warned about, as
        // rmanF_width is.
        const char* warning;
    } cases[] = {
        {"rmanF__width", ":rmanF__width=2", ""},
        {"rmanF_width", ":rmanF_width=2",
         "ymsRibGeo: Attribute: \"rmanF_width\" On prim Has 1 '_' In Name Not 2\n"},
        {"rmanFwidth", ":rmanFwidth=2", ""},
        {"rmanF_", ":rmanF_=2", ""},  // nothing after the underscore: no second character to look at
        {"rmanXVxFwidth", ":rmanFrmanXVxFwidth=2", ""},
        {"rmanXZzFwidth", ":rmanFrmanXZzFwidth=2", ""},
        {"rmanXab", "", "ymsRibGeo: .rman Attribute: \"ab\" On prim Is Unhandled\n"},
        {"rmanXVxF", "", "ymsRibGeo: .rman Attribute: \"VxF\" On prim Is Unhandled\n"},  // 8 characters
        {"rmanQfoo", "", "ymsRibGeo: .rman Attribute: \"foo\" On prim Is Unhandled\n"},
        {"rmanfoo", "",
         "ymsRibGeo: .rman Attribute: \"oo\" On prim Is Unhandled\n"},  // letters are case-exact
        {"rmanXVxQwidth", "", "ymsRibGeo: .rmanX Attribute: \"rmanXVxQwidth\" On prim Is Unhandled\n"},
        {"RMANFfoo", "", ""},
        {"rmanF", "", ""},
        {"xrmanFfoo", "", ""},
    };
    for (const auto& c : cases) {
        // A new node for each case keeps the previous case's attribute from being gathered and
        // reported again.
        mel("delete prim; createNode transform -name prim;");
        // Each attribute is a double holding 2, so the differences between the cases come from the
        // names alone.
        mel(std::string("addAttr -ln ") + c.name + " -at double prim; setAttr prim." + c.name + " 2;");
        ymsShaderAttrs a;
        gather(a);
        EXPECT_EQ(text(a), c.text) << c.name;
        EXPECT_EQ(warnings, c.warning) << c.name;
        EXPECT_EQ(errors, "") << c.name;
    }
}

// One node carries all the kinds at once, with a key of its own for each attribute within its
// family. The values are read back map by map, and the total at the end shows that nothing else
// was stored.
TEST_F(ShaderAttrsFromMaya, EachFamilyReadsTheKindsItKnows) {
    // Floats: scalars, enums, typed double and integer arrays, and a multi with a gap at index 1.
    mel("addAttr -ln rmanF__d -at double prim; setAttr prim.rmanF__d 0.5;");
    // An enum is read as its number, not its label: "c" is the third field and gives 2.
    mel("addAttr -ln rmanF__e -at enum -en \"a:b:c\" prim; setAttr prim.rmanF__e 2;");
    mel("addAttr -ln rmanF__da -dt doubleArray prim; setAttr prim.rmanF__da -type doubleArray 2 1.5 2.5;");
    mel("addAttr -ln rmanF__ia -dt Int32Array prim; setAttr prim.rmanF__ia -type Int32Array 2 7 -8;");
    // Elements 0 and 2 exist and 1 does not. The result is as long as the highest index asks, with
    // 0 in the gap: 1, 0, 3.
    mel("addAttr -ln rmanF__m -at double -m prim; setAttr prim.rmanF__m[0] 1; setAttr prim.rmanF__m[2] 3;");
    mel("addAttr -ln rmanF__none -at double -m prim;");  // a multi without elements writes nothing
    mel("addAttr -ln rmanF__msg -at message prim; addAttr -ln rmanF__len -at doubleLinear prim;");  // ignored
    // Ints: scalars, enums, typed integer arrays, multis.
    mel("addAttr -ln rmanI__l -at long prim; setAttr prim.rmanI__l -5;");
    mel("addAttr -ln rmanI__e -at enum -en \"a:b\" prim; setAttr prim.rmanI__e 1;");
    mel("addAttr -ln rmanI__ia -dt Int32Array prim; setAttr prim.rmanI__ia -type Int32Array 3 1 2 3;");
    // A gap at the front is filled as well, so the one element at index 1 gives 0, 4.
    mel("addAttr -ln rmanI__m -at long -m prim; setAttr prim.rmanI__m[1] 4;");
    // Colours, normals, vectors: numeric compounds, vector arrays, and multis of either element shape.
    mel("addAttr -ln rmanC__c -at float3 -uac prim; addAttr -ln cR -at float -p rmanC__c prim;"
        " addAttr -ln cG -at float -p rmanC__c prim; addAttr -ln cB -at float -p rmanC__c prim;"
        " setAttr prim.rmanC__c -type float3 0.25 0.5 0.75;");
    mel("addAttr -ln rmanC__e -at enum -en \"a:b\" prim;");  // ignored by the colour family
    mel("addAttr -ln rmanN__va -dt vectorArray prim; setAttr prim.rmanN__va -type vectorArray 2 1 0 0 0 1 "
        "0;");
    // The missing element 0 becomes a zero vector, which keeps the values of element 1 at position
    // 1.
    mel("addAttr -ln rmanV__m3 -at double3 -m prim; addAttr -ln m3x -at double -p rmanV__m3 prim;"
        " addAttr -ln m3y -at double -p rmanV__m3 prim; addAttr -ln m3z -at double -p rmanV__m3 prim;"
        " setAttr prim.rmanV__m3[1] -type double3 4 5 6;");
    // A multi of single numbers is accepted by the three-component families: the number is
    // repeated in each component, so 2 becomes (2, 2, 2).
    mel("addAttr -ln rmanV__m1 -at double -m prim; setAttr prim.rmanV__m1[0] 2;");
    // Points: 3 children into points, a multi always into homogeneous points, typed arrays by type.
    mel("addAttr -ln rmanP__p3 -at double3 prim; addAttr -ln p3x -at double -p rmanP__p3 prim;"
        " addAttr -ln p3y -at double -p rmanP__p3 prim; addAttr -ln p3z -at double -p rmanP__p3 prim;"
        " setAttr prim.rmanP__p3 -type double3 1 2 3;");
    // The elements have three children, and the fourth component is filled with 1. The gap at
    // index 1 becomes (0, 0, 0, 1), not four zeros.
    mel("addAttr -ln rmanP__m3 -at double3 -m prim; addAttr -ln q3x -at double -p rmanP__m3 prim;"
        " addAttr -ln q3y -at double -p rmanP__m3 prim; addAttr -ln q3z -at double -p rmanP__m3 prim;"
        " setAttr prim.rmanP__m3[0] -type double3 1 2 3; setAttr prim.rmanP__m3[2] -type double3 4 5 6;");
    // The single number is spread over the first three components only, giving (7, 7, 7, 1).
    mel("addAttr -ln rmanP__m1 -at double -m prim; setAttr prim.rmanP__m1[0] 7;");
    // A point array carries its own fourth component, here 0.5, and keeps it; the vector array
    // after it has none and goes to the plain points.
    mel("addAttr -ln rmanP__pa -dt pointArray prim; setAttr prim.rmanP__pa -type pointArray 1 1 2 3 0.5;");
    mel("addAttr -ln rmanP__va -dt vectorArray prim; setAttr prim.rmanP__va -type vectorArray 1 1 2 3;");
    mel("addAttr -ln rmanP__two -at double2 prim; addAttr -ln twoX -at double -p rmanP__two prim;"
        " addAttr -ln twoY -at double -p rmanP__two prim;");  // two children: nothing, no report
    // Strings: strings, string arrays, multis of strings with a gap, and the node feeding a message.
    mel("addAttr -ln rmanS__s -dt \"string\" prim; setAttr prim.rmanS__s -type \"string\" \"tex.tx\";");
    mel("addAttr -ln rmanS__sa -dt stringArray prim; setAttr prim.rmanS__sa -type stringArray 2 \"a\" "
        "\"b\";");
    // The gap in a multi of strings becomes an empty string, so "z" stays at position 2.
    mel("addAttr -ln rmanS__sm -dt \"string\" -m prim; setAttr prim.rmanS__sm[0] -type \"string\" \"x\";"
        " setAttr prim.rmanS__sm[2] -type \"string\" \"z\";");
    // A message attribute has no value of its own. The name of the node connected to it is taken,
    // and an attribute with no connection leaves no entry.
    mel("createNode transform -name feeder; addAttr -ln rmanS__msg -at message prim;"
        " connectAttr feeder.message prim.rmanS__msg; addAttr -ln rmanS__lonely -at message prim;");
    // A four-child numeric compound has no MEL type; it comes through the API.
    MFnDependencyNode node(path().node());
    MFnNumericAttribute fn;
    const MObject four = fn.create("rmanP__p4", "rp4", MFnNumericData::k4Double);
    ASSERT_TRUE(node.addAttribute(four));
    MPlug p4 = node.findPlug("rmanP__p4", true);
    // The children get 1, 2, 3 and 4, so a lost or swapped fourth component shows in the
    // comparison with H(1, 2, 3, 4).
    for (unsigned c = 0; c < 4; ++c) ASSERT_TRUE(p4.child(c).setValue(double(c) + 1.0));

    ymsShaderAttrs a;
    gather(a);
    using V = Yvec3<float>;
    using H = Yhvec3<float>;
    // Indexing a map adds a missing key, so this form suits keys that must exist: an empty entry
    // fails the comparison at once. Keys that must be absent are checked with count() instead,
    // which leaves NumAttrs() unchanged.
    EXPECT_EQ(a.floatAttrs["__d"], std::vector<float>{0.5f});
    EXPECT_EQ(a.floatAttrs["__e"], std::vector<float>{2.0f});
    EXPECT_EQ(a.floatAttrs["__da"], (std::vector<float>{1.5f, 2.5f}));
    EXPECT_EQ(a.floatAttrs["__ia"], (std::vector<float>{7.0f, -8.0f}));
    EXPECT_EQ(a.floatAttrs["__m"], (std::vector<float>{1.0f, 0.0f, 3.0f}));
    EXPECT_EQ(a.intAttrs["__l"], std::vector<int>{-5});
    EXPECT_EQ(a.intAttrs["__e"], std::vector<int>{1});
    EXPECT_EQ(a.intAttrs["__ia"], (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.intAttrs["__m"], (std::vector<int>{0, 4}));
    EXPECT_EQ(a.colorAttrs["__c"], std::vector<V>{V(0.25f, 0.5f, 0.75f)});
    EXPECT_EQ(a.normalAttrs["__va"], (std::vector<V>{V(1, 0, 0), V(0, 1, 0)}));
    EXPECT_EQ(a.vectorAttrs["__m3"], (std::vector<V>{V(0, 0, 0), V(4, 5, 6)}));
    EXPECT_EQ(a.vectorAttrs["__m1"], std::vector<V>{V(2, 2, 2)});
    EXPECT_EQ(a.pointAttrs["__p3"], std::vector<V>{V(1, 2, 3)});
    EXPECT_EQ(a.hpointAttrs["__m3"], (std::vector<H>{H(1, 2, 3, 1), H(0, 0, 0, 1), H(4, 5, 6, 1)}));
    EXPECT_EQ(a.hpointAttrs["__m1"], std::vector<H>{H(7, 7, 7, 1)});
    EXPECT_EQ(a.hpointAttrs["__pa"], std::vector<H>{H(1, 2, 3, 0.5f)});
    EXPECT_EQ(a.pointAttrs["__va"], std::vector<V>{V(1, 2, 3)});
    EXPECT_EQ(a.hpointAttrs["__p4"], std::vector<H>{H(1, 2, 3, 4)});
    EXPECT_EQ(a.stringAttrs["__s"], std::vector<std::string>{"tex.tx"});
    EXPECT_EQ(a.stringAttrs["__sa"], (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(a.stringAttrs["__sm"], (std::vector<std::string>{"x", "", "z"}));
    EXPECT_EQ(a.stringAttrs["__msg"], std::vector<std::string>{"feeder"});
    // What each family passes over leaves no entry at all.
    for (const char* key : {"__none", "__msg", "__len"}) EXPECT_EQ(a.floatAttrs.count(key), 0u) << key;
    EXPECT_EQ(a.colorAttrs.count("__e"), 0u);
    EXPECT_EQ(a.pointAttrs.count("__two") + a.hpointAttrs.count("__two"), 0u);
    EXPECT_EQ(a.stringAttrs.count("__lonely"), 0u);
    // Five float, four int, one colour, one normal, two vector, two point, four homogeneous point
    // and four string entries make 23.
    EXPECT_EQ(a.NumAttrs(), 23);
    EXPECT_EQ(errors, "");
    // Kinds that a family ignores, such as the unconnected message or the two-child compound, are
    // passed over in silence; the next test covers those that are reported.
    EXPECT_EQ(warnings, "");
}

// Each case puts a single unreadable attribute on the node and expects one error naming the plug
// and its attribute type. For a multi the plug is named without an element index. The wording
// depends on the path taken: under the letter P, typed data gives the general text, while a number
// or a multi of strings gives the "Point" text.
TEST_F(ShaderAttrsFromMaya, WhatAFamilyCannotReadIsReportedAndLeftOut) {
    const struct {
        const char* mel;
        // Written without the final newline, which is added in the comparison because joined()
        // ends each message with one.
        const char* error;
    } cases[] = {
        {"addAttr -ln rmanF__s -dt \"string\" prim;",
         "ymsRibGeo: Can't Handle Float Shader Attribute: \"prim.rmanF__s\" Which Is Type: kTypedAttribute"},
        {"addAttr -ln rmanF__sm -dt \"string\" -m prim; setAttr prim.rmanF__sm[0] -type \"string\" \"a\";",
         "ymsRibGeo: Can't Handle Float Shader Attribute: \"prim.rmanF__sm\" Which Is Type: kTypedAttribute"},
        {"addAttr -ln rmanI__da -dt doubleArray prim; setAttr prim.rmanI__da -type doubleArray 1 2;",
         "ymsRibGeo: Can't Handle Int Shader Attribute: \"prim.rmanI__da\" Which Is Type: kTypedAttribute"},
        {"addAttr -ln rmanC__x -at double prim;",
         "ymsRibGeo: Can't Handle Shader Attribute: \"prim.rmanC__x\" Which Is Type: kNumericAttribute, Must "
         "Be "
         "Compound With 3 Children"},
        {"addAttr -ln rmanN__da -dt doubleArray prim; setAttr prim.rmanN__da -type doubleArray 1 2;",
         "ymsRibGeo: Can't Handle Shader Attribute: \"prim.rmanN__da\" Which Is Type: kTypedAttribute"},
        {"addAttr -ln rmanP__x -at double prim;",
         "ymsRibGeo: Can't Handle Point Shader Attribute: \"prim.rmanP__x\" Which Is Type: "
         "kNumericAttribute, Must "
         "Be Compound With 3 Children"},
        {"addAttr -ln rmanP__s -dt \"string\" prim; setAttr prim.rmanP__s -type \"string\" \"a\";",
         "ymsRibGeo: Can't Handle Shader Attribute: \"prim.rmanP__s\" Which Is Type: kTypedAttribute"},
        {"addAttr -ln rmanP__sm -dt \"string\" -m prim; setAttr prim.rmanP__sm[0] -type \"string\" \"a\";",
         "ymsRibGeo: Can't Handle Point Shader Attribute: \"prim.rmanP__sm\" Which Is Type: kTypedAttribute"},
        {"addAttr -ln rmanS__d -at double prim;",
         "ymsRibGeo: Can't Handle String Shader Attribute: \"prim.rmanS__d\" Which Is Type: "
         "kNumericAttribute"},
        {"addAttr -ln rmanS__e -at enum -en \"a:b\" prim;",
         "ymsRibGeo: Can't Handle String Shader Attribute: \"prim.rmanS__e\" Which Is Type: kEnumAttribute"},
        {"addAttr -ln rmanS__da -dt doubleArray prim; setAttr prim.rmanS__da -type doubleArray 1 2;",
         "ymsRibGeo: Can't Handle String Shader Attribute: \"prim.rmanS__da\" Which Is Type: "
         "kTypedAttribute"},
        {"addAttr -ln rmanS__dm -at double -m prim; setAttr prim.rmanS__dm[0] 1;",
         "ymsRibGeo: Can't Handle String Shader Attribute: \"prim.rmanS__dm\" Which Is Type: "
         "kNumericAttribute"},
    };
    for (const auto& c : cases) {
        mel("delete prim; createNode transform -name prim;");
        mel(c.mel);
        ymsShaderAttrs a;
        gather(a);
        // Comparing the whole string also fails if the same attribute is reported twice.
        EXPECT_EQ(errors, std::string(c.error) + "\n") << c.mel;
        // A refused attribute must not leave an empty entry behind either, since NumAttrs() would
        // count it.
        EXPECT_EQ(a.NumAttrs(), 0) << c.mel;
    }
}

// The children bear names that would match the float and int families if they stood alone. The
// compound is gathered as one colour, and its children must not turn up a second time under their
// own keys.
TEST_F(ShaderAttrsFromMaya, ChildrenOfACompoundAreNotAttributesOfTheirOwn) {
    mel("addAttr -ln rmanC__c -at double3 prim; addAttr -ln rmanF__r -at double -p rmanC__c prim;"
        " addAttr -ln rmanF__g -at double -p rmanC__c prim; addAttr -ln rmanI__variantId -at double -p "
        "rmanC__c prim;"
        " setAttr prim.rmanC__c -type double3 2 9 0;");
    // A node with variant 9 and a Kd of 0.5 is connected too, and the gather runs with the default
    // caller id of -1. The exact text below holds the compound alone, so no Kd was read.
    mel("createNode transform -name var; addAttr -ln variantId -dt Int32Array var;"
        " setAttr var.variantId -type Int32Array 1 9;" +
        extraShader("var", {{"Kd", "float"}}) +
        " addAttr -ln KdVar -dt doubleArray var; setAttr var.KdVar -type doubleArray 1 0.5;"
        " addAttr -ln ribVariants -at message -m prim; connectAttr var.message prim.ribVariants[0];");
    ymsShaderAttrs a;
    gather(a);
    EXPECT_EQ(text(a), ":rmanC__c=2,9,0");  // the child holding 9 names no variant
    EXPECT_EQ(warnings, "");
}

// The underscores belong to the key, so __w, _w and w are three separate entries. The entries set
// before the gather show both outcomes: w is replaced by the node's values, and other, which the
// node does not have, is left alone.
TEST_F(ShaderAttrsFromMaya, LaterAttributesOfTheSameKeyWinAndOtherKeysStay) {
    mel("addAttr -ln rmanF__w -at double prim; setAttr prim.rmanF__w 1;");
    mel("addAttr -ln rmanF_w -at double prim; setAttr prim.rmanF_w 5;");  // key _w: another key
    // Key w, with element 0 missing: the four old values give way to 0, 9.
    mel("addAttr -ln rmanFw -at double -m prim; setAttr prim.rmanFw[1] 9;");
    ymsShaderAttrs a;
    a.floatAttrs["w"] = {1, 2, 3, 4};  // replaced whole, never appended to
    a.floatAttrs["other"] = {8};
    gather(a);
    EXPECT_EQ(a.floatAttrs["w"], (std::vector<float>{0, 9}));
    EXPECT_EQ(a.floatAttrs["__w"], std::vector<float>{1});
    EXPECT_EQ(a.floatAttrs["_w"], std::vector<float>{5});
    EXPECT_EQ(a.floatAttrs["other"], std::vector<float>{8});
}

// A nugget is a node that lists parameter names and types and holds the values in attributes of
// the same names. The declared type picks the map, and the renaming applies to colours: ribColor
// becomes Cs and ribOpacity becomes Os, but a float called ribColor keeps its name.
TEST_F(ShaderAttrsFromMaya, NuggetParametersByTypeWithOnlyColoursRenamed) {
    mel("createNode transform -name nugA; createNode transform -name nugB; createNode transform -name bare;");
    // The parameter "missing" is declared but has no attribute on the node; it must give neither
    // an entry nor a warning.
    mel(extraShader("nugA", {{"ribColor", "float"},
                             {"ribOpacity", "color"},
                             {"count", "int"},
                             {"map", "string"},
                             {"missing", "float"}}));
    mel("addAttr -ln ribColor -at double nugA; setAttr nugA.ribColor 0.5;");
    mel("addAttr -ln ribOpacity -at float3 -uac nugA; addAttr -ln oR -at float -p ribOpacity nugA;"
        " addAttr -ln oG -at float -p ribOpacity nugA; addAttr -ln oB -at float -p ribOpacity nugA;"
        " setAttr nugA.ribOpacity -type float3 1 1 0.5;");
    mel("addAttr -ln count -at long nugA; setAttr nugA.count 3;");
    mel("addAttr -ln map -dt \"string\" nugA; setAttr nugA.map -type \"string\" \"fur.tx\";");
    // The matrix parameter also serves as a marker: its warning appears once for each time nugB is
    // read.
    mel(extraShader("nugB", {{"ribColor", "color"}, {"odd", "matrix"}}));
    mel("addAttr -ln ribColor -at float3 -uac nugB; addAttr -ln cR -at float -p ribColor nugB;"
        " addAttr -ln cG -at float -p ribColor nugB; addAttr -ln cB -at float -p ribColor nugB;"
        " setAttr nugB.ribColor -type float3 0.25 0.5 1;");
    // Element 1 is fed by a node without "extraShader"; there is no element 2.
    mel("addAttr -ln ribShaderNuggets -at message -m prim; connectAttr nugA.message prim.ribShaderNuggets[0];"
        " connectAttr bare.message prim.ribShaderNuggets[1]; connectAttr nugB.message "
        "prim.ribShaderNuggets[3];");
    ymsShaderAttrs a;
    gather(a);
    EXPECT_EQ(a.floatAttrs["ribColor"], std::vector<float>{0.5f});  // a float keeps its name
    EXPECT_EQ(a.colorAttrs["Os"], std::vector<Yvec3<float>>{Yvec3<float>(1, 1, 0.5f)});
    EXPECT_EQ(a.intAttrs["count"], std::vector<int>{3});
    EXPECT_EQ(a.stringAttrs["map"], std::vector<std::string>{"fur.tx"});
    EXPECT_EQ(a.floatAttrs.count("missing"), 0u);
    // Element 3 lies past the nugget plug's element count of 3, so nugB is not read.
    EXPECT_EQ(a.colorAttrs.count("Cs"), 0u);
    // The float ribColor, Os, count and map. The checks for absent keys above use count(), so they
    // have not added to this number.
    EXPECT_EQ(a.NumAttrs(), 4);
    // The absence of the matrix warning confirms that nugB was not read at all.
    EXPECT_EQ(warnings, "");

    // With element 2 connected too, all four elements count: nugB is read twice, once per element.
    mel("connectAttr nugB.message prim.ribShaderNuggets[2];");
    // A second object makes sure that Cs can come from this gather alone.
    ymsShaderAttrs b;
    gather(b);
    // One colour, although nugB was read twice: the second reading replaces the entry and does not
    // append to it.
    EXPECT_EQ(b.colorAttrs["Cs"], std::vector<Yvec3<float>>{Yvec3<float>(0.25f, 0.5f, 1)});
    EXPECT_EQ(warnings,
              "ymsShaderAttrs: parameter: \"odd\" type matrix not supported\n"
              "ymsShaderAttrs: parameter: \"odd\" type matrix not supported\n");
}

// Adds variant nodes to prim. A variant node holds a list of ids and, for each parameter, a list
// called after it with "Var" at the end; the position of the chosen id in the first list is the
// position of the value in the others.
class ShaderAttrsVariants : public ShaderAttrsFromMaya {
protected:
    void SetUp() override {
        ShaderAttrsFromMaya::SetUp();
        // Values for variants 2, 7 and 9, in that order; "short" has fewer values than ids.
        mel("createNode transform -name var;");
        // Id 7 stands at position 1, so it picks the second value of each list: Kd 0.5, n 70,
        // label "b".
        mel("addAttr -ln variantId -dt Int32Array var; setAttr var.variantId -type Int32Array 3 2 7 9;");
        // The last six parameters each have something amiss: too few values, no name, no type, an
        // unsupported type, data of another kind, or no list at all.
        mel(extraShader("var", {{"Kd", "float"},
                                {"ribColor", "color"},
                                {"n", "int"},
                                {"label", "string"},
                                {"short", "float"},
                                {"", "float"},
                                {"noType", ""},
                                {"odd", "matrix"},
                                {"wrongData", "color"},
                                {"absent", "float"}}));
        mel("addAttr -ln KdVar -dt doubleArray var; setAttr var.KdVar -type doubleArray 3 0.1 0.5 0.9;");
        // A colour takes one vector for each variant, so variant 7 gets (0, 1, 0).
        mel("addAttr -ln ribColorVar -dt vectorArray var;"
            " setAttr var.ribColorVar -type vectorArray 3 1 0 0 0 1 0 0 0 1;");
        mel("addAttr -ln nVar -dt Int32Array var; setAttr var.nVar -type Int32Array 3 20 70 90;");
        mel("addAttr -ln labelVar -dt stringArray var; setAttr var.labelVar -type stringArray 3 \"a\" \"b\" "
            "\"c\";");
        // One value for three ids: variant 2 at position 0 is covered, 7 and 9 are not.
        mel("addAttr -ln shortVar -dt doubleArray var; setAttr var.shortVar -type doubleArray 1 4;");
        // The list is complete, which leaves the matrix type as the one reason for the warning.
        mel("addAttr -ln oddVar -dt doubleArray var; setAttr var.oddVar -type doubleArray 3 1 2 3;");
        mel("addAttr -ln wrongDataVar -dt doubleArray var; setAttr var.wrongDataVar -type doubleArray 3 1 2 "
            "3;");
        // Variant nodes without ids or without parameters are passed over.
        mel("createNode transform -name noIds;" + extraShader("noIds", {{"Kd", "float"}}) +
            " addAttr -ln KdVar -dt doubleArray noIds; setAttr noIds.KdVar -type doubleArray 3 5 5 5;");
        // This node does offer id 7, but lists no parameters, so finding the id here must not end
        // the search before var is reached.
        mel("createNode transform -name noParams; addAttr -ln variantId -dt Int32Array noParams;"
            " setAttr noParams.variantId -type Int32Array 1 7;");
        // The three connected elements are 0, 4 and 7, and var at index 7 is still found. Variants
        // are thus visited by existing element, unlike nuggets, where an index at or past the
        // element count is not reached.
        mel("addAttr -ln ribVariants -at message -m prim; connectAttr noIds.message prim.ribVariants[0];"
            " connectAttr noParams.message prim.ribVariants[4]; connectAttr var.message "
            "prim.ribVariants[7];");
    }
};

TEST_F(ShaderAttrsVariants, TheChosenVariantGivesOneValuePerParameter) {
    ymsShaderAttrs a;
    gather(a, 7);
    // The value 5 would appear here if the node without ids had been read.
    EXPECT_EQ(a.floatAttrs["Kd"], std::vector<float>{0.5f});
    EXPECT_EQ(a.colorAttrs["Cs"], std::vector<Yvec3<float>>{Yvec3<float>(0, 1, 0)});
    EXPECT_EQ(a.intAttrs["n"], std::vector<int>{70});
    EXPECT_EQ(a.stringAttrs["label"], std::vector<std::string>{"b"});
    // Too short a value list, a list of the wrong data and a missing list give nothing.
    EXPECT_EQ(a.floatAttrs.count("short"), 0u);
    EXPECT_EQ(a.colorAttrs.count("wrongData"), 0u);
    EXPECT_EQ(a.floatAttrs.count("absent"), 0u);
    // Kd, Cs, n and label; the parameters that could not be read have left no empty entries.
    EXPECT_EQ(a.NumAttrs(), 4);
    // Only the unsupported type is reported. The missing name, the missing type and the unusable
    // lists pass without a warning.
    EXPECT_EQ(warnings, "ymsShaderAttrs: parameter: \"odd\" type matrix not supported\n");

    // The first variant has a value in the short list too.
    ymsShaderAttrs first;
    // Id 2 is at position 0, the one position that the short list covers.
    gather(first, 2);
    EXPECT_EQ(first.floatAttrs["short"], std::vector<float>{4});
    EXPECT_EQ(first.floatAttrs["Kd"], std::vector<float>{0.1f});
}

// The node's own id wins whenever the attribute exists, even if it selects nothing: -1 or the
// unknown id 4 gives no Kd, and the caller's 9 is not used in its place. With no such attribute,
// the caller's id decides.
TEST_F(ShaderAttrsVariants, TheNodesVariantIdOverridesTheCallers) {
    const struct {
        const char* nodeId;  // nullptr: the node has no "rmanI__variantId"
        int callerId;
        const char* kd;  // "" when no variant is read
    } cases[] = {
        {nullptr, -1, ""}, {nullptr, 9, "0.9"}, {"2", -1, "0.1"},
        {"-1", 9, ""},     {"4", 9, ""},        {"9", 2, "0.9"},
    };
    // The attribute stays on prim from one case to the next, so it is added once and then only set
    // again. A case without it placed after the others would still see the last id.
    bool added = false;  // the cases without the node's id come first
    for (const auto& c : cases) {
        if (c.nodeId) {
            if (!added) mel("addAttr -ln rmanI__variantId -at long prim;");
            added = true;
            mel(std::string("setAttr prim.rmanI__variantId ") + c.nodeId + ";");
        }
        ymsShaderAttrs a;
        gather(a, c.callerId);
        // count() is asked first because indexing would create Kd, and element 0 of an empty list
        // does not exist.
        const std::string kd =
            a.floatAttrs.count("Kd") ? ::testing::PrintToString(a.floatAttrs["Kd"][0]) : "";
        EXPECT_EQ(kd, c.kd) << (c.nodeId ? c.nodeId : "none") << " / " << c.callerId;
        if (c.nodeId) {
            // The id also remains an ordinary int attribute of the node, whether or not it matched
            // a variant.
            EXPECT_EQ(a.intAttrs["__variantId"], std::vector<int>{std::stoi(c.nodeId)});
        }
    }
}

}  // namespace
