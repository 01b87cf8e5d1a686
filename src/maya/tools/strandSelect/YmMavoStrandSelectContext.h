#pragma once
// The strand-select tool's context: a rectangle dragged over a groom adds the strands drawn inside it
// to the fur node's strand selection, or removes them with Ctrl held; each release is one tool command.
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>

#include <vector>

class YMavoStrand;
class YmMavoFurNode;
class YmMavoStrandSelectToolCommand;

class YmMavoStrandSelectContext : public MPxContext {
public:
    static const MString typeName;  ///< "ymMavoStrandSelectContext"
    static const MString TitleString;
    static const MString HelpString;
    static const MString ImageFileName;
    /// The context the context command made last.
    static YmMavoStrandSelectContext* activeContext;

    YmMavoStrandSelectContext();
    ~YmMavoStrandSelectContext() override;

    void toolOnSetup(MEvent& event) override;
    void toolOffCleanup() override {}
    MStatus doPress(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        return doPress(event);
    }
    MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        return doRelease(event);
    }
    MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        return doDrag(event);
    }
    MStatus doPress(MEvent& event) override;
    MStatus doRelease(MEvent& event) override;
    MStatus doDrag(MEvent& event) override;
    MStatus doEnterRegion(MEvent& event) override;
    MStatus doEnterRegion(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        return doEnterRegion(event);
    }
    void getClassName(MString& name) const override;

    /// The strands the fur node's drawer shows inside the rectangle (enabled, within the display density
    /// scale), when it is more than 4 pixels wide and high; `strands` is left empty otherwise. False when the
    /// screen search failed (said to the user).
    static bool getSelectedStrands(short x0, short y0, short x1, short y1, YmMavoFurNode* furNode,
                                   std::vector<YMavoStrand*>& strands);

private:
    YmMavoStrandSelectToolCommand* m_toolCommand = nullptr;
};

class YmMavoStrandSelectContextCommand : public MPxContextCommand {
public:
    static void* creator() { return new YmMavoStrandSelectContextCommand; }
    MPxContext* makeObj() override;
    MStatus appendSyntax() override { return MS::kSuccess; }
    MStatus doEditFlags() override { return MS::kSuccess; }
    MStatus doQueryFlags() override { return MS::kSuccess; }
};
