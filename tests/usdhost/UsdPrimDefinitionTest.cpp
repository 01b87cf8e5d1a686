// Prim definitions: a schema's built-in properties and fallbacks come from the class prims of its
// plug-in's generatedSchema.usda; applied API schemas add theirs (multiple-apply under the
// namespace the schema file's customLayerData names and the instance name); authored opinions win
// over fallbacks.
#include <mavotest/TempDir.h>
#include <pxr/base/plug/registry.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/tf/registryManager.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usd/apiSchemaBase.h>
#include <pxr/usd/usd/primDefinition.h>
#include <pxr/usd/usd/schemaRegistry.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usd/typed.h>

#include <gtest/gtest.h>
#include <usdsim/DiagnosticCapture.h>

// Registers four empty schema classes and checks which properties and fallbacks prims get from the
// schema text behind them. The classes carry only a type and, for the API schemas, a kind; the
// properties come from kGeneratedSchema, which is tied to the classes by the names and aliases in
// kPlugInfo. plugin() writes both files and registers them, so a test has to call it before it
// looks up one of those aliases. Definitions are read from the registry first and then through
// prims on in-memory stages, where authored values and applied schemas join in.
PXR_NAMESPACE_OPEN_SCOPE
class UsdDefTestFur : public UsdTyped {
public:
    using UsdTyped::UsdTyped;
};
class UsdDefTestClumpAPI : public UsdAPISchemaBase {
public:
    // The ApplyAPI and RemoveAPI templates check this constant at compile time: a multiple-apply
    // kind goes with the overloads that take an instance name.
    static const UsdSchemaKind schemaKind = UsdSchemaKind::MultipleApplyAPI;
    using UsdAPISchemaBase::UsdAPISchemaBase;
};
class UsdDefTestWidthAPI : public UsdAPISchemaBase {
public:
    // With the single-apply kind, ApplyAPI is called without an instance name.
    static const UsdSchemaKind schemaKind = UsdSchemaKind::SingleApplyAPI;
    using UsdAPISchemaBase::UsdAPISchemaBase;
};
// This class is absent from kPlugInfo; the last test registers it through a plug-in of its own
// that has no schema file.
class UsdDefTestNoSchemaFile : public UsdTyped {
public:
    using UsdTyped::UsdTyped;
};
// The C++ types have to be known to TfType with their bases, under the same names that serve as
// keys below "Types" in the plug-in description.
TF_REGISTRY_FUNCTION(TfType) {
    TfType::Define<UsdDefTestFur, TfType::Bases<UsdTyped>>();
    TfType::Define<UsdDefTestClumpAPI, TfType::Bases<UsdAPISchemaBase>>();
    TfType::Define<UsdDefTestWidthAPI, TfType::Bases<UsdAPISchemaBase>>();
    TfType::Define<UsdDefTestNoSchemaFile, TfType::Bases<UsdTyped>>();
}
PXR_NAMESPACE_CLOSE_SCOPE

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// The alias is the name that prims and lookups use: the type UsdDefTestFur is found as DefTestFur.
// A plug-in of type resource has no library to load, which fits since the classes are compiled
// into the test.
const char *kPlugInfo = R"({"Plugins": [{"Type": "resource", "Name": "usdDefTest", "Info": {"Types": {
    "UsdDefTestFur": {"bases": ["UsdTyped"], "alias": {"UsdSchemaBase": "DefTestFur"}, "schemaKind": "concreteTyped"},
    "UsdDefTestClumpAPI": {"bases": ["UsdAPISchemaBase"], "alias": {"UsdSchemaBase": "DefTestClumpAPI"},
                           "schemaKind": "multipleApplyAPI"},
    "UsdDefTestWidthAPI": {"bases": ["UsdAPISchemaBase"], "alias": {"UsdSchemaBase": "DefTestWidthAPI"},
                           "schemaKind": "singleApplyAPI"}}}}]})";

// The text is laid out to tell cases apart. The attribute ids is declared without a value, and
// furGeo is a relationship. DefTestWidthAPI repeats strands:width with 9 against the typed
// schema's 0.25, so the stronger of the two can be seen. The clump properties are written bare;
// their prefix "clumps" stands only in the layer's customLayerData.
const char *kGeneratedSchema = R"(#usda 1.0
(
    customLayerData = {
        dictionary multipleApplyAPISchemas = {
            string DefTestClumpAPI = "clumps"
        }
    }
)

