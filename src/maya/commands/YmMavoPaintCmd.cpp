#include "YmMavoPaintCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MDagPath.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>

#include <set>
#include <string>
#include <vector>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "YMavoSubdPaintMesh.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoFurNode.h"
#include "YmMavoPaintUtils.h"
#include "YmMavoText.h"
#include "YmPaintMesh.h"

const MString YmMavoPaintCmd::cmdString("ymMavoPaint");

namespace {

enum Operation { kHelp = 1, kRootMesh = 2, kSubdMesh = 3, kDeleteMesh = 4, kCreateSkin = 5, kDeleteSkin = 6 };

const char* const kHelpText =
    "ymMavoPaint\n"
    "\n"
    "    Create and manipulate paint maps on Fur nodes and subdivision surfaces.\n"
    "\n"
    "    Use with selected Fur node(s).\n"
    "\n"
    "Flags -\n"
    "\n"
    "    -help/-h\n"
    "        Shows this help.\n"
    "\n"
    "    -subdPaintMesh/-spm <level>\n"
    "        Creates a paint mesh from the Fur node's surface mesh subdivided to the level (0 to 3).\n"
    "\n"
    "    -rootPaintMesh/-rpm <fraction>\n"
    "        Creates a paint mesh through the roots of the given fraction of strands.\n"
    "\n"
    "        -paintStrandWidthScales/-psw\n"
    "            Paints the strand attribute WidthScale.\n"
    "\n"
    "        -paintStrandDensityScales/-psd\n"
    "            Paints the strand attribute DensityScale.\n"
    "\n"
    "        -paintAttribute/-pa <name>\n"
    "            Paints the named strand attribute; may be given many times.\n"
    "\n"
    "    -deletePaintMesh/-dpm\n"
    "        Deletes the paint meshes of the Fur nodes.\n"
    "\n"
    "    -createSkinPaint/-csp\n"
    "        Creates paintable maps on the Fur node's surface mesh.\n"
    "\n"
    "        -skinWetnessValues/-swv\n"
    "            Paints the strand attribute Wetness.\n"
    "\n"
    "        -skinFlexibilityValues/-sfv\n"
    "            Paints the strand attribute Flexibility.\n"
    "\n"
    "        -skinClumpDensityScales/-sds\n"
    "            Adds the clump density map clumpDensityScales.\n"
    "\n"
    "        -skinMaskEnablement/-sme\n"
    "            Accepted; has no effect.\n"
    "\n"
    "        -skinAttribute/-sa <name>\n"
    "            Paints the named strand attribute; may be given many times.\n"
    "\n"
    "    -deleteSkinPaint/-dsp\n"
    "        Removes the paint connections of the Fur node's surface mesh.\n"
    "\n"
    "Examples -\n"
    "\n"
    "    ymMavoPaint -rootPaintMesh 0.2 -paintStrandWidthScales furNode1;\n"
    "    ymMavoPaint -subdPaintMesh 2 -paintAttribute Wetness furNode1;\n"
    "    ymMavoPaint -deletePaintMesh furNode1;\n"
    "    ymMavoPaint -createSkinPaint -skinWetnessValues furNode1;\n"
    "\n";

MString str(const std::string& s) { return MString(s.c_str()); }

void runMel(const std::string& mel) { YMAVO_REPORT_STATUS(MGlobal::executeCommand(str(mel), false, false)); }

// The plug of a transform's display switch; nothing for a null node.
void setTransformPlug(MObject transform, const char* name, bool value) {
    if (transform.isNull()) return;
    MStatus status;
    MPlug plug = MFnDependencyNode(transform).findPlug(name, true, &status);
    if (status) YMAVO_REPORT_STATUS(plug.setValue(value));
    else YMAVO_REPORT_STATUS(status);
}

}  // namespace

YmMavoPaintCmd::YmMavoPaintCmd() { setCommandString(cmdString); }

YmMavoPaintCmd::~YmMavoPaintCmd() {}

void* YmMavoPaintCmd::creator() { return new YmMavoPaintCmd; }

