/*
 * Brings up a Maya session in which fur nodes can be created, and turns table files and attribute
 * values into structs and text that the tests compare. The two table readers share one line
 * reader, which drops empty lines and lines starting with '#', and then split a row on bars or on
 * blanks. getAttrText asks through the getAttr command and formats by the kind of result, passing
 * doubles through number so that equal values give equal text. The fixture's error watch must
 * outlive its session, which fixes the order in SetUp and TearDown.
 */
#include "FurNodeTestSupport.h"
#include "FurNodeStandInData.h"

#include <maya/MCommandResult.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MIntArray.h>
#include <maya/MStringArray.h>
#include <mayasim/Scripting.h>
#include <maya/MPxData.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace furnodetest {
namespace {

// Cuts blanks at both ends: in "  seed " the first other character is at 2 and the last at 5, so 4
// characters are kept. Tabs stay.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A file that cannot be opened fails the test without stopping it and gives an empty list, so a
// loop over the table then runs zero times.
std::vector<std::string> lines(const std::string& file) {
    std::ifstream in(std::string(FURNODE_DATA_DIR) + "/" + file);
    EXPECT_TRUE(in.good()) << file;
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#') out.push_back(line);
    }
    return out;
}

}  // namespace

std::vector<AttributeLine> readAttributeTable() {
    std::vector<AttributeLine> table;
    for (const std::string& line : lines("FurNodeAttributes.txt")) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string item;
        while (std::getline(ss, item, '|')) f.push_back(trim(item));
        while (f.size() < 10) f.emplace_back();
        // The row was padded to ten fields above, so f[9] exists even where the trailing columns
        // are left out.
        AttributeLine a;
        a.group = f[0];
        // std::stoi throws when the column does not start with a number, so a position is required
        // in each row.
        a.position = std::stoi(f[1]);
        a.longName = f[2];
        a.shortName = f[3] == "(empty)" ? "" : f[3];
        a.member = f[4];
        a.type = f[5];
        a.defaultValue = f[6];
        a.range = f[7];
        a.flags = f[8];
        a.fields = f[9];
        table.push_back(a);
    }
    return table;
}

std::vector<std::pair<std::string, std::vector<std::string>>> readDependencyTable() {
    std::vector<std::pair<std::string, std::vector<std::string>>> table;
    for (const std::string& line : lines("FurNodeDependencies.txt")) {
        std::stringstream ss(line);
        std::string affected, arrow, input;
        // The second word only separates the output from its inputs and is dropped.
        ss >> affected >> arrow;
        std::vector<std::string> inputs;
        while (ss >> input) inputs.push_back(input);
        table.emplace_back(affected, inputs);
    }
    return table;
}

std::string number(double v) {
    // 17 significant digits bring a double back exactly, and the longest such text, 24 characters,
    // fits: 0.1 gives 0.10000000000000001.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string getAttrText(const std::string& plug) {
    MCommandResult result;
    if (!mayasim::executeMel("getAttr " + plug + ";", result)) return "<getAttr failed>";
    std::ostringstream out;
    switch (result.resultType()) {
        case MCommandResult::kInt: {
            int v = 0;
            result.getResult(v);
            out << v;
            break;
        }
        // A blank follows each element, the last included: 0, 1, 2 gives "0 1 2 ", and expected
        // texts must end the same way.
        case MCommandResult::kIntArray: {
            MIntArray v;
            result.getResult(v);
            for (unsigned i = 0; i < v.length(); ++i) out << v[i] << ' ';
            break;
        }
        case MCommandResult::kDouble: {
            double v = 0;
            result.getResult(v);
            out << number(v);
            break;
        }
        case MCommandResult::kDoubleArray: {
            MDoubleArray v;
            result.getResult(v);
            for (unsigned i = 0; i < v.length(); ++i) out << number(v[i]) << ' ';
            break;
        }
        case MCommandResult::kString: {
            MString v;
            result.getResult(v);
            out << '"' << v.asChar() << '"';
            break;
        }
        case MCommandResult::kStringArray: {
            MStringArray v;
            result.getResult(v);
            for (unsigned i = 0; i < v.length(); ++i) out << '"' << v[i].asChar() << "\" ";
            break;
        }
        default:
            out << "<result of kind " << static_cast<int>(result.resultType()) << ">";
    }
    return out.str();
}

void FurNodeTest::SetUp() {
    m_errors = std::make_unique<mavotest::ErrorWatch>();
    m_session = std::make_unique<mayasim::Session>();
    ASSERT_TRUE(registerFurNodeType());
}

void FurNodeTest::TearDown() {
    // Ending the session first lets errors written during its teardown still count as problems.
    m_session.reset();
    EXPECT_EQ(m_errors->problems(), "");
    m_errors.reset();
}

MObject FurNodeTest::createFurNode(const char* name) {
    MStatus status;
    MObject node = mayasim::createNode(YmMavoFurNode::typeName, MString(name), &status);
    EXPECT_TRUE(status);
    return node;
}

// Gives null when the node's user object is of another class, so callers check the result before
// using it.
YmMavoFurNode* FurNodeTest::userNode(const MObject& node) {
    return dynamic_cast<YmMavoFurNode*>(MFnDependencyNode(node).userNode());
}

}  // namespace furnodetest
