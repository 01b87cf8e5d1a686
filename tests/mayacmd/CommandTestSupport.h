#pragma once
// Shared fixture of the command-layer tests: a batch session and short ways to run script text.
#include <gtest/gtest.h>
#include <maya/MCommandResult.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <string>
#include <vector>

namespace mayacmdtest {

class SessionTest : public ::testing::Test {
protected:
    mayasim::Session session;

    // Runs script text with undo on and fails the test when it fails.
    MCommandResult run(const std::string& text) {
        MCommandResult r;
        const MStatus s = mayasim::executeMel(text, r);
        EXPECT_TRUE(s) << "script failed: " << text << "\n" << lastError();
        return r;
    }
    std::string runString(const std::string& text) { return run(text).stringResult().asChar(); }
    int runInt(const std::string& text) {
        int v = -12345;
        EXPECT_TRUE(run(text).getResult(v)) << text;
        return v;
    }
    double runDouble(const std::string& text) {
        double v = -12345;
        EXPECT_TRUE(run(text).getResult(v)) << text;
        return v;
    }
    std::vector<std::string> runStrings(const std::string& text) {
        MStringArray a;
        EXPECT_TRUE(run(text).getResult(a)) << text;
        std::vector<std::string> out;
        for (const MString& s : a) out.push_back(s.asChar());
        return out;
    }
    // Runs text that must fail and returns the error lines it reported.
    std::vector<std::string> runFailing(const std::string& text) {
        mayasim::clearMessages();
        EXPECT_FALSE(mayasim::executeMel(text)) << "script should fail: " << text;
        return mayasim::messageTexts(mayasim::MessageKind::Error);
    }
    // The plug a "node.attribute" name selects.
    static MPlug plug(const char* name) {
        MSelectionList list;
        EXPECT_TRUE(list.add(name)) << name;
        MPlug p;
        list.getPlug(0, p);
        return p;
    }
    // The names of the active selection's items, in order.
    static std::vector<std::string> activeSelection() {
        MSelectionList active;
        MStringArray names;
        MGlobal::getActiveSelectionList(active);
        active.getSelectionStrings(names);
        std::vector<std::string> out;
        for (const MString& n : names) out.push_back(n.asChar());
        return out;
    }
    static std::string lastError() {
        const auto errors = mayasim::messageTexts(mayasim::MessageKind::Error);
        return errors.empty() ? std::string() : errors.back();
    }
};

}  // namespace mayacmdtest
