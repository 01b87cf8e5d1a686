#pragma once
// The field node: solves a smooth tangent vector field over a proxy mesh, steered by the guide
// curves of its field curve nodes, and grooms the strands of the fur node its furChanged feeds along
// that field. The fur is looked up through that connection at every use and never kept, so a fur
// node deleted or disconnected leaves nothing dangling; strand data is keyed by strand index.

#include "YMavoFieldGroom.h"
#include <field/YTVF.h>

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MPointArray.h>
#include <maya/MVector.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MVectorArray.h>

#include <cstdint>
#include <string>
#include <vector>

class YMavoFur;
class FieldDrawUserData;

// A wisp guide curve the field steers: where it starts, the proxy's normal and the field's tangent there.
struct YmMavoFieldWispGuildCurve {
    YmMavoFieldWispGuildCurve() = default;
    YmMavoFieldWispGuildCurve(const MVector& root, const MVector& normal, const MVector& tangent, const MObject& shape)
        : curveRoot(root), meshNormal(normal), fieldTangent(tangent), curve(shape) {}
    MVector curveRoot{0.0, 0.0, 0.0};
    MVector meshNormal{0.0, 0.0, 0.0};
    MVector fieldTangent{0.0, 0.0, 0.0};
    MObject curve;
};

class YmMavoFieldNode : public MPxLocatorNode {
public:
    static const MString typeName;
    static const MTypeId id;
    static const MString drawClassification;

    static MObject ia_origInputMesh, ca_vertexNormalVector, ca_vertexTangentVector, ia_justSolved, ia_regenerate,
        ia_inputMesh, ia_sourceArray, ia_curveArray, ia_solve, ia_clear, ia_subdivideMesh, ia_fieldAngle,
        ia_boundaryStrenth, ia_bendStart, ia_bendEnd, ia_bendAngle, ia_follicleAngle, ia_follicleAngleMin,
        ia_follicleAngleMax, ia_randomFollicleAngle, ia_randomFollicleAngleRange, ia_strandLength, ia_followTangent,
        ia_display, ia_displayTrace, oa_output, ia_wavyControl, ia_waveStart, ia_alongNormal,
        ia_randomizeWaveLength, ia_randomizeAmplitude, ia_waveLengthMin, ia_waveLengthMax, ia_amplitudeMin,
        ia_amplitudeMax, ia_randomizeOffset, ia_waveOffsetMin, ia_waveOffsetMax, ia_mirror, ia_helixRotate,
        ia_randomizeRotate, ia_helixRotateAngleMin, ia_helixRotateAngleMax, ia_fieldWaveMode, ia_faceArea,
        ia_paintedFollicleAngle, ia_paintedWaveLength, ia_paintedAmplitude, ia_paintedHelixDirection,
        ia_paintedNormalRotation, ia_paintedNormalFlowRotation, ia_paintedSelfRotation,
        ia_paintedWaveLengthRangeMap, ia_paintedStrandLengthMap, ia_useStrandLengthMap, ia_strandIndex,
        ia_strandTangent, ia_strandIndexTangentMap, ia_normalRotate, ia_randomizeNormalRotate, ia_normalRotateMin,
        ia_normalRotateMax, ia_selfRotation, ia_randomizeSelfRotation, ia_selfRotationMin, ia_selfRotationMax,
        ia_useFollicleAngleMap, ia_useWaveLengthMinMap, ia_useAmplitudeMap, ia_useHelixDirectionMap,
        ia_useNormalRotationMap, ia_useSelfRotationMap, ia_useNormalFlowRotationMap, ia_normalFlowRotation,
        ia_randomNormalFlowRotation, ia_normalFlowRotationMin, ia_normalFlowRotationMax, ia_set, ia_color,
        ia_curveSet, ca_fieldChanged, oa_wispChanged, ca_curveChanged, ca_furChanged, ia_wispPositions,
        oa_wispCurves;

    YmMavoFieldNode() = default;
    // Deletes the compiled trace when the GL context it was made in is current; forgets it otherwise.
    ~YmMavoFieldNode() override;

    static void* creator();
    static MStatus initialize();

