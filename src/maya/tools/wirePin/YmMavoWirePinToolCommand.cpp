/*
 * Runs the wire tools' work as an undoable Maya command that makes a wire node on a groom, moves
 * its wire or brushes its pins. doIt() stores the arguments and, for a manipulation, finds the
 * nodes from the selection; redoIt() then branches on mCreateMode, mWireMode and state(). The
 * state goes from 0 to 1 in manipulate() and to 2 in finalize(), after which redoIt() replays the
 * recorded end result. Undo deletes a created node and puts the saved poses back, or reverses a
 * manipulation from the record that its first step filled.
 */
#include "YmMavoWirePinToolCommand.h"

#include <maya/M3dView.h>
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MQuaternion.h>

#include <orvo/Ymat3.h>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YmMavoFurNode.h"
#include "YmMavoHelpers.h"
#include "YmMavoNodeHelpers.h"
#include "YmMavoWireDeformerNode.h"
#include "YmMavoWirePinNode.h"
#include <ymaya/Ymaya.h>

namespace wb = YMavoWireBinding;

namespace {

const char* const kThisFile = "src/maya/tools/wirePin/YmMavoWirePinToolCommand";

// Passes the status through, so that a call can be reported and tested in one expression.
MStatus reported(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
    return status;
}

// The lowest logical index of the array plug that nothing is connected into: after disconnections the
// array is sparse, and an element left behind without a source is free again.
MPlug firstFreeElement(MPlug array) {
    // The loop needs no upper bound, as the number of connected elements is finite. With 0 and 2
    // connected it returns element 1; with 0 and 1 connected it returns element 2.
    for (unsigned i = 0;; ++i) {
        MPlug element = array.elementByLogicalIndex(i);
        if (!element.isDestination()) return element;
    }
}

// The modifier is done at once and then dropped, so it cannot undo the connection later. Undo
// relies on deleting the created node, which takes its connections with it.
MStatus connectInto(const MPlug& source, const MPlug& destination) {
    MDGModifier modifier;
    MStatus status = reported(modifier.connect(source, destination), __LINE__);
    if (status) status = reported(modifier.doIt(), __LINE__);
    return status;
}

MStatus reparent(const MObject& child, const MObject& parent) {
    MDagModifier modifier;
    MStatus status = reported(modifier.reparentNode(child, parent), __LINE__);
    if (status) status = reported(modifier.doIt(), __LINE__);
    return status;
}

// Runs a MEL command without echo and outside the undo queue; a failure is reported and the caller goes on.
void runQuietly(const MString& command, int line) { reported(MGlobal::executeCommand(command, false, false), line); }

MObject sourceNodeOf(const MPlug& plug) {
    MPlugArray sources;
    if (plug.connectedTo(sources, true, false) && sources.length() > 0) return sources[0].node();
    return MObject::kNullObj;
}

std::vector<MPoint> worldCVs(const MObject& curveShape) {
    std::vector<MPoint> out;
    MDagPath path;
    if (curveShape.isNull() || !MDagPath::getAPathTo(curveShape, path)) return out;
    MFnNurbsCurve curve(path);
    MPointArray cvs;
    curve.getCVs(cvs, MSpace::kWorld);
    for (unsigned i = 0; i < cvs.length(); ++i) out.push_back(cvs[i]);
    return out;
}

// An empty list leaves the wire alone, which is what undo meets when no curve was connected at the
// time of the record. setCVs() replaces the whole set, so the list must have as many points as the
// curve.
void setWorldCVs(const MObject& curveShape, const std::vector<MPoint>& points) {
    MDagPath path;
    if (curveShape.isNull() || points.empty() || !MDagPath::getAPathTo(curveShape, path)) return;
    MFnNurbsCurve curve(path);
    MPointArray cvs;
    for (const MPoint& p : points) cvs.append(p);
    reported(curve.setCVs(cvs, MSpace::kWorld), __LINE__);
    reported(curve.updateCurve(), __LINE__);
}

}  // namespace

const MString YmMavoWirePinToolCommand::typeName("ymMavoWirePinToolCommand");

YmMavoWirePinToolCommand::YmMavoWirePinToolCommand() { setCommandString(typeName); }
YmMavoWirePinToolCommand::~YmMavoWirePinToolCommand() = default;
void* YmMavoWirePinToolCommand::creator() { return new YmMavoWirePinToolCommand; }

