#pragma once
// The pelt locator: points spread evenly over a mesh by particle repulsion, laid out on the mesh
// as it was at creation (meshRef) and carried by the live mesh (mesh). It publishes the points as
// positions, texture coordinates and a mesh of one card per point, draws them in both viewports
// and offers a RenderMan exporter a creator of its RIB generator.

#include <maya/MApiNamespace.h>
#include <maya/MBoundingBox.h>
#include <maya/MColor.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MUserData.h>

#include "pelt/Ypelt.h"
#include "pelt/maya/YmapAttr.h"

class ymsPeltRibGen;

class ymPeltNode : public MPxLocatorNode {
public:
    ymPeltNode();
    ~ymPeltNode() override;

    void postConstructor() override;
    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;
    bool isBounded() const override;
    MBoundingBox boundingBox() const override;

    virtual void SetPeltRibGen(ymsPeltRibGen* g) { peltRibGen = g; }
    virtual ymsPeltRibGen* GetPeltRibGen() { return peltRibGen; }
    virtual Ypelt* GetPelt() { return &pelt; }
    virtual MString GetNodeName();

    /// Brings the pelt up to date (reads computePelt) and reads drawPoints.
    void checkAndUpdatePeltNode(bool& drawPoints);

    static void* creator();
    static MStatus initialize();
    /// The creator whose address ribGenFunc carries: a new generator for the shape at `path` when
    /// its ribGenOn is set, else null. The caller owns the generator.
    static ymsPeltRibGen* ymsRibGenCreate(const MDagPath& path);

    static MTypeId id;

    static MObject m_drawPoints;
    static MObject m_perVertex;
    static MObject m_inPoints;
    static MObject m_inIter;
    static MObject m_inSeed;
    static MObject m_inBuckets;
    static MObject m_inKmove;
    static MObject m_inKden;
    static MObject m_inBaldTol;
    static MObject m_inIgnoreTol;
    static MObject m_inMeshSize;
    static MObject m_inUVSize;
    static MObject m_mapPrefix;
    static MObject m_minU;
    static MObject m_minV;
    static MObject m_minUV;
    static MObject m_maxU;
    static MObject m_maxV;
    static MObject m_maxUV;
    static MObject m_ymsRibGenOn;
    static MObject m_ymsRibGenFunc;
    static MObject m_ymsRibGenCheck;
    static MObject m_calcAttrs;
    static MObject m_calcMaps;
    static MObject m_calcMeshS0;
    static MObject m_calcMeshR0;
    static MObject m_calcBounds;
    static MObject m_calcPelt;
    static MObject m_calcPeltRib;
    static MObject m_inMesh;
    static MObject m_inRefMesh;
    static MObject m_outMesh;
    static MObject m_outPosX;
    static MObject m_outPosY;
    static MObject m_outPosZ;
    static MObject m_outPos;
    static MObject m_outU;
    static MObject m_outV;
    static MObject m_outUVs;

    static YmapAttr m_inDensity;
    static YmapAttr m_inBaldness;
    static YmapAttr m_inIgnore;

private:
    // Reads the stages the points depend on, so that Maya runs the dirty ones first.
    void pullStages(MDataBlock& block);
    // Ypelt::Build, with a refusal shown once per distinct reason.
    void build();
    MStatus computeMeshS0(MDataBlock& block);
    void computeMeshR0(MDataBlock& block);
    MStatus computeCards(MDataBlock& block);
    bool readBool(const MObject& attr) const;

    Ypelt pelt;
    MBoundingBox bbox;
    ymsPeltRibGen* peltRibGen = nullptr;
    MString currentMapPrefix;
    std::string lastError;
};

/// What the Viewport 2.0 override prepares for one draw.
class PeltDrawUserData : public MUserData {
public:
    PeltDrawUserData() : MUserData(false) {}
    bool drawPoints = false;
    ymPeltNode* peltNode = nullptr;
    MColor color;
};

class ymPeltNodeDrawOverride : public MHWRender::MPxDrawOverride {
public:
    static MHWRender::MPxDrawOverride* creator(const MObject& obj);
    ~ymPeltNodeDrawOverride() override;
    MUserData* prepareForDraw(const MDagPath& objPath, const MDagPath& cameraPath,
                              const MHWRender::MFrameContext& frameContext, MUserData* oldData) override;
    static void draw(const MHWRender::MDrawContext& context, const MUserData* data);

private:
    explicit ymPeltNodeDrawOverride(const MObject& obj);
};