    MStatus compute(const MPlug& plug, MDataBlock& data) override;
    MStatus connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSrc) override;
    MStatus shouldSave(const MPlug& plug, bool& isSaving) override;
    bool isBounded() const override { return false; }

    // Legacy viewport drawing: brings the outputs up to date, then the field, the trace and the wisps.
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;
    // Reads the outputs that drawing brings up to date (their values are not used).
    void pullDrawnOutputs();
    // Green lines from each proxy vertex along half its field tangent, in the current GL context.
    void renderTangents() const;
    // The trace from the node's current tangent and normal outputs and its source mesh; each failing
    // read is reported and the trace draws what all three hold.
    void displayTriangleFlow();
    // Draws the trace of `data` through a display list of the current GL context, compiled again only
    // for a new preparation or in a context other than the one that made it.
    void callTraceList(const FieldDrawUserData& data);
    // Copies of the trace arrays: tangents and normals from the outputs, positions of the source mesh in
    // its own space; false (reported) for each that cannot be read.
    bool readTraceArrays(MVectorArray& tangents, MVectorArray& normals, MPointArray& points) const;
    const MVectorArray& wispPositions() const { return m_wispPositions; }
    const MObject& sourceMesh() const { return m_sourceMesh; }
    bool wispDensitiesConnected() const;
    // The display list holding the compiled trace (0 while there is none).
    unsigned traceList() const { return m_traceList; }

    // The solve the harmonic-solver command runs: proxy mesh, system, guide-curve constraints, field.
    MStatus solveTangentVectorFields();
    // Returns the strands to straight and forgets their directions; the solved field stays.
    MStatus clearFields();
    // Sets up and solves on the current proxy mesh (the mesh-only mode).
    MStatus generateFieldWithoutFur();

    // The groom of the fur node that furChanged feeds, looked up now; null without one.
    YMavoFur* findFurByConnection();
    bool fieldSolved() const { return m_fieldSolved; }
    bool proxyMeshReady() const { return m_proxyMeshReady; }
    const YMavoTVF::TVF& tangentField() const { return m_tangentField; }
    const YMavoFieldGroom::Directions& strandTangentMap() const { return m_strandTangentMap; }
    const YMavoFieldGroom::Groomer& groomer() const { return m_groomer; }

    // Wisp guide curves: found once through wispCurves after a solve, then re-laid straight from
    // their first control point along the proxy's normal, tilted toward the field.
    MStatus updateGuideCurves();
    void setWispCurveLength(double length);
    void setWispCurveFollicalAngle(double angleDegrees);
    unsigned buildGuideCurves(const MVectorArray& positions, const MVectorArray& normals, const MVectorArray& tangents,
                              const MObjectArray& curves);
    const std::vector<YmMavoFieldWispGuildCurve>& wispGuideCurves() const { return m_wispGuideCurves; }
    // The wisp positions the node last took from wispDensities, each with the proxy's normal and the
    // field's tangent at its nearest proxy point; nothing without a proxy.
    void getWispPositionsAndNormals(MVectorArray& positions, MVectorArray& normals, MVectorArray& tangents) const;
    // A triangulated duplicate of the proxy mesh in the scene, under a copy of its transform and without
    // construction history: its transform and mesh shape. Failure when no mesh is connected.
    MStatus buildTempTriangulizedMesh(MObject& transform, MDagPath& path);

    // The strand directions kept with the scene in strandIndexTangentMap, and read back: indices past
    // the fur's strands, or repeated, add nothing.
    MStatus writeStrandTangentMap();
    MStatus readStrandTangentMap();

    // Fills a triangle mesh from a Maya mesh object: positions in world space when the object has a
    // DAG path, its own space otherwise; false (mesh emptied, why filled) when it cannot be read.
    static bool convertFromMayaMesh(YMavoMesh::Mesh& mesh, const MObject& meshObject, std::string& why);

private:
    MStatus getConnectedMesh();
    MStatus generateProxyMesh();
    MStatus generateProxyFromOriginalMesh();
    MStatus updateConstraintsAndSolveTangents();
    MStatus updateVertexTangentArray(MDataBlock& data);
    void updateArtisanMaps(MDataBlock& data, YMavoFur& fur);
    void copySettings(MDataBlock& data);
    MStatus groomByTangentField(MDataBlock& data, YMavoFur& fur);
    void getStrandVectorMapFromSolvedProxyMesh(YMavoFieldGroom::Directions& map, const YMavoFur& fur) const;
    bool furChangedConnected() const;
    void warnAll(const std::vector<std::string>& warnings) const;

    MDagPath m_connectedMeshPath;
    YMavoTVF::TVF m_tangentField;
    bool m_proxyMeshReady = false;
    bool m_fieldSolved = false;
    bool m_systemReady = false;
    double m_solvedFurDensity = 10.0;
    YMavoFieldGroom::Groomer m_groomer;
    YMavoFieldGroom::Directions m_strandTangentMap;
    MVectorArray m_wispPositions;
    MObject m_sourceMesh;
    std::vector<YmMavoFieldWispGuildCurve> m_wispGuideCurves;
    // The compiled trace: its GL context, the label that tells it from a list of a context made anew at the
    // same handle, and the preparation it shows.
    unsigned m_traceList = 0;
    const void* m_traceListContext = nullptr;
    std::string m_traceListLabel;
    std::uint64_t m_traceListSerial = 0;
};
