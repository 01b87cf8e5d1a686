// The built-in DAG node types beyond the bases: world, transform, the geometry shapes (mesh, NURBS curve
// and surface), camera, lights, and the set types of shading. Attribute lists follow Maya 2022's order as
// far as the plug-ins read them; the display and render tables are complete by short name.
#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnUnitAttribute.h>

#include "detail/BuiltinAttributes.h"
#include "detail/Dag.h"
#include "detail/DagCompute.h"
#include "detail/NodeRegistry.h"

namespace MayaInternal {

namespace {

using namespace builtin;
using N = MFnNumericData;

// A double triple whose children are distances or angles (translate, rotate).
AttrPtr unitTriple(const char* ln, const char* sn, int unitType, std::initializer_list<const char*> childLong,
                   std::initializer_list<const char*> childShort, double def, bool keyableChildren) {
    AttrPtr a = triple(ln, sn, N::k3Double, childLong, childShort, def);
    for (const AttrPtr& c : a->children) {
        c->kind = AttrKind::Unit;
        c->unitType = unitType;
        c->keyable = keyableChildren;
    }
    return a;
}

void addAll(NodeRegistry& r, NodeType& type, std::initializer_list<AttrPtr> attrs) {
    for (const AttrPtr& a : attrs) r.addOwn(type, a);
}

Flags arrayOutput() {
    return arrayOf(output());
}

Flags noStore() {
    Flags f;
    f.storable = false;
    return f;
}

void declare(NodeType& type, std::initializer_list<const char*> sources,
             std::initializer_list<const char*> targets, const NodeRegistry& r) {
    auto find = [&](const char* name) {
        for (const AttrPtr& a : type.allAttributes())
            if (a->longName == name) return a.get();
        (void)r;
        return static_cast<Attribute*>(nullptr);
    };
    for (const char* s : sources)
        for (const char* t : targets) {
            Attribute* a = find(s);
            Attribute* b = find(t);
            if (a && b) type.affects.emplace_back(a, b);
        }
}

void registerTransform(NodeRegistry& r) {
    NodeTypePtr t = r.addBuiltinType("transform", fourCC("XFRM"), "dagNode", MFn::kTransform, false);
    addAll(
        r, *t,
        {unitTriple("translate", "t", MFnUnitAttribute::kDistance, {"translateX", "translateY", "translateZ"},
                    {"tx", "ty", "tz"}, 0, true),
         unitTriple("rotate", "r", MFnUnitAttribute::kAngle, {"rotateX", "rotateY", "rotateZ"},
                    {"rx", "ry", "rz"}, 0, true),
         enumeration("rotateOrder", "ro", 0, {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"}),
         triple("scale", "s", N::k3Double, {"scaleX", "scaleY", "scaleZ"}, {"sx", "sy", "sz"}, 1),
         triple("shear", "sh", N::k3Double, {"shearXY", "shearXZ", "shearYZ"}, {"shxy", "shxz", "shyz"}, 0),
         unitTriple("rotatePivot", "rp", MFnUnitAttribute::kDistance,
                    {"rotatePivotX", "rotatePivotY", "rotatePivotZ"}, {"rpx", "rpy", "rpz"}, 0, false),
         unitTriple("rotatePivotTranslate", "rpt", MFnUnitAttribute::kDistance,
                    {"rotatePivotTranslateX", "rotatePivotTranslateY", "rotatePivotTranslateZ"},
                    {"rptx", "rpty", "rptz"}, 0, false),
         unitTriple("scalePivot", "sp", MFnUnitAttribute::kDistance,
                    {"scalePivotX", "scalePivotY", "scalePivotZ"}, {"spx", "spy", "spz"}, 0, false),
         unitTriple("scalePivotTranslate", "spt", MFnUnitAttribute::kDistance,
                    {"scalePivotTranslateX", "scalePivotTranslateY", "scalePivotTranslateZ"},
                    {"sptx", "spty", "sptz"}, 0, false),
         unitTriple("rotateAxis", "ra", MFnUnitAttribute::kAngle,
                    {"rotateAxisX", "rotateAxisY", "rotateAxisZ"}, {"rax", "ray", "raz"}, 0, false),
         triple("transMinusRotatePivot", "tmrp", N::k3Double,
                {"transMinusRotatePivotX", "transMinusRotatePivotY", "transMinusRotatePivotZ"},
                {"tmrx", "tmry", "tmrz"}, 0, hiddenOutput()),
         triple("minTransLimit", "mtl", N::k3Double, {"minTransXLimit", "minTransYLimit", "minTransZLimit"},
                {"mtxl", "mtyl", "mtzl"}, -1),
         triple("maxTransLimit", "xtl", N::k3Double, {"maxTransXLimit", "maxTransYLimit", "maxTransZLimit"},
                {"xtxl", "xtyl", "xtzl"}, 1),
         boolean("minTransXLimitEnable", "mtxe", false),
         boolean("minTransYLimitEnable", "mtye", false),
         boolean("minTransZLimitEnable", "mtze", false),
         boolean("maxTransXLimitEnable", "xtxe", false),
         boolean("maxTransYLimitEnable", "xtye", false),
         boolean("maxTransZLimitEnable", "xtze", false),
         triple("minRotLimit", "mrl", N::k3Double, {"minRotXLimit", "minRotYLimit", "minRotZLimit"},
                {"mrxl", "mryl", "mrzl"}, -6.2831853071795862),
         triple("maxRotLimit", "xrl", N::k3Double, {"maxRotXLimit", "maxRotYLimit", "maxRotZLimit"},
                {"xrxl", "xryl", "xrzl"}, 6.2831853071795862),
         boolean("minRotXLimitEnable", "mrxe", false),
         boolean("minRotYLimitEnable", "mrye", false),
         boolean("minRotZLimitEnable", "mrze", false),
         boolean("maxRotXLimitEnable", "xrxe", false),
         boolean("maxRotYLimitEnable", "xrye", false),
         boolean("maxRotZLimitEnable", "xrze", false),
         triple("minScaleLimit", "msl", N::k3Double, {"minScaleXLimit", "minScaleYLimit", "minScaleZLimit"},
                {"msxl", "msyl", "mszl"}, -1),
         triple("maxScaleLimit", "xsl", N::k3Double, {"maxScaleXLimit", "maxScaleYLimit", "maxScaleZLimit"},
                {"xsxl", "xsyl", "xszl"}, 1),
         boolean("minScaleXLimitEnable", "msxe", false),
         boolean("minScaleYLimitEnable", "msye", false),
         boolean("minScaleZLimitEnable", "msze", false),
         boolean("maxScaleXLimitEnable", "xsxe", false),
         boolean("maxScaleYLimitEnable", "xsye", false),
         boolean("maxScaleZLimitEnable", "xsze", false),
         message("geometry", "g", hidden()),
         matrix("xformMatrix", "xm", hiddenOutput()),
         triple("selectHandle", "hdl", N::k3Double, {"selectHandleX", "selectHandleY", "selectHandleZ"},
                {"hdlx", "hdly", "hdlz"}, 0),
         boolean("inheritsTransform", "it", true),
         boolean("displayHandle", "dh", false),
         boolean("displayScalePivot", "dsp", false),
         boolean("displayRotatePivot", "drp", false),
         boolean("displayLocalAxis", "dla", false),
         boolean("dynamics", "dyn", false),
         enumeration("showManipDefault", "smd", 0, {"None", "Translate", "Rotate", "Scale", "Transform"}),
         message("specifiedManip", "sm", hidden()),
         boolean("rotateQuaternion", "rq", false, hidden()),
         enumeration("rotationInterpolation", "roi", 1, {"No Unification", "Euler", "Quaternion Slerp"}),
         matrix("offsetParentMatrix", "opm", Flags()),
         boolean("blackBox", "bbx", false),
         typed("rmbCommand", "rmc", MFnData::kString, hidden())});
    declare(*t,
            {"translate", "rotate", "rotateOrder", "scale", "shear", "rotatePivot", "rotatePivotTranslate",
             "scalePivot", "scalePivotTranslate", "rotateAxis", "offsetParentMatrix"},
            {"matrix", "inverseMatrix", "xformMatrix", "worldMatrix", "worldInverseMatrix"}, r);
    declare(*t, {"translate", "rotatePivot", "rotatePivotTranslate"}, {"transMinusRotatePivot"}, r);
    declare(*t, {"inheritsTransform"}, {"worldMatrix", "worldInverseMatrix"}, r);
    t->builtinCompute = dagCompute;
}

// The controlPoint and surfaceShape bases of the geometry shapes.
void registerGeometryBases(NodeRegistry& r) {
    NodeTypePtr deformable =
        r.addBuiltinType("deformableShape", fourCC("DFSH"), "geometryShape", MFn::kGeometric, true);
    (void)deformable;
    NodeTypePtr cp =
        r.addBuiltinType("controlPoint", fourCC("CPNT"), "deformableShape", MFn::kGeometric, true);
    addAll(r, *cp,
           {boolean("tweak", "twk", false), boolean("relativeTweak", "rtw", true),
            triple("controlPoints", "cp", N::k3Double, {"xValue", "yValue", "zValue"}, {"xv", "yv", "zv"}, 0,
                   arrayOf(Flags())),
            numeric("weights", "wt", N::kDouble, 1, arrayOf(hidden())),
            message("tweakLocation", "twl", hidden()), message("blindDataNodes", "bn", arrayOf(hidden())),
            triple("uvPivot", "pv", N::k2Float, {"uvPivotX", "uvPivotY"}, {"pvx", "pvy"}, 0, hidden()),
            compound("uvSet", "uvst",
                     {typed("uvSetName", "uvsn", MFnData::kString),
                      triple("uvSetPoints", "uvsp", N::k2Float, {"uvSetPointsU", "uvSetPointsV"},
                             {"uvspu", "uvspv"}, 0, arrayOf(Flags())),
                      message("uvSetTweakLocation", "uvstwl", hidden())},
                     arrayOf(Flags())),
            typed("currentUVSet", "cuvs", MFnData::kString), boolean("displayImmediate", "di", false),
            boolean("displayColors", "dcol", false), typed("displayColorChannel", "dcc", MFnData::kString),
            typed("currentColorSet", "ccls", MFnData::kString),
            compound("colorSet", "clst",
                     {typed("colorName", "clsn", MFnData::kString), boolean("clamped", "clam", false),
                      enumeration("representation", "rprt", 3, {"A", "RGB", "RGBA"}),
                      // The set's colours, kept as a file gives them.
                      compound("colorSetPoints", "clsp",
                               {numeric("colorSetPointsR", "clspr", N::kFloat, 0),
                                numeric("colorSetPointsG", "clspg", N::kFloat, 0),
                                numeric("colorSetPointsB", "clspb", N::kFloat, 0),
                                numeric("colorSetPointsA", "clspa", N::kFloat, 0)},
                               arrayOf(Flags()))},
                     arrayOf(Flags())),
            boolean("ignoreHwShader", "ih", false)});

    NodeTypePtr surface =
        r.addBuiltinType("surfaceShape", fourCC("SSHP"), "controlPoint", MFn::kSurface, true);
    addAll(r, *surface,
           {boolean("doubleSided", "ds", true), boolean("opposite", "op", false),
            boolean("smoothShading", "smo", true),
            triple("boundingBoxScale", "bbs", N::k3Float,
                   {"boundingBoxScaleX", "boundingBoxScaleY", "boundingBoxScaleZ"}, {"bscx", "bscy", "bscz"},
                   1.5),
            boolean("featureDisplacement", "fbda", true), numeric("initialSampleRate", "dsr", N::kInt, 6),
            numeric("extraSampleRate", "xsr", N::kInt, 5), numeric("textureThreshold", "fth", N::kFloat, 0),
            numeric("normalThreshold", "nat", N::kFloat, 30), boolean("displayHWEnvironment", "dhe", false),
            numeric("collisionOffsetVelocityIncrement", "covi", N::kFloat, 0, hidden()),
            numeric("collisionDepthVelocityIncrement", "cdvi", N::kFloat, 0, hidden())});

    NodeTypePtr curve = r.addBuiltinType("curveShape", fourCC("CSHP"), "controlPoint", MFn::kCurve, true);
    addAll(r, *curve,
           {boolean("dispCV", "dcv", false), boolean("dispEP", "dep", false),
            boolean("dispHull", "dh", false), boolean("dispGeometry", "dg", true),
            boolean("dispCurveEndPoints", "dce", false), numeric("lineWidth", "lw", N::kFloat, -1),
            numeric("tweakSize", "tws", N::kDouble, 0, hidden()), boolean("alwaysDrawOnTop", "adot", false)});
}

void registerMesh(NodeRegistry& r) {
    NodeTypePtr mesh = r.addBuiltinType("mesh", fourCC("DMSH"), "surfaceShape", MFn::kMesh, false);
    mesh->defaultName = "polySurfaceShape";
    addAll(
        r, *mesh,
        {typed("inMesh", "i", MFnData::kMesh),
         typed("outMesh", "o", MFnData::kMesh, noStore()),
         typed("cachedInMesh", "ci", MFnData::kMesh, hidden()),
         typed("worldMesh", "w", MFnData::kMesh, arrayOutput()),
         typed("outSmoothMesh", "os", MFnData::kMesh, hiddenOutput()),
         typed("cachedSmoothMesh", "cs", MFnData::kMesh, hidden()),
         boolean("smoothWarn", "sw", true, hidden()),
         numeric("smoothLevel", "lev", N::kShort, 2),
         message("outGeometryClean", "ogc", hiddenOutput()),
         boolean("outForceNodeUVUpdate", "ofnuvu", false, hiddenOutput()),
         triple("pnts", "pt", N::k3Float, {"pntx", "pnty", "pntz"}, {"px", "py", "pz"}, 0, arrayOf(Flags())),
         triple("vrts", "vt", N::k3Float, {"vrtx", "vrty", "vrtz"}, {"vx", "vy", "vz"}, 0, arrayOf(hidden())),
         triple("edge", "ed", N::k3Int, {"edg1", "edg2", "edgh"}, {"e1", "e2", "eh"}, 0, arrayOf(hidden())),
         triple("uvpt", "uvpt", N::k2Float, {"uvpx", "uvpy"}, {"ux", "uy"}, 0, arrayOf(hidden())),
         typed("face", "fc", MFnData::kIntArray, hidden()),
         typed("colors", "clr", MFnData::kFloatArray, hidden()),
         typed("normals", "n", MFnData::kFloatArray, hidden()),
         typed("creaseData", "cd", MFnData::kDoubleArray, hidden()),
         typed("creaseVertexData", "cvd", MFnData::kDoubleArray, hidden()),
         typed("holeFaceData", "hfd", MFnData::kIntArray, hidden()),
         boolean("displayVertices", "dv", false),
         boolean("displayBorders", "db", false),
         boolean("displayEdges", "de", false),
         boolean("displayCenter", "dc", false),
         boolean("displayTriangles", "dt", false),
         boolean("displayUVs", "duv", false),
         boolean("displayInvisibleFaces", "din", false),
         boolean("displayNonPlanar", "dnp", false),
         enumeration("backfaceCulling", "bck", 0, {"Off", "Keep Wire", "Keep Hard Edges", "Full"}),
         boolean("vertexBackfaceCulling", "vbc", false),
         numeric("borderWidth", "bw", N::kDouble, 2),
         numeric("normalSize", "ns", N::kDouble, 0.4),
         enumeration("normalType", "ndt", 0, {"Facet", "Vertex", "Tangent"}),
         boolean("displayNormal", "dn", false),
         boolean("useMaxEdgeLength", "uxe", false),
         boolean("useMinEdgeLength", "uie", false),
         boolean("useMaxSubdivisions", "uxs", false),
         boolean("useMaxUV", "uxu", false),
         boolean("useMinScreen", "uns", false),
         boolean("useNumTriangles", "unp", false),
         numeric("numTriangles", "nt", N::kInt, 1000),
         numeric("maxEdgeLength", "mxe", N::kDouble, 0.1),
         numeric("minEdgeLength", "mne", N::kDouble, 0.01),
         numeric("maxSubd", "mxs", N::kInt, 65536),
         numeric("maxUv", "xuv", N::kDouble, 0.01),
         numeric("minScreen", "mns", N::kDouble, 14),
         numeric("tangentSmoothingAngle", "tsl", N::kDouble, 0),
         boolean("displaySmoothMesh", "dsm", false),
         enumeration("smoothDrawType", "sdt", 0, {"Catmull-Clark", "Linear", "OpenSubdiv"}),
         boolean("allowTopologyMod", "atm", true),
         boolean("quadSplit", "qsp", false, hidden()),
         enumeration("continuity", "c", 1, {"Linear", "Smooth"}),
         boolean("smoothUVs", "suv", true),
         boolean("keepBorder", "kb", false),
         enumeration("boundaryRule", "bnr", 1, {"Legacy", "Crease All", "Crease Edge"}),
         boolean("keepHardEdge", "khe", false),
         boolean("keepMapBorders", "kmb", false, hidden()),
         boolean("useGlobalSmoothDrawType", "ugsdt", true)});
    declare(*mesh, {"inMesh"}, {"outMesh", "worldMesh", "outSmoothMesh"}, r);
    declare(*mesh, {"worldMatrix"}, {"worldMesh"}, r);
    mesh->builtinCompute = meshCompute;
}

void registerNurbs(NodeRegistry& r) {
    NodeTypePtr curve = r.addBuiltinType("nurbsCurve", fourCC("NCRV"), "curveShape", MFn::kNurbsCurve, false);
    curve->defaultName = "curveShape";
    addAll(r, *curve,
           {typed("create", "cr", MFnData::kNurbsCurve), typed("local", "l", MFnData::kNurbsCurve, noStore()),
            typed("worldSpace", "ws", MFnData::kNurbsCurve, arrayOutput()),
            triple("worldNormal", "wn", N::k3Double, {"worldNormalX", "worldNormalY", "worldNormalZ"},
                   {"wnx", "wny", "wnz"}, 0, arrayOf(hiddenOutput())),
            typed("cached", "cc", MFnData::kNurbsCurve, hidden()),
            numeric("degree", "d", N::kInt, 3, output()), numeric("spans", "s", N::kInt, 0, output()),
            enumeration("form", "f", 0, {"Open", "Closed", "Periodic"}, output()),
            numeric("minValue", "min", N::kDouble, 0, output()),
            numeric("maxValue", "max", N::kDouble, 1, output()),
            triple("editPoints", "ep", N::k3Double, {"xValueEp", "yValueEp", "zValueEp"},
                   {"xve", "yve", "zve"}, 0, arrayOf(hiddenOutput()))});
    declare(*curve, {"create"}, {"local", "worldSpace", "degree", "spans", "form", "minValue", "maxValue"},
            r);
    declare(*curve, {"worldMatrix"}, {"worldSpace"}, r);
    curve->builtinCompute = curveCompute;

    NodeTypePtr surface =
        r.addBuiltinType("nurbsSurface", fourCC("NSRF"), "surfaceShape", MFn::kNurbsSurface, false);
    surface->defaultName = "nurbsSurfaceShape";
    addAll(r, *surface,
           {typed("create", "cr", MFnData::kNurbsSurface),
            typed("local", "l", MFnData::kNurbsSurface, noStore()),
            typed("worldSpace", "ws", MFnData::kNurbsSurface, arrayOutput()),
            typed("cached", "cc", MFnData::kNurbsSurface, hidden()),
            numeric("divisionsU", "dvu", N::kByte, 0),
            numeric("divisionsV", "dvv", N::kByte, 0),
            numeric("curvePrecision", "cpr", N::kShort, 4),
            numeric("curvePrecisionShaded", "cps", N::kShort, 1),
            enumeration("simplifyMode", "sm", 0, {"Parametric", "Chord"}),
            numeric("simplifyU", "smu", N::kShort, 1),
            numeric("simplifyV", "smv", N::kShort, 1),
            boolean("smoothEdge", "ues", false),
            numeric("smoothEdgeRatio", "esr", N::kDouble, 0.99),
            boolean("useChordHeight", "uch", false),
            boolean("useChordHeightRatio", "ucr", true),
            boolean("edgeSwap", "es", false),
            boolean("useMinScreen", "uns", false),
            boolean("selCVDisp", "scvd", true),
            boolean("dispCV", "dcv", false),
            boolean("dispEP", "dep", false),
            boolean("dispHull", "dh", false),
            boolean("dispGeometry", "dg", true),
            boolean("dispOrigin", "dor", false),
            numeric("numberU", "nu", N::kInt, 3),
            enumeration("modeU", "mu", 3,
                        {"Per Surf # of Isoparms in 3D", "Per Surf # of Isoparms", "Per Span # of Isoparms",
                         "Best Guess Based on Screen Size"}),
            numeric("numberV", "nv", N::kInt, 3),
            enumeration("modeV", "mv", 3,
                        {"Per Surf # of Isoparms in 3D", "Per Surf # of Isoparms", "Per Span # of Isoparms",
                         "Best Guess Based on Screen Size"}),
            numeric("chordHeight", "ch", N::kDouble, 0.1),
            numeric("chordHeightRatio", "chr", N::kDouble, 0.1),
            numeric("minScreen", "mns", N::kDouble, 14),
            boolean("fixTextureWarp", "ftwp", false),
            numeric("gridDivisionPerSpanU", "gdsu", N::kShort, 4),
            numeric("gridDivisionPerSpanV", "gdsv", N::kShort, 4),
            boolean("explicitTessellationAttributes", "eta", true),
            numeric("uDivisionsFactor", "nufa", N::kDouble, 1.5),
            numeric("vDivisionsFactor", "nvfa", N::kDouble, 1.5),
            numeric("curvatureTolerance", "cvto", N::kShort, 2),
            boolean("dispSF", "dsf", false),
            numeric("normalsDisplayScale", "ndf", N::kDouble, 1)});
    declare(*surface, {"create"}, {"local", "worldSpace"}, r);
    declare(*surface, {"worldMatrix"}, {"worldSpace"}, r);
    surface->builtinCompute = surfaceCompute;
}

void registerCameraAndLights(NodeRegistry& r) {
    NodeTypePtr camera = r.addBuiltinType("camera", fourCC("DCAM"), "shape", MFn::kCamera, false);
    camera->defaultName = "cameraShape";
    addAll(r, *camera,
           {boolean("renderable", "rnd", true),
            triple("cameraAperture", "cap", N::k2Double, {"horizontalFilmAperture", "verticalFilmAperture"},
                   {"hfa", "vfa"}, 0),
            numeric("focalLength", "fl", N::kDouble, 35),
            numeric("lensSqueezeRatio", "lsr", N::kDouble, 1),
            numeric("cameraScale", "cs", N::kDouble, 1),
            numeric("horizontalFilmOffset", "hfo", N::kDouble, 0),
            numeric("verticalFilmOffset", "vfo", N::kDouble, 0),
            enumeration("filmFit", "ff", 1, {"Fill", "Horizontal", "Vertical", "Overscan"}),
            numeric("filmFitOffset", "ffo", N::kDouble, 0),
            numeric("overscan", "ovr", N::kDouble, 1),
            unit("nearClipPlane", "ncp", MFnUnitAttribute::kDistance, 0.1),
            unit("farClipPlane", "fcp", MFnUnitAttribute::kDistance, 10000),
            boolean("orthographic", "o", false),
            unit("orthographicWidth", "ow", MFnUnitAttribute::kDistance, 30),
            unit("centerOfInterest", "coi", MFnUnitAttribute::kDistance, 5),
            boolean("panZoomEnabled", "pze", false),
            numeric("horizontalPan", "hpn", N::kDouble, 0),
            numeric("verticalPan", "vpn", N::kDouble, 0),
            numeric("zoom", "zom", N::kDouble, 1),
            boolean("depthOfField", "dof", false),
            numeric("fStop", "fs", N::kDouble, 5.6),
            unit("focusDistance", "fd", MFnUnitAttribute::kDistance, 5),
            numeric("shutterAngle", "sa", N::kDouble, 144)});
    // The 35 mm film back: 36 x 24 mm in inches.
    for (const AttrPtr& a : camera->ownAttrs)
        if (a->longName == "cameraAperture") {
            a->defaultValue.d[0] = 1.41732;
            a->defaultValue.d[1] = 0.94488;
        }

    NodeTypePtr light = r.addBuiltinType("light", fourCC("LGHT"), "shape", MFn::kLight, true);
    addAll(
        r, *light,
        {colour("color", "cl", {"colorR", "colorG", "colorB"}, {"cr", "cg", "cb"}, 1),
         numeric("intensity", "in", N::kFloat, 1), boolean("useRayTraceShadows", "urs", false),
         colour("shadowColor", "sc", {"shadColorR", "shadColorG", "shadColorB"}, {"scr", "scg", "scb"}, 0),
         numeric("shadowRays", "shr", N::kShort, 1), numeric("rayDepthLimit", "rdl", N::kShort, 1),
         unit("centerOfIllumination", "col", MFnUnitAttribute::kDistance, 5),
         numeric("locatorScale", "lls", N::kDouble, 1),
         triple("lightDirection", "ld", N::k3Float, {"lightDirectionX", "lightDirectionY", "lightDirectionZ"},
                {"ldx", "ldy", "ldz"}, 0, hiddenOutput())});
    NodeTypePtr render = r.addBuiltinType("renderLight", fourCC("RLGT"), "light", MFn::kLight, true);
    addAll(r, *render, {boolean("illuminatesByDefault", "ibd", true, hidden())});
    NodeTypePtr nonAmbient = r.addBuiltinType("nonAmbientLightShapeNode", fourCC("NALT"), "renderLight",
                                              MFn::kNonAmbientLight, true);
    addAll(r, *nonAmbient,
           {enumeration("decayRate", "de", 0, {"No Decay", "Linear", "Quadratic", "Cubic"}),
            boolean("emitDiffuse", "edi", true), boolean("emitSpecular", "esp", true)});
    NodeTypePtr nonExtended = r.addBuiltinType("nonExtendedLightShapeNode", fourCC("NELT"),
                                               "nonAmbientLightShapeNode", MFn::kNonExtendedLight, true);
    addAll(r, *nonExtended,
           {boolean("useDepthMapShadows", "dms", false), numeric("dmapResolution", "dr", N::kInt, 512),
            numeric("dmapBias", "db", N::kFloat, 0.001), numeric("dmapFilterSize", "dmfs", N::kInt, 1),
            boolean("useDmapAutoFocus", "dmaf", true),
            unit("lightRadius", "lr", MFnUnitAttribute::kDistance, 0)});
    NodeTypePtr directional = r.addBuiltinType("directionalLight", fourCC("DIRL"),
                                               "nonExtendedLightShapeNode", MFn::kDirectionalLight, false);
    directional->defaultName = "directionalLightShape";
    addAll(r, *directional, {unit("lightAngle", "lang", MFnUnitAttribute::kAngle, 0)});
    NodeTypePtr point =
        r.addBuiltinType("pointLight", fourCC("POIL"), "nonExtendedLightShapeNode", MFn::kPointLight, false);
    point->defaultName = "pointLightShape";
    NodeTypePtr spot =
        r.addBuiltinType("spotLight", fourCC("SPTL"), "nonExtendedLightShapeNode", MFn::kSpotLight, false);
    spot->defaultName = "spotLightShape";
    addAll(
        r, *spot,
        {unit("coneAngle", "ca", MFnUnitAttribute::kAngle, 0.69813170079773179),
         unit("penumbraAngle", "pa", MFnUnitAttribute::kAngle, 0), numeric("dropoff", "dro", N::kDouble, 0)});
    NodeTypePtr ambient =
        r.addBuiltinType("ambientLight", fourCC("AMBL"), "renderLight", MFn::kAmbientLight, false);
    ambient->defaultName = "ambientLightShape";
    addAll(r, *ambient, {numeric("ambientShade", "as", N::kFloat, 0.45)});
    for (NodeType* t : {light.get()}) declare(*t, {"worldMatrix"}, {"lightDirection"}, r);
    light->builtinCompute = lightCompute;
}

void registerSets(NodeRegistry& r) {
    NodeTypePtr set = r.addBuiltinType("objectSet", fourCC("OBJS"), "entity", MFn::kSet, false);
    addAll(
        r, *set,
        {message("dagSetMembers", "dsm", arrayOf(Flags())), message("dnSetMembers", "dnsm", arrayOf(Flags())),
         numeric("memberWireframeColor", "mwc", N::kShort, -1), typed("annotation", "an", MFnData::kString),
         boolean("isLayer", "il", false, hidden()), boolean("verticesOnlySet", "vo", false, hidden()),
         boolean("edgesOnlySet", "eo", false, hidden()), boolean("facetsOnlySet", "fo", false, hidden()),
         boolean("editPointsOnlySet", "ep", false, hidden()),
         boolean("renderableOnlySet", "ro", false, hidden()), message("partition", "pa"),
         message("groupNodes", "gn", arrayOf(hidden())), message("usedBy", "ub", arrayOf(hidden()))});
    for (const AttrPtr& a : set->ownAttrs)
        if (a->longName == "dagSetMembers" || a->longName == "dnSetMembers") a->indexMatters = false;
    NodeTypePtr engine =
        r.addBuiltinType("shadingEngine", fourCC("SHEN"), "objectSet", MFn::kShadingEngine, false);
    addAll(r, *engine,
           {colour("surfaceShader", "ss", {"surfaceShaderR", "surfaceShaderG", "surfaceShaderB"},
                   {"ssr", "ssg", "ssb"}, 0),
            colour("volumeShader", "vs", {"volumeShaderR", "volumeShaderG", "volumeShaderB"},
                   {"vsr", "vsg", "vsb"}, 0),
            numeric("displacementShader", "ds", N::kFloat, 0), message("imageShader", "is")});
    NodeTypePtr partition = r.addBuiltinType("partition", fourCC("PRTN"), "entity", MFn::kPartition, false);
    addAll(r, *partition,
           {message("sets", "st", arrayOf(Flags())), numeric("partitionType", "pt", N::kInt, 0),
            message("environment", "env", arrayOf(hidden()))});
}

// Dynamics fields are transforms themselves, with no shape below: the base attributes every field has
// (the field protocol's inputData and outputForce among them) and the uniform and gravity fields'
// direction, with Maya 2022's names and defaults. The other six field types carry the base attributes only.
void registerFields(NodeRegistry& r) {
    r.addBuiltinType("dynBase", fourCC("DYNB"), "transform", MFn::kDynBase, true);
    NodeTypePtr field = r.addBuiltinType("field", fourCC("FILD"), "dynBase", MFn::kField, true);
    Flags forceFlags = arrayOf(noStore());
    addAll(r, *field,
           {numeric("magnitude", "mag", N::kDouble, 1), numeric("attenuation", "att", N::kDouble, 0),
            unit("maxDistance", "max", MFnUnitAttribute::kDistance, -1), boolean("useMaxDistance", "umd", false),
            compound("inputData", "ind",
                     {typed("inputPositions", "inp", MFnData::kVectorArray, noStore()),
                      typed("inputVelocities", "inv", MFnData::kVectorArray, noStore()),
                      typed("inputMass", "inm", MFnData::kDoubleArray, noStore()),
                      unit("deltaTime", "dt", MFnUnitAttribute::kTime, 0, noStore())},
                     arrayOf(noStore())),
            typed("outputForce", "of", MFnData::kVectorArray, forceFlags)});
    NodeTypePtr uniform = r.addBuiltinType("uniformField", fourCC("UNIF"), "field", MFn::kUniform, false);
    addAll(r, *uniform,
           {triple("direction", "d", N::k3Double, {"directionX", "directionY", "directionZ"}, {"dx", "dy", "dz"}, 0)});
    NodeTypePtr gravity = r.addBuiltinType("gravityField", fourCC("GRAV"), "field", MFn::kGravity, false);
    // Gravity pulls down by default.
    AttrPtr down = triple("direction", "d", N::k3Double, {"directionX", "directionY", "directionZ"}, {"dx", "dy", "dz"}, 0);
    down->defaultValue.d[1] = -1.0;
    down->defaultValue.f[1] = -1.0f;
    addAll(r, *gravity, {down});
    const struct {
        const char* name;
        unsigned int id;
        MFn::Type type;
    } others[] = {{"airField", fourCC("AIRF"), MFn::kAir},           {"dragField", fourCC("DRAG"), MFn::kDrag},
                  {"newtonField", fourCC("NEWT"), MFn::kNewton},     {"radialField", fourCC("RADF"), MFn::kRadial},
                  {"turbulenceField", fourCC("TURB"), MFn::kTurbulence}, {"vortexField", fourCC("VORT"), MFn::kVortex}};
    for (const auto& o : others) r.addBuiltinType(o.name, o.id, "field", o.type, false);
    for (const char* type : {"uniformField", "gravityField", "airField", "dragField", "newtonField", "radialField",
                             "turbulenceField", "vortexField"}) {
        NodeTypePtr t = r.findType(type);
        declare(*t,
                {"inputData", "inputPositions", "inputVelocities", "inputMass", "deltaTime", "magnitude",
                 "attenuation", "maxDistance", "useMaxDistance", "direction", "directionX", "directionY",
                 "directionZ", "translate", "rotate", "scale", "parentMatrix"},
                {"outputForce"}, r);
        t->builtinCompute = fieldCompute;
    }
}

// Manipulators are transforms of the views' own hierarchy, never of the scene: the types exist so that
// containers and their base manipulators are DAG transforms, and none of them can be created by name.
void registerManipulatorTypes(NodeRegistry& r) {
    r.addBuiltinType("manip3D", fourCC("MNP3"), "transform", MFn::kManipulator3D, true);
    r.addBuiltinType("manipContainer", fourCC("MNPC"), "manip3D", MFn::kManipContainer, true);
    r.addBuiltinType("pointOnLineManip", fourCC("MPOL"), "manip3D", MFn::kPointOnLineManip, true);
    r.addBuiltinType("distanceManip", fourCC("MDST"), "pointOnLineManip", MFn::kDistanceManip, true);
    r.addBuiltinType("toggleManip", fourCC("MTGL"), "manip3D", MFn::kToggleManip, true);
    r.addBuiltinType("circleSweepManip", fourCC("MCSW"), "manip3D", MFn::kCircleSweepManip, true);
    r.addBuiltinType("pointOnSurfaceManip", fourCC("MPOS"), "manip3D", MFn::kPointOnSurfaceManip, true);
}

}  // namespace

void registerDagTypes(NodeRegistry& r) {
    NodeTypePtr world = r.addBuiltinType("world", fourCC("WRLD"), "dagNode", MFn::kWorld, true);
    (void)world;
    NodeTypePtr dag = r.findType("dagNode");
    dag->factory = [](const NodeTypePtr& type) -> NodePtr { return std::make_shared<DagNodeImpl>(type); };
    dag->builtinCompute = dagCompute;
    declare(*dag, {"parentMatrix"}, {"worldMatrix", "worldInverseMatrix", "parentInverseMatrix"}, r);
    NodeTypePtr locator = r.findType("locator");
    locator->defaultName = "locatorShape";
    declare(*locator, {"worldMatrix", "localPosition"}, {"worldPosition"}, r);
    locator->builtinCompute = locatorCompute;
    NodeTypePtr geometryShape = r.findType("geometryShape");
    addAll(
        r, *geometryShape,
        {enumeration("renderType", "rt", 0, {"Polygons", "Volume"}),
         enumeration("renderVolume", "rv", 0, {"Cloud", "Sphere", "Cylinder"}),
         numeric("visibleFraction", "vf", N::kFloat, 0.5),
         numeric("hardwareFogMultiplier", "hfm", N::kFloat, 1),
         boolean("maxVisibilitySamplesOverride", "vbo", false),
         numeric("maxVisibilitySamples", "mvs", N::kShort, 1),
         boolean("geometryAntialiasingOverride", "gao", false),
         numeric("antialiasingLevel", "gal", N::kShort, 1), boolean("shadingSamplesOverride", "sso", false),
         numeric("shadingSamples", "ssa", N::kShort, 1), numeric("maxShadingSamples", "msa", N::kShort, 1),
         boolean("volumeSamplesOverride", "vso", false), numeric("volumeSamples", "vss", N::kShort, 1)});
    registerTransform(r);
    registerGeometryBases(r);
    registerMesh(r);
    registerNurbs(r);
    registerCameraAndLights(r);
    registerSets(r);
    registerFields(r);
    // What a scene file's node of a type nobody registered becomes in the DAG: under a parent
    // (unknownDag), or as the parent of other nodes (unknownTransform).
    r.addBuiltinType("unknownDag", fourCC("UNKD"), "dagNode", MFn::kUnknownDag, false);
    r.addBuiltinType("unknownTransform", fourCC("UNKT"), "transform", MFn::kUnknownTransform, false);
    registerManipulatorTypes(r);
}

}  // namespace MayaInternal
