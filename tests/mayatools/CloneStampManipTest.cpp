// The clone-stamp source marker drawn in a frame: a dashed ring about its position when visible, nothing
// otherwise. A context of this test creates it as the clone-stamp tool does (the stroke fixture registers
// the manipulator).
#include "StrokeSupport.h"

#include <maya/MPxContextCommand.h>

#include <algorithm>

#include "cloneStamp/YmMavoCloneStampManip.h"

namespace tooltest {
namespace {

class MarkerContext : public MPxContext {
public:
    void toolOnSetup(MEvent&) override {
        MStatus status;
        manip = static_cast<YmMavoCloneStampManip*>(
            MPxManipContainer::newManipulator(YmMavoCloneStampManip::typeName, node, &status));
        if (manip) addManipulator(node);
    }
    void toolOffCleanup() override {
        deleteManipulators();
        manip = nullptr;
    }
    YmMavoCloneStampManip* manip = nullptr;
    MObject node;
};

class MarkerContextCommand : public MPxContextCommand {
public:
    static void* creator() { return new MarkerContextCommand; }
    MPxContext* makeObj() override { return new MarkerContext; }
};

class CloneStampManipTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        ASSERT_TRUE(mayasim::registerContextCommand("cloneMarkerContext", MarkerContextCommand::creator,
                                                    "cloneMarkerTool", YmMavoSmoothToolCommand::creator));
    }
    std::vector<std::string> frameCalls() {
        mayasim::Image image;
        mayasim::FrameStats stats;
        EXPECT_TRUE(mayasim::renderView(0, image, &stats));
        return stats.uiCalls;
    }
};

TEST_F(CloneStampManipTest, ARingAboutTheSourceWhileVisible) {
    ASSERT_TRUE(mayasim::executeMel("cloneMarkerContext marker1; setToolTo marker1"));
    ASSERT_TRUE(mayasim::movePointer({60, 60}));
    auto* context = static_cast<MarkerContext*>(mayasim::findContext("marker1"));
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->manip, nullptr);
    auto has = [](const std::vector<std::string>& calls, const char* call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    };
    EXPECT_FALSE(has(frameCalls(), "circle")) << "hidden at first";
    YmMavoCloneStampManip& manip = *context->manip;
    ASSERT_TRUE(manip.setPosition(MPoint(0.5, 0.5, 0.0)));
    ASSERT_TRUE(manip.setNormal(MVector(0.0, 0.0, 1.0)));
    ASSERT_TRUE(manip.setRadius(0.2f));
    ASSERT_TRUE(manip.setVisible(true));
    EXPECT_TRUE(has(frameCalls(), "circle"));
    ASSERT_TRUE(manip.setRadius(0.0f));
    EXPECT_TRUE(has(frameCalls(), "circle")) << "a ring of radius 0 collapses onto the position";
    EXPECT_EQ(manip.radius(), 0.0f);
    EXPECT_EQ(manip.position(), MPoint(0.5, 0.5, 0.0));
    ASSERT_TRUE(manip.setVisible(false));
    EXPECT_FALSE(has(frameCalls(), "circle"));
}

}  // namespace
}  // namespace tooltest
