// Dynamic file formats: a payload's format composes its arguments from the prim's fields (asset
// and int metadata a plug-in declares); each distinct argument set opens its own layer; a field
// change the format says affects the arguments reopens the layer and resyncs the prim.
#include <mavotest/TempDir.h>
#include <pxr/base/plug/registry.h>
#include <pxr/base/tf/notice.h>
#include <pxr/base/tf/registryManager.h>
#include <pxr/usd/pcp/dynamicFileFormatContext.h>
#include <pxr/usd/pcp/dynamicFileFormatInterface.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/sdf/fileFormat.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/notice.h>
#include <pxr/usd/usd/payloads.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>

#include <usdsim/DiagnosticCapture.h>

#include <atomic>
#include <string>

PXR_NAMESPACE_OPEN_SCOPE

// Builds a debris layer from its arguments: "count" pieces under the default prim, a relationship
// to the first and the source asset's path as a value.
class UsdTestDebrisFormat : public SdfFileFormat, public PcpDynamicFileFormatInterface {
public:
    static std::atomic<int> reads;
    static std::atomic<bool> builtinFieldRefused;

    UsdTestDebrisFormat() : SdfFileFormat(TfToken("testdebris"), TfToken("1"), TfToken("usd"), "testdebris") {}
    bool CanRead(const std::string &) const override { return true; }
    bool Read(SdfLayer *layer, const std::string &, bool) const override {
        ++reads;
        const FileFormatArguments &args = layer->GetFileFormatArguments();
        const auto count = args.find("count");
        const auto source = args.find("source");
        const int n = count == args.end() ? 1 : std::stoi(count->second);
        std::string text = "#usda 1.0\n(\n    defaultPrim = \"Debris\"\n)\n\ndef Xform \"Debris\"\n{\n"
                           "    rel first = </Debris/Piece0>\n    string sourcePath = \"" +
                           (source == args.end() ? std::string() : source->second) + "\"\n";
        for (int i = 0; i < n; ++i)
            text += "    def Xform \"Piece" + std::to_string(i) + "\"\n    {\n    }\n";
        return SdfFileFormat::FindById(TfToken("usda"))->ReadFromString(layer, text + "}\n");
    }
    bool WriteToFile(const SdfLayer &, const std::string &, const std::string &,
                     const FileFormatArguments &) const override {
        return false;
    }
    void ComposeFieldsForFileFormatArguments(const std::string &, const PcpDynamicFileFormatContext &context,
                                             FileFormatArguments *args, VtValue *data) const override {
        VtValue v;
        if (context.ComposeValue(TfToken("debrisSource"), &v) && v.IsHolding<SdfAssetPath>())
            (*args)["source"] = v.UncheckedGet<SdfAssetPath>().GetAssetPath();
        if (context.ComposeValue(TfToken("debrisCount"), &v) && v.IsHolding<int>())
            (*args)["count"] = std::to_string(v.UncheckedGet<int>());
        {
            usdsim::DiagnosticCapture quiet;
            builtinFieldRefused = !context.ComposeValue(TfToken("kind"), &v) && !quiet.Errors().empty();
        }
        *data = VtValue(std::string("read"));
    }
    bool CanFieldChangeAffectFileFormatArguments(const TfToken &field, const VtValue &oldValue, const VtValue &newValue,
                                                 const VtValue &data) const override {
        EXPECT_EQ(data, VtValue(std::string("read"))) << "the dependency data comes back";
        return (field == TfToken("debrisSource") || field == TfToken("debrisCount")) && oldValue != newValue;
    }
};

std::atomic<int> UsdTestDebrisFormat::reads{0};
std::atomic<bool> UsdTestDebrisFormat::builtinFieldRefused{false};

TF_REGISTRY_FUNCTION(TfType) { SDF_DEFINE_FILE_FORMAT(UsdTestDebrisFormat, SdfFileFormat); }

PXR_NAMESPACE_CLOSE_SCOPE

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

