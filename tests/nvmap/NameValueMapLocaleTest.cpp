#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "YNameValueMap.h"
#include "mavotest/Process.h"
#include "mavotest/TempDir.h"
#include "mavotest/RequiredTools.h"

namespace {

// Runs the flat string under a process locale whose decimal mark is a comma, as a host
// application may set one. Uses an installed German locale, or compiles one into a temporary
// folder when the locale sources are there.
class YNameValueMapLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldLocale = std::setlocale(LC_NUMERIC, nullptr);
        if (activate()) return;
        const char* localedef = "/usr/bin/localedef";
        MAVO_REQUIRE_TOOL(mavotest::haveProgram(localedef) && access("/usr/share/i18n/locales/de_DE", R_OK) == 0,
                          "a comma-decimal locale, or localedef and the locale sources (Debian locales) to build one");
        m_dir = std::make_unique<mavotest::TempDir>();
        mavotest::runProcess({localedef, "-i", "de_DE", "-f", "UTF-8", m_dir->file("de_DE.UTF-8")});
        m_locpath = std::make_unique<mavotest::EnvGuard>("LOCPATH", m_dir->path().c_str());
        MAVO_REQUIRE_TOOL(activate(), "a comma-decimal locale built by localedef");
    }

    void TearDown() override { std::setlocale(LC_NUMERIC, m_oldLocale.c_str()); }

    bool activate() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
            if (std::setlocale(LC_NUMERIC, name) != nullptr) {
                char probe[16];
                std::snprintf(probe, sizeof probe, "%g", 0.5);
                if (std::string(probe) == "0,5") return true;
            }
        }
        std::setlocale(LC_NUMERIC, m_oldLocale.c_str());
        return false;
    }

    std::string m_oldLocale;
    std::unique_ptr<mavotest::TempDir> m_dir;
    std::unique_ptr<mavotest::EnvGuard> m_locpath;
};

TEST_F(YNameValueMapLocaleTest, NumbersUseTheDecimalPointWhateverTheLocale) {
    YNameValueMap map;
    map.setFloat("f", 0.5f);
    map.setFloatList("l", std::vector<float>{1.25f, -3.5e-7f});
    map.setInt("i", -1234567);
    const std::string text = map.flatString();
    EXPECT_EQ(text, "VERSION={2}:f={0.5}:i={-1234567}:l={1.25&&-3.5e-07}");
    EXPECT_EQ(YNameValueMap::DoubleToString(2.75), "2.75");

    YNameValueMap parsed(text + ":c={0.125}");
    EXPECT_EQ(parsed.getFloat("f", YNameValueMap::Mandatory, 0.f), 0.5f);
    EXPECT_EQ(parsed.getFloat("c", YNameValueMap::Mandatory, 0.f), 0.125f);
    EXPECT_EQ(parsed.getFloatList("l", 2, YNameValueMap::Mandatory, 0.f),
              (std::vector<float>{1.25f, -3.5e-7f}));
    EXPECT_EQ(parsed.getInt("i", YNameValueMap::Mandatory, 0), -1234567);
    EXPECT_EQ(YNameValueMap::StringToDouble("1,5"), 1.0);  // a comma ends the number as in C
}

}  // namespace
