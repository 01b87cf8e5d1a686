// A draw override may take over how its draw callback is run, but only the viewport calls that hook: it is
// protected, so other code cannot draw an object outside a frame through it.
#include <maya/MPxDrawOverride.h>

class HookOverride : public MHWRender::MPxDrawOverride {
public:
    explicit HookOverride(const MObject& obj) : MPxDrawOverride(obj, nullptr) {}
    MUserData* prepareForDraw(const MDagPath&, const MDagPath&, const MHWRender::MFrameContext&,
                              MUserData* oldData) override {
        return oldData;
    }

protected:
    void invokeTheCallback(MHWRender::MDrawContext& context, MUserData* data) override {
        MPxDrawOverride::invokeTheCallback(context, data);
    }
};

MHWRender::MPxDrawOverride* create(const MObject& obj) {
    return new HookOverride(obj);
}

#ifdef MAVO_EXPECT_REJECT
void drawOutsideAFrame(MHWRender::MPxDrawOverride& o, MHWRender::MDrawContext& context) {
    o.invokeTheCallback(context, nullptr);
}
#endif
