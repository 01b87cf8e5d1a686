// The outside bake library's stand-in (tests/yusdgeom): a registry function keyed on
// UsdGeomImageable finds its entry by the mangled name and hands it callbacks, which the
// fixture records and the test then calls as the library would.
#include <mavotest/Process.h>
#include <pxr/base/tf/registryManager.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/imageable.h>
#include <pxr/usd/usdGeom/mesh.h>

#include <gtest/gtest.h>

#include "../yusdgeom/YUsdGeomFixture.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <sstream>
#include <string>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

bool testBake(const UsdPrim &prim, const std::vector<UsdTimeCode> &times, const VtDictionary &,
              UsdStagePtr &, std::vector<SdfPath> &outPaths) {
    outPaths.assign(times.size(), prim.GetPath());
    return true;
}
std::vector<UsdAttribute> testAttrs(const UsdPrim &prim) { return prim.GetAttributes(); }
VtDictionary testDefaults() { return VtDictionary{{"asCubic", VtValue(true)}}; }

// The mangled name of the library's entry, found in its dynamic symbols by the demangled name.
std::string entrySymbol(const std::string &library) {
    const mavotest::ProcessResult nm = mavotest::runProcess({"/usr/bin/nm", "-D", "--defined-only", library});
    std::istringstream lines(nm.out);
    for (std::string line; std::getline(lines, line);) {
        const std::string name = line.substr(line.rfind(' ') + 1);
        int status = 0;
        char *d = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
        const bool match = status == 0 && std::string(d).rfind("orvo::YUsdGeomRegisterBakeFunctions(", 0) == 0;
        std::free(d);
        if (match)
            return name;
    }
    return std::string();
}

void *fixture = nullptr;

// What the USD library does on load: find the entry by its mangled name and register.
TF_REGISTRY_FUNCTION(UsdGeomImageable) {
    if (!fixture)
        return;
    using Entry = void (*)(const TfType &, const orvo::YUsdGeomBakeFn &, const orvo::YUsdGeomContributingAttrsFn &,
                           const orvo::YUsdGeomDefaultArgsFn &);
    if (auto entry = reinterpret_cast<Entry>(dlsym(fixture, entrySymbol(MAVO_YUSDGEOM_PATH).c_str())))
        entry(TfType::Find<UsdGeomMesh>(), &testBake, &testAttrs, &testDefaults);
}

TEST(UsdBakeFixtureTest, RegistrationsReachTheFixtureAndItsCallbacksRun) {
    ASSERT_FALSE(entrySymbol(MAVO_YUSDGEOM_PATH).empty()) << "the fixture exports the entry";
    fixture = dlopen(MAVO_YUSDGEOM_PATH, RTLD_LAZY);
    ASSERT_TRUE(fixture) << dlerror();
    auto subscribe = reinterpret_cast<void (*)()>(dlsym(fixture, "yUsdGeomFixtureSubscribe"));
    auto registered = reinterpret_cast<const std::vector<YUsdGeomFixtureRegistration> *(*)()>(
        dlsym(fixture, "yUsdGeomFixtureRegistrations"));
    ASSERT_TRUE(subscribe && registered);
    subscribe();
    const std::vector<YUsdGeomFixtureRegistration> &regs = *registered();
    ASSERT_EQ(regs.size(), 1u) << "the registry function ran once";
    EXPECT_EQ(regs[0].primType, TfType::Find<UsdGeomMesh>());

    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdPrim prim = UsdGeomMesh::Define(stage, SdfPath("/M")).GetPrim();
    prim.CreateAttribute(TfToken("x"), SdfValueTypeNames->Float, false);
    UsdStagePtr target = stage;
    std::vector<SdfPath> out;
    EXPECT_TRUE(regs[0].bake(prim, {UsdTimeCode(1), UsdTimeCode(2)}, VtDictionary(), target, out));
    EXPECT_EQ(out, (std::vector<SdfPath>{SdfPath("/M"), SdfPath("/M")}));
    EXPECT_EQ(regs[0].contributingAttrs(prim).size(), prim.GetAttributes().size());
    EXPECT_EQ(regs[0].defaultArgs().count("asCubic"), 1u);
}

}  // namespace
