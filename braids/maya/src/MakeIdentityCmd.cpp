// Freezing braid curve transforms with their normal samples turned by the frozen part.
#include "MakeIdentityCmd.h"

#include <cmath>
#include <vector>

#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MVector.h>
#include <maya/MVectorArray.h>

#include "../inc/DynamicAttrUtils.h"
#include "BraidConnectorCommand.h"

namespace {

const char* const kHelp =
    "ymMavoBraidMakeIdentity\n"
    "    Reset the transform of the selected braid curves.\n\n"
    "    This is command is similar to the Maya 'makeIdentity' command, i.e. it 'freezes' the\n"
    "    transformation of the given objects. However this command properly handles the curve\n"
    "    normals (i.e. it preserves the twisting of the braid).\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n"
    "    -translate/-t <bool>\n"
    "    If this flag is true, only the translation is applied to the curve. If no flag is\n"
    "    specified then all (t, r, s) are applied.\n\n"
    "    -rotate/-r <bool>\n"
    "    If this flag is true, only the rotation is applied to the curve. If no flag is\n"
    "    specified then all (t, r, s) are applied.\n\n"
    "    -scale/-s <bool>\n"
    "    If this flag is true, only the scale is applied to the curve. If no flag is\n"
    "    specified then all (t, r, s) are applied.\n\n";

/// The normalised vector when its squared length exceeds 1e-20, else the vector as it is.
MVector NormalisedIfLong(const MVector& v) {
    const double sq = v * v;
    return sq > 1e-20 ? v / std::sqrt(sq) : v;
}

}  // namespace

class MakeIdentityCommand::Internals {
public:
    MStatus initialize(const MArgList& args, const MSyntax& syntax);
    MStatus turnNormals();
    MStatus freeze();
    void showHelp() const { MGlobal::displayInfo(kHelp); }

    MDGModifier modifier;
    std::vector<MDagPath> curves;
    bool translate = false;
    bool rotate = false;
    bool scale = false;
    bool done = false;
};

MStatus MakeIdentityCommand::Internals::initialize(const MArgList& args, const MSyntax& syntax) {
    curves.clear();
    translate = rotate = scale = false;
    const BraidCommandArgs parsed(syntax, args);
    if (!parsed.status) return parsed.status;
    const MArgDatabase& db = parsed.db;
    if (parsed.help) return MS::kSuccess;
    if (db.isFlagSet("-t") && !db.getFlagArgument("-t", 0, translate)) translate = false;
    if (db.isFlagSet("-r") && !db.getFlagArgument("-r", 0, rotate)) rotate = false;
    if (db.isFlagSet("-s") && !db.getFlagArgument("-s", 0, scale)) scale = false;
    if (!translate && !rotate && !scale) translate = rotate = scale = true;
    curves = BraidCommandShapePaths(db, true);
    return MS::kSuccess;
}

