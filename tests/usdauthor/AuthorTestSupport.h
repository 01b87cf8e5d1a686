#ifndef MAVO_TESTS_USDAUTHOR_SUPPORT_H
#define MAVO_TESTS_USDAUTHOR_SUPPORT_H

// Registers the library's plug-in description, whose file formats the authoring tests open.
#include <pxr/base/plug/registry.h>

#include <gtest/gtest.h>

#include "../usdschema/SchemaTestSupport.h"

inline void registerFormats() { registerGroomSchemas(); }

#endif