class DefTestFur "DefTestFur" (
    doc = "test fur"
)
{
    float strands:width = 0.25 (
        doc = "width"
    )
    uniform token mode = "rigid" (
        allowedTokens = ["rigid", "wrap"]
    )
    int[] ids
    rel furGeo
}

class "DefTestClumpAPI"
{
    int[] clumpIDs = [1, 2]
    float width = 9
}

class "DefTestWidthAPI"
{
    float strands:width = 9
}
)";

// A plug-in whose schema file sits next to its plugInfo.json (its resource folder).
struct SchemaPlugin {
    mavotest::TempDir dir;
    // Both files have to be in place before RegisterPlugins is given the folder.
    SchemaPlugin() {
        mavotest::writeFile(dir.file("plugInfo.json"), kPlugInfo);
        mavotest::writeFile(dir.file("generatedSchema.usda"), kGeneratedSchema);
        PlugRegistry::GetInstance().RegisterPlugins(dir.path());
    }
};

// The object is made on the first call and shared by later ones, so the plug-in is registered
// once. It is not deleted, which keeps the folder in place for as long as the process-wide
// registry may refer to it.
SchemaPlugin &plugin() {
    static SchemaPlugin *p = new SchemaPlugin;
    return *p;
}

TEST(UsdPrimDefinitionTest, TypedSchemaPropertiesResolveToFallbacksUntilAuthored) {
    plugin();
    const UsdPrimDefinition *def = UsdSchemaRegistry::GetInstance().FindConcretePrimDefinition(TfToken("DefTestFur"));
    ASSERT_NE(def, nullptr);
    // The definition lists properties in the order of the schema file, unlike the prim further
    // down, which returns them sorted by name.
    EXPECT_EQ(def->GetPropertyNames(),
              (TfTokenVector{TfToken("strands:width"), TfToken("mode"), TfToken("ids"), TfToken("furGeo")}));
    EXPECT_EQ(def->GetSpecType(TfToken("furGeo")), SdfSpecTypeRelationship);
    EXPECT_EQ(def->GetSpecType(TfToken("nothing")), SdfSpecTypeUnknown);
    EXPECT_EQ(def->GetDocumentation(), "test fur");
    const UsdPrimDefinition::Attribute mode = def->GetAttributeDefinition(TfToken("mode"));
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode.GetTypeName(), SdfValueTypeNames->Token);
    EXPECT_EQ(mode.GetVariability(), SdfVariabilityUniform);
    VtTokenArray allowed;
    ASSERT_TRUE(mode.GetMetadata(SdfFieldKeys->AllowedTokens, &allowed));
    // Metadata other than the value also comes from the schema file, here the two entries "rigid"
    // and "wrap".
    EXPECT_EQ(allowed.size(), 2u);
    EXPECT_FALSE(def->GetAttributeDefinition(TfToken("furGeo"))) << "a relationship is no attribute";
    float width = 0;
    EXPECT_TRUE(def->GetAttributeFallbackValue(TfToken("strands:width"), &width));
    EXPECT_EQ(width, 0.25f);
    VtIntArray ids;
    EXPECT_FALSE(def->GetAttributeFallbackValue(TfToken("ids"), &ids)) << "declared without a fallback";
    // An API schema is applied to prims and is not a prim type, so the concrete lookup has no
    // entry for it.
    EXPECT_EQ(UsdSchemaRegistry::GetInstance().FindConcretePrimDefinition(TfToken("DefTestClumpAPI")), nullptr);

    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdPrim prim = stage->DefinePrim(SdfPath("/Fur"), TfToken("DefTestFur"));
    const UsdAttribute w = prim.GetAttribute(TfToken("strands:width"));
    ASSERT_TRUE(w) << "built-in attributes exist without a spec";
    EXPECT_FALSE(w.IsAuthored());
    EXPECT_FALSE(w.IsCustom());
    EXPECT_EQ(w.GetTypeName(), SdfValueTypeNames->Float);
    EXPECT_TRUE(w.HasValue());
    EXPECT_TRUE(w.HasFallbackValue());
    EXPECT_FALSE(w.HasAuthoredValue());
    // A fallback does not vary with time, so asking at time 3 gives the same 0.25 as the default
    // time.
    ASSERT_TRUE(w.Get(&width, UsdTimeCode(3.0)));
    EXPECT_EQ(width, 0.25f);
    // The attribute exists through the schema, but with neither a fallback nor an authored value
    // there is nothing to resolve.
    EXPECT_FALSE(prim.GetAttribute(TfToken("ids")).HasValue());
    EXPECT_EQ(prim.GetAttribute(TfToken("mode")).GetVariability(), SdfVariabilityUniform);
    EXPECT_TRUE(prim.GetRelationship(TfToken("furGeo")));
    EXPECT_FALSE(prim.GetAttribute(TfToken("furGeo")));
    EXPECT_EQ(prim.GetPropertyNames(), (TfTokenVector{TfToken("furGeo"), TfToken("ids"), TfToken("mode"),
                                                      TfToken("strands:width")}));
    EXPECT_TRUE(prim.GetAuthoredPropertyNames().empty());
    // Four built-in properties less the relationship furGeo leave three attributes.
    EXPECT_EQ(prim.GetAttributes().size(), 3u);
    EXPECT_TRUE(prim.GetAuthoredAttributes().empty());

    // Authoring writes a non-custom spec with the schema's type, and the authored value wins.
    ASSERT_TRUE(w.Set(0.5f));
    EXPECT_EQ(stage->GetRootLayer()->GetFieldAs<TfToken>(w.GetPath(), SdfFieldKeys->TypeName), TfToken("float"));
    // The second argument is the result for a missing field. Passing true means that only a stored
    // false satisfies the check.
    EXPECT_FALSE(stage->GetRootLayer()->GetFieldAs<bool>(w.GetPath(), SdfFieldKeys->Custom, true));
    ASSERT_TRUE(w.Get(&width));
    EXPECT_EQ(width, 0.5f);
    // The sample at time 2 is added beside the default 0.5, and a read at 2 prefers the sample.
    ASSERT_TRUE(w.Set(0.75f, 2.0));
    ASSERT_TRUE(w.Get(&width, 2.0));
    EXPECT_EQ(width, 0.75f);
    // Clear removes the default and the sample together, so nothing authored is left to hide the
    // fallback.
    ASSERT_TRUE(w.Clear());
    ASSERT_TRUE(w.Get(&width));
    EXPECT_EQ(width, 0.25f) << "back to the fallback once cleared";
    // The relationship has no spec in the layer yet, so adding a target has to create one from the
    // definition.
    ASSERT_TRUE(prim.GetRelationship(TfToken("furGeo")).AddTarget(SdfPath("/Geo")));

    // A prim of another type has none of it.
    const UsdPrim other = stage->DefinePrim(SdfPath("/Other"), TfToken("Scope"));
    EXPECT_FALSE(other.GetAttribute(TfToken("strands:width")));
    EXPECT_TRUE(other.GetPropertyNames().empty());
}