// createMode 0 makes a node and 1 works on an existing one. For creation, wireMode 0, 1 and 2
// choose the full, the deformer and the pin node; for manipulation, 1 means the deformer and other
// values the pin. The flag set here is what doIt() asks for at state 0.
void YmMavoWirePinToolCommand::setOptions(int createMode, int wireMode, bool highlight, int degree) {
    mCreateMode = createMode;
    mWireMode = wireMode;
    mHighlight = highlight;
    mCurveDegree = degree;
    mOptionsSet = true;
}

// Indices are kept instead of pointers, so a redo looks the strands up again in the groom as it is
// then.
void YmMavoWirePinToolCommand::setSelectedStrands(const std::vector<YMavoStrand*>& strands) {
    mSelectedStrands.clear();
    for (const YMavoStrand* s : strands)
        if (s) mSelectedStrands.push_back(static_cast<unsigned long>(s->index()));
}

std::vector<YMavoStrand*> YmMavoWirePinToolCommand::strandsOf(const std::vector<unsigned long>& indices) const {
    std::vector<YMavoStrand*> out;
    YMavoFur* f = fur();
    if (!f) return out;
    for (unsigned long index : indices)
        if (YMavoStrand* s = wb::strandAt(*f, index)) out.push_back(s);
    return out;
}

// The value itself carries no meaning; the change does. Flipping it gives the plug a new value at
// each call, which dirties the pin node's outputs and leads to a new evaluation.
void YmMavoWirePinToolCommand::toggle(const MObject& node) {
    if (node.isNull()) return;
    MPlug changed = MFnDependencyNode(node).findPlug("selectedStrandsChanged", true);
    reported(changed.setValue(!changed.asBool()), __LINE__);
}

// The node search belongs to state 0. Once a step of manipulate() has succeeded, later steps reuse
// the nodes found, so the selections that manipulate() makes through MEL on the way cannot change
// them.
MStatus YmMavoWirePinToolCommand::doIt(const MArgList& args) {
    mLastArgs = args;
    // Run from a script rather than by the tool, the command has no options to work with.
    if (state() == 0 && !mOptionsSet) {
        yMavoMsg << yMavoError << "YmMavoWirePinToolCommand::doIt() - the wire-pin tool runs this command; "
                 << "without the tool it has no options" << std::endl;
        return MStatus::kFailure;
    }
    if (state() == 0 && mCreateMode == 1) {
        const MStatus found = findAndStoreWirePinOrDeformerNode();
        if (!found) return found;
    }
    return redoIt();
}

// For creation, a redo builds a new node from the stored strand indices, since undo has deleted
// the old one. For manipulation, state 2 replays the recorded result, and an earlier state
// performs the step held in mLastArgs.
MStatus YmMavoWirePinToolCommand::redoIt() {
    if (mCreateMode == 0) {
        switch (mWireMode) {
        case 0: return createWireFullNode();
        case 1: return createWireDeformerNode();
        case 2: return createWirePinNode();
        default: return MStatus::kFailure;
        }
    }
    if (mCreateMode == 1) {
        if (state() == 2) {
            redoManipulation();
            return MStatus::kSuccess;
        }
        return manipulate();
    }
    return MStatus::kFailure;
}

// The four members are cleared first, so a failed search cannot leave a node from an earlier one.
// The first selected node of the wanted type is taken, and its fur node is found through the plug
// that joins the two. Both are required: manipulate() searches strands in the fur and applies the
// change to the node.
MStatus YmMavoWirePinToolCommand::findAndStoreWirePinOrDeformerNode() {
    mWirePinNodeObject = MObject::kNullObj;
    mWirePinNode = nullptr;
    mWireDeformerNodeObject = MObject::kNullObj;
    mWireDeformerNode = nullptr;
    const bool deformer = mWireMode == 1;
    const MString type = deformer ? YmMavoWireDeformerNode::typeName : YmMavoWirePinNode::typeName;
    const MString plugName = deformer ? "wireChanged" : "furChanged";
    std::vector<MDagPath> paths;
    if (YmMavoHelpers::findSelectedDagNodesByTypeName(type, paths) && !paths.empty()) {
        if (deformer) {
            mWireDeformerNodeObject = paths[0].node();
            mWireDeformerNode = dynamic_cast<YmMavoWireDeformerNode*>(MFnDependencyNode(mWireDeformerNodeObject).userNode());
        } else {
            mWirePinNodeObject = paths[0].node();
            mWirePinNode = dynamic_cast<YmMavoWirePinNode*>(MFnDependencyNode(mWirePinNodeObject).userNode());
        }
    }
    if (deformer ? !mWireDeformerNode : !mWirePinNode) {
        yMavoMsg << yMavoError
                 << (deformer ? "YmMavoWirePinToolCommand::redoIt() - no wire deformer node"
                              : "YmMavoWirePinToolCommand::redoIt() - no wire pin node")
                 << std::endl;
        return MStatus::kFailure;
    }
    std::vector<YmMavoFurNode*> furNodes;
    if (!YmMavoNodeHelpers::findFurNodesFromSelectedConnectedNode(type, plugName, furNodes, YmMavoNodeHelpers::kAsSource,
                                                                   0) ||
        furNodes.empty()) {
        yMavoMsg << yMavoError << "ymMavoWirePinToolCommand cannot find Fur node" << std::endl;
        return MStatus::kFailure;
    }
    furNodeObj(furNodes.front()->thisMObject());
    return MStatus::kSuccess;
}

