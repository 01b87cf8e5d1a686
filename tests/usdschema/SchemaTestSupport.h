#ifndef MAVO_TESTS_USDSCHEMA_SUPPORT_H
#define MAVO_TESTS_USDSCHEMA_SUPPORT_H

// Registers the USD library's plug-in description as the build lays it out, once per process: the
// groom schemas, file formats and prim adapters.
#include <pxr/base/plug/registry.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

inline void registerGroomSchemas() {
    static const bool done =
        PXR_NS::PlugRegistry::GetInstance().GetPluginWithName("MavoUsd") ||
        !PXR_NS::PlugRegistry::GetInstance().RegisterPlugins(MAVO_SCHEMA_RESOURCES).empty();
    ASSERT_TRUE(done) << "no plug-in description in " << MAVO_SCHEMA_RESOURCES;
}

#endif
