// The JSON documents of braid curve attributes: their exact text, python3's json reading them and
// writing documents we read, the deserialiser's value rules, connection replay and the commands.
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPointArrayData.h>
#include <maya/MFnStringArrayData.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTransform.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MStringArray.h>
#include <maya/MVectorArray.h>
#include <mavotest/Process.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "BraidAttrsTestUtil.h"
#include "MayaBraidUtils.h"
#include "SerializeBraidAttrCmd.h"

namespace {

using braidattrstest::BraidCurveTest;

// The value becomes the attribute's default, so a plug that is never set reads it. The ASSERT ends
// this helper and not the test that called it, so after a failed add the test runs on without the
// attribute.
void AddNumeric(MObject& node, const char* name, MFnNumericData::Type type, double value) {
    MFnNumericAttribute fn;
    MObject a = fn.create(name, "", type, value);
    ASSERT_TRUE(MFnDependencyNode(node).addAttribute(a)) << name;
}

// Without data the attribute is added but holds no value, which is how the restore tests make
// their empty targets. Data given is set through the plug after the add, because the plug exists
// only once the node has the attribute.
void AddTyped(MObject& node, const char* name, MFnData::Type type, const MObject& data = MObject::kNullObj) {
    MFnTypedAttribute fn;
    MObject a = fn.create(name, "", type);
    ASSERT_TRUE(MFnDependencyNode(node).addAttribute(a)) << name;
    if (!data.isNull()) {
        ASSERT_TRUE(MFnDependencyNode(node).findPlug(name, true).setValue(data)) << name;
    }
}

// The attribute is created with default 0, and the value is then set on the plug, so 2 in
// richCurve is a set value and not a default. The fields cover 0 to 2, and a value passed in
// should be one of these.
void AddEnum(MObject& node, const char* name, short value) {
    MFnEnumAttribute fn;
    MObject a = fn.create(name, "", 0);
    fn.addField("zero", 0);
    fn.addField("one", 1);
    fn.addField("two", 2);
    ASSERT_TRUE(MFnDependencyNode(node).addAttribute(a));
    ASSERT_TRUE(MFnDependencyNode(node).findPlug(name, true).setShort(value));
}

// An empty list still gives a data object, one that holds an array of length 0. That differs from
// the null object AddTyped takes as "no value", and ValueRules relies on it to start DA as a real
// empty array.
MObject Doubles(std::initializer_list<double> v) {
    MDoubleArray a;
    for (double d : v) a.append(d);
    return MFnDoubleArrayData().create(a);
}

// A name the node does not have gives a null plug, not a failure here, so a misspelt attribute
// name shows up only in what the caller then does with the plug.
MPlug Plug(const MObject& node, const char* name) {
    return MFnDependencyNode(node).findPlug(name, true);
}

// An attribute with no data reads as an empty vector, the same as one holding an empty array, so a
// comparison with an empty list cannot tell the two apart.
std::vector<double> DoublesOf(const MPlug& plug) {
    MObject data = plug.asMObject();
    std::vector<double> out;
    if (data.isNull()) return out;
    const MDoubleArray a = MFnDoubleArrayData(data).array();
    for (unsigned k = 0; k < a.length(); ++k) out.push_back(a[k]);
    return out;
}

class BraidAttrJson : public BraidCurveTest {
protected:
    // A curve with one dynamic attribute of every kind the documents know, and some they leave out.
    MObject richCurve() {
        // The order of the additions matters: the exact-text test expects the records in the order
        // in which the attributes are added here, so a new attribute has to go into the expected
        // text at the same place.
        MObject curve = makeCurve();
        AddNumeric(curve, "D", MFnNumericData::kDouble, 0.1);
        AddNumeric(curve, "F", MFnNumericData::kFloat, 0.0);
        // Set as a float on purpose: 0.1f widened to double is 0.10000000149011612, so the
        // document shows the float's own value and not the 0.1 that D holds.
        Plug(curve, "F").setFloat(0.1f);
        AddNumeric(curve, "I", MFnNumericData::kInt, 3);
        AddNumeric(curve, "B", MFnNumericData::kBoolean, 1);  // not written
        AddNumeric(curve, "N", MFnNumericData::kDouble, 0);   // not finite: left out
        Plug(curve, "N").setDouble(std::numeric_limits<double>::quiet_NaN());
        AddNumeric(curve, "Small", MFnNumericData::kDouble, 1e-5);
        AddEnum(curve, "E", 2);
        MFnStringData s;
        // The string holds a quote, a backslash and a line feed. The expected text puts a
        // backslash before the first two and lets the line feed through unchanged.
        AddTyped(curve, "Str", MFnData::kString, s.create("a\"b\\c\nd"));
        MStringArray strings;
        strings.append("x");
        strings.append("y\"z");
        AddTyped(curve, "SA", MFnData::kStringArray, MFnStringArrayData().create(strings));
        // A value that is not finite is treated differently inside an array: the infinity is
        // written as 0, so the array keeps its three elements and -3.5 its place, while the lone
        // NaN in N drops the whole record.
        AddTyped(curve, "DA", MFnData::kDoubleArray, Doubles({1, std::numeric_limits<double>::infinity(), -3.5}));
        MPointArray points;
        points.append(MPoint(1, 2, 3, 1));
        // The w of 0.5 shows that points are written with their four stored components: x, y and z
        // stay 4, 5, 6 and are not divided by w.
        points.append(MPoint(4, 5, 6, 0.5));
        AddTyped(curve, "PA", MFnData::kPointArray, MFnPointArrayData().create(points));
        MVectorArray vectors;
        vectors.append(MVector(0, 1, 0));
        AddTyped(curve, "VA", MFnData::kVectorArray, MFnVectorArrayData().create(vectors));
        MFnNumericAttribute n;
        // The child has to be in the compound before the compound is added to the node. In the
        // document the child appears under its own name, as "Cx":7, and the compound C gets no
        // record.
        MObject child = n.create("Cx", "", MFnNumericData::kDouble, 7);
        MFnCompoundAttribute c;
        MObject compound = c.create("C", "");
        c.addChild(child);
        EXPECT_TRUE(MFnDependencyNode(curve).addAttribute(compound));
        return curve;
    }
};

TEST_F(BraidAttrJson, TheAttributeDocumentHasItsExactText) {
    MObject curve = richCurve();
    std::string doc;
    ASSERT_TRUE(SerializeCurveAttr(doc, curve));
    // Numbers carry up to 17 significant digits, enough for any double to read back to the same
    // bits: 0.1 becomes 0.10000000000000001 and 1e-5 becomes 1.0000000000000001e-05. Whole values
    // such as 3 and 7 have no decimal point. B and N are absent.
    EXPECT_EQ(doc,
              "{ \"VERSION\":1, \"D\":0.10000000000000001, \"F\":0.10000000149011612, \"I\":3, "
              "\"Small\":1.0000000000000001e-05, \"E\":2, \"Str\":\"a\\\"b\\\\c\nd\", \"SA\":[\"x\",\"y\\\"z\"], "
              "\"DA\":[1,0,-3.5], \"PA\":[[1,2,3,1],[4,5,6,0.5]], \"VA\":[[0,1,0]], \"Cx\":7 }");

    MObject bare = makeCurve();
    // The same string is passed again while it still holds the long document, so the exact
    // comparison also shows that a call replaces the old text and does not append to it.
    ASSERT_TRUE(SerializeCurveAttr(doc, bare));
    EXPECT_EQ(doc, "{ \"VERSION\":1 }");
    ASSERT_TRUE(SerializeCurveConnections(doc, bare));
    EXPECT_EQ(doc, "{ \"VERSION\":1 }");
    MObject notANode;
    // A null object is reported by the return value. What the string holds after such a failure is
    // not checked.
    EXPECT_FALSE(SerializeCurveAttr(doc, notANode));
}

TEST_F(BraidAttrJson, PythonReadsTheDocumentToThePlugValues) {
    MObject curve = richCurve();
    std::string doc;
    ASSERT_TRUE(SerializeCurveAttr(doc, curve));
    // strict=False: line breaks in strings go out as they are.
    const auto r = mavotest::runProcess(
        {mavotest::systemPython(), "-c",
         "import json,sys; d=json.loads(sys.stdin.read(), strict=False); print(json.dumps(d, sort_keys=True))"},
        doc);
    ASSERT_EQ(r.exitCode, 0);
    // Python prints the shortest text that gives the same double, so 0.10000000000000001 comes
    // back as 0.1 and shows that no precision was lost. The keys are sorted by character code,
    // which puts VA before VERSION, and dumps writes the raw line feed as an escape again.
    EXPECT_EQ(r.out,
              "{\"C" "x\": 7, \"D\": 0.1, \"DA\": [1, 0, -3.5], \"E\": 2, \"F\": 0.10000000149011612, \"I\": 3, "
              "\"PA\": [[1, 2, 3, 1], [4, 5, 6, 0.5]], \"SA\": [\"x\", \"y\\\"z\"], \"Small\": 1e-05, "
              "\"Str\": \"a\\\"b\\\\c\\nd\", \"VA\": [[0, 1, 0]], \"VERSION\": 1}\n");
}

TEST_F(BraidAttrJson, DocumentsWrittenByPythonRestoreTheirValues) {
    MObject curve = makeCurve();
    // The target attributes start at 0 or without data, so each value checked below can only have
    // come from the document.
    AddNumeric(curve, "D", MFnNumericData::kDouble, 0);
    AddNumeric(curve, "I", MFnNumericData::kInt, 0);
    AddEnum(curve, "E", 0);
    AddTyped(curve, "Str", MFnData::kString);
    AddTyped(curve, "SA", MFnData::kStringArray);
    AddTyped(curve, "DA", MFnData::kDoubleArray);
    AddTyped(curve, "PA", MFnData::kPointArray);
    AddTyped(curve, "VA", MFnData::kVectorArray);
    // The document is indented over several lines and has no VERSION record, and both must be
    // accepted. The string passes through three levels of escaping: the C++ literal gives Python a
    // quote and two backslashes, Python's value has a quote and one backslash, and dumps escapes
    // both of those once more.
    const auto r = mavotest::runProcess(
        {mavotest::systemPython(), "-c",
         "import json; print(json.dumps({'D': 0.1, 'I': 7, 'E': 1, 'Str': 'q\"\\\\', 'SA': ['m', 'n'], "
         "'DA': [1.5, -2.25e-7], 'PA': [[1, 2, 3, 1]], 'VA': [[4, 5, 6], [7, 8, 9]]}, indent=2))"});
    ASSERT_EQ(r.exitCode, 0);
    MFnDependencyNode fn(curve);
    const std::uintptr_t result = ApplyAttributeDocument(fn, nullptr, r.out);
    EXPECT_FALSE(orvo::trelix::JSONResultIsError(result)) << r.out;
    EXPECT_EQ(Plug(curve, "D").asDouble(), 0.1);
    EXPECT_EQ(Plug(curve, "I").asInt(), 7);
    EXPECT_EQ(Plug(curve, "E").asShort(), 1);
    EXPECT_EQ(std::string(Plug(curve, "Str").asString().asChar()), "q\"\\");
    const MStringArray sa = MFnStringArrayData(Plug(curve, "SA").asMObject()).array();
    ASSERT_EQ(sa.length(), 2u);
    EXPECT_EQ(std::string(sa[1].asChar()), "n");
    // Exact comparison is right here: Python writes a double so that it reads back to the same
    // bits, and the negative exponent is part of what is tested.
    EXPECT_EQ(DoublesOf(Plug(curve, "DA")), (std::vector<double>{1.5, -2.25e-7}));
    const MPointArray pa = MFnPointArrayData(Plug(curve, "PA").asMObject()).array();
    ASSERT_EQ(pa.length(), 1u);
    EXPECT_EQ(pa[0], MPoint(1, 2, 3, 1));
    const MVectorArray va = MFnVectorArrayData(Plug(curve, "VA").asMObject()).array();
    ASSERT_EQ(va.length(), 2u);
    EXPECT_EQ(va[1], MVector(7, 8, 9));
}

TEST_F(BraidAttrJson, WrittenDocumentsRestoreEveryValueOnAFreshCurve) {
    MObject curve = richCurve();
    std::string doc;
    ASSERT_TRUE(SerializeCurveAttr(doc, curve));
    // The fresh curve has no Cx, so that record of the document names nothing on it and is passed
    // over without an error. This is why the second document ends at VA.
    MObject fresh = makeCurve();
    AddNumeric(fresh, "D", MFnNumericData::kDouble, 0);
    AddNumeric(fresh, "F", MFnNumericData::kFloat, 0);
    AddNumeric(fresh, "I", MFnNumericData::kInt, 0);
    AddNumeric(fresh, "N", MFnNumericData::kDouble, 2.5);
    AddNumeric(fresh, "Small", MFnNumericData::kDouble, 0);
    AddEnum(fresh, "E", 0);
    AddTyped(fresh, "Str", MFnData::kString);
    AddTyped(fresh, "SA", MFnData::kStringArray);
    AddTyped(fresh, "DA", MFnData::kDoubleArray);
    AddTyped(fresh, "PA", MFnData::kPointArray);
    AddTyped(fresh, "VA", MFnData::kVectorArray);
    MFnDependencyNode fn(fresh);
    EXPECT_FALSE(orvo::trelix::JSONResultIsError(ApplyAttributeDocument(fn, nullptr, doc)));
    std::string again;
    ASSERT_TRUE(SerializeCurveAttr(again, fresh));
    EXPECT_EQ(again,
              "{ \"VERSION\":1, \"D\":0.10000000000000001, \"F\":0.10000000149011612, \"I\":3, \"N\":2.5, "
              "\"Small\":1.0000000000000001e-05, \"E\":2, \"Str\":\"a\\\"b\\\\c\nd\", \"SA\":[\"x\",\"y\\\"z\"], "
              "\"DA\":[1,0,-3.5], \"PA\":[[1,2,3,1],[4,5,6,0.5]], \"VA\":[[0,1,0]] }")
        << "the NaN was left out, so N keeps what its creation gave it";
}

// One value-rule case: a document applied to a curve with D (double), I (int), S (string), DA
// (double array), VA (vector array), PA (point array) and SA (string array), then what it gives.
struct RuleCase {
    // The name becomes the suffix of the generated test, so it has to be unique in the list and
    // made of letters and digits.
    const char* name;
    const char* document;
    // Expected array contents as flat lists, three numbers to a vector in va and four to a point
    // in pa. An empty list means that the attribute still holds its empty array.
    std::vector<double> da, va, pa;
    // Expected values of D and I, where -1 means untouched. The integer is kept as a double here
    // and compared after widening.
    double d, i;
    const char* s;
    std::vector<std::string> sa;
};

class ValueRules : public BraidAttrJson, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(ValueRules, ADocumentSetsWhatItsValuesFit) {
    const RuleCase& c = GetParam();
    MObject curve = makeCurve();
    // Each attribute starts at a value that tells "not set" from "set": -1 for numbers, "before"
    // for the string and empty arrays. The arrays get real empty data, so the function sets below
    // have an object to read even when the document sets nothing.
    AddNumeric(curve, "D", MFnNumericData::kDouble, -1);
    AddNumeric(curve, "I", MFnNumericData::kInt, -1);
    MFnStringData s;
    AddTyped(curve, "S", MFnData::kString, s.create("before"));
    AddTyped(curve, "DA", MFnData::kDoubleArray, Doubles({}));
    AddTyped(curve, "VA", MFnData::kVectorArray, MFnVectorArrayData().create(MVectorArray()));
    AddTyped(curve, "PA", MFnData::kPointArray, MFnPointArrayData().create(MPointArray()));
    AddTyped(curve, "SA", MFnData::kStringArray, MFnStringArrayData().create(MStringArray()));
    MFnDependencyNode fn(curve);
    // The result is not checked, because some of the documents are broken on purpose. A case is
    // judged by what the curve holds afterwards.
    ApplyAttributeDocument(fn, nullptr, c.document);
    EXPECT_EQ(Plug(curve, "D").asDouble(), c.d);
    EXPECT_EQ(Plug(curve, "I").asInt(), c.i);
    EXPECT_EQ(std::string(Plug(curve, "S").asString().asChar()), c.s);
    EXPECT_EQ(DoublesOf(Plug(curve, "DA")), c.da);
    std::vector<double> va, pa;
    const MVectorArray vectors = MFnVectorArrayData(Plug(curve, "VA").asMObject()).array();
    // The vectors are flattened in order, so a wrong grouping shows as well as a wrong number:
    // (1,2,3) must come out as three entries, not six.
    for (unsigned k = 0; k < vectors.length(); ++k)
        for (int j = 0; j < 3; ++j) va.push_back(vectors[k][j]);
    EXPECT_EQ(va, c.va);
    const MPointArray points = MFnPointArrayData(Plug(curve, "PA").asMObject()).array();
    for (unsigned k = 0; k < points.length(); ++k)
        for (double v : {points[k].x, points[k].y, points[k].z, points[k].w}) pa.push_back(v);
    EXPECT_EQ(pa, c.pa);
    std::vector<std::string> sa;
    const MStringArray strings = MFnStringArrayData(Plug(curve, "SA").asMObject()).array();
    for (unsigned k = 0; k < strings.length(); ++k) sa.push_back(strings[k].asChar());
    EXPECT_EQ(sa, c.sa);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ValueRules,
    ::testing::Values(
        RuleCase{"PointPairs", R"({ "PA":[[1,2,3,1],[4,5,6,1]] })", {}, {}, {1, 2, 3, 1, 4, 5, 6, 1}, -1, -1, "before", {}},
        RuleCase{"VectorFromRaggedLists", R"({ "VA":[[1,2],[3]] })", {}, {1, 2, 3}, {}, -1, -1, "before", {}},
        RuleCase{"SevenNumbersOnePoint", R"({ "PA":[1,2,3,4,5,6,7] })", {}, {}, {1, 2, 3, 4}, -1, -1, "before", {}},
        RuleCase{"ScalarIntoArray", R"({ "DA":2.5 })", {2.5}, {}, {}, -1, -1, "before", {}},
        RuleCase{"FirstNumberDecides", R"({ "DA":[1,"a",2] })", {1, 2}, {}, {}, -1, -1, "before", {}},
        RuleCase{"FirstStringDecides", R"({ "SA":["a",1] })", {}, {}, {}, -1, -1, "before", {"a"}},
        RuleCase{"TrueIsOne", R"({ "I":true, "D":false })", {}, {}, {}, 0, 1, "before", {}},
        RuleCase{"KindsMustFit", R"({ "S":5, "D":"x", "I":null })", {}, {}, {}, -1, -1, "before", {}},
        RuleCase{"NestedObjectRecordsApply", R"({ "X":{ "I":9, "D":0.5 } })", {}, {}, {}, 0.5, 9, "before", {}},
        RuleCase{"BackslashKeepsTheLetter", R"({ "S":"a\nb\"c" })", {}, {}, {}, -1, -1, "anb\"c", {}},
        RuleCase{"BrokenDocumentKeepsWhatCameBefore", R"({ "I":4 "D":2 })", {}, {}, {}, -1, 4, "before", {}},
        RuleCase{"UnknownKeysAreSkipped", R"({ "Nope":1, "I":2 })", {}, {}, {}, -1, 2, "before", {}},
        RuleCase{"NotAnObjectAppliesNothing", R"([ 1, 2 ])", {}, {}, {}, -1, -1, "before", {}},
        RuleCase{"EightLevelsAreRead", R"({ "DA":[[[[[[[[1,2]]]]]]]], "I":5 })", {1, 2}, {}, {}, -1, 5, "before", {}},
        RuleCase{"DeeperNestingSkipsItsRecordOnly", R"({ "DA":[[[[[[[[[1]]]]]]]]], "I":5, "D":[3] })", {}, {}, {},
                 3, 5, "before", {}},
        RuleCase{"DeepStringsAreFreedToo", R"({ "SA":[[[[[[[[["s"]]]]]]]]], "SA":["t"] })", {}, {}, {}, -1, -1,
                 "before", {"t"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BraidAttrJson, ReplayedConnectionsMustTouchTheCurve) {
    MObject curve = makeCurve();
    AddNumeric(curve, "D", MFnNumericData::kDouble, 0);
    MFnDependencyNode curveFn(curve);
    MObject a = MFnTransform().create();
    MObject b = MFnTransform().create();
    const std::string curveName = curveFn.name().asChar();
    const std::string aName = MFnDependencyNode(a).name().asChar();
    const std::string bName = MFnDependencyNode(b).name().asChar();
    // A key is the source plug and its value the destination. The four records are: curve to a, a
    // to b with neither end on the curve, b to curve, and a source that does not exist. D is thus
    // a source in one record and a destination in another.
    const std::string doc = "{ \"VERSION\":1, \"" + curveName + ".D\":\"" + aName + ".translateX\", \"" + aName +
                            ".translateY\":\"" + bName + ".translateZ\", \"" + bName + ".translateX\":\"" +
                            curveName + ".D\", \"nothing.here\":\"" + aName + ".translateZ\" }";
    BraidAttrSerializer state;
    unsigned refused = 0;
    EXPECT_FALSE(orvo::trelix::JSONResultIsError(ReplayConnectionDocument(curveFn, &state, doc, &refused)));
    // Two of the four records make no connection, yet the count is 1, so it is not simply the
    // number of records that were left out.
    EXPECT_EQ(refused, 1u);
    MPlugArray from;
    // The arguments true, false ask for what feeds the plug, so the result is the source end. A
    // destination has at most one source, hence the length of 1.
    EXPECT_TRUE(Plug(a, "translateX").connectedTo(from, true, false));
    ASSERT_EQ(from.length(), 1u);
    EXPECT_EQ(from[0], Plug(curve, "D"));
    EXPECT_FALSE(Plug(b, "translateZ").isConnected()) << "both ends off the curve";
    EXPECT_TRUE(Plug(curve, "D").isDestination());
    EXPECT_FALSE(Plug(a, "translateZ").isConnected()) << "a name that names no plug";
    // The connections went through the command's modifier: its undo takes them back.
    ASSERT_TRUE(state.modifier.undoIt());
    EXPECT_FALSE(Plug(a, "translateX").isConnected());
    EXPECT_FALSE(Plug(curve, "D").isDestination());
}

TEST_F(BraidAttrJson, TheConnectionDocumentListsSourcesThenDestinations) {
    MObject curve = makeCurve();
    AddNumeric(curve, "D", MFnNumericData::kDouble, 0);
    // G stays unconnected and must leave no trace in the document.
    AddNumeric(curve, "G", MFnNumericData::kDouble, 0);
    MObject t = MFnTransform().create();
    MDGModifier mod;
    // D is given one source and two destinations, so both directions are tested on a single plug.
    // The modifier only queues the connections, and they exist once doIt has run.
    ASSERT_TRUE(mod.connect(Plug(t, "translateX"), Plug(curve, "D")));
    ASSERT_TRUE(mod.connect(Plug(curve, "D"), Plug(t, "translateY")));
    ASSERT_TRUE(mod.connect(Plug(curve, "D"), Plug(t, "translateZ")));
    ASSERT_TRUE(mod.doIt());
    std::string doc;
    ASSERT_TRUE(SerializeCurveConnections(doc, curve));
    const std::string c = MFnDependencyNode(curve).name().asChar();
    const std::string n = MFnDependencyNode(t).name().asChar();
    // Each connection has its own record from source to destination, so the two destinations of D
    // repeat the same key. A reader that keeps one value per key, as Python's dict does, would
    // lose one of them.
    EXPECT_EQ(doc, "{ \"VERSION\":1, \"" + n + ".translateX\":\"" + c + ".D\", \"" + c + ".D\":\"" + n +
                       ".translateY\", \"" + c + ".D\":\"" + n + ".translateZ\" }");
}

// ---------------------------------------------------------------------------------------------
// The commands

class BraidAttrCommands : public BraidAttrJson {
protected:
    void SetUp() override {
        // executeMel finds the commands by name, so they have to be registered before a test body
        // runs. A failed ASSERT in SetUp keeps the body from running.
        ASSERT_TRUE(mayasim::registerCommand("ymMavoSerializeBraidAttr", SerializeBraidAttrCmd::Creator,
                                             SerializeBraidAttrCmd::GetSyntax));
        ASSERT_TRUE(mayasim::registerCommand("ymMavoDeserializeBraidAttr", DeserializeBraidAttrCmd::Creator,
                                             DeserializeBraidAttrCmd::GetSyntax));
    }
    // A braid curve as the curve connection leaves it, with some values away from their defaults and
    // its radius samples feeding another node.
    MObject braidCurve(MObject& target) {
        MObject curve = makeCurve();
        MPlug p;
        // These getters are called for their effect: makeCurve gives a curve without dynamic
        // attributes, and the calls add the braid ones. The plug in p is overwritten each time and
        // not read. The checks are EXPECT because ASSERT cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(GetCurveBraidPropertiesPlug(p, curve, nullptr));
        EXPECT_TRUE(GetCurveBraidNodeParametersPlug(p, curve, 0, nullptr));
        EXPECT_TRUE(GetCurveBraidRenderModePlug(p, curve, nullptr));
        MPlug values, params;
        EXPECT_TRUE(GetSampledRadiusPlugs(values, params, curve, nullptr));
        // The two arrays belong together by index, radius 1.0 at parameter 0.0 and 0.5 at 3.0.
        // They have to be set before the next call, which reuses both plug variables for the
        // normals.
        EXPECT_TRUE(values.setValue(Doubles({1.0, 0.5})));
        EXPECT_TRUE(params.setValue(Doubles({0.0, 3.0})));
        EXPECT_TRUE(GetSampledNormalPlugs(values, params, curve, nullptr));
        MPlug r[6];
        EXPECT_TRUE(GetRefCurveAttributePlugs(r[0], r[1], r[2], r[3], r[4], r[5], curve, nullptr));
        EXPECT_TRUE(UpdateBraidAttrVersion(curve, nullptr));
        EXPECT_TRUE(SetTrelixEnable(curve, 1, nullptr));
        Plug(curve, "NumFibers").setInt(1234);
        Plug(curve, "KnotSize0").setDouble(2.5);
        Plug(curve, "RenderMode").setShort(2);
        // The receiving node is a second curve with an array attribute of the same type as
        // RadiusValues, so the connection fits. It is handed back through the argument, for the
        // tests to check whether the connection is gone or restored.
        target = mayasim::createNode("nurbsCurve");
        AddTyped(target, "R", MFnData::kDoubleArray);
        MDGModifier mod;
        EXPECT_TRUE(mod.connect(Plug(curve, "RadiusValues"), Plug(target, "R")));
        EXPECT_TRUE(mod.doIt());
        return curve;
    }
    std::string name(const MObject& node) { return MFnDependencyNode(node).name().asChar(); }
};

TEST_F(BraidAttrCommands, SerialisingAndDeserialisingRestoresEveryValueAndConnection) {
    MObject target;
    MObject curve = braidCurve(target);
    std::string before;
    ASSERT_TRUE(SerializeCurveAttr(before, curve));
    // No test sets the seed, so the value found here is kept to compare with the restored one.
    const int seed = Plug(curve, "RandomSeed").asInt();

    // The command moves the braid attributes into two strings on the curve, SerializedAttr and
    // SerializedConnect, and removes the attributes. The connection to R goes with RadiusValues
    // and lives on only as a record in the second string.
    ASSERT_TRUE(mayasim::executeMel("ymMavoSerializeBraidAttr " + name(curve)));
    MFnDependencyNode fn(curve);
    EXPECT_FALSE(fn.hasAttribute("BraidProperties"));
    EXPECT_FALSE(fn.hasAttribute("RadiusValues"));
    EXPECT_FALSE(fn.hasAttribute("BraidAttribVersion"));
    EXPECT_TRUE(fn.hasAttribute("TrelixEnable")) << "not a braid attribute the removal takes";
    EXPECT_FALSE(Plug(target, "R").isConnected());
    // rfind with position 0 tests for a prefix. The comma at its end requires a record after
    // VERSION, so an empty document would fail.
    EXPECT_EQ(std::string(Plug(curve, "SerializedAttr").asString().asChar()).rfind("{ \"VERSION\":1, ", 0), 0u);

    ASSERT_TRUE(mayasim::executeMel("ymMavoDeserializeBraidAttr " + name(curve)));
    EXPECT_FALSE(fn.hasAttribute("SerializedAttr"));
    EXPECT_FALSE(fn.hasAttribute("SerializedConnect"));
    EXPECT_EQ(Plug(curve, "NumFibers").asInt(), 1234);
    EXPECT_EQ(Plug(curve, "KnotSize0").asDouble(), 2.5);
    EXPECT_EQ(Plug(curve, "RenderMode").asShort(), 2);
    EXPECT_EQ(Plug(curve, "RandomSeed").asInt(), seed);
    EXPECT_EQ(Plug(curve, "BraidAttribVersion").asInt(), 2);
    EXPECT_EQ(DoublesOf(Plug(curve, "RadiusParams")), (std::vector<double>{0.0, 3.0}));
    MPlugArray from;
    ASSERT_TRUE(Plug(target, "R").connectedTo(from, true, false));
    ASSERT_EQ(from.length(), 1u);
    EXPECT_EQ(from[0], Plug(curve, "RadiusValues"));
    // The document attributes come first now; the rest is the same document.
    std::string after;
    ASSERT_TRUE(SerializeCurveAttr(after, curve));
    // Cuts a document into records so that two can be compared whatever their order. A record
    // starts at a comma, a space and a quote, which VERSION as the first one lacks, so it is left
    // out. Arrays are written without spaces and are not cut. From { "VERSION":1, "A":1, "B":2 }
    // come the pieces for A and B, the last one without the two closing characters.
    auto sorted = [](std::string doc) {
        std::vector<std::string> records;
        size_t at = 0;
        while ((at = doc.find(", \"", at)) != std::string::npos) {
            const size_t end = doc.find(", \"", at + 1);
            records.push_back(doc.substr(at, end == std::string::npos ? doc.size() - 2 - at : end - at));
            // Steps past the start of the current record, or find would return the same position
            // for ever.
            at += 1;
        }
        std::sort(records.begin(), records.end());
        return records;
    };
    EXPECT_EQ(sorted(after), sorted(before)) << before << "\n" << after;

    // One undo of the deserialisation takes back all of it, values included.
    ASSERT_TRUE(mayasim::undo());
    EXPECT_FALSE(fn.hasAttribute("BraidProperties"));
    EXPECT_TRUE(fn.hasAttribute("SerializedAttr"));
    EXPECT_FALSE(Plug(target, "R").isConnected());
    // The second undo takes back the serialisation itself: the attributes return with their
    // values, the stored document goes and the connection to R is made again.
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(Plug(curve, "NumFibers").asInt(), 1234);
    EXPECT_FALSE(fn.hasAttribute("SerializedAttr"));
    EXPECT_TRUE(Plug(target, "R").isConnected());
}

TEST_F(BraidAttrCommands, AVersionOneDocumentIsUpgradedAndRestored) {
    MObject curve = makeCurve();
    // A first-version curve: a sample count instead of a rate, over a reference curve of 4 points
    // along x, 3 units long.
    const std::string doc =
        "{ \"VERSION\":1, \"BraidAttribVersion\":1, \"NumSamples\":30, \"NumFibers\":77, "
        "\"RefCurveCVs\":[0,0,0,1,1,0,0,1,2,0,0,1,3,0,0,1], \"RefCurveKnots\":[0,0,0,1,1,1] }";
    MDGModifier mod;
    // No doIt follows, because the call itself puts the document on the curve. No connection
    // document is stored, so the command must also work from the attribute document alone.
    ASSERT_TRUE(SetSerializedAttributeValue(curve, mod, "SerializedAttr", doc.c_str()));
    ASSERT_TRUE(mayasim::executeMel("ymMavoDeserializeBraidAttr " + name(curve)));
    EXPECT_EQ(Plug(curve, "BraidAttribVersion").asInt(), 2);
    EXPECT_EQ(Plug(curve, "NumFibers").asInt(), 77);
    EXPECT_EQ(Plug(curve, "MaxNumSamples").asInt(), 5000);
    // The document holds no rate, only the old count of 30 and the curve of length 3 it applied
    // to. The test fixes that a positive rate other than 4.0 comes out, not its exact value.
    EXPECT_GT(Plug(curve, "SamplingRate").asDouble(), 0.0);
    EXPECT_NE(Plug(curve, "SamplingRate").asDouble(), 4.0) << "the rate came from the count";
    EXPECT_EQ(DoublesOf(Plug(curve, "RefCurveKnots")), (std::vector<double>{0, 0, 0, 1, 1, 1}));
    // The old count must not stay on the curve next to the rate that replaces it.
    EXPECT_FALSE(MFnDependencyNode(curve).hasAttribute("NumSamples"));
}

TEST_F(BraidAttrCommands, EdgeCasesOfTheCommands) {
    // No curve: the help text, success.
    mayasim::clearMessages();
    MGlobal::clearSelectionList();
    ASSERT_TRUE(mayasim::executeMel("ymMavoSerializeBraidAttr"));
    auto infos = mayasim::messageTexts(mayasim::MessageKind::Info);
    // Checked before back() is used, which has no meaning on an empty list.
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back().rfind("ymMavoSerializeBraidAttr\n\n    Creates a new string", 0), 0u);
    ASSERT_TRUE(mayasim::executeMel("ymMavoDeserializeBraidAttr -h"));
    infos = mayasim::messageTexts(mayasim::MessageKind::Info);
    EXPECT_EQ(infos.back().rfind("ymMavoDeserializeBraidAttr\n\n    Restore the braid", 0), 0u);

    // A curve without dynamic attributes gets two empty documents.
    MObject bare = makeCurve();
    ASSERT_TRUE(mayasim::executeMel("ymMavoSerializeBraidAttr " + name(bare)));
    // Both strings are stored even when there is nothing to put in them, so the curve is marked as
    // serialised in the same way as a full one.
    EXPECT_EQ(std::string(Plug(bare, "SerializedAttr").asString().asChar()), "{ \"VERSION\":1 }");
    EXPECT_EQ(std::string(Plug(bare, "SerializedConnect").asString().asChar()), "{ \"VERSION\":1 }");

    // Deserialising a curve that has only a connection document removes it and changes nothing else.
    MObject lone = makeCurve();
    MDGModifier mod;
    ASSERT_TRUE(SetSerializedAttributeValue(lone, mod, "SerializedConnect", "{ \"VERSION\":1 }"));
    // Counted with the connection document already in place, so the expected count of one less
    // means that this attribute went and no braid attribute was added in exchange.
    const unsigned count = MFnDependencyNode(lone).attributeCount();
    ASSERT_TRUE(mayasim::executeMel("ymMavoDeserializeBraidAttr " + name(lone)));
    EXPECT_EQ(MFnDependencyNode(lone).attributeCount(), count - 1);
    EXPECT_FALSE(MFnDependencyNode(lone).hasAttribute("BraidProperties"));
}

// A damaged attribute document (or one that is no object at all, or writes the curve's own attributes) is
// refused whole: the command fails naming the curve and the record, and the scene is as before it (the documents still stored, no braid attribute back, no
// connection replayed), on the damaged curve and on a sound one restored in the same command. Each
// value is one the attribute's own limits or kind refuse, or one the document cannot hold.
TEST_F(BraidAttrCommands, ADamagedAttributeDocumentIsRefusedWholeOnEveryCurveOfTheCommand) {
    struct Case {
        // The text put into the document, and a part of the error message it must cause.
        const char* record;
        const char* says;
        // The record is the whole document, not one record of it.
        bool whole = false;
    };
    // The command is stricter than ApplyAttributeDocument, which skips a null and keeps what came
    // before a break; here either one refuses the document. NaN and 1e999 fail differently: the
    // first is no JSON number, so reading breaks off, while the second reads as a number but
    // overflows a double. For NumFibers both -1 and 0 are below the limit, and 12.5 is within it
    // but not whole.
    const Case cases[] = {
        {"garbage", "it is not an object", true},
        {"[1, 2, 3]", "it is not an object", true},
        {" \t\n ", "it is empty", true},
        {"", "it is empty", true},
        {"\"NumFibers\":null", "\"NumFibers\" is null or an object"},
        {"\"NumFibers\":{}", "\"NumFibers\" is null or an object"},
        {"\"Unknown\":null", "\"Unknown\" is null or an object"},
        {"\"Outer\":{\"NumFibers\":5}", "\"Outer\" is null or an object"},
        {"\"RadiusValues\":[[[[[[[[[1]]]]]]]]]", "\"RadiusValues\" nests arrays deeper than 8 levels"},
        {"\"visibility\":0", "\"visibility\" is an attribute of the curve itself, not of its braid"},
        {"\"intermediateObject\":1", "\"intermediateObject\" is an attribute of the curve itself"},
        {"\"NumFibers\":NaN", "breaks off"},
        {"\"NumFibers\":1e999", "\"NumFibers\" is not a finite number"},
        {"\"KnotSize0\":-1e999", "\"KnotSize0\" is not a finite number"},
        {"\"NumFibers\":-1", "\"NumFibers\" is outside the attribute's limits"},
        {"\"NumFibers\":0", "\"NumFibers\" is outside the attribute's limits"},
        {"\"NumFibers\":\"x\"", "\"NumFibers\" is text where the attribute takes numbers"},
        {"\"NumFibers\":12.5", "\"NumFibers\" is not a whole number"},
        {"\"KnotSize0\":100", "\"KnotSize0\" is outside the attribute's limits"},
        {"\"RadiusValues\":[1,\"a\"]", "\"RadiusValues\" mixes numbers and text"},
        {"\"RadiusValues\":[\"a\"]", "\"RadiusValues\" is text where the attribute takes numbers"},
        {"\"RadiusValues\":[1,1e999]", "\"RadiusValues\" is not a finite number"},
        {"\"NumFibers\":55 \"KnotSize0\":9", "breaks off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        MObject soundTarget, target;
        // Each case gets a new pair of curves, so nothing carries over from the case before. The
        // sound curve is named first in the commands: a command that checked and applied curve by
        // curve would already have restored it on reaching the damaged one.
        MObject sound = braidCurve(soundTarget), curve = braidCurve(target);
        ASSERT_TRUE(mayasim::executeMel("ymMavoSerializeBraidAttr " + name(sound) + " " + name(curve)));
        MDGModifier edit;
        // A sound record first: it must not be applied either.
        const std::string doc =
            c.whole ? std::string(c.record) : std::string("{ \"VERSION\":1, \"NumFibers\":77, ") + c.record + " }";
        // Replaces the attribute document of the second curve only. Its connection document stays
        // sound, so a connection that came back below would show that the replay ran in spite of
        // the refusal.
        ASSERT_TRUE(SetSerializedAttributeValue(curve, edit, "SerializedAttr", doc.c_str()));
        // Clears what the set-up may have reported, so that the count of one error below belongs
        // to this command.
        mayasim::clearMessages();
        EXPECT_FALSE(mayasim::executeMel("ymMavoDeserializeBraidAttr " + name(sound) + " " + name(curve)));
        for (const MObject& node : {sound, curve}) {
            MFnDependencyNode fn(node);
            EXPECT_FALSE(fn.hasAttribute("BraidProperties"));
            EXPECT_FALSE(fn.hasAttribute("NumFibers"));
            EXPECT_TRUE(fn.hasAttribute("SerializedAttr"));
            EXPECT_TRUE(fn.hasAttribute("SerializedConnect"));
        }
        EXPECT_FALSE(Plug(target, "R").isConnected());
        EXPECT_FALSE(Plug(soundTarget, "R").isConnected());
        // The two cases that write visibility 0 and intermediateObject 1 would turn these values
        // round if their records were applied.
        EXPECT_TRUE(Plug(curve, "visibility").asBool());
        EXPECT_FALSE(Plug(curve, "intermediateObject").asBool());
        const auto errors = mayasim::messageTexts(mayasim::MessageKind::Error);
        ASSERT_EQ(errors.size(), 1u);
        // The message has to carry the full path of the damaged curve, since the command was given
        // two and the user must know which one to mend.
        EXPECT_NE(errors[0].find(MFnDagNode(curve).fullPathName().asChar()), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.says), std::string::npos) << errors[0];
    }
}

// A dynamic attribute a user added to the braid curve is not the braid's: the document holds none of
// it, and a document that names it is refused by its name, the attribute keeping its value.
TEST_F(BraidAttrCommands, ADocumentHoldsAndSetsOnlyTheBraidAttributes) {
    MObject target;
    MObject curve = braidCurve(target);
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln userTag -at double " + name(curve) + "; setAttr " +
                                    name(curve) + ".userTag 3"));
    ASSERT_TRUE(mayasim::executeMel("ymMavoSerializeBraidAttr " + name(curve)));
    const std::string doc = Plug(curve, "SerializedAttr").asString().asChar();
    EXPECT_NE(doc.find("\"NumFibers\""), std::string::npos) << doc;
    EXPECT_EQ(doc.find("userTag"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("SerializedConnect"), std::string::npos) << doc;
    MDGModifier edit;
    // A valid NumFibers comes before the refused name, so a command that applied records as it
    // read them would leave NumFibers on the curve.
    ASSERT_TRUE(SetSerializedAttributeValue(curve, edit, "SerializedAttr",
                                            "{ \"VERSION\":1, \"NumFibers\":77, \"userTag\":9 }"));
    mayasim::clearMessages();
    EXPECT_FALSE(mayasim::executeMel("ymMavoDeserializeBraidAttr " + name(curve)));
    EXPECT_EQ(Plug(curve, "userTag").asDouble(), 3.0);
    EXPECT_FALSE(MFnDependencyNode(curve).hasAttribute("NumFibers")) << "nothing of the document is applied";
    const auto errors = mayasim::messageTexts(mayasim::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"userTag\" is not a braid attribute of the curve"), std::string::npos)
        << errors[0];
}