// Performs one step of a drag from x, y, radius, fall-off, action, ctrl and shift, in that order.
// The screen point becomes a point on the fur's mesh; action 1 then moves the wire there and
// action 0 applies the brush. Undo data is saved by the first step that needs it and redo data is
// overwritten by later ones, so together they span the whole drag. A click beside the mesh fails
// before anything is changed.
MStatus YmMavoWirePinToolCommand::manipulate() {
    if (mLastArgs.length() != 7) {
        yMavoMsg << yMavoError << "YmMavoWirePinToolCommand::redoIt() wrong number of args. got "
                 << mLastArgs.length() << " wanted " << 7 << std::endl;
        return MStatus::kFailure;
    }
    if (!numbersBut(mLastArgs, {}, "YmMavoWirePinToolCommand")) return MStatus::kFailure;
    YMavoFur* f = fur();
    if (!f) return MStatus::kFailure;
    MStatus status;
    const short x = static_cast<short>(mLastArgs.asInt(0, &status));
    const short y = static_cast<short>(mLastArgs.asInt(1, &status));
    const float radius = static_cast<float>(mLastArgs.asDouble(2, &status));
    const float fallOff = static_cast<float>(mLastArgs.asDouble(3, &status));
    const int action = mLastArgs.asInt(4, &status);
    const bool ctrl = mLastArgs.asBool(5, &status);
    const bool shift = mLastArgs.asBool(6, &status);
    if (!status) return reported(status, __LINE__);

    MPoint P(0.0, 0.0, 0.0, 1.0);
    MVector N(0.0, 0.0, 0.0);
    MObject furObject = furNodeObj();
    if (!YmMavoNodeHelpers::findPointOnFurMeshFrom2dScreenCoords(x, y, P, N, furObject,
                                                                 YmMavoNodeHelpers::kNoReflection)) {
        yMavoMsg << yMavoWarn << "YmMavoWirePin: Click has no intersection with Fur node. " << std::endl;
        return MStatus::kFailure;
    }
    const Yvec3<float> at(static_cast<float>(P.x), static_cast<float>(P.y), static_cast<float>(P.z));
    if (action == 1) {
        YMavoStrand* S = nullptr;
        if (f->nearestStrandWorld(at, S, YMavoSelectMode(1)) && S && S->numVertices() > 0) {
            if (mWirePinNode) {
                const MObject curve = sourceNodeOf(MFnDependencyNode(mWirePinNodeObject).findPlug("wireCurve", true).elementByLogicalIndex(0));
                // Saved at the first move of the drag. Saving again later would make a half-moved
                // wire the pose that undo returns to.
                if (mWirePinUndo.storeWire) {
                    mWirePinNode->getWirePositionAndNormal(mWirePinUndo.wirePoints, mWirePinUndo.wireNormal);
                    // Before the first move the node knows no positions: the wire as it stands is the pose.
                    if (mWirePinUndo.wirePoints.empty()) mWirePinUndo.wirePoints = worldCVs(curve);
                    mWirePinUndo.type = 0;
                    mWirePinUndo.storeWire = false;
                }
                // The wire: a copy of the strand rooted at the brush, turned from its root normal onto the
                // surface normal there.
                const Yhmat3<double>& m = f->surfaceMatrix();
                // Strand vertices lie in the groom's space and are multiplied as row vectors, with
                // the matrix on the right. Dividing by w gives the root in the world, where the
                // brush point P also lies.
                const Yhvec3<double> r = Yhvec3<double>(S->vertices()[0].x, S->vertices()[0].y, S->vertices()[0].z, 1.0) * m;
                const Yvec3<double> R(r.x / r.w, r.y / r.w, r.z / r.w);
                // The test is on the squared length, so a normal shorter than 1e-10 is left as it
                // is instead of being divided by almost nothing.
                if (N * N > 1e-20) N.normalize();
                Yhmat3<double> inverse;
                wb::invertGroomMatrix(m, inverse);
                const Yvec3<double> local(S->rootSubdMatrix().yAxis);
                // Normals go from the groom to the world by the transpose of the inverse, or
                // uneven scale would tilt them. With y scaled by 2 the inverse holds 0.5 there,
                // and (1, 1, 0) becomes (1, 0.5, 0). The surface direction (1, -1, 0) becomes (1,
                // -2, 0), and the two are still square to each other: 1 - 1 = 0.
                Yvec3<double> rootNormal(inverse(0, 0) * local.x + inverse(0, 1) * local.y + inverse(0, 2) * local.z,
                                         inverse(1, 0) * local.x + inverse(1, 1) * local.y + inverse(1, 2) * local.z,
                                         inverse(2, 0) * local.x + inverse(2, 1) * local.y + inverse(2, 2) * local.z);
                rootNormal /= rootNormal.length() + Ymath<double>::Min;
                Ymat3<double> turn;
                turn.r_rotate(rootNormal, Yvec3<double>(N.x, N.y, N.z));
                // Point 0 is the brush point itself, so the loop starts at 1 and adds each
                // vertex's turned offset from the root. With the root at (1, 0, 0), a vertex at
                // (1, 2, 0), no turn and P at (5, 0, 0), the control point lands at (5, 2, 0).
                std::vector<MPoint> A{P};
                for (std::size_t i = 1; i < S->numVertices(); ++i) {
                    const Yhvec3<double> w = Yhvec3<double>(S->vertices()[i].x, S->vertices()[i].y, S->vertices()[i].z, 1.0) * m;
                    const Yvec3<double> d(float(w.x / w.w - R.x), float(w.y / w.w - R.y), float(w.z / w.w - R.z));
                    const Yvec3<double> t = d * turn;
                    A.push_back(MPoint(P.x + t.x, P.y + t.y, P.z + t.z));
                }
                // The length lock is taken off while the control points are written and put back
                // afterwards. The MEL call names no curve, so the curve has to be selected first.
                if (!curve.isNull()) runQuietly("select -r " + MFnDagNode(curve).name() + "; setCurveLengthLock 0;", __LINE__);
                mWirePinNode->setWirePositionAndNormal(A, N);
                // Redo keeps what the node itself recorded, so that a replay hands moveWire() the
                // same positions and normal.
                mWirePinRedo.wirePoints.clear();
                mWirePinNode->getWirePositionAndNormal(mWirePinRedo.wirePoints, mWirePinRedo.wireNormal);
                mWirePinRedo.type = 0;
                if (!curve.isNull()) runQuietly("select -r " + MFnDagNode(curve).name() + "; setCurveLengthLock 1;", __LINE__);
            } else if (mWireDeformerNode) {
                const MObject curve = sourceNodeOf(MFnDependencyNode(mWireDeformerNodeObject).findPlug("inputWireCurve", true));
                // The wire's points and the reference points are saved together, and before the
                // move, because undo has to put both back as a pair.
                if (mWireDeformerUndo.storeWire) {
                    mWireDeformerUndo.type = 0;
                    mWireDeformerUndo.wireStrandIndex = mWireDeformerNode->wireStrandIndex();
                    mWireDeformerUndo.wirePoints = worldCVs(curve);
                    mWireDeformerUndo.referencePoints = mWireDeformerNode->referencePoints();
                    mWireDeformerUndo.storeWire = false;
                }
                if (!curve.isNull()) runQuietly("select -r " + MFnDagNode(curve).name() + "; setCurveLengthLock 0;", __LINE__);
                mWireDeformerNode->moveWire(S);
                mWireDeformerRedo.type = 0;
                // The strand's index is enough for a redo, since moveWire() of this node works
                // from a strand.
                mWireDeformerRedo.wireStrandIndex = static_cast<long>(S->index());
                if (!curve.isNull()) runQuietly("select -r " + MFnDagNode(curve).name() + "; setCurveLengthLock 1;", __LINE__);
                toggle(mWireDeformerNodeObject);
            }
        }
    } else if (action == 0) {
        const float r = radius, fo = fallOff;
        std::vector<YMavoStrand*> L;
        // The search reaches out to radius plus fall-off, so that strands in the fading rim are
        // found too: radius 2 and fall-off 1 search out to 3.
        f->nearestStrandsWorld(at, r + fo, -1, L, YMavoSelectMode(1), false);
        // Ctrl alone removes. Ctrl with shift, shift alone or no key adds.
        const YmMavoWireMode::AddOrRemoveMode mode = ctrl && !shift ? YmMavoWireMode::kRemove : YmMavoWireMode::kAdd;
        if (mWirePinNode) {
            // Read before the dab, while the map is still the one that undo must bring back.
            if (mWirePinUndo.storeInfluence) {
                mWirePinNode->getStrandInfluenceData(mWirePinUndo.strandInfluence);
                mWirePinUndo.type = 1;
                mWirePinUndo.storeInfluence = false;
            }
            mWirePinNode->addOrRemoveStrands(mode, P, r, fo, L);
            mWirePinRedo.strandInfluence.clear();
            mWirePinNode->getStrandInfluenceData(mWirePinRedo.strandInfluence);
            mWirePinRedo.type = 1;
            toggle(mWirePinNodeObject);
        } else if (mWireDeformerNode) {
            // Adding and removing get different types here, but undo and redo treat 1 and 2 alike,
            // since both put back a whole influence map.
            const int type = mode == YmMavoWireMode::kAdd ? 1 : 2;
            if (mWireDeformerUndo.storeInfluence) {
                mWireDeformerUndo.type = type;
                mWireDeformerNode->getStrandInfluenceData(mWireDeformerUndo.strandInfluence);
                mWireDeformerUndo.storeInfluence = false;
            }
            mWireDeformerNode->addOrRemoveStrands(mode, P, r, fo, L);
            toggle(mWireDeformerNodeObject);
            mWireDeformerRedo.type = type;
            mWireDeformerNode->getStrandInfluenceData(mWireDeformerRedo.strandInfluence);
        }
    }
    // Reached even when no strand was near the brush. The early failures above return without it,
    // so a drag whose first click misses the mesh searches for its nodes again at the next step.
    state(1);
    return MStatus::kSuccess;
}

