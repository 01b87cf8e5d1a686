// Paint meshes and the growth mesh feed painted per-strand values to the node through attributes named
// like the strand attributes, one value per mesh vertex, connected mesh to node. This file sets those
// connections up and takes them down, and moves the painted values into the strands.
#include "YmMavoFurNode.h"

#include "YMavoMsg.h"
#include "YMavoStrandAttributes.h"
#include "YmMavoPaintUtils.h"

#include <maya/MFnDependencyNode.h>

MStatus YmMavoFurNode::setupPaintMeshConnections(MObject paintMesh, MDGModifier& modifier,
                                                 const std::set<std::string>& attributeNames) {
    // Nothing is connected unless both maps could be made.
    const MStatus status = YmMavoPaintUtils::ComputeMeshVertexToStrandArrays(mFur, paintMesh, &mPaintStrandVertices,
                                                                             &mPaintVertexStrands);
    if (!status) return status;
    return YmMavoPaintUtils::SetupPaintableAttrConnections(thisMObject(), paintMesh, mPaintVertexStrands, &modifier,
                                                           attributeNames);
}

MStatus YmMavoFurNode::deletePaintMeshConnections(MDGModifier& modifier, MSelectionList* affected) {
    mPaintStrandVertices.clear();
    mPaintVertexStrands.clear();
    return YmMavoPaintUtils::DeletePaintableAttrConnections(thisMObject(), modifier, affected);
}

MStatus YmMavoFurNode::setupSkinMeshConnections(MDGModifier& modifier, const std::set<std::string>& attributeNames) {
    const MObject mesh = surfaceMeshShape();
    const MStatus status = YmMavoPaintUtils::ComputeMeshVertexToStrandArrays(mFur, mesh, nullptr, &mSkinVertexStrands);
    if (!status) return status;
    return YmMavoPaintUtils::SetupPaintableAttrConnections(thisMObject(), mesh, mSkinVertexStrands, &modifier,
                                                           attributeNames);
}

MStatus YmMavoFurNode::deleteSkinMeshConnections(MDGModifier& modifier) {
    mSkinVertexStrands.clear();
    return YmMavoPaintUtils::DeletePaintableAttrConnections(thisMObject(), modifier, nullptr);
}

MStatus YmMavoFurNode::UpdateDirtyStrandAttributes(MDataBlock& block, std::vector<unsigned int>& strandToVertex) {
    YMavoFur& groom = *fur(false);
    for (YMavoStrandAttributes::AttributeInterface* attribute : groom.attributes().attributes()) {
        const unsigned int flags = attribute->flags();
        if (!(flags & YMavoStrandAttributes::Paintable)) continue;
        if (!(flags & YMavoStrandAttributes::PaintDirty) && !mPaintUpdateAll) continue;
        // An attribute without a connection has nothing to bring; that is no failure of the update.
        YmMavoPaintUtils::UpdateStrandAttrFromConnection(*attribute, groom, thisMObject(), block, strandToVertex);
        attribute->setFlags(attribute->flags() & ~static_cast<unsigned int>(YMavoStrandAttributes::PaintDirty));
    }
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_updateFromPaintMeshes(const MPlug& plug, MDataBlock& block) {
    yMavoMsg << yMavoDebug << "YmMavoFurNode::compute(ca_updateFromPaintMeshes)" << std::endl;
    YMavoFur& groom = *fur(false);
    groom.startUpdatingStrands();
    const YMavoStrandAttributes::AttributeInterface* density = groom.attributes().densityScaleAttr();
    const bool densityWasPainted = density && (density->flags() & YMavoStrandAttributes::PaintDirty);
    UpdateDirtyStrandAttributes(block, mPaintStrandVertices);
    mPaintUpdateAll = false;
    // Painting density switches strands on and off.
    if (densityWasPainted) groom.setStrandsRootEnabledFlagsByDensityScale();
    groom.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::ColoursChanged);
    block.setClean(plug);
    return MStatus::kSuccess;
}

void YmMavoFurNode::repaintNewStrands() {
    mPaintStrandVertices.clear();
    const MFnDependencyNode fn(thisMObject());
    for (YMavoStrandAttributes::AttributeInterface* attribute : mFur.attributes().attributes()) {
        if (!(attribute->flags() & YMavoStrandAttributes::Paintable)) continue;
        const MString name(attribute->name().c_str());
        if (!fn.hasAttribute(name) || !fn.findPlug(name, true).isConnected()) continue;
        attribute->setFlags(attribute->flags() | YMavoStrandAttributes::PaintDirty);
    }
}
