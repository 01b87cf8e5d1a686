// The fur node's attributes against the attribute table of the data folder: order, names, kinds,
// defaults, limits, flags and enum fields, read back through the host's attribute function sets.
#include "FurNodeTestSupport.h"

#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MMatrix.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MTime.h>

#include <cmath>
#include <regex>
#include <set>

namespace furnodetest {
namespace {

// Baseline for the declaration order test. It declares no attribute of its own, so a node of this
// type carries just what a locator inherits; an attribute added here would hide one of the same
// name on the fur node.
class PlainLocator : public MPxLocatorNode {
public:
    static void* creator() { return new PlainLocator; }
    static MStatus initialize() { return MStatus::kSuccess; }
};

// Picks plain decimals out of free text, sign included: "0.5, -2, 10" gives 0.5, -2 and 10.
// Exponents are not understood, so "1e-5" would come back as the two numbers 1 and -5. Text
// without digits gives an empty list.
std::vector<double> numbersIn(const std::string& text) {
    std::vector<double> out;
    static const std::regex number(R"(-?\d+(\.\d+)?)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
        out.push_back(std::stod(it->str()));
    return out;
}

// Compares whole comma-separated entries, not substrings. In "keyable, not storable" the word
// "storable" is not found, while "not storable" is.
bool has(const std::string& list, const std::string& word) {
    std::stringstream ss(list);
    std::string item;
    while (std::getline(ss, item, ',')) {
        item.erase(0, item.find_first_not_of(' '));
        if (item == word) return true;
    }
    return false;
}

// Field name -> value of an enum line.
std::vector<std::pair<std::string, int>> enumFields(const AttributeLine& line) {
    std::vector<std::pair<std::string, int>> out;
    // For these two attributes the fields are built here and the table's own text is not read. The
    // groom format gives "3" to "24" plus "most current", 23 entries; the update format gives "7"
    // to "9" plus "most current", 4 entries.
    if (line.longName == "writeGroomFileFormatVersion" || line.longName == "writeUpdateFileFormatVersion") {
        const int first = line.longName == "writeGroomFileFormatVersion" ? 3 : 7;
        const int last = line.longName == "writeGroomFileFormatVersion" ? 24 : 9;
        for (int v = first; v <= last; ++v) out.emplace_back(std::to_string(v), v);
        // Value 0 lies below the first version number, so the minimum the enum test expects for
        // these attributes is 0, not 3 or 7.
        out.emplace_back("most current", 0);
        return out;
    }
    // The pattern contains a parenthesis followed by a quote, which would end an ordinary raw
    // string, hence the "re" delimiter. Text such as "a" 0, "b" 1 yields the pairs a/0 and b/1.
    static const std::regex field(R"re("([^"]*)" (\d+))re");
    for (auto it = std::sregex_iterator(line.fields.begin(), line.fields.end(), field); it != std::sregex_iterator();
         ++it)
        out.emplace_back((*it)[1].str(), std::stoi((*it)[2].str()));
    return out;
}

// kInvalid doubles as the answer "not a numeric type": the callers test for it and go on to the
// other kinds. The strings have to match the table's wording exactly.
MFnNumericData::Type numericType(const std::string& type) {
    if (type == "bool") return MFnNumericData::kBoolean;
    if (type == "short") return MFnNumericData::kShort;
    if (type == "int") return MFnNumericData::kInt;
    if (type == "float") return MFnNumericData::kFloat;
    if (type == "double") return MFnNumericData::kDouble;
    if (type == "3 doubles") return MFnNumericData::k3Double;
    if (type == "colour (3 floats)") return MFnNumericData::k3Float;
    if (type == "address") return MFnNumericData::kAddr;
    return MFnNumericData::kInvalid;
}

// Same convention as numericType. The two custom data types are not mapped here; the kind test
// recognises them by type id instead.
MFnData::Type typedType(const std::string& type) {
    if (type == "string") return MFnData::kString;
    if (type == "string array") return MFnData::kStringArray;
    if (type == "double array") return MFnData::kDoubleArray;
    if (type == "int array") return MFnData::kIntArray;
    if (type == "vector array") return MFnData::kVectorArray;
    if (type == "mesh") return MFnData::kMesh;
    if (type == "NURBS curve") return MFnData::kNurbsCurve;
    return MFnData::kInvalid;
}

// Gives each test its own freshly read table and its own node, since googletest builds a new
// fixture object for every test.
class AttributeTableTest : public FurNodeTest {
protected:
    void SetUp() override {
        FurNodeTest::SetUp();
        table = readAttributeTable();
        node = createFurNode();
    }
    MObject attribute(const std::string& name) { return MFnDependencyNode(node).attribute(MString(name.c_str())); }

    std::vector<AttributeLine> table;
    MObject node;
};

TEST_F(AttributeTableTest, TableHoldsTheCountedAttributes) {
    int current = 0, deprecated = 0;
    for (const auto& line : table) (line.group == "current" ? current : deprecated)++;
    EXPECT_EQ(current, 221);
    EXPECT_EQ(deprecated, 49);
}

// The node's own attributes, in the host's order: the 221 current ones (the compound's four children
// counted as the table counts them) and the 49 deprecated ones. The host also lists the children of
// numeric compounds (colours, three doubles) as attributes; those are not counted here.
TEST_F(AttributeTableTest, OwnAttributesComeInDeclarationOrder) {
    ASSERT_TRUE(mayasim::registerNode("plainLocator", MTypeId(0x7F001), PlainLocator::creator,
                                      PlainLocator::initialize, MPxNode::kLocatorNode));
    const MObject plain = mayasim::createNode("plainLocator");
    std::set<std::string> inherited;
    MFnDependencyNode plainFn(plain);
    for (unsigned i = 0; i < plainFn.attributeCount(); ++i)
        inherited.insert(MFnAttribute(plainFn.attribute(i)).name().asChar());

    MFnDependencyNode fn(node);
    std::vector<std::string> own;
    unsigned numericChildren = 0;
    for (unsigned i = 0; i < fn.attributeCount(); ++i) {
        const MObject attr = fn.attribute(i);
        const std::string name = MFnAttribute(attr).name().asChar();
        if (inherited.count(name)) continue;
        const MObject parent = MFnAttribute(attr).parent();
        // A colour's three components have a numeric parent and are tallied apart. The members of
        // the real compound have a compound parent, so they pass this test and stay in the list.
        if (!parent.isNull() && parent.hasFn(MFn::kNumericAttribute)) {
            ++numericChildren;
            continue;
        }
        own.push_back(name);
    }
    std::vector<std::string> expected;
    // The table lists a compound's children where they are created, before the compound; the host lists
    // an attribute's children right after it.
    std::vector<std::string> children;
    for (const auto& line : table) {
        // The compound's line closes the group collected so far: children c1 to c4 followed by
        // compound P in the table become P, c1, c2, c3, c4 in the expected list.
        if (line.type == "compound") {
            expected.push_back(line.longName);
            for (const auto& child : children) expected.push_back(child);
            children.clear();
        } else if (line.longName.rfind("volumeSelection", 0) == 0 && line.longName != "volumeSelectionMeshes" &&
                   line.longName.size() > 8 && line.longName.compare(line.longName.size() - 8, 8, "ToFields") == 0) {
            children.push_back(line.longName);
        } else {
            expected.push_back(line.longName);
        }
    }
    EXPECT_TRUE(children.empty());
    // Has to be fatal, because the loop below indexes expected by the length of own.
    ASSERT_EQ(own.size(), expected.size());
    for (std::size_t i = 0; i < own.size(); ++i) EXPECT_EQ(own[i], expected[i]) << "at " << i;
    // Five colours and wireNormal among the current attributes, one colour among the deprecated ones.
    EXPECT_EQ(numericChildren, 7u * 3u);
    // Cross-checks the raw counts without the filtering by name: 221 + 49 = 270 listed attributes
    // and 7 * 3 = 21 numeric components make 291 more than the plain locator has.
    EXPECT_EQ(fn.attributeCount() - plainFn.attributeCount(), 270u + 21u);
}

TEST_F(AttributeTableTest, NamesKindsAndFlagsMatchTheTable) {
    for (const auto& line : table) {
        SCOPED_TRACE(line.longName);
        const MObject attr = attribute(line.longName);
        ASSERT_FALSE(attr.isNull());
        MFnAttribute fn(attr);
        EXPECT_EQ(std::string(fn.shortName().asChar()), line.shortName);
        // The flags text records departures from a default state. An empty text therefore demands
        // an attribute that is not keyable, not hidden, storable, readable, writable, connectable,
        // not an array, with indices that matter, absent from the channel box and with disconnect
        // behaviour kNothing.
        const std::string& f = line.flags;
        EXPECT_EQ(fn.isKeyable(), has(f, "keyable"));
        EXPECT_EQ(fn.isHidden(), has(f, "hidden"));
        EXPECT_EQ(fn.isStorable(), !has(f, "not storable"));
        EXPECT_EQ(fn.isReadable(), !has(f, "not readable"));
        EXPECT_EQ(fn.isWritable(), !has(f, "not writable"));
        EXPECT_EQ(fn.isConnectable(), !has(f, "not connectable"));
        EXPECT_EQ(fn.isArray(), has(f, "array"));
        EXPECT_EQ(fn.indexMatters(), !has(f, "index does not matter"));
        EXPECT_EQ(fn.isChannelBoxFlagSet(), has(f, "in channel box"));
        if (has(f, "disconnect: delete")) EXPECT_EQ(fn.disconnectBehavior(), MFnAttribute::kDelete);
        else if (has(f, "disconnect: reset")) EXPECT_EQ(fn.disconnectBehavior(), MFnAttribute::kReset);
        else EXPECT_EQ(fn.disconnectBehavior(), MFnAttribute::kNothing);

        const std::string& type = line.type;
        if (numericType(type) != MFnNumericData::kInvalid) {
            ASSERT_TRUE(attr.hasFn(MFn::kNumericAttribute));
            EXPECT_EQ(MFnNumericAttribute(attr).unitType(), numericType(type));
            EXPECT_EQ(MFnNumericAttribute(attr).isUsedAsColor(), type == "colour (3 floats)");
        } else if (typedType(type) != MFnData::kInvalid) {
            ASSERT_TRUE(attr.hasFn(MFn::kTypedAttribute));
            EXPECT_EQ(MFnTypedAttribute(attr).attrType(), typedType(type));
        } else if (type == "data ymMavoDeformerData") {
            EXPECT_TRUE(fn.accepts(YmMavoFurNode::deformerDataId));
        } else if (type == "data ymMavoClumpAttribute") {
            EXPECT_TRUE(fn.accepts(YmMavoFurNode::clumpAttributeDataId));
        } else if (type == "enum") {
            EXPECT_TRUE(attr.hasFn(MFn::kEnumAttribute));
        } else if (type == "time") {
            ASSERT_TRUE(attr.hasFn(MFn::kUnitAttribute));
            EXPECT_EQ(MFnUnitAttribute(attr).unitType(), MFnUnitAttribute::kTime);
        } else if (type == "matrix (double)") {
            EXPECT_TRUE(attr.hasFn(MFn::kMatrixAttribute));
        } else if (type == "message") {
            EXPECT_TRUE(attr.hasFn(MFn::kMessageAttribute));
        } else if (type == "compound") {
            ASSERT_TRUE(attr.hasFn(MFn::kCompoundAttribute));
            MFnCompoundAttribute compound(attr);
            // The table keeps the members as "children: a, b". With the prefix removed, the rest
            // is compared with the names joined by ", ", so both order and spacing of the table
            // text matter.
            const auto children = std::regex_replace(line.fields, std::regex("children: "), "");
            std::vector<std::string> names;
            for (unsigned i = 0; i < compound.numChildren(); ++i)
                names.push_back(MFnAttribute(compound.child(i)).name().asChar());
            std::string joined;
            for (const auto& n : names) joined += (joined.empty() ? "" : ", ") + n;
            EXPECT_EQ(joined, children);
        } else {
            // Without this branch a mistyped kind in the table would pass unchecked. The failure
            // is not fatal, so the remaining lines are still examined.
            ADD_FAILURE() << "unknown type " << type;
        }
    }
}

TEST_F(AttributeTableTest, DefaultsAndLimitsMatchTheTable) {
    for (const auto& line : table) {
        SCOPED_TRACE(line.longName);
        MObject attr = attribute(line.longName);
        ASSERT_FALSE(attr.isNull());
        const std::vector<double> defaults = numbersIn(line.defaultValue);
        const std::string& type = line.type;
        if (type == "bool") {
            // Starts at the opposite of the expected default, so a call that leaves the variable
            // untouched fails the comparison. The number, enum and time branches start from
            // unlikely values to the same effect.
            bool value = !(line.defaultValue == "true");
            MFnNumericAttribute(attr).getDefault(value);
            EXPECT_EQ(value, line.defaultValue == "true");
        } else if (type == "short" || type == "int" || type == "float" || type == "double") {
            double value = -12345.0;
            ASSERT_TRUE(MFnNumericAttribute(attr).getDefault(value));
            ASSERT_EQ(defaults.size(), 1u);
            // The tolerance is absolute up to a magnitude of 1 and relative above it: a default of
            // 5000 may differ by 0.005, which leaves room for values held as float.
            EXPECT_NEAR(value, defaults[0], 1e-6 * std::max(1.0, std::fabs(defaults[0])));
        } else if (type == "colour (3 floats)" || type == "3 doubles") {
            double a = -1, b = -1, c = -1;
            ASSERT_TRUE(MFnNumericAttribute(attr).getDefault(a, b, c));
            ASSERT_EQ(defaults.size(), 3u);
            EXPECT_NEAR(a, defaults[0], 1e-6);
            EXPECT_NEAR(b, defaults[1], 1e-6);
            EXPECT_NEAR(c, defaults[2], 1e-6);
        } else if (type == "address" && line.defaultValue == "null") {
            // Any non-null pointer serves as the start value. Taking this address as void* is also
            // why attr is not const in this test.
            void* value = &attr;
            ASSERT_TRUE(MFnNumericAttribute(attr).getDefault(value));
            EXPECT_EQ(value, nullptr);
        } else if (type == "enum") {
            MFnEnumAttribute en(attr);
            short value = -1;
            ASSERT_TRUE(en.getDefault(value));
            ASSERT_FALSE(defaults.empty());
            // The last number in the text is the value, so digits in a field name before it are
            // skipped: "24 (0)" gives 0. The first number is used when the last is 0 and the text
            // has no parenthesis. A lone "2" gives 2.
            EXPECT_EQ(value, static_cast<short>(defaults.back() == 0 && line.defaultValue.find('(') ==
                                                std::string::npos ? defaults[0] : defaults.back()));
        } else if (type == "time") {
            MTime value(99.0);
            ASSERT_TRUE(MFnUnitAttribute(attr).getDefault(value));
            EXPECT_EQ(value.value(), defaults.at(0));
        } else if (type == "matrix (double)") {
            MMatrix value;
            // A new MMatrix is already the identity, so one cell is spoiled first; otherwise an
            // untouched value would pass.
            value[0][1] = 5.0;
            ASSERT_TRUE(MFnMatrixAttribute(attr).getDefault(value));
            EXPECT_TRUE(value == MMatrix::identity);
        } else if (typedType(type) != MFnData::kInvalid) {
            MObject data;
            // The status is not checked, since the object itself tells: it must be null unless the
            // table's default text begins with "empty".
            MFnTypedAttribute(attr).getDefault(data);
            const bool hasData = line.defaultValue.rfind("empty", 0) == 0;
            EXPECT_EQ(!data.isNull(), hasData);
        }

        if (attr.hasFn(MFn::kNumericAttribute)) {
            MFnNumericAttribute num(attr);
            const std::string& r = line.range;
            // A range of "min 0, soft max 10" becomes min = 0 and soft max = 10. The soft forms
            // are matched as a whole, so "soft max 10" does not also register a hard max.
            static const std::regex limit(R"((soft min|soft max|min|max) (-?[\d.]+))");
            std::map<std::string, double> limits;
            for (auto it = std::sregex_iterator(r.begin(), r.end(), limit); it != std::sregex_iterator(); ++it)
                limits[(*it)[1].str()] = std::stod((*it)[2].str());
            // Presence is compared in both directions: a limit that the host has but the table
            // omits fails as well.
            EXPECT_EQ(num.hasMin(), limits.count("min") == 1);
            EXPECT_EQ(num.hasMax(), limits.count("max") == 1);
            EXPECT_EQ(num.hasSoftMin(), limits.count("soft min") == 1);
            EXPECT_EQ(num.hasSoftMax(), limits.count("soft max") == 1);
            double v = 0;
            if (limits.count("min")) {
                EXPECT_TRUE(num.getMin(v));
                EXPECT_NEAR(v, limits["min"], 1e-9);
            }
            if (limits.count("max")) {
                EXPECT_TRUE(num.getMax(v));
                EXPECT_NEAR(v, limits["max"], 1e-9);
            }
            if (limits.count("soft min")) {
                EXPECT_TRUE(num.getSoftMin(v));
                EXPECT_NEAR(v, limits["soft min"], 1e-9);
            }
            if (limits.count("soft max")) {
                EXPECT_TRUE(num.getSoftMax(v));
                EXPECT_NEAR(v, limits["soft max"], 1e-9);
            }
        } else {
            EXPECT_TRUE(line.range.empty());
        }
    }
}

TEST_F(AttributeTableTest, EnumFieldsMatchTheTable) {
    int enums = 0;
    for (const auto& line : table) {
        if (line.type != "enum") continue;
        ++enums;
        SCOPED_TRACE(line.longName);
        MFnEnumAttribute en(attribute(line.longName));
        const auto fields = enumFields(line);
        ASSERT_FALSE(fields.empty());
        std::set<int> named;
        int lo = 1 << 20, hi = -(1 << 20);
        for (const auto& [name, value] : fields) {
            MStatus status;
            const short index = en.fieldIndex(MString(name.c_str()), &status);
            // insert reports whether the value is new. A second name for the same value skips the
            // name checks, yet still counts towards the bounds.
            if (named.insert(value).second) {
                // The first name of a value is the one the host keeps.
                ASSERT_TRUE(status) << name;
                EXPECT_EQ(index, value) << name;
                EXPECT_EQ(std::string(en.fieldName(static_cast<short>(value)).asChar()), name);
            }
            lo = std::min(lo, value);
            hi = std::max(hi, value);
        }
        short mn = 0, mx = 0;
        ASSERT_TRUE(en.getMin(mn));
        ASSERT_TRUE(en.getMax(mx));
        EXPECT_EQ(mn, lo);
        EXPECT_EQ(mx, hi);
    }
    // Guards the filter at the top of the loop: if the table's wording for this kind changed, its
    // lines would be skipped here without any other failure in this test.
    EXPECT_EQ(enums, 15 + 4);
}

TEST_F(AttributeTableTest, PhaseNamesAndFormatChoices) {
    MFnEnumAttribute phase(attribute("phase"));
    EXPECT_EQ(std::string(phase.fieldName(0).asChar()), "groom");
    EXPECT_EQ(std::string(phase.fieldName(1).asChar()), "play");
    EXPECT_EQ(std::string(phase.fieldName(2).asChar()), "record");
    MFnEnumAttribute groomFormat(attribute("writeGroomFileFormatVersion"));
    EXPECT_EQ(groomFormat.fieldIndex("most current"), 0);
    EXPECT_EQ(groomFormat.fieldIndex("24"), 24);
    EXPECT_EQ(groomFormat.fieldIndex("3"), 3);
    MStatus status;
    groomFormat.fieldIndex("2", &status);
    EXPECT_FALSE(status);
    // The host keeps one name per value: "most current" shares 0 with "version" and is left out.
    MFnEnumAttribute legacy(attribute("writeMaruvelYCFFileFormatVersion"));
    EXPECT_EQ(std::string(legacy.fieldName(0).asChar()), "version");
}

// The body triggers nothing itself; it looks at the messages left after set-up has created the fur
// node.
TEST_F(AttributeTableTest, RegistrationReportsNoErrors) {
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::ApiError).empty());
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());
}

}  // namespace
}  // namespace furnodetest