// Puts recorded end results back, so a redo does not depend on the view or the mouse. A type below
// 0 means that there is nothing to replay. The toggle follows the change, so that the evaluation
// it leads to sees the new state.
void YmMavoWirePinToolCommand::redoManipulation() {
    YMavoFur* f = fur();
    if (mWirePinNode) {
        if (mWirePinRedo.type == 0) mWirePinNode->setWirePositionAndNormal(mWirePinRedo.wirePoints, mWirePinRedo.wireNormal);
        if (mWirePinRedo.type == 1) mWirePinNode->setStrandInfluenceData(mWirePinRedo.strandInfluence, false);
        if (mWirePinRedo.type >= 0) toggle(mWirePinNodeObject);
    }
    if (mWireDeformerNode) {
        if (mWireDeformerRedo.type == 0 && f && mWireDeformerRedo.wireStrandIndex >= 0)
            if (YMavoStrand* s = wb::strandAt(*f, static_cast<unsigned long>(mWireDeformerRedo.wireStrandIndex)))
                mWireDeformerNode->moveWire(s);
        if (mWireDeformerRedo.type == 1 || mWireDeformerRedo.type == 2)
            mWireDeformerNode->setStrandInfluenceData(mWireDeformerRedo.strandInfluence, false);
        if (mWireDeformerRedo.type >= 0) toggle(mWireDeformerNodeObject);
    }
    // The bindings put back move their strands at the next evaluation: the views draw again, as after undo.
    M3dView::active3dView().refresh(true, true);
}

