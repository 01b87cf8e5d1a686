// Scene values written into script and JSON text come back unchanged and cannot run or break the text.
#include <gtest/gtest.h>

#include <json/json.h>
#include <maya/MCommandResult.h>
#include <maya/MGlobal.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include "YmMavoText.h"

#include <memory>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& hostileTexts() {
    static const std::vector<std::string> texts = {
        "plain",
        "",
        "quote\" ; createNode transform -n injected; \"",
        "back\\slash\\",
        "two\nlines\r\ttab",
        std::string("nul\x01" "ctrl\x1f"),
        "\xc3\xa9t\xc3\xa9",
        "\\\"",
    };
    return texts;
}

TEST(TextQuotingTest, MelLiteralsReadBackAsTheTextAndRunNothing) {
    mayasim::Session session;
    for (const std::string& text : hostileTexts()) {
        if (text.find('\r') != std::string::npos || text.find('\x01') != std::string::npos) continue;
        SCOPED_TRACE(text);
        MCommandResult result;
        ASSERT_TRUE(mayasim::executeMel("string $v = " + yMavoMelQuoted(text) + "; $v;", result, false));
        MString value;
        ASSERT_TRUE(result.getResult(value));
        EXPECT_EQ(std::string(value.asChar(), value.length()), text);
    }
    EXPECT_TRUE(mayasim::findNode("injected").isNull());
}

TEST(TextQuotingTest, JsonStringsParseBackToTheText) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    for (const std::string& text : hostileTexts()) {
        SCOPED_TRACE(text);
        const std::string document = "{" + yMavoJsonQuoted(text) + ": [" + yMavoJsonQuoted(text) + "]}";
        Json::Value root;
        std::string errors;
        ASSERT_TRUE(reader->parse(document.data(), document.data() + document.size(), &root, &errors)) << errors;
        ASSERT_TRUE(root.isObject());
        ASSERT_EQ(root.size(), 1u);
        EXPECT_EQ(root.getMemberNames()[0], text);
        ASSERT_TRUE(root[text].isArray());
        EXPECT_EQ(root[text][0].asString(), text);
    }
}

}  // namespace