MSyntax YmMavoPaintCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-spm", "-subdPaintMesh", __LINE__, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-rpm", "-rootPaintMesh", __LINE__, MSyntax::kDouble);
    yMavoAddCommandFlag(s, "-psw", "-paintStrandWidthScales", __LINE__);
    yMavoAddCommandFlag(s, "-psd", "-paintStrandDensityScales", __LINE__);
    yMavoAddCommandFlag(s, "-pa", "-paintAttribute", __LINE__, MSyntax::kString);
    YMAVO_REPORT_STATUS(s.makeFlagMultiUse("-paintAttribute"));
    yMavoAddCommandFlag(s, "-dpm", "-deletePaintMesh", __LINE__);
    yMavoAddCommandFlag(s, "-csp", "-createSkinPaint", __LINE__);
    yMavoAddCommandFlag(s, "-dsp", "-deleteSkinPaint", __LINE__);
    yMavoAddCommandFlag(s, "-swv", "-skinWetnessValues", __LINE__);
    yMavoAddCommandFlag(s, "-sfv", "-skinFlexibilityValues", __LINE__);
    yMavoAddCommandFlag(s, "-sds", "-skinClumpDensityScales", __LINE__);
    yMavoAddCommandFlag(s, "-sme", "-skinMaskEnablement", __LINE__);
    yMavoAddCommandFlag(s, "-sa", "-skinAttribute", __LINE__, MSyntax::kString);
    YMAVO_REPORT_STATUS(s.makeFlagMultiUse("-skinAttribute"));
    yMavoFinishCommandSyntax(s);
    return s;
}

void YmMavoPaintCmd::printHelp() const { yMavoShowCommandHelp(kHelpText); }

MStatus YmMavoPaintCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return MS::kFailure;
    if (!yMavoRealFlagsAreNumbers(cmdString, db, {"-rpm"})) return MS::kFailure;
    m_operation = kHelp;
    if (db.isFlagSet("-help")) return MS::kSuccess;
    if (db.isFlagSet("-rootPaintMesh")) {
        m_operation = kRootMesh;
        YMAVO_REPORT_STATUS(db.getFlagArgument("-rootPaintMesh", 0, m_fraction));
        if (m_fraction < 0.0) {
            m_fraction = 0.0;
            yMavoMsg << yMavoWarn << cmdString.asChar() << " -- Clamping root mesh fraction to 0." << std::endl;
        } else if (m_fraction >= 1.0) {
            m_fraction = 1.0;
            yMavoMsg << yMavoWarn << cmdString.asChar() << " -- Clamping root mesh fraction to 1." << std::endl;
        }
    }
    m_level = 0;
    if (db.isFlagSet("-subdPaintMesh")) {
        m_operation = kSubdMesh;
        YMAVO_REPORT_STATUS(db.getFlagArgument("-subdPaintMesh", 0, m_level));
        if (m_level < 0) {
            m_level = 0;
            yMavoMsg << yMavoWarn << cmdString.asChar() << " -- Clamping subd mesh level to 0." << std::endl;
        } else if (m_level > 3) {
            m_level = 3;
            yMavoMsg << yMavoWarn << cmdString.asChar() << " -- Clamping subd mesh level to 3." << std::endl;
        }
    }
    if (db.isFlagSet("-deletePaintMesh")) m_operation = kDeleteMesh;
    if (db.isFlagSet("-createSkinPaint")) m_operation = kCreateSkin;
    if (db.isFlagSet("-deleteSkinPaint")) m_operation = kDeleteSkin;
    const auto readNames = [&](const char* flag, MStringArray& out) {
        for (unsigned int use = 0; use < db.numberOfFlagUses(flag); ++use) {
            MArgList list;
            MStatus s = db.getFlagArgumentList(flag, use, list);
            if (!s) return s;
            MString name = list.asString(0, &s);
            if (!s) return s;
            out.append(name);
        }
        return MStatus(MS::kSuccess);
    };
    if (!(status = readNames("-paintAttribute", m_paintNames))) return status;
    if (db.isFlagSet("-paintStrandWidthScales")) m_paintNames.append("WidthScale");
    if (db.isFlagSet("-paintStrandDensityScales")) m_paintNames.append("DensityScale");
    if (!(status = readNames("-skinAttribute", m_skinNames))) return status;
    if (db.isFlagSet("-skinWetnessValues")) m_skinNames.append("Wetness");
    if (db.isFlagSet("-skinFlexibilityValues")) m_skinNames.append("Flexibility");
    m_skinClumpDensityScales = db.isFlagSet("-skinClumpDensityScales");
    return db.getObjects(m_objects);
}