// Call it after the last step, since it reads the finished redo record. An empty undo map means
// that no strand was pinned before the stroke; the strands the stroke pinned are then listed with
// their rest poses and restoreOnly is set. If a stroke pins 4 and 9 on an empty node, undo puts
// both back to rest and leaves the node with no pins.
MStatus YmMavoWirePinToolCommand::finalize() {
    state(2);
    if (mWirePinNode && mWirePinUndo.type == 1 && mWirePinUndo.strandInfluence.empty()) {
        for (const auto& [index, b] : mWirePinRedo.strandInfluence) {
            YmMavoWirePinStrandInfo entry;
            entry.pinnedPositions = b.pinnedPositions;
            mWirePinUndo.strandInfluence.emplace(index, entry);
        }
        mWirePinUndo.restoreOnly = true;
    }
    if (mWireDeformerNode && mWireDeformerUndo.type >= 1 && mWireDeformerUndo.strandInfluence.empty()) {
        for (const auto& [index, b] : mWireDeformerRedo.strandInfluence) {
            YmMavoWirePinStrandInfo entry;
            entry.pinnedPositions = b.pinnedPositions;
            mWireDeformerUndo.strandInfluence.emplace(index, entry);
        }
        mWireDeformerUndo.restoreOnly = true;
    }
    MArgList command;
    command.addArg(commandString());
    // doFinalize() puts the finished command on Maya's undo queue and writes this string to the
    // journal.
    return MPxToolCommand::doFinalize(command);
}