TEST(UsdPrimDefinitionTest, AppliedSchemasAddTheirPropertiesPerInstance) {
    plugin();
    const UsdPrimDefinition *api =
        UsdSchemaRegistry::GetInstance().FindAppliedAPIPrimDefinition(TfToken("DefTestClumpAPI"));
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->GetPropertyNames(), (TfTokenVector{TfToken("clumpIDs"), TfToken("width")}))
        << "the template's names carry no namespace";
    const UsdSchemaRegistry &registry = UsdSchemaRegistry::GetInstance();
    // The prefix applies to multiple-apply schemas only. The other kinds, and a name that is not
    // registered, answer with an empty token.
    EXPECT_EQ(registry.GetPropertyNamespacePrefix(TfToken("DefTestClumpAPI")), TfToken("clumps"));
    EXPECT_TRUE(registry.GetPropertyNamespacePrefix(TfToken("DefTestWidthAPI")).IsEmpty()) << "single-apply";
    EXPECT_TRUE(registry.GetPropertyNamespacePrefix(TfToken("DefTestFur")).IsEmpty());
    EXPECT_TRUE(registry.GetPropertyNamespacePrefix(TfToken("NoSuchAPI")).IsEmpty());

    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdPrim prim = stage->DefinePrim(SdfPath("/Fur"), TfToken("DefTestFur"));
    // Each instance gets its own copy of the template's properties, named prefix, instance,
    // property: "clumps", "main" and "width" become clumps:main:width.
    ASSERT_TRUE(prim.ApplyAPI<UsdDefTestClumpAPI>(TfToken("main")));
    ASSERT_TRUE(prim.ApplyAPI<UsdDefTestClumpAPI>(TfToken("tips")));
    // The reference is read only up to the next ApplyAPI call, because applying another schema
    // changes which definition belongs to the prim.
    const UsdPrimDefinition &def = prim.GetPrimDefinition();
    EXPECT_EQ(def.GetAppliedAPISchemas(), (TfTokenVector{TfToken("DefTestClumpAPI:main"), TfToken("DefTestClumpAPI:tips")}));
    // The typed schema's properties come first, followed by those of each instance in the order it
    // was applied.
    EXPECT_EQ(def.GetPropertyNames(),
              (TfTokenVector{TfToken("strands:width"), TfToken("mode"), TfToken("ids"), TfToken("furGeo"),
                             TfToken("clumps:main:clumpIDs"), TfToken("clumps:main:width"),
                             TfToken("clumps:tips:clumpIDs"), TfToken("clumps:tips:width")}));
    VtIntArray ids;
    ASSERT_TRUE(prim.GetAttribute(TfToken("clumps:tips:clumpIDs")).Get(&ids));
    EXPECT_EQ(ids, VtIntArray({1, 2}));
    float width = 0;
    ASSERT_TRUE(prim.GetAttribute(TfToken("clumps:main:width")).Get(&width));
    EXPECT_EQ(width, 9.0f);
    EXPECT_FALSE(prim.GetAttribute(TfToken("clumpIDs"))) << "no unprefixed property on the prim";
    ASSERT_TRUE(prim.ApplyAPI<UsdDefTestWidthAPI>());
    ASSERT_TRUE(prim.GetAttribute(TfToken("strands:width")).Get(&width));
    EXPECT_EQ(width, 0.25f) << "the typed schema's fallback is stronger than an API schema's";
    // No instance "side" was applied, so a well-formed name alone does not make a property exist.
    EXPECT_FALSE(prim.GetAttribute(TfToken("clumps:side:clumpIDs")));

    // Removing one instance takes away its properties and leaves those of "main".
    ASSERT_TRUE(prim.RemoveAPI<UsdDefTestClumpAPI>(TfToken("tips")));
    EXPECT_FALSE(prim.GetAttribute(TfToken("clumps:tips:clumpIDs")));
    EXPECT_TRUE(prim.GetAttribute(TfToken("clumps:main:clumpIDs")));

    // This builds a definition without a prim, and the caller owns the result. The unknown
    // NoSuchAPI adds no names, so the two properties of instance x stay at the end of the list.
    std::unique_ptr<UsdPrimDefinition> built = UsdSchemaRegistry::GetInstance().BuildComposedPrimDefinition(
        TfToken("DefTestFur"), {TfToken("DefTestClumpAPI:x"), TfToken("NoSuchAPI")});
    const TfTokenVector builtNames = built->GetPropertyNames();
    // The range below starts at end() - 2, which needs at least two elements.
    ASSERT_GE(builtNames.size(), 2u);
    EXPECT_EQ(TfTokenVector(builtNames.end() - 2, builtNames.end()),
              (TfTokenVector{TfToken("clumps:x:clumpIDs"), TfToken("clumps:x:width")}));
}