MStatus YmMavoPaintCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        printHelp();
        return MS::kFailure;
    }
    if (m_operation == kHelp) {
        printHelp();
        return MS::kSuccess;
    }
    findFurNodes();
    // The names go into MEL text and onto meshes: only the fur nodes' own strand attributes pass.
    if ((m_operation == kRootMesh || m_operation == kSubdMesh) && !checkAttributeNames(m_paintNames))
        return MS::kFailure;
    if (m_operation == kCreateSkin && !checkAttributeNames(m_skinNames)) return MS::kFailure;
    switch (m_operation) {
    case kRootMesh: createRootPaintMesh(); break;
    case kSubdMesh: createSubdPaintMesh(); break;
    case kDeleteMesh: deletePaintMesh(); break;
    case kCreateSkin: createSkinPaint(); break;
    case kDeleteSkin: deleteSkinPaint(); break;
    default: break;
    }
    return MS::kSuccess;
}

void YmMavoPaintCmd::findFurNodes() {
    YmMavoFoundFurNodes found;
    yMavoFindFurNodes(m_objects, found);
    m_furPaths = found.paths;
    m_furShapes = found.shapes;
    m_furTransforms = found.transforms;
}

bool YmMavoPaintCmd::checkAttributeNames(const MStringArray& names) {
    for (unsigned int i = 0; i < m_furShapes.length(); ++i) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furShapes[i]);
        const YMavoFur* fur = node ? node->fur(true) : nullptr;
        for (unsigned int k = 0; k < names.length(); ++k) {
            if (fur && fur->attributes().findAttribute(names[k].asChar())) continue;
            yMavoCommandError(cmdString, "Fur node '" + std::string(m_furPaths[i].partialPathName().asChar()) +
                                             "' has no strand attribute named " +
                                             yMavoMelQuoted(names[k].asChar()) + ".");
            return false;
        }
    }
    return true;
}

void YmMavoPaintCmd::showSkin(unsigned int i, bool show) {
    YmMavoFurNode* node = YmMavoFurNode::furNode(m_furShapes[i]);
    if (!node) return;
    const MObject skin = node->surfaceMeshShape();
    if (skin.isNull()) return;
    MFnDagNode shape(skin);
    if (shape.parentCount() == 0) return;
    const MObject transform = shape.parent(0);
    setTransformPlug(transform, "visibility", show);
    setTransformPlug(transform, "overrideShading", !show);
}

void YmMavoPaintCmd::finishPaintMesh(unsigned int i, MObject transform, MObject mesh, MStringArray& result) {
    const MString furTransform = MFnDependencyNode(m_furTransforms[i]).name();
    const MString furShape = MFnDependencyNode(m_furShapes[i]).name();
    YMAVO_REPORT_STATUS(m_modifier.renameNode(transform, furTransform + "_paintMesh"));
    YMAVO_REPORT_STATUS(m_modifier.doIt());
    YMAVO_REPORT_STATUS(m_modifier.renameNode(mesh, furShape + "_paintMesh"));
    YMAVO_REPORT_STATUS(m_modifier.doIt());
    const MString name = MFnDependencyNode(transform).name();
    result.append(name);
    runMel("sets -e -forceElement initialShadingGroup " + yMavoMelQuoted(name.asChar()));
    std::set<std::string> names;
    YMAVO_REPORT_STATUS(YmMavoPaintUtils::GetPaintableAttributeNames(
        m_furShapes[i], mesh, m_paintNames.length() ? &m_paintNames : nullptr, names));
    YmMavoFurNode* node = YmMavoFurNode::furNode(m_furShapes[i]);
    if (node) YMAVO_REPORT_STATUS(node->setupPaintMeshConnections(mesh, m_modifier, names));
    YMAVO_REPORT_STATUS(YmMavoPaintUtils::EnsurePaintableMeshAttributesAreUSDExportable(m_furShapes[i], mesh, names));
}