// Handles a creation and a manipulation alike by skipping whatever was not recorded. A created
// node is deleted before the poses are put back, so it cannot shape the strands again. Its handle
// is cleared because a redo makes a new node.
MStatus YmMavoWirePinToolCommand::undoIt() {
    if (!mCreatedNode.isNull()) {
        reported(MGlobal::deleteNode(mCreatedNode), __LINE__);
        mCreatedNode = MObject::kNullObj;
        // What making the node did to the strands (the pin's shape and tint) goes with it.
        if (YMavoFur* f = fur()) applyStrandPose(*f, undoPoses(), true);
    }
    if (mWirePinNode) {
        if (mWirePinUndo.type == 0) {
            yMavoMsg << yMavoDebug << "UNdoing wire move" << std::endl;
            mWirePinNode->setWirePositionAndNormal(mWirePinUndo.wirePoints, mWirePinUndo.wireNormal);
        }
        // With restoreOnly set by finalize(), the stored poses go back and nothing stays pinned;
        // otherwise the earlier pins and influences take over again.
        if (mWirePinUndo.type == 1) mWirePinNode->setStrandInfluenceData(mWirePinUndo.strandInfluence, mWirePinUndo.restoreOnly);
        if (mWirePinUndo.type >= 0) toggle(mWirePinNodeObject);
    }
    if (mWireDeformerNode) {
        if (mWireDeformerUndo.type == 0) {
            // The wire goes back to where it was, and its rest to what it was, so that the strands take the
            // displacement they had.
            const MObject curve = sourceNodeOf(MFnDependencyNode(mWireDeformerNodeObject).findPlug("inputWireCurve", true));
            setWorldCVs(curve, mWireDeformerUndo.wirePoints);
            reported(mWireDeformerNode->setUpReference(mWireDeformerUndo.referencePoints), __LINE__);
        }
        if (mWireDeformerUndo.type == 1 || mWireDeformerUndo.type == 2)
            mWireDeformerNode->setStrandInfluenceData(mWireDeformerUndo.strandInfluence, mWireDeformerUndo.restoreOnly);
        if (mWireDeformerUndo.type >= 0) toggle(mWireDeformerNodeObject);
    }
    M3dView::active3dView().refresh(true, true);
    return MStatus::kSuccess;
}

// The common way out of a creation that fails halfway. It deletes the node with the curves already
// parented under it and puts back the poses, so storeUndoStrandPose() must have run before. A
// success status passed in is turned into kFailure, so the caller's result is a failure either
// way.
MStatus YmMavoWirePinToolCommand::failCreate(const MStatus& status) {
    if (!mCreatedNode.isNull()) {
        reported(MGlobal::deleteNode(mCreatedNode), __LINE__);
        mCreatedNode = MObject::kNullObj;
    }
    if (YMavoFur* f = fur()) applyStrandPose(*f, undoPoses(), true);
    return status ? MStatus(MStatus::kFailure) : status;
}

namespace {

// A curve of the degree through n control points needs at least degree + 1 of them.
bool degreeFits(int degree, std::size_t vertices) {
    // Degree 3 accepts strands of 4 vertices and refuses those of 3. The callers test this before
    // they save poses or make nodes, so a refusal leaves nothing to clean up.
    if (degree >= 1 && degree <= 7 && vertices >= std::size_t(degree) + 1) return true;
    yMavoMsg << yMavoError << "YmMavoWirePinToolCommand - a curve of degree " << degree
             << " cannot be made through strands of " << vertices << " vertices" << std::endl;
    return false;
}

}  // namespace

