// File-backed layers: creating, saving, opening usda files, the registry of open layers, refused
// formats, and asset paths relative to a layer's folder.
#include <mavotest/TempDir.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/attributeSpec.h>
#include <pxr/usd/sdf/layerUtils.h>
#include <pxr/usd/sdf/schema.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <usdsim/DiagnosticCapture.h>

// Takes a layer through its whole life in a temporary folder: created, filled, saved, released by
// its last owner, then reopened from the file. The first test then makes a run of refused calls
// under one error mark and counts what they posted, so the number of those calls matters. The
// second anchors authored asset paths at the file of the layer that holds them.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

TEST(SdfLayerFileTest, CreateSaveAndReopen) {
    mavotest::TempDir dir;
    const std::string file = dir.file("groom.usda");
    {
        SdfLayerRefPtr layer = SdfLayer::CreateNew(file);
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->GetRealPath(), file);
        EXPECT_FALSE(layer->IsAnonymous());
        EXPECT_EQ(mavotest::readFile(file), "#usda 1.0\n") << "a new layer is written at once";
        SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/Fur.widths"), SdfValueTypeNames->FloatArray);
        layer->SetField(SdfPath("/Fur.widths"), SdfFieldKeys->Default, VtFloatArray{0.5f});
        EXPECT_EQ(SdfLayer::Find(file), SdfLayerHandle(layer));
        EXPECT_EQ(SdfLayer::FindOrOpen(file), layer) << "an open layer is found, not read again";
        TfErrorMark mark;
        usdsim::DiagnosticCapture quiet;
        EXPECT_FALSE(SdfLayer::CreateNew(file)) << "the identifier is taken";
        mark.Clear();
        ASSERT_TRUE(layer->Save());
        ASSERT_TRUE(layer->Export(dir.file("copy.usda")));
    }
    // The variable layer held the only strong reference and ended with the block. A reference kept
    // outside it would leave the layer registered, and the open below would hand back memory
    // instead of reading the file.
    EXPECT_FALSE(SdfLayer::Find(file)) << "the last owner closed it";
    SdfLayerRefPtr reopened = SdfLayer::FindOrOpen(file);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->GetField(SdfPath("/Fur.widths"), SdfFieldKeys->Default), VtValue(VtFloatArray{0.5f}));
    EXPECT_EQ(mavotest::readFile(dir.file("copy.usda")), mavotest::readFile(file));

    // Prim A is never closed, so the header is good and the body fails to parse.
    mavotest::writeFile(dir.file("broken.usda"), "#usda 1.0\ndef \"A\" {\n");
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(SdfLayer::FindOrOpen(dir.file("broken.usda")));
    EXPECT_FALSE(SdfLayer::FindOrOpen(dir.file("missing.usda")));
    EXPECT_FALSE(SdfLayer::FindOrOpen(dir.file("bin.usdc")));
    EXPECT_FALSE(SdfLayer::CreateNew(dir.file("x.abc")));
    EXPECT_FALSE(SdfLayer::CreateAnonymous()->Save()) << "anonymous layers have no file";
    size_t n = 0;
    mark.GetBegin(&n);
    // One error for each of the five refused calls since the mark: broken, missing, bin.usdc,
    // x.abc and the anonymous Save. Another refused call above changes this count.
    EXPECT_EQ(n, 5u);
    bool sawFormat = false;
    for (const TfError &e : mark)
        sawFormat |= e.GetCommentary().find("the usdc format is not supported") != std::string::npos;
    EXPECT_TRUE(sawFormat);
    mark.Clear();
}

TEST(SdfLayerFileTest, AssetPathsResolveAgainstTheLayersFolder) {
    mavotest::TempDir dir;
    SdfLayerRefPtr layer = SdfLayer::CreateNew(dir.file("shot.usda"));
    ASSERT_TRUE(layer);
    EXPECT_EQ(SdfComputeAssetPathRelativeToLayer(layer, "./tex/a.exr"), dir.file("tex/a.exr"));
    EXPECT_EQ(SdfComputeAssetPathRelativeToLayer(layer, "../b.usda"),
              std::filesystem::path(dir.path()).parent_path().string() + "/b.usda");
    EXPECT_EQ(SdfComputeAssetPathRelativeToLayer(layer, "/abs/c.usda"), "/abs/c.usda");
    // An anonymous layer has no folder to anchor at, so the relative path comes back as authored.
    EXPECT_EQ(SdfComputeAssetPathRelativeToLayer(SdfLayer::CreateAnonymous(), "./d.usda"), "./d.usda");
}

}  // namespace
