// File formats found through plug-ins: by id and by extension (primary or by target), made
// through their type's factory, and used by layers to open, save and export files.
#include <mavotest/TempDir.h>
#include <pxr/base/plug/registry.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/tf/registryManager.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/usd/sdf/fileFormat.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/primSpec.h>
#include <pxr/usd/usd/usdaFileFormat.h>

#include <gtest/gtest.h>
#include <usdsim/DiagnosticCapture.h>

// Defines small file formats, declares them in a plugInfo.json written at run time, and checks
// that Sdf finds and uses them. The main format stores a header line followed by usda text and
// hands the text itself to the usda format. Lookup relies on two halves that must agree: the
// plug-in metadata, which gives ids, extensions and targets, and the TfType registrations, which
// give the factories. Registration lasts for the whole process, so the order in which tests first
// trigger it matters.
PXR_NAMESPACE_OPEN_SCOPE

// A test format: usda text behind a header line of its own.
class SdfTestWrappedFormat : public SdfFileFormat {
public:
    // The factory creates the format through this default constructor. The two-argument form below
    // lets a derived format reuse the reading and writing code under another id and target.
    SdfTestWrappedFormat() : SdfTestWrappedFormat("mvwrapped", "usd") {}
    SdfTestWrappedFormat(const char *id, const char *target)
        : SdfFileFormat(TfToken(id), TfToken("1"), TfToken(target), "mvtext") {}
    bool CanRead(const std::string &file) const override {
        // The header has 11 characters including the newline. A shorter file simply compares
        // unequal, so it needs no length check.
        return mavotest::readFile(file).compare(0, 11, "#mvwrapped\n") == 0;
    }
    bool Read(SdfLayer *layer, const std::string &resolvedPath, bool) const override {
        const std::string text = mavotest::readFile(resolvedPath);
        const std::string head = "#mvwrapped\n";
        if (text.compare(0, head.size(), head) != 0) {
            TF_RUNTIME_ERROR("'%s' is not a wrapped layer", resolvedPath.c_str());
            return false;
        }
        // The usda parser must see its own "#usda 1.0" line first, so the wrapper's header is cut
        // off before the text is handed on.
        return SdfFileFormat::FindById(TfToken("usda"))->ReadFromString(layer, text.substr(head.size()));
    }
    bool WriteToFile(const SdfLayer &layer, const std::string &filePath, const std::string &,
                     const FileFormatArguments &) const override {
        std::string text;
        // The text is produced before the file is touched, so a failed conversion leaves an
        // existing file at filePath as it was.
        if (!SdfFileFormat::FindById(TfToken("usda"))->WriteToString(layer, &text))
            return false;
        mavotest::writeFile(filePath, "#mvwrapped\n" + text);
        return true;
    }
};

// Same extension, another target.
class SdfTestOtherTargetFormat : public SdfTestWrappedFormat {
public:
    SdfTestOtherTargetFormat() : SdfTestWrappedFormat("mvother", "other") {}
};

// Declared by the plug-in but never given a factory.
class SdfTestNoFactoryFormat : public SdfTestWrappedFormat {};

// Bases are defined before the types derived from them, and the same hierarchy is repeated under
// "bases" in the plug-in metadata.
TF_REGISTRY_FUNCTION(TfType) {
    SDF_DEFINE_FILE_FORMAT(SdfTestWrappedFormat, SdfFileFormat);
    SDF_DEFINE_FILE_FORMAT(SdfTestOtherTargetFormat, SdfTestWrappedFormat);
    // Registers the type without a factory. Its extension can then be known from the metadata
    // while no instance can be made.
    SDF_DEFINE_ABSTRACT_FILE_FORMAT(SdfTestNoFactoryFormat, SdfTestWrappedFormat);
}

PXR_NAMESPACE_CLOSE_SCOPE

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

void registerTestFormats() {
    // The static initializer runs once per process, so repeated calls register nothing new. The
    // directory object is never deleted, which keeps plugInfo.json on disk while the registry may
    // refer to it.
    static mavotest::TempDir *dir = [] {
        auto *d = new mavotest::TempDir;
        // Ids and targets repeat what the constructors pass. Two formats claim the same extension,
        // one spelled in capitals, and only the first is marked primary, so it wins when no target
        // is asked for.
        mavotest::writeFile(d->file("plugInfo.json"), R"({"Plugins": [{"Type": "resource", "Name": "sdfTestFormats",
            "Info": {"Types": {
              "SdfTestWrappedFormat": {"bases": ["SdfFileFormat"], "formatId": "mvwrapped", "extensions": ["mvtext"],
                                       "target": "usd", "primary": true},
              "SdfTestOtherTargetFormat": {"bases": ["SdfTestWrappedFormat"], "formatId": "mvother",
                                           "extensions": ["MVTEXT"], "target": "other"},
              "SdfTestNoFactoryFormat": {"bases": ["SdfTestWrappedFormat"], "formatId": "mvnofactory",
                                         "extensions": ["mvnone"], "target": "usd"}}}}]})");
        PlugRegistry::GetInstance().RegisterPlugins(d->path());
        return d;
    }();
    (void)dir;
}