// Builds the node in dependent steps: it is joined to the fur node, given its fur and strands, and
// then gets a wire that is parented and connected. The reference comes after the wire because it
// is taken from it. If no selected strand has a length above 0, the method fails before a node
// exists.
MStatus YmMavoWirePinToolCommand::createWireDeformerNode() {
    YMavoFur* f = fur();
    if (!f || f->numStrands() == 0) return MStatus::kFailure;
    if (!degreeFits(mCurveDegree, f->numVerticesPerStrand())) return MStatus::kFailure;
    const std::vector<YMavoStrand*> selected = strandsOf(mSelectedStrands);
    storeUndoStrandPose(selected);
    // The longest strand becomes the wire; a strand of length 0 never does.
    YMavoStrand* longest = nullptr;
    float best = 0.0f;
    // The strict comparison keeps the first of several equally long strands.
    for (YMavoStrand* s : selected)
        if (s->length() > best) {
            best = s->length();
            longest = s;
        }
    if (!longest) return MStatus::kFailure;
    MObject T, D, nullParent;
    MStatus status = Ymaya::CreateDagNode("ymMavoWireDeformerNode", "ymMavoWireDeformerNode", nullParent, &T, &D, nullptr);
    if (!status) return failCreate(status);
    mCreatedNode = T;
    auto* node = dynamic_cast<YmMavoWireDeformerNode*>(MFnDependencyNode(D).userNode());
    YmMavoFurNode* furNodePtr = furNode();
    if (!node || !furNodePtr) return failCreate(MStatus::kFailure);
    // The node takes a free element of the fur node's array, so other tool nodes connected to the
    // same groom keep theirs.
    status = connectInto(MFnDependencyNode(D).findPlug("wireChanged", true),
                         firstFreeElement(MPlug(furNodePtr->thisMObject(), YmMavoFurNode::ia_fromToolNodes)));
    if (!status) return failCreate(status);
    node->fur(f);
    node->setStrands(selected);
    MObject C, E;
    status = YmMavoHelpers::createNurbsCurveFromStrand(*longest, MFnDependencyNode(D).name() + "Wire", C, E,
                                                       mCurveDegree, 0);
    if (!status) return failCreate(status);
    YmMavoHelpers::setCurvePivot(C);
    if (!(status = reparent(C, T))) return failCreate(status);
    if (!(status = connectInto(MFnDependencyNode(E).findPlug("worldSpace", true).elementByLogicalIndex(0),
                               MFnDependencyNode(D).findPlug("inputWireCurve", true))))
        return failCreate(status);
    // The wire's rest: made here, with the tool, never inside the node's evaluation.
    if (!(status = node->setUpReference())) return failCreate(status);
    reported(MFnDependencyNode(D).findPlug("draw", true).setValue(mHighlight), __LINE__);
    return MStatus::kSuccess;
}

// Makes one curve for each selected strand. Entry k of influencedStrands and element k of
// inputWireCurves must belong to the same strand, so both grow by one in each pass. The fur node
// is connected last, when wires and indices are complete, so it does not pull a half-built node.
MStatus YmMavoWirePinToolCommand::createWireFullNode() {
    YMavoFur* f = fur();
    YmMavoFurNode* furNodePtr = furNode();
    if (!f || !furNodePtr) return MStatus::kFailure;
    if (!degreeFits(mCurveDegree, f->numVerticesPerStrand())) return MStatus::kFailure;
    const std::vector<YMavoStrand*> selected = strandsOf(mSelectedStrands);
    storeUndoStrandPose(selected);
    MObject T, F, nullParent;
    MStatus status = Ymaya::CreateDagNode("ymMavoWirePinFullNode", "ymMavoWirePinFullNode", nullParent, &T, &F, nullptr);
    if (!status) return failCreate(status);
    mCreatedNode = T;
    MFnDependencyNode full(F);
    MIntArray indices;
    unsigned element = 0;
    for (YMavoStrand* s : selected) {
        indices.append(static_cast<int>(s->index()));
        MString name = MFnDependencyNode(T).name() + "_curve";
        name += static_cast<double>(s->index());
        MObject C, E;
        status = YmMavoHelpers::createNurbsCurveFromStrand(*s, name, C, E, mCurveDegree, 0);
        if (!status) return failCreate(status);
        YmMavoHelpers::setCurvePivot(C);
        if (!(status = reparent(C, T))) return failCreate(status);
        status = connectInto(MFnDependencyNode(E).findPlug("worldSpace", true).elementByLogicalIndex(0),
                             full.findPlug("inputWireCurves", true).elementByLogicalIndex(element++));
        if (!status) return failCreate(status);
    }
    MFnIntArrayData data;
    reported(full.findPlug("influencedStrands", true).setValue(data.create(indices)), __LINE__);
    reported(full.findPlug("draw", true).setValue(mHighlight), __LINE__);
    status = connectInto(full.findPlug("furChanged", true),
                         firstFreeElement(MPlug(furNodePtr->thisMObject(), YmMavoFurNode::ia_fromToolNodes)));
    return status ? status : failCreate(status);
}