void YmMavoPaintCmd::startPainting(const MStringArray& result, const MString& attribute) {
    if (result.length() == 0 || MGlobal::mayaState() != MGlobal::kInteractive) return;
    runMel("select -r " + yMavoMelQuoted(result[0].asChar()));
    runMel("ymAttrPaintSelectAttr( " + yMavoMelQuoted(attribute.asChar()) + " );");
    runMel("changeToolIcon;");
}

MStatus YmMavoPaintCmd::createRootPaintMesh() {
    MStringArray result;
    for (unsigned int i = 0; i < m_furShapes.length(); ++i) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furShapes[i]);
        YMavoFur* fur = node ? node->fur(true) : nullptr;
        if (!fur) continue;
        showSkin(i, false);
        MStatus status;
        MObject transform = m_modifier.createNode("transform", MObject::kNullObj, &status);
        YMAVO_REPORT_STATUS(status);
        YMAVO_REPORT_STATUS(m_modifier.doIt());
        const MObject mesh = YmPaintMesh::CreatePaintMeshFromStrandRoots(*fur, m_fraction, &transform);
        if (mesh.isNull()) continue;
        finishPaintMesh(i, transform, mesh, result);
    }
    startPainting(result, m_paintNames.length() ? m_paintNames[0] : MString("DensityScale"));
    setResult(result);
    return MS::kSuccess;
}

MStatus YmMavoPaintCmd::createSubdPaintMesh() {
    MStringArray result;
    for (unsigned int i = 0; i < m_furShapes.length(); ++i) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furShapes[i]);
        if (!node || !node->fur(true)) continue;
        showSkin(i, false);
        MStatus status;
        MObject transform = m_modifier.createNode("transform", MObject::kNullObj, &status);
        YMAVO_REPORT_STATUS(status);
        YMAVO_REPORT_STATUS(m_modifier.doIt());

        YMavoSubd surface;
        const MObject skin = node->surfaceMeshShape();
        MDagPath skinPath;
        if (!skin.isNull() && MDagPath::getAPathTo(skin, skinPath)) {
            MFnMesh fn(skinPath, &status);
            if (status) {
                MIntArray uvCounts, uvIds, counts, indices;
                MFloatArray u, v;
                MPointArray points;
                YMAVO_REPORT_STATUS(fn.getAssignedUVs(uvCounts, uvIds));
                YMAVO_REPORT_STATUS(fn.getVertices(counts, indices));
                YMAVO_REPORT_STATUS(fn.getUVs(u, v));
                YMAVO_REPORT_STATUS(fn.getPoints(points, MSpace::kWorld));
                const std::vector<std::uint32_t> c(counts.begin(), counts.end()), k(indices.begin(), indices.end());
                if (surface.rebuildTopology(c.data(), k.data(), c.size())) {
                    if (uvIds.length() == surface.numCorners() && u.length() == v.length()) {
                        const std::vector<std::uint32_t> ids(uvIds.begin(), uvIds.end());
                        surface.updateUVs(ids.data(), u.length(), &u[0], &v[0], 1, 1);
                    }
                    std::vector<double> xyz;
                    xyz.reserve(4 * points.length());
                    for (const MPoint& p : points) {
                        xyz.push_back(p.x);
                        xyz.push_back(p.y);
                        xyz.push_back(p.z);
                        xyz.push_back(p.w);
                    }
                    // Fewer points than the faces name cannot give every corner a position.
                    if (points.length() >= surface.numHullVertices()) {
                        const double zero[3] = {0.0, 0.0, 0.0};
                        surface.updateVertices(xyz.data(), 4, zero);
                    }
                }
            }
        }
        YMavoSubdPaintMesh mesh;
        if (!mesh.build(surface, m_level)) {
            yMavoMsg << yMavoError << cmdString.asChar() << " -- Could not make level 0 of subd paint mesh from Fur node "
                     << i << ". (Could not get vertices from Fur geo surface mesh.)" << std::endl;
            continue;
        }
        MPointArray points;
        for (const Yvec3<float>& p : mesh.points) points.append(MPoint(p.x, p.y, p.z, 1.0));
        MIntArray counts, indices, uvIndices;
        for (std::uint32_t c : mesh.counts) counts.append(int(c));
        for (std::uint32_t k : mesh.indices) indices.append(int(k));
        for (std::uint32_t k : mesh.uvIndices) uvIndices.append(int(k));
        MFloatArray u, v;
        for (float x : mesh.u) u.append(x);
        for (float x : mesh.v) v.append(x);
        MFnMesh fn;
        const MObject shape = fn.create(int(points.length()), int(counts.length()), points, counts, indices, u, v,
                                        transform, &status);
        if (!status || shape.isNull()) {
            yMavoMsg << yMavoError << cmdString.asChar() << " -- Could not create paint mesh from Fur node " << i
                     << ". (Invalid geometry)." << std::endl;
            continue;
        }
        if (uvIndices.length() == indices.length()) YMAVO_REPORT_STATUS(fn.assignUVs(counts, uvIndices));
        MObject meshShape = fn.object();
        finishPaintMesh(i, transform, meshShape, result);
    }
    startPainting(result, m_paintNames.length() ? m_paintNames[0] : MString("DensityScale"));
    setResult(result);
    return MS::kSuccess;
}

