// Schema classes and applied API schemas: names and kinds come from plugInfo.json, so removing an
// alias or a schemaKind from it makes ApplyAPI and HasAPI fail, as in USD.
#include <mavotest/TempDir.h>
#include <pxr/base/plug/registry.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/tf/registryManager.h>
#include <pxr/usd/sdf/listOp.h>
#include <pxr/usd/usd/apiSchemaBase.h>
#include <pxr/usd/usd/schemaRegistry.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usd/typed.h>

#include <gtest/gtest.h>

#include <usdsim/PrimSchemaAccess.h>
#include <usdsim/DiagnosticCapture.h>

// These tests pair C++ schema classes with plugInfo entries written at run time and check how the
// registry and prims treat them. The classes register their TfTypes statically, while aliases and
// kinds arrive when a test writes a plugInfo.json and registers its directory, which must happen
// before any lookup by schema name. The first test then applies, queries and removes schemas on a
// prim across two layers and counts the errors of refused calls. The second test uses types that
// exist only in plugInfo and leaves out the alias or the kind in turn.
PXR_NAMESPACE_USING_DIRECTIVE

// Schema classes as generated code declares them (outside any anonymous namespace so their
// TfType names are plain).
class UsdSchemaTestFurAPI : public UsdAPISchemaBase {
public:
    // Templates such as ApplyAPI read this constant at compile time, so it has to agree with the
    // schemaKind string the test puts in plugInfo, here singleApplyAPI.
    static const UsdSchemaKind schemaKind = UsdSchemaKind::SingleApplyAPI;
    explicit UsdSchemaTestFurAPI(const UsdPrim &prim = UsdPrim()) : UsdAPISchemaBase(prim) {}
    ~UsdSchemaTestFurAPI() override = default;

protected:
    // Gives the base class the same kind at run time, where it only has a virtual call to go by.
    UsdSchemaKind _GetSchemaKind() const override { return schemaKind; }
    // Find only succeeds for a type that was defined, which the registry function below does for
    // the three classes.
    const TfType &_GetTfType() const override { return TfType::Find<UsdSchemaTestFurAPI>(); }
};

// A multiple-apply schema: one prim can carry it several times, told apart by instance name, so
// the constructor has no default for the name.
class UsdSchemaTestClumpAPI : public UsdAPISchemaBase {
public:
    static const UsdSchemaKind schemaKind = UsdSchemaKind::MultipleApplyAPI;
    UsdSchemaTestClumpAPI(const UsdPrim &prim, const TfToken &name) : UsdAPISchemaBase(prim, name) {}
    ~UsdSchemaTestClumpAPI() override = default;
    // Returns bare instance names in applied order; TestClumpAPI:front and TestClumpAPI:back come
    // back as front and back.
    static std::vector<TfToken> GetAll(const UsdPrim &prim) {
        return _GetMultipleApplyInstanceNames(prim, TfType::Find<UsdSchemaTestClumpAPI>());
    }
    TfToken GetName() const { return _GetInstanceName(); }

protected:
    UsdSchemaKind _GetSchemaKind() const override { return schemaKind; }
    const TfType &_GetTfType() const override { return TfType::Find<UsdSchemaTestClumpAPI>(); }
};

// A concrete typed schema: it is matched against the prim's type name and cannot be applied like
// the two API classes.
class UsdSchemaTestFur : public UsdTyped {
public:
    static const UsdSchemaKind schemaKind = UsdSchemaKind::ConcreteTyped;
    explicit UsdSchemaTestFur(const UsdPrim &prim = UsdPrim()) : UsdTyped(prim) {}
    ~UsdSchemaTestFur() override = default;

protected:
    UsdSchemaKind _GetSchemaKind() const override { return schemaKind; }
    const TfType &_GetTfType() const override { return TfType::Find<UsdSchemaTestFur>(); }
};

// The bases given here are repeated in the plugInfo entries the first test writes, so a change of
// base class has to be made in both places.
TF_REGISTRY_FUNCTION(TfType) {
    TfType::Define<UsdSchemaTestFurAPI, TfType::Bases<UsdAPISchemaBase>>();
    TfType::Define<UsdSchemaTestClumpAPI, TfType::Bases<UsdAPISchemaBase>>();
    TfType::Define<UsdSchemaTestFur, TfType::Bases<UsdTyped>>();
}

