// The draw callback is Maya's to call: a draw override has no hook of its own to take it over.
#include <maya/MPxDrawOverride.h>

class HookOverride : public MHWRender::MPxDrawOverride {
public:
    explicit HookOverride(const MObject& obj) : MPxDrawOverride(obj, nullptr) {}
    MUserData* prepareForDraw(const MDagPath&, const MDagPath&, const MHWRender::MFrameContext&,
                              MUserData* oldData) override {
        return oldData;
    }
#ifdef MAVO_EXPECT_REJECT
    void invokeTheCallback(MHWRender::MDrawContext&, MUserData*) override {}
#endif
};

MHWRender::MPxDrawOverride* create(const MObject& obj) {
    return new HookOverride(obj);
}