// The check that mvtext is still unknown holds only while no earlier test in the process has
// called registerTestFormats, so this test has to stay ahead of the others.
TEST(SdfFileFormatTest, FormatsAreFoundByIdAndExtensionThroughPlugins) {
    const SdfFileFormatConstPtr usda = SdfFileFormat::FindByExtension("shots/a.usda");
    ASSERT_TRUE(usda);
    EXPECT_EQ(usda->GetFormatId(), TfToken("usda"));
    EXPECT_EQ(usda->GetTarget(), TfToken("usd"));
    EXPECT_EQ(usda->GetFileCookie(), TfToken("#usda"));
    EXPECT_TRUE(usda->IsPrimaryFormatForExtensions());
    EXPECT_EQ(SdfFileFormat::FindById(UsdUsdaFileFormatTokens->Id), usda) << "one instance per format";
    EXPECT_FALSE(SdfFileFormat::FindByExtension("a.usdc")) << "no plug-in registers the binary format";
    EXPECT_FALSE(SdfFileFormat::FindByExtension("a.mvtext")) << "not before its plug-in is registered";

    registerTestFormats();
    // Mixed case in the file name shows that extensions are matched without regard to case.
    const SdfFileFormatConstPtr wrapped = SdfFileFormat::FindByExtension("/x/y.MvText");
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->GetFormatId(), TfToken("mvwrapped")) << "the primary format for the extension";
    EXPECT_EQ(SdfFileFormat::FindByExtension("y.mvtext", "other")->GetFormatId(), TfToken("mvother"));
    // An unmatched target gives no format; the lookup does not fall back to the primary one.
    EXPECT_FALSE(SdfFileFormat::FindByExtension("y.mvtext", "nothing"));
    EXPECT_TRUE(wrapped->IsSupportedExtension("z.mvtext"));
    EXPECT_FALSE(wrapped->IsSupportedExtension("z.usda"));
    const std::set<std::string> all = SdfFileFormat::FindAllFileFormatExtensions();
    // mvnone is listed although its format cannot be created, because the extension set comes from
    // the plug-in metadata.
    EXPECT_TRUE(all.count("usda") && all.count("mvtext") && all.count("mvnone"));
    EXPECT_EQ(SdfFileFormat::GetFileExtension("/a.b/c.usda"), "usda");
    // A string without a dot or slash counts as an extension itself, whereas a dot in a directory
    // name, as in /a.b/c, does not make one.
    EXPECT_EQ(SdfFileFormat::GetFileExtension("usda"), "usda");
    EXPECT_EQ(SdfFileFormat::GetFileExtension("/a.b/c"), "");

    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(SdfFileFormat::FindByExtension("a.mvnone")) << "a type without a factory makes no format";
    EXPECT_FALSE(mark.IsClean());
    mark.Clear();
}

// Text goes through the layer's own format, as in USD: a usda layer answers usda, a layer of a format
// that cannot write or read text refuses both with a coding error, and the layer stays as it was.
TEST(SdfFileFormatTest, StringExportAndImportGoThroughTheLayersOwnFormat) {
    registerTestFormats();
    mavotest::TempDir dir;
    SdfLayerRefPtr text = SdfLayer::CreateNew(dir.file("plain.usda"));
    ASSERT_TRUE(text);
    SdfJustCreatePrimInLayer(text, SdfPath("/Plain"));
    std::string usda;
    ASSERT_TRUE(text->ExportToString(&usda));
    EXPECT_TRUE(TfStringStartsWith(usda, "#usda 1.0\n"));

    SdfLayerRefPtr wrapped = SdfLayer::CreateNew(dir.file("fur.mvtext"));
    ASSERT_TRUE(wrapped);
    SdfJustCreatePrimInLayer(wrapped, SdfPath("/Fur"));
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    std::string out = "untouched";
    EXPECT_FALSE(wrapped->ExportToString(&out));
    EXPECT_EQ(out, "untouched");
    // The text is valid usda and contains /Plain, so the refusal is due to the layer's format and
    // not to the content.
    EXPECT_FALSE(wrapped->ImportFromString(usda));
    EXPECT_FALSE(mark.IsClean()) << "each refusal is a coding error";
    mark.Clear();
    EXPECT_TRUE(wrapped->HasSpec(SdfPath("/Fur")));
    EXPECT_FALSE(wrapped->HasSpec(SdfPath("/Plain")));
}

TEST(SdfFileFormatTest, LayersOpenSaveAndExportThroughTheirExtensionsFormat) {
    registerTestFormats();
    mavotest::TempDir dir;
    {
        // The inner scope drops the test's reference to the layer, so the later FindOrOpen has to
        // read the saved file instead of getting the open layer back.
        SdfLayerRefPtr layer = SdfLayer::CreateNew(dir.file("fur.mvtext"));
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->GetFileFormat()->GetFormatId(), TfToken("mvwrapped"));
        SdfJustCreatePrimInLayer(layer, SdfPath("/Fur"));
        ASSERT_TRUE(layer->Save());
        // The target's extension selects the format, not the layer's own: the same layer is
        // written to plain.usda without the wrapper header.
        ASSERT_TRUE(layer->Export(dir.file("plain.usda")));
    }
    EXPECT_TRUE(TfStringStartsWith(mavotest::readFile(dir.file("fur.mvtext")), "#mvwrapped\n#usda 1.0\n"));
    EXPECT_TRUE(TfStringStartsWith(mavotest::readFile(dir.file("plain.usda")), "#usda 1.0\n"));
    SdfLayerRefPtr back = SdfLayer::FindOrOpen(dir.file("fur.mvtext"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->HasSpec(SdfPath("/Fur")));
    EXPECT_EQ(SdfLayer::CreateAnonymous()->GetFileFormat()->GetFormatId(), TfToken("usda"));

    // Valid usda text but no wrapper header, so Read itself posts the error whose wording is
    // checked below.
    mavotest::writeFile(dir.file("bad.mvtext"), "#usda 1.0\n");
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(SdfLayer::FindOrOpen(dir.file("bad.mvtext"))) << "the format's own refusal";
    ASSERT_FALSE(mark.IsClean());
    EXPECT_NE(mark.begin()->GetCommentary().find("is not a wrapped layer"), std::string::npos);
    mark.Clear();
}

}  // namespace