namespace {

// Builds one member of the Types object. An empty alias or kind leaves its key out entirely, which
// is how the second test makes incomplete entries; with both empty the result holds nothing but
// the bases list.
std::string typeEntry(const std::string &cls, const std::string &base, const std::string &alias,
                      const std::string &kind) {
    std::string s = "\"" + cls + "\": {\"bases\": [\"" + base + "\"]";
    if (!alias.empty())
        s += ", \"alias\": {\"UsdSchemaBase\": \"" + alias + "\"}";
    if (!kind.empty())
        s += ", \"schemaKind\": \"" + kind + "\"";
    return s + "}";
}

// Writes a plugInfo.json for a resource plug-in, which has no library to load, and registers its
// directory. The types argument may hold several entries already joined by commas.
void registerPlugin(const mavotest::TempDir &dir, const std::string &name, const std::string &types) {
    mavotest::writeFile(dir.file("plugInfo.json"), "{\"Plugins\": [{\"Type\": \"resource\", \"Name\": \"" + name +
                                                       "\", \"Info\": {\"Types\": {" + types + "}}}]}");
    // RegisterPlugins returns only the plug-ins that are new, so each call needs a name not used
    // before in this process. A failed ASSERT leaves just this helper, and the calling test
    // carries on.
    ASSERT_EQ(PlugRegistry::GetInstance().RegisterPlugins(dir.path()).size(), 1u);
}

TEST(UsdSchemaTest, AppliedSchemasSingleAndMultipleApply) {
    mavotest::TempDir dir;
    registerPlugin(dir, "usdSchemaTest",
                   typeEntry("UsdSchemaTestFurAPI", "UsdAPISchemaBase", "TestFurAPI", "singleApplyAPI") + "," +
                       typeEntry("UsdSchemaTestClumpAPI", "UsdAPISchemaBase", "TestClumpAPI", "multipleApplyAPI") +
                       "," + typeEntry("UsdSchemaTestFur", "UsdTyped", "TestFur", "concreteTyped"));
    EXPECT_EQ(UsdSchemaRegistry::GetSchemaTypeName<UsdSchemaTestFurAPI>(), TfToken("TestFurAPI"));
    // Here the alias leads back to the C++ type, the reverse of the lookup above.
    EXPECT_EQ(UsdSchemaRegistry::GetTypeFromSchemaTypeName(TfToken("TestFur")), TfType::Find<UsdSchemaTestFur>());
    EXPECT_EQ(UsdSchemaRegistry::GetSchemaKind(TfToken("TestClumpAPI")), UsdSchemaKind::MultipleApplyAPI);
    EXPECT_TRUE(UsdSchemaRegistry::IsConcrete(TfType::Find<UsdSchemaTestFur>()));
    EXPECT_TRUE(UsdSchemaRegistry::IsTyped(TfType::Find<UsdSchemaTestFur>()));
    EXPECT_FALSE(UsdSchemaRegistry::IsTyped(TfType::Find<UsdSchemaTestFurAPI>()));
    // An API schema has a schema type name but no concrete one, so the result is the empty token.
    EXPECT_EQ(UsdSchemaRegistry::GetConcreteSchemaTypeName(TfType::Find<UsdSchemaTestFurAPI>()), TfToken());
    // The split is at the first colon, so an instance name may itself contain colons: a:b stays
    // whole.
    EXPECT_EQ(UsdSchemaRegistry::GetTypeNameAndInstance(TfToken("TestClumpAPI:a:b")),
              std::make_pair(TfToken("TestClumpAPI"), TfToken("a:b")));

    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdPrim prim = stage->DefinePrim(SdfPath("/Fur"), TfToken("TestFur"));
    EXPECT_TRUE(prim.IsA<UsdSchemaTestFur>());
    EXPECT_TRUE(prim.IsA<UsdTyped>());
    // A schema object converts to true only if its prim is compatible with the schema, here
    // through the prim's type name.
    EXPECT_TRUE(UsdSchemaTestFur(prim));
    EXPECT_FALSE(UsdSchemaTestFur(stage->DefinePrim(SdfPath("/Other"), TfToken("NoSuchType")))) << "unregistered type";
    EXPECT_FALSE(UsdSchemaTestFurAPI(prim)) << "not applied yet";

    ASSERT_TRUE(prim.ApplyAPI<UsdSchemaTestFurAPI>());
    ASSERT_TRUE(prim.ApplyAPI<UsdSchemaTestClumpAPI>(TfToken("front")));
    ASSERT_TRUE(prim.ApplyAPI<UsdSchemaTestClumpAPI>(TfToken("back")));
    ASSERT_TRUE(prim.ApplyAPI<UsdSchemaTestFurAPI>()) << "applying twice is a success that changes nothing";
    // Applied schemas are listed in the order of application, and the repeated Fur application has
    // added no second entry.
    EXPECT_EQ(prim.GetAppliedSchemas(),
              (std::vector<TfToken>{TfToken("TestFurAPI"), TfToken("TestClumpAPI:front"), TfToken("TestClumpAPI:back")}));
    EXPECT_TRUE(prim.HasAPI<UsdSchemaTestFurAPI>());
    EXPECT_TRUE(prim.HasAPI<UsdSchemaTestClumpAPI>(TfToken("front")));
    EXPECT_FALSE(prim.HasAPI<UsdSchemaTestClumpAPI>(TfToken("side")));
    EXPECT_TRUE(prim.HasAPI<UsdSchemaTestClumpAPI>(TfToken())) << "any instance";
    EXPECT_TRUE(UsdSchemaTestFurAPI(prim));
    // For a multiple-apply schema the object's validity depends on the instance name too: back was
    // applied, side was not.
    EXPECT_TRUE(UsdSchemaTestClumpAPI(prim, TfToken("back")));
    EXPECT_FALSE(UsdSchemaTestClumpAPI(prim, TfToken("side")));
    EXPECT_EQ(UsdSchemaTestClumpAPI::GetAll(prim), (std::vector<TfToken>{TfToken("front"), TfToken("back")}));

    // A weaker layer's application is removed by a deletion in the stronger session layer.
    stage->SetEditTarget(UsdEditTarget(stage->GetSessionLayer()));
    // The edit target is now the session layer, so the removal is written there and the root layer
    // keeps its own list.
    ASSERT_TRUE(prim.RemoveAPI<UsdSchemaTestClumpAPI>(TfToken("front")));
    EXPECT_EQ(UsdSchemaTestClumpAPI::GetAll(prim), std::vector<TfToken>{TfToken("back")});
    // The root layer's opinion is still present as a list operation, even though the composed
    // result no longer contains front.
    EXPECT_TRUE(stage->GetRootLayer()->GetField(prim.GetPath(), TfToken("apiSchemas")).IsHolding<SdfTokenListOp>());

    // The mark has to be set before the refused calls, as it counts only errors posted after it.
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    // USD's templates refuse these at compile time; the run-time forms behind them refuse them too.
    using usdsim::PrimSchemaAccess;
    EXPECT_FALSE(PrimSchemaAccess::ApplyAPI(prim, TfType::Find<UsdSchemaTestClumpAPI>())) << "multiple-apply needs an instance";
    EXPECT_FALSE(PrimSchemaAccess::ApplyAPI(prim, TfType::Find<UsdSchemaTestFurAPI>(), TfToken("x"))) << "single-apply takes none";
    EXPECT_FALSE(PrimSchemaAccess::ApplyAPI(prim, TfType::Find<UsdSchemaTestFur>())) << "typed schemas are not applied";
    EXPECT_FALSE(prim.ApplyAPI<UsdSchemaTestClumpAPI>(TfToken("bad name")));
    size_t n = 0;
    mark.GetBegin(&n);
    // Four calls were refused and each has posted exactly one error; another refusal added above
    // raises this number.
    EXPECT_EQ(n, 4u);
    // Errors still held when the mark goes away would be reported, so they are cleared here.
    mark.Clear();
}

// Each row registers an API schema type with one piece of its plugInfo entry missing.
TEST(UsdSchemaTest, RemovingTheAliasOrKindFromPlugInfoMakesApplyAPIFail) {
    struct Row {
        const char *cls;
        bool alias, kind;
    };
    // Registered plug-ins and types stay for the life of the process, so each row has a class name
    // of its own.
    for (const Row &r : {Row{"UsdSchemaTestFullAPI", true, true}, Row{"UsdSchemaTestNoAliasAPI", false, true},
                         Row{"UsdSchemaTestNoKindAPI", true, false}}) {
        SCOPED_TRACE(r.cls);
        // The prefix is 13 characters long, so UsdSchemaTestFullAPI becomes FullAPI, which also
        // serves as the alias.
        const std::string name = std::string(r.cls).substr(13);  // drop "UsdSchemaTest"
        mavotest::TempDir dir;
        registerPlugin(dir, r.cls,
                       typeEntry(r.cls, "UsdAPISchemaBase", r.alias ? name : "", r.kind ? "singleApplyAPI" : ""));
        // No C++ class stands behind this name; the type is known from plugInfo alone, so the
        // checks below use the forms that take a TfType instead of the templates.
        const TfType t = PlugRegistry::FindTypeByName(r.cls);
        ASSERT_TRUE(t);
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        const UsdPrim prim = stage->DefinePrim(SdfPath("/P"));
        TfErrorMark mark;
        usdsim::DiagnosticCapture quiet;
        // Only the first row has both pieces, so it alone may succeed and leave the error mark
        // clean.
        const bool ok = r.alias && r.kind;
        EXPECT_EQ(usdsim::PrimSchemaAccess::ApplyAPI(prim, t), ok);
        EXPECT_EQ(usdsim::PrimSchemaAccess::HasAPI(prim, t), ok);
        EXPECT_EQ(mark.IsClean(), ok);
        mark.Clear();
        // Even written by hand, an application the registry cannot name or classify is not reported.
        ASSERT_TRUE(prim.AddAppliedSchema(TfToken(name)));
        // AddAppliedSchema itself succeeds in all three rows; the difference shows only when the
        // list is read back, where the incomplete types are dropped.
        EXPECT_EQ(prim.GetAppliedSchemas().size(), ok ? 1u : 0u);
    }
}

}  // namespace
