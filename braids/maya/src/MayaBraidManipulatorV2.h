#pragma once
// `ymBraidCurveManip`: edits in the viewport the radius samples (radius mode) or the normal samples
// (normal mode) that one braid curve carries. Every sample shows a drag widget (slides it along the
// curve), a value widget (a radius bar or a normal ring) and a close widget (deletes it); every gap
// between the curve's ends and its samples shows a creator widget (inserts one). Drags write the
// curve's sample attributes live; each gesture is committed as one MEL `setAttr` string, one undo
// step back to the samples of the press.
#include <memory>

#include <maya/MApiNamespace.h>
#include <maya/MDoubleArray.h>
#include <maya/MPxManipulatorNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MVectorArray.h>

class MayaBraidCurveManip : public MPxManipulatorNode {
public:
    MayaBraidCurveManip();
    ~MayaBraidCurveManip() override;

    static void* creator();
    static MStatus initialize();
    static MTypeId getTypeId();

    void postConstructor() override;
    MStatus connectToDependNode(const MObject& node) override;
    void preDrawUI(const M3dView& view) override;
    void drawUI(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frameContext) const override;
    /// The legacy viewport's drawing, also its selection pass.
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style, M3dView::DisplayStatus status) override;
    MStatus doPress(M3dView& view) override;
    MStatus doDrag(M3dView& view) override;
    MStatus doRelease(M3dView& view) override;
    MStatus doMove(M3dView& view, bool& refresh) override;

    /// 1 radius mode, 0 normal mode; any other value shows no value widgets and edits nothing.
    void setMode(int mode);
    void setWidgetScale(float scale);
    int getMode() const;
    float getWidgetScale() const;

    MStatus connectCurrentNode();
    MStatus disconnectCurrentNode();
    /// Samples the attached curve again (its shape and transform as they are now).
    MStatus initializeWithCurrentNode();

    /// Selection names [first, end) that the last draw gave each widget kind.
    enum WidgetKind { kCreatorWidget, kCloseWidget, kDragWidget, kRadiusWidget, kNormalWidget };
    void getNames(WidgetKind kind, unsigned& first, unsigned& end) const;

    /// The MEL that commits a gesture: "setAttr" of the parameters (when given) and of the values of
    /// the curve at `curvePath`, each plug name quoted.
    static MString RadiusSetAttrText(const MString& curvePath, const MDoubleArray* params, const MDoubleArray& radii);
    static MString NormalSetAttrText(const MString& curvePath, const MDoubleArray* params,
                                     const MVectorArray& normals);

    static const MTypeId s_nodeTypeId;
    static MObject s_outDummyAttr;

    struct Internals;

private:
    std::unique_ptr<Internals> m_internals;
};
