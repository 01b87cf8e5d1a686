#pragma once

// The trim tool's context: a line drawn across strands in the view cuts them where they first cross, from
// the root, the plane the line sweeps from the camera. A middle-button drag is one straight line cut at the
// release; any other button draws freehand and every move cuts along its short line.

#include <maya/M3dView.h>
#include <maya/MObjectArray.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>

#include <orvo/Yvec3.h>

#include <cstdint>
#include <map>
#include <vector>

#include "YmContextOptions.h"
#include "YmMavoToolContextCommand.h"

class YMavoFur;
class YMavoStrand;
class YmMavoFurNode;
class YmMavoTrimManip;

namespace YmMavoTrimContext_NS {

inline constexpr const char* YmContextName = "YmMavoTrimContext";

void resetAction(MPxContext* context);

YM_CONTEXT_OPTION(Boolean, backFaceCull, "-bfc", "-backFaceCull", true, nullptr)
YM_CONTEXT_OPTION(Boolean, showTrim, "-sht", "-showTrim", true, nullptr)
YM_CONTEXT_ACTION(reset, "-rs", "-reset", resetAction)

class Options : public YmContextOptionsManager,
                public Option_backFaceCull,
                public Option_showTrim,
                public Option_reset {
public:
    Options() {
        YM_CONTEXT_REGISTER(backFaceCull)
        YM_CONTEXT_REGISTER(showTrim)
        YM_CONTEXT_REGISTER(reset)
    }
};

}  // namespace YmMavoTrimContext_NS

class YmMavoTrimContext : public MPxContext {
public:
    YmMavoTrimContext();
    ~YmMavoTrimContext() override;

    void toolOnSetup(MEvent& event) override;
    void toolOffCleanup() override;
    MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                    const MHWRender::MFrameContext& context) override;
    MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                      const MHWRender::MFrameContext& context) override;
    MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                   const MHWRender::MFrameContext& context) override;
    MStatus doPress(MEvent& event) override;
    MStatus doRelease(MEvent& event) override;
    MStatus doDrag(MEvent& event) override;
    MStatus doEnterRegion(MEvent& event) override;
    void getClassName(MString& name) const override;

    /// The first object becomes the target when it is a fur node.
    void setObjects(const MObjectArray& objects);
    /// Cuts the strands along the line from (startX, startY) to (endX, endY). False, cutting nothing, when
    /// the screen search failed (said to the user): the stroke then cuts no more.
    bool trim();
    /// The same cut among `candidates`, the strands the screen search finds in the line's rectangle (a strand
    /// listed twice is cut once, at its first listing). The plane tests, the undo copies and the length fits
    /// run on OpenMP workers; the host's pixel of each crossing is asked on the calling thread, in order.
    void trim(const std::vector<YMavoStrand*>& candidates);

    static void resetAction(MPxContext* context);
    static constexpr const char* kCommandSource = "src/maya/tools/trim/YmMavoTrimContextCommand";
    static MStatus _appendSyntax(MSyntax& syntax);
    MStatus _doEditFlags(MArgParser& parser) { return m_options.doEditFlags(parser); }
    MStatus _doQueryFlags(MArgParser& parser, MPxContextCommand& command) {
        return m_options.doQueryFlags(parser, command);
    }

    YmMavoTrimContext_NS::Options& options() { return m_options; }
    YmMavoTrimManip* manipulator() const { return m_trimManip; }

    short startX = 0, startY = 0, lastX = 0, lastY = 0, endX = 0, endY = 0;

private:
    MStatus pressImpl(MEvent& event);
    MStatus dragImpl(MEvent& event);
    MStatus releaseImpl(MEvent& event);

    YmMavoTrimContext_NS::Options m_options;
    YmMavoTrimManip* m_trimManip = nullptr;
    MObject m_manipObject;
    M3dView m_view;
    MObject m_target;
    // A screen search of this stroke failed: the stroke's cuts are put back at its release and leave no step.
    bool m_searchFailed = false;
    YmMavoFurNode* m_furNode = nullptr;
    YMavoFur* m_fur = nullptr;
    std::map<std::uint64_t, std::uint64_t> m_savedStrands;
    std::vector<Yvec3<float>> m_savedPositions;
    // One flag per strand index while a cut runs: the candidates already taken.
    std::vector<unsigned char> m_listed;
};

class YmMavoTrimContextCommand : public YmMavoToolContextCommand<YmMavoTrimContext> {
public:
    static void* creator() { return new YmMavoTrimContextCommand; }
};