MStatus YmMavoPaintCmd::deletePaintMesh() {
    MSelectionList sources;
    std::vector<MObject> skins;
    for (unsigned int i = 0; i < m_furShapes.length(); ++i) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furShapes[i]);
        if (!node) continue;
        node->fur(true);
        showSkin(i, true);
        skins.push_back(node->surfaceMeshShape());
        YMAVO_REPORT_STATUS(node->deletePaintMeshConnections(m_modifier, &sources));
    }
    for (unsigned int k = 0; k < sources.length(); ++k) {
        MObject source;
        if (!sources.getDependNode(k, source)) continue;
        bool isSkin = false;
        for (const MObject& skin : skins) isSkin = isSkin || (!skin.isNull() && skin == source);
        if (isSkin) continue;
        MDagPath path;
        if (!MDagPath::getAPathTo(source, path)) continue;
        path.pop();
        YMAVO_REPORT_STATUS(m_modifier.deleteNode(path.node()));
        YMAVO_REPORT_STATUS(m_modifier.doIt());
    }
    return MS::kSuccess;
}

MStatus YmMavoPaintCmd::createSkinPaint() {
    const bool connect = m_skinNames.length() > 0 || !m_skinClumpDensityScales;
    const bool clumpMap = m_skinClumpDensityScales || m_skinNames.length() == 0;
    MStringArray result;
    for (unsigned int i = 0; i < m_furShapes.length(); ++i) {
        YmMavoFurNode* node = YmMavoFurNode::furNode(m_furShapes[i]);
        if (!node) continue;
        node->fur(true);
        MObject skin = node->surfaceMeshShape();
        if (skin.isNull()) continue;
        result.append(MFnDependencyNode(skin).name());
        MStringArray candidates;
        candidates.append("DensityScale");
        candidates.append("WidthScale");
        for (unsigned int k = 0; k < m_skinNames.length(); ++k) candidates.append(m_skinNames[k]);
        std::set<std::string> names;
        YMAVO_REPORT_STATUS(YmMavoPaintUtils::GetPaintableAttributeNames(m_furShapes[i], skin, &candidates, names));
        if (connect) YMAVO_REPORT_STATUS(node->setupSkinMeshConnections(m_modifier, names));
        if (clumpMap) names.insert("clumpDensityScales");
        YMAVO_REPORT_STATUS(YmMavoPaintUtils::EnsurePaintableMeshAttributesAreUSDExportable(m_furShapes[i], skin, names));
        MFnDependencyNode skinNode(skin);
        if (clumpMap && !skinNode.hasAttribute("clumpDensityScales")) {
            const unsigned int n = unsigned(MFnMesh(skin).numVertices());
            MDoubleArray ones(n, 1.0);
            MFnDoubleArrayData data;
            MObject defaults = data.create(ones);
            MFnTypedAttribute typed;
            MStatus status;
            MObject attribute =
                typed.create("clumpDensityScales", "clumpDensityScales", MFnData::kDoubleArray, defaults, &status);
            YMAVO_REPORT_STATUS(status);
            if (status) YMAVO_REPORT_STATUS(skinNode.addAttribute(attribute));
        }
    }
    startPainting(result, m_skinNames.length() ? m_skinNames[0] : MString("clumpDensityScales"));
    setResult(result);
    return MS::kSuccess;
}