// Here furChanged is connected early, because connectionMade() gives the pin its fur through it.
// The wire must also be connected before addStrands(), whose shaping does nothing without a fur
// and a wire. With no strands selected the node is still made, but without wire or pins.
MStatus YmMavoWirePinToolCommand::createWirePinNode() {
    YMavoFur* f = fur();
    YmMavoFurNode* furNodePtr = furNode();
    if (!f || !furNodePtr) return MStatus::kFailure;
    // The pin's wire is always cubic.
    if (!degreeFits(3, f->numVerticesPerStrand())) return MStatus::kFailure;
    const std::vector<YMavoStrand*> selected = strandsOf(mSelectedStrands);
    // Taken before the wire shapes and tints the strands; undoIt() and failCreate() go back to
    // these poses.
    storeUndoStrandPose(selected);
    MObject T, P, nullParent;
    MStatus status = Ymaya::CreateDagNode("ymMavoWirePinNode", "ymMavoWirePinNode", nullParent, &T, &P, nullptr);
    if (!status) return failCreate(status);
    mCreatedNode = T;
    MFnDependencyNode pin(P);
    status = connectInto(pin.findPlug("furChanged", true),
                         firstFreeElement(MPlug(furNodePtr->thisMObject(), YmMavoFurNode::ia_fromToolNodes)));
    if (!status) return failCreate(status);
    reported(pin.findPlug("draw", true).setValue(mHighlight), __LINE__);
    if (!selected.empty()) {
        MPlug wirePlug = pin.findPlug("wireCurve", true).elementByLogicalIndex(0);
        // The first selected strand gives the wire its starting shape; the others are pinned to
        // that same wire.
        if (!(status = addCurveToWirePinNode(T, wirePlug, *selected.front(), true))) return failCreate(status);
        auto* node = dynamic_cast<YmMavoWirePinNode*>(pin.userNode());
        if (!node) {
            yMavoMsg << yMavoError << "YmMavoCmd failed to find newly created wire pin node" << std::endl;
            return failCreate(MStatus::kFailure);
        }
        node->addStrands(selected, false);
    }
    // Leaves the new pin selected, which is where the node search of a following manipulation
    // starts.
    runQuietly("select -r " + MFnDependencyNode(T).name(), __LINE__);
    return MStatus::kSuccess;
}

// Connects the curve's world-space output, so the pin receives the wire with its transforms
// applied. A failure is returned as it is, and the caller cleans up through failCreate().
MStatus YmMavoWirePinToolCommand::addCurveToWirePinNode(MObject& parent, MPlug& wireCurvePlug, YMavoStrand& strand,
                                                        bool lockTransform) {
    MObject C, E;
    MStatus status = YmMavoHelpers::createNurbsCurveFromStrand(strand, MString(), C, E, 3, 0);
    if (!status) return status;
    YmMavoHelpers::setCurvePivot(C);
    if (!(status = connectInto(MFnDependencyNode(E).findPlug("worldSpace", true).elementByLogicalIndex(0), wireCurvePlug)))
        return status;
    if (!(status = reparent(C, parent))) return status;
    // With inheritance off and the channels locked, moving the pin node does not carry the wire
    // along. The control points alone then set its place and shape, and those are what moveWire()
    // writes and records in world space.
    if (lockTransform) {
        // The wire stays in world space under the pin node.
        MFnDependencyNode transform(C);
        reported(transform.findPlug("inheritsTransform", true).setValue(false), __LINE__);
        for (const char* name : {"translate", "scale", "rotate", "shear"})
            reported(transform.findPlug(name, true).setLocked(true), __LINE__);
    }
    return MStatus::kSuccess;
}