TEST(UsdPrimDefinitionTest, SchemasWithoutAGeneratedSchemaFileDefineNothing) {
    mavotest::TempDir dir;
    mavotest::writeFile(dir.file("plugInfo.json"),
                        R"({"Plugins": [{"Type": "resource", "Name": "usdDefTestNoFile", "Info": {"Types": {
        "UsdDefTestNoSchemaFile": {"bases": ["UsdTyped"], "alias": {"UsdSchemaBase": "DefTestNoFile"},
                                   "schemaKind": "concreteTyped"}}}}]})");
    // The call returns the plug-ins that were newly registered, so a count of one shows that the
    // description was read before the lookup below.
    ASSERT_EQ(PlugRegistry::GetInstance().RegisterPlugins(dir.path()).size(), 1u);
    const UsdPrimDefinition *def =
        UsdSchemaRegistry::GetInstance().FindConcretePrimDefinition(TfToken("DefTestNoFile"));
    // The definition exists but is empty, so code that holds a registered concrete type can use it
    // without a null check.
    ASSERT_NE(def, nullptr) << "a concrete schema always has a definition";
    EXPECT_TRUE(def->GetPropertyNames().empty());
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    EXPECT_TRUE(stage->DefinePrim(SdfPath("/P"), TfToken("DefTestNoFile")).GetPropertyNames().empty());
}

}  // namespace