MStatus YmMavoPaintCmd::deleteSkinPaint() {
    for (unsigned int i = 0; i < m_furShapes.length(); ++i)
        if (YmMavoFurNode* node = YmMavoFurNode::furNode(m_furShapes[i]))
            YMAVO_REPORT_STATUS(node->deleteSkinMeshConnections(m_modifier));
    return MS::kSuccess;
}

bool YmMavoPaintCmd::findDynamicArtisanConnection(MObject destinationNode, MObject destinationAttribute,
                                                  MObject* sourceNode, MObject* sourceAttribute) {
    if (sourceNode) *sourceNode = MObject::kNullObj;
    if (sourceAttribute) *sourceAttribute = MObject::kNullObj;
    const MPlug destination(destinationNode, destinationAttribute);
    MPlugArray from;
    if (!destination.connectedTo(from, true, false) || from.length() == 0) return false;
    if (sourceNode) *sourceNode = from[0].node();
    if (sourceAttribute) *sourceAttribute = from[0].attribute();
    return true;
}

MStatus YmMavoPaintCmd::destroyDynamicArtisanConnection(MObject destinationNode, MObject destinationAttribute) {
    const MPlug destination(destinationNode, destinationAttribute);
    MPlugArray from;
    if (!destination.connectedTo(from, true, false) || from.length() == 0) return MS::kSuccess;
    const MPlug source = from[0];
    MDagModifier modifier;
    YMAVO_REPORT_STATUS(modifier.disconnect(source, destination));
    YMAVO_REPORT_STATUS(modifier.doIt());
    if (source.isDynamic()) {
        MObject node = source.node();
        YMAVO_REPORT_STATUS(MFnDependencyNode(node).removeAttribute(source.attribute()));
    }
    return MS::kSuccess;
}

MStatus YmMavoPaintCmd::createDynamicArtisanConnection(MObject node, const MString& longName, const MString& shortName,
                                                       const MDoubleArray& values, MObject destinationNode,
                                                       MObject destinationAttribute) {
    YMAVO_REPORT_STATUS(destroyDynamicArtisanConnection(destinationNode, destinationAttribute));
    MFnTypedAttribute typed;
    MStatus status;
    MObject attribute = typed.create(longName, shortName, MFnData::kDoubleArray, MObject::kNullObj, &status);
    YMAVO_REPORT_STATUS(status);
    MFnDependencyNode fn(node);
    YMAVO_REPORT_STATUS(fn.addAttribute(attribute));
    MPlug plug = fn.findPlug(longName, true, &status);
    YMAVO_REPORT_STATUS(status);
    MFnDoubleArrayData data;
    MObject value = data.create(values);
    YMAVO_REPORT_STATUS(plug.setValue(value));
    MDagModifier modifier;
    YMAVO_REPORT_STATUS(modifier.connect(plug, MPlug(destinationNode, destinationAttribute)));
    YMAVO_REPORT_STATUS(modifier.doIt());
    return MS::kSuccess;
}
