#pragma once
// A test command "ymMavoClump" standing in for the clump command of the groom editing commands, with only
// what the clump tool runs: `-cfw -frz` with a fur node and then curves selected builds a clump tool node
// and a clump curve set node for the fur node, wires them and the curves into a clump network, makes one
// new set of the curves, locks the curves' transforms and answers with the clump tool node's name; with
// -frz it then sets the node's freezeAllSets to false. Like the real command run by the tool, it leaves no
// undo step.
#include <maya/MArgDatabase.h>
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MSyntax.h>

#include "YmMavoClumpCurveSet.h"
#include "YmMavoClumpHelpers.h"
#include "YmMavoClumpToolNode.h"
#include "YmMavoFurNode.h"

namespace tooltest {

class ClumpNetworkCommand : public MPxCommand {
public:
    static void* creator() { return new ClumpNetworkCommand; }
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-cfw", "-createFromWireClump");
        s.addFlag("-frz", "-freezeClump");
        return s;
    }
    bool isUndoable() const override { return false; }
    MStatus doIt(const MArgList& args) override {
        MStatus status;
        MArgDatabase db(syntax(), args, &status);
        if (!status || !db.isFlagSet("-cfw")) return MS::kFailure;
        MSelectionList selection;
        MGlobal::getActiveSelectionList(selection);
        MObject fur;
        MDagPathArray curves;
        for (unsigned i = 0; i < selection.length(); ++i) {
            MDagPath path;
            if (!selection.getDagPath(i, path) || !path.extendToShape()) continue;
            const MFnDependencyNode fn(path.node());
            if (fn.typeId() == YmMavoFurNode::id && fur.isNull())
                fur = path.node();
            else if (fn.typeName() == "nurbsCurve")
                curves.append(path);
        }
        if (fur.isNull() || curves.length() == 0) {
            MGlobal::displayError("YmMavoClump: Must provide/select a Fur node and curves");
            return MS::kFailure;
        }
        MDagModifier dag;
        const MObject clumpTransform = dag.createNode(YmMavoClumpToolNode::typeName);
        const MObject setTransform = dag.createNode(YmMavoClumpCurveSet::typeName);
        if (!dag.doIt()) return MS::kFailure;
        dag.renameNode(clumpTransform, "clumpTool1");
        dag.renameNode(setTransform, "clumpSet1");
        dag.doIt();
        const MObject clumpNode = MFnDagNode(clumpTransform).child(0);
        const MObject setNode = MFnDagNode(setTransform).child(0);
        MDGModifier wires;
        wires.connect(MFnDependencyNode(setNode).findPlug("clumpAttributeChanged", true),
                      MFnDependencyNode(clumpNode).findPlug("attrChanged", true));
        MPlug furChanged = MFnDependencyNode(fur).findPlug("furChanged", true);
        unsigned free = 0;
        while (furChanged.elementByLogicalIndex(free).isConnected()) ++free;
        wires.connect(MFnDependencyNode(clumpNode).findPlug("clumpChanged", true), furChanged.elementByLogicalIndex(free));
        MPlug inputs = MFnDependencyNode(clumpNode).findPlug("inputClumpCurve", true);
        for (unsigned i = 0; i < curves.length(); ++i)
            wires.connect(MFnDependencyNode(curves[i].node()).findPlug("worldSpace", true).elementByLogicalIndex(0),
                          inputs.elementByLogicalIndex(i));
        if (!wires.doIt()) return MS::kFailure;
        for (unsigned i = 0; i < curves.length(); ++i)
            YmMavoClumpHelpers::addSetDynamicAttrToClumpCurve(curves[i].node(), MObject::kNullObj);
        YmMavoClumpHelpers::createNewSet(clumpNode, setNode, curves, -1, false);
        for (unsigned i = 0; i < curves.length(); ++i) {
            MDagPath transform = curves[i];
            transform.pop();
            MFnDependencyNode(transform.node()).setLocked(true);
        }
        if (db.isFlagSet("-frz")) MFnDependencyNode(clumpNode).findPlug("freezeAllSets", true).setBool(false);
        setResult(MFnDependencyNode(clumpNode).name());
        return MS::kSuccess;
    }
};

}  // namespace tooltest
