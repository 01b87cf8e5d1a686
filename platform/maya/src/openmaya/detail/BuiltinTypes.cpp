// The built-in node types the plug-ins touch in this tier, with attribute lists in Maya 2022's order:
// dependNode, the DAG bases (entity, dagNode, shape, geometryShape), locator and time.
#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnUnitAttribute.h>

#include <initializer_list>

#include "detail/AnimCurveTypes.h"
#include "detail/BuiltinAttributes.h"
#include "detail/NodeRegistry.h"

namespace MayaInternal {

namespace {

// Puts an attribute on this one type. Derived types reach the attributes of their bases through
// the parent name they register with, so locator adds just four of its own below.
void add(NodeRegistry& r, NodeType& type, const AttrPtr& attr) {
    r.addOwn(type, attr);
}

}  // namespace

// Each type names its parent by string, and every parent used here is registered earlier in the
// function. Keep that order when adding a type. The last argument is true for the five types that
// serve as bases (dependNode, entity, dagNode, shape, geometryShape) and false for locator, time,
// unknown and reference.
void registerBuiltinTypes(NodeRegistry& r) {
    using namespace builtin;
    using N = MFnNumericData;

    NodeTypePtr depend = r.addBuiltinType("dependNode", 0, "", MFn::kDependencyNode, true);
    add(r, *depend, message("message", "msg", hiddenOutput()));
    add(r, *depend, boolean("caching", "cch", false, hidden()));
    add(r, *depend, boolean("frozen", "fzn", false, hidden()));
    add(r, *depend, numeric("isHistoricallyInteresting", "ihi", N::kByte, 2, hidden()));
    // The position in the list is the stored value: Normal is 0, Blocking is 2 and
    // Waiting-Blocking is 5. Inserting or reordering names would change what a number saved in a
    // scene means.
    add(r, *depend,
        enumeration("nodeState", "nds", 0,
                    {"Normal", "HasNoEffect", "Blocking", "Waiting-Normal", "Waiting-HasNoEffect",
                     "Waiting-Blocking"}));
    add(r, *depend, typed("binMembership", "bnm", MFnData::kString, hidden()));

    // Adds no attributes, so the returned pointer is dropped. It is registered because dagNode
    // names it as parent, and it reports the same function type as dependNode.
    r.addBuiltinType("entity", 0, "dependNode", MFn::kDependencyNode, true);
    NodeTypePtr dag = r.addBuiltinType("dagNode", 0, "entity", MFn::kDagNode, true);
    // The children's short names do not extend their parent's: the minimum is bbmn with bbnx, the
    // maximum bbmx with bbxx. Scripts and scene files can address attributes by either name, so
    // both spellings have to stay exact.
    add(r, *dag,
        compound("boundingBox", "bb",
                 {triple("boundingBoxMin", "bbmn", N::k3Double,
                         {"boundingBoxMinX", "boundingBoxMinY", "boundingBoxMinZ"}, {"bbnx", "bbny", "bbnz"},
                         0, hiddenOutput()),
                  triple("boundingBoxMax", "bbmx", N::k3Double,
                         {"boundingBoxMaxX", "boundingBoxMaxY", "boundingBoxMaxZ"}, {"bbxx", "bbxy", "bbxz"},
                         0, hiddenOutput()),
                  triple("boundingBoxSize", "bbsi", N::k3Double,
                         {"boundingBoxSizeX", "boundingBoxSizeY", "boundingBoxSizeZ"},
                         {"bbsx", "bbsy", "bbsz"}, 0, hiddenOutput())},
                 hiddenOutput()));
    // The children are called boundingBoxCenterX and so on, although the parent is just center, so
    // their long names can't be built from the parent's.
    add(r, *dag,
        triple("center", "c", N::k3Double, {"boundingBoxCenterX", "boundingBoxCenterY", "boundingBoxCenterZ"},
               {"bcx", "bcy", "bcz"}, 0, hiddenOutput()));
    add(r, *dag, matrix("matrix", "m", hiddenOutput()));
    add(r, *dag, matrix("inverseMatrix", "im", hiddenOutput()));
    // The local matrices above are single values, while the world and parent matrices are arrays.
    // A DAG node can be instanced under several parents, and each instance needs its own element.
    add(r, *dag, matrix("worldMatrix", "wm", arrayOf(hiddenOutput())));
    add(r, *dag, matrix("worldInverseMatrix", "wim", arrayOf(hiddenOutput())));
    add(r, *dag, matrix("parentMatrix", "pm", arrayOf(hiddenOutput())));
    add(r, *dag, matrix("parentInverseMatrix", "pim", arrayOf(hiddenOutput())));
    // The one dagNode attribute created as keyable; the other flags of this type are plain or
    // hidden.
    add(r, *dag, boolean("visibility", "v", true, keyable()));
    add(r, *dag, boolean("intermediateObject", "io", false));
    add(r, *dag, boolean("template", "tmp", false));
    add(r, *dag, boolean("ghosting", "gh", false, hidden()));
    // Two nested arrays, so a full path needs two indices, as in
    // instObjGroups[0].objectGroups[2].objectGroupId. The outer index is the instance and the
    // inner one the group. Id and colour start at -1, which keeps an unset entry apart from a real
    // 0.
    add(r, *dag,
        compound("instObjGroups", "iog",
                 {compound("objectGroups", "og",
                           {typed("objectGrpCompList", "gcl", MFnData::kComponentList, hidden()),
                            numeric("objectGroupId", "gid", N::kInt, -1, hidden()),
                            numeric("objectGrpColor", "gco", N::kShort, -1, hidden())},
                           arrayOf(hidden()))},
                 arrayOf(hidden())));
    add(r, *dag,
        colour("objectColorRGB", "obcc", {"objectColorR", "objectColorG", "objectColorB"},
               {"obcr", "obcg", "obcb"}, 0));
    add(r, *dag,
        colour("wireColorRGB", "wfcc", {"wireColorR", "wireColorG", "wireColorB"}, {"wfcr", "wfcg", "wfcb"},
               0));
    // Has three states despite its name: 0 is None, 1 is Index and 2 is RGB. Reading it as a
    // boolean would merge the last two.
    add(r, *dag, enumeration("useObjectColor", "uoc", 0, {"None", "Index", "RGB"}));
    add(r, *dag, numeric("objectColor", "oc", N::kShort, 0));
    // overrideEnabled is off by default while shading, texturing, playback and visibility are on.
    // Switching the override on by itself therefore hides nothing. overrideRGBColors selects
    // between the index in overrideColor (0) and the triple in overrideColorRGB (1).
    add(r, *dag,
        compound("drawOverride", "do",
                 {enumeration("overrideDisplayType", "ovdt", 0, {"Normal", "Template", "Reference"}),
                  enumeration("overrideLevelOfDetail", "ovlod", 0, {"Full", "BoundingBox"}),
                  boolean("overrideShading", "ovs", true), boolean("overrideTexturing", "ovt", true),
                  boolean("overridePlayback", "ovp", true), boolean("overrideEnabled", "ove", false),
                  boolean("overrideVisibility", "ovv", true), boolean("hideOnPlayback", "hpb", false),
                  enumeration("overrideRGBColors", "ovrgbf", 0, {"Index", "RGB"}),
                  numeric("overrideColor", "ovc", N::kByte, 0),
                  colour("overrideColorRGB", "ovrgb", {"overrideColorR", "overrideColorG", "overrideColorB"},
                         {"ovcr", "ovcg", "ovcb"}, 0)}));
    add(r, *dag, boolean("lodVisibility", "lodv", true));
    add(r, *dag, boolean("selectionChildHighlighting", "sech", true));
    add(r, *dag,
        compound("renderInfo", "ri",
                 {numeric("identification", "rlid", N::kShort, 0), boolean("layerRenderable", "rndr", true),
                  numeric("layerOverrideColor", "lovc", N::kByte, 0)},
                 hidden()));
    // Unlike renderInfo above, this compound is an array, and its renderable flag starts false
    // where layerRenderable starts true.
    add(r, *dag,
        compound(
            "renderLayerInfo", "rlio",
            {numeric("renderLayerId", "rli", N::kShort, 0), boolean("renderLayerRenderable", "rlr", false),
             numeric("renderLayerColor", "rlc", N::kByte, 0)},
            arrayOf(hidden())));
    add(r, *dag,
        enumeration("ghostingControl", "gc", 0,
                    {"Global Preferences", "Custom Frames", "Custom Frame Steps"}));
    add(r, *dag,
        compound("ghostCustomSteps", "gcs",
                 {numeric("ghostPreSteps", "gprs", N::kInt, 3), numeric("ghostPostSteps", "gps", N::kInt, 3),
                  numeric("ghostStepSize", "gss", N::kInt, 1)}));
    add(r, *dag, typed("ghostFrames", "gf", MFnData::kIntArray));
    // Alpha is a separate float because the colour attributes have three channels. The colour's
    // single default serves all of them, so 0.5 gives the mid grey (0.5, 0.5, 0.5) at full alpha.
    add(r, *dag, numeric("ghostColorPreA", "gcpa", N::kFloat, 1));
    add(r, *dag,
        colour("ghostColorPre", "gcp", {"ghostColorPreR", "ghostColorPreG", "ghostColorPreB"},
               {"gcprr", "gcprg", "gcprb"}, 0.5));
    add(r, *dag, numeric("ghostColorPostA", "gcpoa", N::kFloat, 1));
    add(r, *dag,
        colour("ghostColorPost", "gcpo", {"ghostColorPostR", "ghostColorPostG", "ghostColorPostB"},
               {"gcpor", "gcpog", "gcpob"}, 0.5));
    add(r, *dag, unit("ghostRangeStart", "grs", MFnUnitAttribute::kTime, 0));
    add(r, *dag, unit("ghostRangeEnd", "gre", MFnUnitAttribute::kTime, 0));
    add(r, *dag, message("ghostDriver", "gdr"));
    add(r, *dag, boolean("hiddenInOutliner", "hio", false));
    add(r, *dag, boolean("useOutlinerColor", "uocol", false));
    add(r, *dag,
        colour("outlinerColor", "oclr", {"outlinerColorR", "outlinerColorG", "outlinerColorB"},
               {"oclrr", "oclrg", "oclrb"}, 0));

    // Like entity, shape is a link in the chain without attributes of its own; geometryShape is
    // the next type to add some.
    r.addBuiltinType("shape", fourCC("SHAP"), "dagNode", MFn::kShape, true);
    NodeTypePtr geometryShape =
        r.addBuiltinType("geometryShape", fourCC("GSHP"), "shape", MFn::kGeometric, true);
    add(r, *geometryShape, boolean("castsShadows", "csh", true));
    add(r, *geometryShape, boolean("receiveShadows", "rcsh", true));
    add(r, *geometryShape, boolean("depthJitter", "dej", false));
    add(r, *geometryShape, boolean("motionBlur", "mb", true));
    add(r, *geometryShape, boolean("primaryVisibility", "vis", true));
    add(r, *geometryShape, boolean("visibleInReflections", "vir", true));
    add(r, *geometryShape, boolean("visibleInRefractions", "vif", true));
    // The counterpart of dagNode's instObjGroups for component groups, with the same two array
    // levels and the same -1 for the id, but without a colour child.
    add(r, *geometryShape,
        compound("compInstObjGroups", "ciog",
                 {compound("compObjectGroups", "cog",
                           {typed("compObjectGrpCompList", "cgcl", MFnData::kComponentList, hidden()),
                            numeric("compObjectGroupId", "cgid", N::kInt, -1, hidden())},
                           arrayOf(hidden()))},
                 arrayOf(hidden())));
    add(r, *geometryShape, boolean("ignoreSelfShadowing", "iss", false));
    add(r, *geometryShape, message("referenceObject", "rob", hidden()));

    // Deriving from geometryShape gives a locator the shadow and visibility flags above as well as
    // everything from dagNode.
    NodeTypePtr locator = r.addBuiltinType("locator", fourCC("LCTR"), "geometryShape", MFn::kLocator, false);
    add(r, *locator, boolean("underWorldObject", "uwo", false, hiddenOutput()));
    add(r, *locator,
        triple("localPosition", "lp", N::k3Double, {"localPositionX", "localPositionY", "localPositionZ"},
               {"lpx", "lpy", "lpz"}, 0));
    // An array output, one element per instance, since the same local position lands elsewhere
    // under each parent. localPosition is a single plain value.
    add(r, *locator,
        triple("worldPosition", "wp", N::k3Double, {"worldPositionX", "worldPositionY", "worldPositionZ"},
               {"wpx", "wpy", "wpz"}, 0, arrayOf(output())));
    // Defaults to 1 on each axis, unlike the two positions; 0 would collapse the locator to a
    // point.
    add(r, *locator,
        triple("localScale", "los", N::k3Double, {"localScaleX", "localScaleY", "localScaleZ"},
               {"lsx", "lsy", "lsz"}, 1));

    // Time defaults are in seconds. 1.0 / 24.0 is about 0.0417 s, which is frame 1 at 24 frames a
    // second but about frame 1.04 at 25, so the value is tied to the film rate.
    NodeTypePtr time = r.addBuiltinType("time", fourCC("TIME"), "dependNode", MFn::kTime, false);
    // A new scene stands at frame 1 of film time.
    add(r, *time, unit("outTime", "o", MFnUnitAttribute::kTime, 1.0 / 24.0));
    add(r, *time, unit("unwarpedTime", "unw", MFnUnitAttribute::kTime, 0, hidden()));
    add(r, *time, boolean("enableTimewarp", "etw", false));
    add(r, *time, numeric("timecodeProductionStart", "tcps", N::kDouble, 0));
    add(r, *time, unit("timecodeMayaStart", "tcms", MFnUnitAttribute::kTime, 0));

    // What a scene file's node of a type nobody registered becomes; its lines are kept, not understood.
    r.addBuiltinType("unknown", fourCC("UNKN"), "dependNode", MFn::kUnknown, false);

    // What stands for a referenced file in the scene.
    r.addBuiltinType("reference", fourCC("RFRN"), "dependNode", MFn::kReference, false);

    // These run last, when dependNode, dagNode and the shape bases are already in the registry and
    // can be named as parents.
    registerAnimCurveTypes(r);
    registerDagTypes(r);
}

}  // namespace MayaInternal
