#ifndef USDSIM_TEST_RENDER_DELEGATES_H
#define USDSIM_TEST_RENDER_DELEGATES_H

// Test render delegates of the three kinds the system's prim adapters tell apart by the render
// delegate's type name: one whose name holds "HdDravik", one whose name holds "HdSorvane", and one
// of neither. Each answers the material network selector, shader source types and primvar
// filtering it was made with. Host code never includes this.
#include <pxr/base/tf/token.h>
#include <pxr/imaging/hd/renderDelegate.h>

#include <utility>

namespace usdsim {

/// What a test render delegate answers.
struct RenderDelegateSettings {
    PXR_NS::TfToken materialNetworkSelector;
    PXR_NS::TfTokenVector shaderSourceTypes;
    bool primvarFilteringNeeded = false;
};

template <class Tag>
class TestRenderDelegateT : public PXR_NS::HdRenderDelegate {
public:
    explicit TestRenderDelegateT(RenderDelegateSettings settings = Tag::Defaults()) : _settings(std::move(settings)) {}
    PXR_NS::TfToken GetMaterialNetworkSelector() const override { return _settings.materialNetworkSelector; }
    PXR_NS::TfTokenVector GetMaterialRenderContexts() const override { return {_settings.materialNetworkSelector}; }
    PXR_NS::TfTokenVector GetShaderSourceTypes() const override { return _settings.shaderSourceTypes; }
    bool IsPrimvarFilteringNeeded() const override { return _settings.primvarFilteringNeeded; }

private:
    RenderDelegateSettings _settings;
};

struct DravikTag {
    static RenderDelegateSettings Defaults() { return {PXR_NS::TfToken("dravik"), {PXR_NS::TfToken("OSL")}, true}; }
};
struct SorvaneTag {
    static RenderDelegateSettings Defaults() { return {PXR_NS::TfToken("ri"), {PXR_NS::TfToken("OSL")}, false}; }
};
struct PlainTag {
    static RenderDelegateSettings Defaults() {
        return {PXR_NS::TfToken("glslfx"), {PXR_NS::TfToken("glslfx")}, false};
    }
};

/// The names matter: they are what run-time type information reports for these delegates.
class HdDravikRenderDelegate : public TestRenderDelegateT<DravikTag> {
public:
    using TestRenderDelegateT::TestRenderDelegateT;
};
class HdSorvaneRenderDelegate : public TestRenderDelegateT<SorvaneTag> {
public:
    using TestRenderDelegateT::TestRenderDelegateT;
};
class HdPlainTestRenderDelegate : public TestRenderDelegateT<PlainTag> {
public:
    using TestRenderDelegateT::TestRenderDelegateT;
};

}  // namespace usdsim

#endif
