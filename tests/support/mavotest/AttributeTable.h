#pragma once
// Checks of a node type's attributes against a table written from its reference: the node's own
// attribute names in creation order, and numeric limits. Header-only: the test areas that use it link
// the host layer, the support library does not.
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MObject.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace mavotest {

/// The node's top-level attributes from the one named `first` on, in the order the type lists them
/// (inherited ones come first, so `first` is the type's first own attribute).
inline std::vector<std::string> ownAttributeNames(const MObject& node, const char* first) {
    MFnDependencyNode fn(node);
    std::vector<std::string> names;
    bool started = false;
    for (unsigned i = 0; i < fn.attributeCount(); ++i) {
        const MFnAttribute a(fn.attribute(i));
        if (a.name() == first) started = true;
        if (started && a.parent().isNull()) names.push_back(a.name().asChar());
    }
    return names;
}

/// Expects the attribute's hard minimum and maximum and its soft maximum; NaN means none is set.
inline void expectNumericLimits(const MObject& attribute, double minimum, double maximum, double softMaximum) {
    MFnNumericAttribute number(attribute);
    double v = 0.0;
    EXPECT_EQ(number.hasMin(), !std::isnan(minimum));
    if (!std::isnan(minimum) && number.getMin(v)) {
        EXPECT_DOUBLE_EQ(v, minimum);
    }
    EXPECT_EQ(number.hasMax(), !std::isnan(maximum));
    if (!std::isnan(maximum) && number.getMax(v)) {
        EXPECT_DOUBLE_EQ(v, maximum);
    }
    EXPECT_EQ(number.hasSoftMax(), !std::isnan(softMaximum));
    if (!std::isnan(softMaximum) && number.getSoftMax(v)) {
        EXPECT_DOUBLE_EQ(v, softMaximum);
    }
}

}  // namespace mavotest
