#pragma once
// What the scene tests ask of the host alike: the last error it reported and a plug by "node.attr".
#include <gtest/gtest.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <string>

namespace mayascenetest {

inline std::string lastError() {
    const auto errors = mayasim::messageTexts(mayasim::MessageKind::Error);
    return errors.empty() ? std::string() : errors.back();
}

// The plug "node.attr" names, or a null plug (a failed expectation) when the node is missing.
inline MPlug plugNamed(const std::string& name) {
    const size_t dot = name.find('.');
    const MObject node = mayasim::findNode(MString(name.substr(0, dot).c_str()));
    EXPECT_FALSE(node.isNull()) << name;
    if (node.isNull()) return MPlug();
    return MFnDependencyNode(node).findPlug(MString(name.substr(dot + 1).c_str()), true);
}

}  // namespace mayascenetest
