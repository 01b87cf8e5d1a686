// The fur node's hard limits and read-only attributes as scripts and scene files meet them: every limit of
// the attribute table refuses a number past it (the value stays), -clamp lands on it, soft limits refuse
// nothing, and no attribute the table marks not writable takes a value from setAttr.
#include "FurNodeTestSupport.h"

#include <mayasim/Scripting.h>

#include <maya/MFnDependencyNode.h>

#include <cmath>
#include <sstream>

namespace furnodetest {
namespace {

struct Limits {
    bool hasMin = false, hasMax = false, hasSoftMin = false, hasSoftMax = false;
    double min = 0, max = 0, softMin = 0, softMax = 0;
};

// "min 0, max 100, soft max 10" as the table writes ranges.
Limits limitsOf(const std::string& range) {
    Limits l;
    std::stringstream items(range);
    std::string item;
    while (std::getline(items, item, ',')) {
        std::stringstream words(item);
        std::string first, second;
        words >> first;
        const bool soft = first == "soft";
        if (soft) words >> second;
        const std::string& which = soft ? second : first;
        double value = 0;
        words >> value;
        if (which == "min") (soft ? l.hasSoftMin : l.hasMin) = true, (soft ? l.softMin : l.min) = value;
        if (which == "max") (soft ? l.hasSoftMax : l.hasMax) = true, (soft ? l.softMax : l.max) = value;
    }
    return l;
}

bool isNumber(const std::string& type) {
    return type == "double" || type == "float" || type == "int" || type == "short";
}

class AttributeLimitsTest : public FurNodeTest {
protected:
    void SetUp() override {
        FurNodeTest::SetUp();
        node = createFurNode();
    }
    double value(const std::string& attr) {
        return MFnDependencyNode(node).findPlug(MString(attr.c_str()), true).asDouble();
    }
    static bool set(const std::string& attr, double v, bool clamp = false) {
        return mayasim::executeMel(std::string("setAttr ") + (clamp ? "-clamp " : "") + "furShape." + attr + " " +
                                   number(v) + ";");
    }
    MObject node;
};

TEST_F(AttributeLimitsTest, NumbersPastHardLimitsAreRefusedOrClamped) {
    int checked = 0;
    for (const auto& line : readAttributeTable()) {
        const Limits l = limitsOf(line.range);
        if (!isNumber(line.type) || !(l.hasMin || l.hasMax)) continue;
        SCOPED_TRACE(line.longName + " " + line.range);
        // Steps past a limit big enough to survive a float and to leave an integer's range.
        const double step = std::max(1.0, std::fabs(l.hasMax ? l.max : l.min));
        const double before = value(line.longName);
        for (const bool upper : {false, true}) {
            if (!(upper ? l.hasMax : l.hasMin)) continue;
            const double limit = upper ? l.max : l.min;
            const double past = upper ? limit + step : limit - step;
            mayasim::clearMessages();
            EXPECT_FALSE(set(line.longName, past));
            const auto errors = mayasim::messageTexts(mayasim::MessageKind::Error);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(upper ? "past its maximum value of" : "below its minimum value of"),
                      std::string::npos)
                << errors[0];
            EXPECT_EQ(value(line.longName), before) << "a refused value leaves the plug alone";
            ASSERT_TRUE(set(line.longName, past, true));
            EXPECT_NEAR(value(line.longName), limit, 1e-6 * std::max(1.0, std::fabs(limit)));
            ASSERT_TRUE(set(line.longName, before));
            ++checked;
        }
    }
    EXPECT_GT(checked, 40) << "the table holds the node's limits";
}

TEST_F(AttributeLimitsTest, SoftLimitsRefuseNothing) {
    int checked = 0;
    for (const auto& line : readAttributeTable()) {
        const Limits l = limitsOf(line.range);
        if (!isNumber(line.type) || !l.hasSoftMax || (l.hasMax && l.max <= l.softMax + 1)) continue;
        SCOPED_TRACE(line.longName + " " + line.range);
        const double beyond = l.softMax + 1;
        ASSERT_TRUE(set(line.longName, beyond));
        EXPECT_NEAR(value(line.longName), beyond, 1e-6 * std::fabs(beyond));
        ++checked;
    }
    EXPECT_GT(checked, 5);
}

// setAttr words for a value of each kind the read-only attributes have.
std::string wordsFor(const std::string& type) {
    if (type == "string") return "-type \"string\" \"/forged\"";
    if (type == "int array") return "-type Int32Array 1 7";
    if (type == "double array") return "-type doubleArray 1 0.5";
    if (type == "vector array") return "-type vectorArray 1 1 2 3";
    if (type == "matrix (double)") return "-type \"matrix\" 1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1";
    if (type == "address") return "4096";
    return "1";
}

TEST_F(AttributeLimitsTest, NotWritableAttributesTakeNoValueFromSetAttr) {
    expectError(mavotest::kNoSurfaceToGrowOn);
    int checked = 0;
    for (const auto& line : readAttributeTable()) {
        if (line.flags.find("not writable") == std::string::npos) continue;
        SCOPED_TRACE(line.longName);
        const std::string name = "furShape." + line.longName;
        const std::string before = line.type == "address" ? "" : getAttrText(name);
        mayasim::clearMessages();
        EXPECT_FALSE(mayasim::executeMel("setAttr " + name + " " + wordsFor(line.type) + ";"));
        const auto errors = mayasim::messageTexts(mayasim::MessageKind::Error);
        ASSERT_EQ(errors.size(), 1u);
        // The hooks for the renderer are also locked, and the lock is what setAttr meets first.
        const bool locked = MFnDependencyNode(node).findPlug(MString(line.longName.c_str()), true).isLocked();
        const std::string reason = locked ? "is locked or connected" : "is not writable.";
        EXPECT_NE(errors[0].find("The attribute '" + name + "' " + reason), std::string::npos) << errors[0];
        if (line.type != "address") {
            EXPECT_EQ(getAttrText(name), before);
        }
        ++checked;
    }
    EXPECT_EQ(checked, 40) << "attributes the table marks not writable";
}

}  // namespace
}  // namespace furnodetest