void RegisterDebrisFormat() {
    static mavotest::TempDir *dir = [] {
        auto *d = new mavotest::TempDir;
        mavotest::writeFile(d->file("plugInfo.json"), R"({"Plugins": [{"Type": "resource", "Name": "usdTestDebris",
            "Info": {
              "Types": {"UsdTestDebrisFormat": {"bases": ["SdfFileFormat"], "formatId": "testdebris",
                                                "extensions": ["testdebris"], "target": "usd"}},
              "SdfMetadata": {
                "debrisSource": {"type": "asset", "appliesTo": ["prims"], "default": ""},
                "debrisCount": {"type": "int", "appliesTo": ["prims"], "default": 1}}}}]})");
        PlugRegistry::GetInstance().RegisterPlugins(d->path());
        return d;
    }();
    (void)dir;
}

struct Resyncs : public TfWeakBase {
    SdfPathVector resynced, info;
    void Changed(const UsdNotice::ObjectsChanged &n) {
        for (const SdfPath &p : n.GetResyncedPaths())
            resynced.push_back(p);
        for (const SdfPath &p : n.GetChangedInfoOnlyPaths())
            info.push_back(p);
    }
};

TEST(UsdDynamicFileFormatTest, ArgumentsComeFromThePrimsFieldsAndAFieldChangeReopensAndResyncs) {
    RegisterDebrisFormat();
    mavotest::TempDir dir;
    mavotest::writeFile(dir.file("cloud.testdebris"), "");
    UsdStageRefPtr stage = UsdStage::CreateNew(dir.file("shot.usda"));
    auto furWith = [&](const char *path, int count) {
        UsdPrim p = stage->DefinePrim(SdfPath(path), TfToken("Xform"));
        EXPECT_TRUE(p.SetMetadata(TfToken("debrisSource"), SdfAssetPath("rock.obj")));
        EXPECT_TRUE(p.SetMetadata(TfToken("debrisCount"), count));
        EXPECT_TRUE(p.GetPayloads().AddPayload("cloud.testdebris"));
        return p;
    };
    const int readsBefore = UsdTestDebrisFormat::reads;
    UsdPrim fur = furWith("/Fur", 2);
    furWith("/Twin", 2);
    furWith("/Big", 3);

    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/Fur/Piece1")));
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/Fur/Piece2")));
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/Big/Piece2")));
    std::string source;
    ASSERT_TRUE(fur.GetAttribute(TfToken("sourcePath")).Get(&source));
    EXPECT_EQ(source, "rock.obj");
    SdfPathVector targets;
    ASSERT_TRUE(fur.GetRelationship(TfToken("first")).GetTargets(&targets));
    EXPECT_EQ(targets, SdfPathVector{SdfPath("/Fur/Piece0")}) << "targets map under the prim";
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/Twin/Piece1")));
    EXPECT_EQ(UsdTestDebrisFormat::reads - readsBefore, 2) << "one layer per distinct argument set";
    EXPECT_TRUE(UsdTestDebrisFormat::builtinFieldRefused) << "only plug-in fields may be composed";
    const SdfLayerHandle layer = SdfLayer::Find(dir.file("cloud.testdebris"), {{"count", "2"}, {"source", "rock.obj"}});
    ASSERT_TRUE(layer) << "the layer is known under its path and arguments";
    EXPECT_EQ(layer->GetFileFormatArguments().at("count"), "2");

    Resyncs r;
    TfNotice::Key key = TfNotice::Register(TfWeakPtr<Resyncs>(&r), &Resyncs::Changed);
    ASSERT_TRUE(fur.SetMetadata(TfToken("debrisCount"), 4));
    EXPECT_EQ(r.resynced, SdfPathVector{SdfPath("/Fur")}) << "an argument field's change resyncs the prim";
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/Fur/Piece3"))) << "the layer was opened under the new arguments";
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/Twin/Piece3")));
    r.resynced.clear();
    ASSERT_TRUE(fur.SetMetadata(TfToken("debrisCount"), 4));
    EXPECT_TRUE(r.resynced.empty()) << "the same value changes no argument";
    ASSERT_TRUE(fur.SetMetadata(SdfFieldKeys->Kind, TfToken("component")));
    EXPECT_TRUE(r.resynced.empty());
    EXPECT_EQ(r.info.back(), SdfPath("/Fur"));
    TfNotice::Revoke(key);
}

}  // namespace
