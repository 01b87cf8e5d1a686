#pragma once
// What the MEL batch-session tests of the plug-in's nodes share: a node found by name and the error
// texts the session showed, for failure messages.
#include <gtest/gtest.h>
#include <maya/MObject.h>
#include <maya/MSelectionList.h>
#include <mayasim/Scripting.h>

#include <string>

namespace meltest {

inline MObject nodeNamed(const char* name) {
    MSelectionList list;
    EXPECT_TRUE(list.add(name)) << name;
    MObject obj;
    list.getDependNode(0, obj);
    return obj;
}

inline std::string errors() {
    std::string out;
    for (const std::string& e : mayasim::messageTexts(mayasim::MessageKind::Error)) out += e + "\n";
    return out;
}

}  // namespace meltest