// The largest fiber count the attribute takes is restored as it is: the fibers' memory bound, not the
// document, refuses it when fibers are made.
TEST_F(BraidAttrCommands, TheLargestCountTheAttributeTakesIsRestoredAndOneUndoTakesItBack) {
    MObject target;
    MObject curve = braidCurve(target);
    ASSERT_TRUE(mayasim::executeMel("ymMavoSerializeBraidAttr " + name(curve)));
    MDGModifier edit;
    // 2147483647 is the largest signed 32-bit integer. The exact check below would also catch a
    // detour through float, which rounds it to 2147483648.
    ASSERT_TRUE(SetSerializedAttributeValue(curve, edit, "SerializedAttr",
                                            "{ \"VERSION\":1, \"NumFibers\":2147483647, \"KnotSize0\":9 }"));
    mayasim::clearMessages();
    ASSERT_TRUE(mayasim::executeMel("ymMavoDeserializeBraidAttr " + name(curve)));
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());
    EXPECT_EQ(Plug(curve, "NumFibers").asInt(), 2147483647);
    EXPECT_EQ(Plug(curve, "KnotSize0").asDouble(), 9.0);
    // The edit changed only the attribute document, so the stored connection is still replayed
    // along with the new values.
    EXPECT_TRUE(Plug(target, "R").isConnected());
    // A single undo has to take back the attributes, the removal of the documents and the replayed
    // connection together.
    ASSERT_TRUE(mayasim::undo());
    MFnDependencyNode fn(curve);
    EXPECT_FALSE(fn.hasAttribute("NumFibers"));
    EXPECT_TRUE(fn.hasAttribute("SerializedAttr"));
    EXPECT_FALSE(Plug(target, "R").isConnected());
}

}  // namespace
