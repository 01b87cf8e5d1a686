#pragma once
// A session with the fur node type registered, and the attribute and dependency tables of the data folder.
#include "YmMavoFurNode.h"

#include <mavotest/ErrorWatch.h>
#include <mavotest/FurNodeErrors.h>
#include <mayasim/Session.h>

#include <maya/MObject.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace furnodetest {

// One line of the attribute table, its fields as written.
struct AttributeLine {
    std::string group;  // "current" or "deprecated"
    int position = 0;
    std::string longName, shortName, member, type, defaultValue, range, flags, fields;
};

std::vector<AttributeLine> readAttributeTable();
// Affected attribute -> the inputs that affect it, in the table's order.
std::vector<std::pair<std::string, std::vector<std::string>>> readDependencyTable();

// A number as the shortest text "%.17g" gives, and what getAttr answers for a plug as text, so that values of
// every kind compare alike.
std::string number(double v);
std::string getAttrText(const std::string& plug);

class FurNodeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Errors that reach the message stream while no capture of the test listens fail the test when it
    // ends, unless the test expects them (each must then be written) or allows them (each may be).
    void expectError(const std::string& text) { m_errors->expect(text); }
    void allowError(const std::string& text) { m_errors->allow(text); }
    // The lines of a groom file path that names no file.
    void expectMissingGroomFile() {
        for (const char* text : mavotest::kMissingFileLines) expectError(text);
    }
    // A new fur node (the shape under its own transform).
    MObject createFurNode(const char* name = "furShape");
    YmMavoFurNode* userNode(const MObject& node);

    std::unique_ptr<mayasim::Session> m_session;
    std::unique_ptr<mavotest::ErrorWatch> m_errors;
};

}  // namespace furnodetest
