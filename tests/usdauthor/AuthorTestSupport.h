#ifndef MAVO_TESTS_USDAUTHOR_SUPPORT_H
#define MAVO_TESTS_USDAUTHOR_SUPPORT_H

// Registers the library's file formats from the source tree, once per process.
#include <pxr/base/plug/registry.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../usdschema/SchemaTestSupport.h"

inline void registerFormats() {
    registerGroomSchemas();
    static const bool done = [] {
        const char* src = std::getenv("MAVO_SOURCE_DIR");
        if (!src) return false;
        PXR_NS::PlugRegistry::GetInstance().RegisterPlugins(std::string(src) + "/src/usd/lib/fileformats/resources");
        return true;
    }();
    ASSERT_TRUE(done) << "MAVO_SOURCE_DIR names the source tree";
}

#endif