MStatus MakeIdentityCommand::Internals::turnNormals() {
    MStatus status;
    for (const MDagPath& path : curves) {
        MFnDependencyNode fnNode(path.node());
        MPlug valuesPlug = fnNode.findPlug("NormalValues", true, &status);
        if (!status) continue;
        MFnTypedAttribute fnAttr(valuesPlug.attribute(), &status);
        if (!status || fnAttr.attrType() != MFnData::kVectorArray) continue;
        MVectorArray normals;
        {
            MObject data = valuesPlug.asMObject(&status);
            MFnVectorArrayData fnData(data, &status);
            if (status) normals = fnData.array();
        }
        MObject transform = path.transform();
        MFnDagNode fnTransform(transform);
        const MMatrix m = fnTransform.transformationMatrix();
        if (normals.length() == 0) {
            MFnNurbsCurve fnCurve(path, &status);
            if (!status) continue;
            double t0 = 0.0, t1 = 0.0;
            fnCurve.getKnotDomain(t0, t1);
            const MVector t = NormalisedIfLong(fnCurve.tangent(t0, MSpace::kObject));
            MPlug paramsPlug = fnNode.findPlug("NormalParams", true, &status);
            if (!status) continue;
            MDoubleArray params;
            params.append(t0);
            MFnDoubleArrayData fnParams;
            MObject paramsData = fnParams.create(params);
            if (!(status = modifier.newPlugValue(paramsPlug, paramsData))) return status;
            if (!(status = modifier.doIt())) return status;
            normals.append(NormalisedIfLong(MVector(t.z, 0.0, -t.x)));
        }
        MMatrix a = m;
        if (rotate != scale) {
            double s[3];
            for (int i = 0; i < 3; ++i) s[i] = std::sqrt(m(i, 0) * m(i, 0) + m(i, 1) * m(i, 1) + m(i, 2) * m(i, 2));
            MMatrix d;  // identity
            for (int i = 0; i < 3; ++i) d[i][i] = rotate ? 1.0 / s[i] : s[i];
            // Freezing the rotation alone keeps the scale S on the transform, so the curve takes
            // S R S^-1 = M diag(1/s): the pure rotation diag(1/s) M only where the scale is uniform.
            a = rotate ? m * d : d;
        }
        // The core node carries a curve's object-space normals into world space as directions, by
        // the curve's matrix itself, and projects them across the tangent there. So a normal turns
        // by A, the part the freeze moves into the curve, and keeps its world direction under any
        // scale. The factor |det A|^(-2/3) keeps the length (A^-1)^T gives wherever that matrix has
        // the same direction (rotations and uniform scales): for A = sR both are R / s.
        const double det = std::fabs(a.det3x3());
        const double lengthFactor = det > 0.0 ? std::pow(det, -2.0 / 3.0) : 1.0;
        for (unsigned k = 0; k < normals.length(); ++k) normals[k] = (normals[k] * a) * lengthFactor;
        MFnVectorArrayData fnValues;
        MObject valuesData = fnValues.create(normals);
        if (!(status = modifier.newPlugValue(valuesPlug, valuesData))) return status;
        if (!(status = modifier.doIt())) return status;
    }
    return MS::kSuccess;
}

MStatus MakeIdentityCommand::Internals::freeze() {
    MStatus status;
    for (const MDagPath& path : curves) {
        MDagPath transform = path;
        if (!transform.node().hasFn(MFn::kTransform)) transform.pop();
        const MString command = MString("makeIdentity -a 1") + " -t " + (translate ? "1" : "0") + " -r " +
                                (rotate ? "1" : "0") + " -s " + (scale ? "1" : "0") + " " +
                                MelQuoted(transform.fullPathName());
        if (!(status = modifier.commandToExecute(command))) return status;
    }
    return modifier.doIt();
}

MakeIdentityCommand::MakeIdentityCommand() : m_internals(std::make_unique<Internals>()) {}

MakeIdentityCommand::~MakeIdentityCommand() = default;

void* MakeIdentityCommand::Creator() {
    return new MakeIdentityCommand;
}

MSyntax MakeIdentityCommand::GetSyntax() {
    MSyntax syntax;
    syntax.addFlag("-h", "-help");
    syntax.addFlag("-t", "-translate", MSyntax::kBoolean);
    syntax.addFlag("-r", "-rotate", MSyntax::kBoolean);
    syntax.addFlag("-s", "-scale", MSyntax::kBoolean);
    syntax.setObjectType(MSyntax::kSelectionList, 0);
    syntax.enableQuery(false);
    syntax.enableEdit(false);
    return syntax;
}

MStatus MakeIdentityCommand::doIt(const MArgList& args) {
    const MStatus status = m_internals->initialize(args, syntax());
    if (!status) return status;
    if (m_internals->curves.empty()) {
        m_internals->showHelp();
        return MS::kSuccess;
    }
    return redoIt();
}

MStatus MakeIdentityCommand::redoIt() {
    // Once run, the modifier holds every change: replaying it redoes them exactly, where running the
    // passes again would queue a second freeze behind the first.
    if (m_internals->done) return m_internals->modifier.doIt();
    m_internals->done = true;
    if (m_internals->rotate || m_internals->scale) {
        const MStatus status = m_internals->turnNormals();
        if (!status) return status;
    }
    return m_internals->freeze();
}

MStatus MakeIdentityCommand::undoIt() {
    const MStatus status = m_internals->modifier.undoIt();
    if (!status) {
        TRELIX_REPORT(status, "MDGModifier::undoIt()");
        return status;
    }
    return MS::kSuccess;
}
