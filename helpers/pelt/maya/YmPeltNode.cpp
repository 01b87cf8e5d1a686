/*
 * Feeds a mesh, a reference mesh, three maps and the layout settings into one pelt object and
 * hands out its points as positions, UVs, a mesh of cards and a viewport drawing. Work is split
 * into stages, hidden boolean attributes whose compute loads part of the pelt as a side effect, so
 * Maya's dirty flags decide what runs again. Outputs pull the stages, call build and then read
 * pelt.points, in that order. Drawing and bounds start the same chain by reading a boolean. The
 * dependency table in initialize must match what compute reads, or results go stale.
 */
#include "pelt/maya/YmPeltNode.h"

#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDrawContext.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MHWGeometryUtilities.h>
#include <maya/MIntArray.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MVector.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include <ymsRibGen.h>

#include "pelt/maya/ymsPeltRibGen.h"

// Binary scene files identify the node type by this number, so changing it cuts off the pelts
// saved in them.
MTypeId ymPeltNode::id(0x101A, 0x71);

// These handles belong to the node type and are shared by its instances. initialize fills them
// once, when the plug-in registers the node.
MObject ymPeltNode::m_drawPoints;
MObject ymPeltNode::m_perVertex;
MObject ymPeltNode::m_inPoints;
MObject ymPeltNode::m_inIter;
MObject ymPeltNode::m_inSeed;
MObject ymPeltNode::m_inBuckets;
MObject ymPeltNode::m_inKmove;
MObject ymPeltNode::m_inKden;
MObject ymPeltNode::m_inBaldTol;
MObject ymPeltNode::m_inIgnoreTol;
MObject ymPeltNode::m_inMeshSize;
MObject ymPeltNode::m_inUVSize;
MObject ymPeltNode::m_mapPrefix;
MObject ymPeltNode::m_minU;
MObject ymPeltNode::m_minV;
MObject ymPeltNode::m_minUV;
MObject ymPeltNode::m_maxU;
MObject ymPeltNode::m_maxV;
MObject ymPeltNode::m_maxUV;
MObject ymPeltNode::m_ymsRibGenOn;
MObject ymPeltNode::m_ymsRibGenFunc;
MObject ymPeltNode::m_ymsRibGenCheck;
MObject ymPeltNode::m_calcAttrs;
MObject ymPeltNode::m_calcMaps;
MObject ymPeltNode::m_calcMeshS0;
MObject ymPeltNode::m_calcMeshR0;
MObject ymPeltNode::m_calcBounds;
MObject ymPeltNode::m_calcPelt;
MObject ymPeltNode::m_calcPeltRib;
MObject ymPeltNode::m_inMesh;
MObject ymPeltNode::m_inRefMesh;
MObject ymPeltNode::m_outMesh;
MObject ymPeltNode::m_outPosX;
MObject ymPeltNode::m_outPosY;
MObject ymPeltNode::m_outPosZ;
MObject ymPeltNode::m_outPos;
MObject ymPeltNode::m_outU;
MObject ymPeltNode::m_outV;
MObject ymPeltNode::m_outUVs;

// Each family bundles the attributes of one map, among them the painted array, the type and two
// sync stages. compute pairs them with the pelt's own maps.
YmapAttr ymPeltNode::m_inDensity;
YmapAttr ymPeltNode::m_inBaldness;
YmapAttr ymPeltNode::m_inIgnore;

namespace {

// Keeps the latest failure and lets no later success hide it, so initialize can carry on and still
// report that something went wrong.
void keep(MStatus& result, const MStatus& st) {
    if (!st) result = st;
}

void* ribGenCreateAddress() { return reinterpret_cast<void*>(&ymPeltNode::ymsRibGenCreate); }

}  // namespace

ymPeltNode::ymPeltNode() = default;
ymPeltNode::~ymPeltNode() = default;

void* ymPeltNode::creator() { return new ymPeltNode(); }

void ymPeltNode::postConstructor() { (void)thisMObject(); }

bool ymPeltNode::isBounded() const { return true; }

// Reading computeBound is what fills bbox, through compute, if an input has changed since. The
// boolean's value carries nothing and is dropped.
MBoundingBox ymPeltNode::boundingBox() const {
    (void)readBool(m_calcBounds);
    return bbox;
}

MString ymPeltNode::GetNodeName() { return MFnDependencyNode(thisMObject()).name(); }

// Getting the plug's value makes Maya evaluate it if it is dirty, and several callers want just
// that. When the read fails the result stays false.
bool ymPeltNode::readBool(const MObject& attr) const {
    bool value = false;
    MPlug(thisMObject(), attr).getValue(value);
    return value;
}

// Brings the points up to date and then returns the display flag. Both draw paths go through here
// before they touch pelt.points.
void ymPeltNode::checkAndUpdatePeltNode(bool& drawPoints) {
    (void)readBool(m_calcPelt);
    drawPoints = readBool(m_drawPoints);
}

// Creates the attributes, then declares which input dirties which output, then adds the map
// families. One failed attribute does not stop the others; it clears the flag all, which skips the
// dependency table, since that table would refer to attributes that do not exist.
MStatus ymPeltNode::initialize() {
    MStatus result;
    MFnNumericAttribute n;
    MFnTypedAttribute t;
    MStatus st;
    bool all = true;

    // Limits and flags only for what was created; a failure is returned and the rest still tried.
    const auto add = [&](MObject& member, const MObject& created, const MStatus& status,
                         const std::function<void()>& flags) {
        member = created;
        // status refers to the caller's st, which the create call in the same argument list fills.
        // It has to stay a reference: arguments are evaluated in no fixed order, so a copy could
        // be taken before create has run.
        if (!status) {
            keep(result, status);
            all = false;
            return false;
        }
        // The flags act on whatever attribute the shared function set was last attached to, so
        // they must be applied before the next create call moves it on.
        flags();
        const MStatus added = MPxNode::addAttribute(member);
        if (!added) {
            keep(result, added);
            all = false;
            return false;
        }
        return true;
    };
    const auto keyable = [&] { n.setKeyable(true); };
    // Stages only mark whether work is due. They are not stored because the data they stand for
    // lives in the pelt object in memory and has to be loaded again after a scene is opened.
    const auto stage = [&] {
        n.setReadable(false);
        n.setWritable(false);
        n.setConnectable(false);
        n.setStorable(false);
        n.setHidden(true);
    };
    const auto output = [&] {
        n.setWritable(false);
        n.setStorable(false);
        n.setHidden(true);
        n.setKeyable(false);
    };

    // Must stay the first attribute added: ymPeltCmd starts its search for paintable maps at
    // drawPoints and would miss anything placed before it.
    add(m_drawPoints, n.create("drawPoints", "dp", MFnNumericData::kBoolean, 1, &st), st, keyable);
    add(m_perVertex, n.create("perVertex", "pvtx", MFnNumericData::kBoolean, 0, &st), st, keyable);
    add(m_inPoints, n.create("numPoints", "num", MFnNumericData::kInt, 1000, &st), st, [&] {
        n.setMin(0);
        n.setKeyable(true);
    });
    add(m_inIter, n.create("iterations", "it", MFnNumericData::kInt, 100, &st), st, [&] {
        n.setMin(0);
        n.setMax(200);
        n.setKeyable(true);
    });
    // Soft limits only set the slider range, so seeds outside 0 to 100, negative ones included,
    // can still be typed in.
    add(m_inSeed, n.create("randomSeed", "rsd", MFnNumericData::kInt, 0, &st), st, [&] {
        n.setSoftMin(0);
        n.setSoftMax(100);
        n.setKeyable(true);
    });
    add(m_inBuckets, n.create("bucketSize", "bs", MFnNumericData::kInt, 6, &st), st, [&] {
        n.setMin(1);
        n.setMax(10);
        n.setKeyable(true);
    });
    add(m_inKmove, n.create("kmove", "k", MFnNumericData::kDouble, 0.15, &st), st, [&] {
        n.setMin(0.001);
        n.setMax(1);
        n.setKeyable(true);
    });
    add(m_inKden, n.create("kden", "kd", MFnNumericData::kDouble, 2, &st), st, [&] {
        n.setMin(0);
        n.setMax(100);
        n.setKeyable(true);
    });
    add(m_inBaldTol, n.create("baldnessTolerance", "btol", MFnNumericData::kDouble, 0, &st), st, [&] {
        n.setMin(0);
        n.setMax(1);
        n.setKeyable(true);
    });
    add(m_inIgnoreTol, n.create("ignoreTolerance", "itol", MFnNumericData::kDouble, 0, &st), st, [&] {
        n.setMin(0);
        n.setMax(1);
        n.setKeyable(false);
        n.setChannelBox(false);
    });
    add(m_inMeshSize, n.create("meshSize", "mshs", MFnNumericData::kDouble, 0.5, &st), st, [&] {
        n.setMin(0.01);
        n.setMax(100);
        n.setKeyable(true);
    });
    add(m_inUVSize, n.create("uvSize", "uvsz", MFnNumericData::kDouble, 0.02, &st), st, [&] {
        n.setMin(0.01);
        n.setMax(2);
        n.setKeyable(true);
    });
    MFnStringData emptyString;
    add(m_mapPrefix, t.create("mapPrefix", "mapp", MFnData::kString, emptyString.create(""), &st), st, [] {});

    // The UV window: the compounds only when both children were made; children are added with
    // their parent.
    const auto pair = [&](MObject& a, MObject& b, MObject& parent, const char* la, const char* sa, const char* lb,
                          const char* sb, const char* lp, const char* sp) {
        MStatus sa_, sb_;
        a = n.create(la, sa, MFnNumericData::kDouble, 0, &sa_);
        if (sa_) {
            n.setSoftMin(0);
            n.setSoftMax(1);
        }
        b = n.create(lb, sb, MFnNumericData::kDouble, 0, &sb_);
        if (sb_) {
            n.setSoftMin(0);
            n.setSoftMax(1);
        }
        keep(result, sa_);
        keep(result, sb_);
        // A compound can't be built from a child that was not created, so the parent is given up
        // and the failure remembered.
        if (!sa_ || !sb_) {
            all = false;
            return;
        }
        add(parent, n.create(lp, sp, a, b, MObject::kNullObj, &st), st, [&] { n.setDefault(0.0, 0.0); });
    };
    // Both corners start at (0, 0). ymPeltCmd::CreatePeltNode sets them from the UV range of the
    // mesh.
    pair(m_minU, m_minV, m_minUV, "minU", "mnu", "minV", "mnv", "minUV", "mnuv");
    pair(m_maxU, m_maxV, m_maxUV, "maxU", "mxu", "maxV", "mxv", "maxUV", "mxuv");

    add(m_ymsRibGenOn, n.create("ribGenOn", "yrgo", MFnNumericData::kBoolean, 0, &st), st, [&] {
        n.setKeyable(false);
        n.setChannelBox(false);
    });
    // The addresses are good only within the running process, so they must not be written by users
    // or saved in a scene.
    const auto address = [&] {
        n.setWritable(false);
        n.setHidden(true);
        n.setStorable(false);
    };
    add(m_ymsRibGenFunc, n.createAddr("ribGenFunc", "ygrf", ribGenCreateAddress(), &st), st, address);
    // Derived from the address by XOR, so whoever knows the constant can test that the two
    // attributes belong together. With made-up numbers, address 0x1000 and constant 0x00FF give
    // 0x10FF, and applying 0x00FF again returns 0x1000.
    void* check = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(ribGenCreateAddress()) ^
                                          std::uintptr_t(kYmsRibGenCheckConstant));
    add(m_ymsRibGenCheck, n.createAddr("ribGenCheck", "yrgc", check, &st), st, address);

    add(m_calcAttrs, n.create("computeAttrs", "cas", MFnNumericData::kBoolean, 0, &st), st, stage);
    add(m_calcMaps, n.create("computeMaps", "cmap", MFnNumericData::kBoolean, 0, &st), st, stage);
    add(m_calcMeshS0, n.create("computeMeshS0", "cms0", MFnNumericData::kBoolean, 0, &st), st, stage);
    add(m_calcMeshR0, n.create("computeMeshR0", "cmr0", MFnNumericData::kBoolean, 0, &st), st, stage);
    add(m_calcBounds, n.create("computeBound", "cbnd", MFnNumericData::kBoolean, 0, &st), st, stage);
    add(m_calcPelt, n.create("computePelt", "cmpp", MFnNumericData::kBoolean, 0, &st), st, stage);
    add(m_calcPeltRib, n.create("computePeltRib", "cfrr", MFnNumericData::kBoolean, 0, &st), st, stage);

    const auto meshIn = [&] {
        t.setKeyable(true);
        t.setReadable(true);
        t.setHidden(true);
    };
    add(m_inMesh, t.create("mesh", "msh", MFnData::kMesh, MObject::kNullObj, &st), st, meshIn);
    add(m_inRefMesh, t.create("meshRef", "mshr", MFnData::kMesh, MObject::kNullObj, &st), st, meshIn);
    add(m_outMesh, t.create("meshOut", "msho", MFnData::kMesh, MObject::kNullObj, &st), st, [&] {
        t.setWritable(false);
        t.setStorable(false);
        t.setHidden(true);
    });

    {
        MStatus sx, sy, sz;
        m_outPosX = n.create("peltPositionX", "ppx", MFnNumericData::kDouble, 0, &sx);
        if (sx) output();
        m_outPosY = n.create("peltPositionY", "ppy", MFnNumericData::kDouble, 0, &sy);
        if (sy) output();
        m_outPosZ = n.create("peltPositionZ", "ppz", MFnNumericData::kDouble, 0, &sz);
        if (sz) output();
        keep(result, sx);
        keep(result, sy);
        keep(result, sz);
        // The compound needs its three children. Only the compound is passed to add, as adding a
        // parent adds its children too.
        if (sx && sy && sz) {
            add(m_outPos, n.create("peltPosition", "pp", m_outPosX, m_outPosY, m_outPosZ, &st), st, [&] {
                output();
                n.setArray(true);
                // compute fills this array through an MArrayDataBuilder, which requires the flag.
                n.setUsesArrayDataBuilder(true);
            });
        } else {
            all = false;
        }
    }
    {
        // The short names cross: peltU answers to "pv" and peltV to "pu", as stored scenes name them.
        MStatus su, sv;
        m_outU = n.create("peltU", "pv", MFnNumericData::kDouble, 0, &su);
        if (su) output();
        m_outV = n.create("peltV", "pu", MFnNumericData::kDouble, 0, &sv);
        if (sv) output();
        keep(result, su);
        keep(result, sv);
        if (su && sv) {
            add(m_outUVs, n.create("peltUVs", "puv", m_outU, m_outV, MObject::kNullObj, &st), st, [&] {
                output();
                n.setArray(true);
                n.setUsesArrayDataBuilder(true);
            });
        } else {
            all = false;
        }
    }

    if (all) {
        // The layout settings that computeAttrs copies into the pelt. A new setting of that kind
        // belongs in this list as well as in compute; without it, changing the value would not
        // rebuild the points.
        const MObject P[] = {m_perVertex, m_inPoints, m_inIter, m_inSeed, m_inBuckets,
                             m_inKmove,   m_inKden,   m_inBaldTol, m_inIgnoreTol, m_minU,
                             m_minV,      m_minUV,    m_maxU,   m_maxV, m_maxUV};
        const auto affects = [&](const MObject& from, const MObject& to) {
            keep(result, MPxNode::attributeAffects(from, to));
        };
        affects(m_inMesh, m_calcMeshS0);
        affects(m_inRefMesh, m_calcMeshR0);
        for (const MObject& p : P) affects(p, m_calcAttrs);
        // Links the meshes, settings and stages to an output directly, so that an output does not
        // depend on dirtiness being handed on from stage to stage.
        const auto fromQ = [&](const MObject& to) {
            for (const MObject& q : {m_inMesh, m_inRefMesh, m_calcMeshS0, m_calcMeshR0}) affects(q, to);
            for (const MObject& p : P) affects(p, to);
            affects(m_calcAttrs, to);
            affects(m_calcMaps, to);
        };
        for (const MObject& o : {m_calcBounds, m_calcPelt, m_outPosX, m_outPosY, m_outPosZ, m_outPos, m_outU,
                                 m_outV, m_outUVs})
            fromQ(o);
        fromQ(m_calcPeltRib);
        // The generator attributes dirty computePeltRib alone, so switching generation on does not
        // make the viewport or the point outputs compute again.
        for (const MObject& r : {m_ymsRibGenOn, m_ymsRibGenFunc, m_ymsRibGenCheck}) affects(r, m_calcPeltRib);
        fromQ(m_outMesh);
        // The card sizes are left out of the settings list on purpose of cost: changing one
        // remakes the cards but does not run computeAttrs, which would invalidate the points.
        affects(m_inMeshSize, m_outMesh);
        affects(m_inUVSize, m_outMesh);
    }

    // The map families create their own attributes and are given these lists for their
    // dependencies. An output that reads the points has to be in the second list, or a change to a
    // map would not reach it.
    MObjectArray inputs;
    inputs.append(m_mapPrefix);
    MObjectArray outputs;
    for (const MObject& o : {m_calcMaps, m_calcBounds, m_calcPelt, m_calcPeltRib, m_outMesh, m_outPosX, m_outPosY,
                             m_outPosZ, m_outPos, m_outU, m_outV, m_outUVs})
        outputs.append(o);
    keep(result, m_inDensity.AddAttrs("density", "d", 1, 0.5, 1, 0, 1, 0, 1, inputs, outputs, YpeltMap::kArtisan));
    keep(result, m_inBaldness.AddAttrs("baldness", "bl", 1, 0, 1, 0, 1, 0, 1, inputs, outputs, YpeltMap::kArtisan));
    keep(result, m_inIgnore.AddAttrs("ignore", "ig", 1, 0, 1, 0, 1, 0, 1, inputs, outputs, YpeltMap::kMinValue));
    return result;
}

// Asking the data block for a stage runs its compute if it is dirty and costs little if it is
// clean. The meshes come first because painted values belong to vertices and the reference is laid
// on the input surface.
void ymPeltNode::pullStages(MDataBlock& block) {
    (void)block.inputValue(m_calcMeshS0).asBool();
    (void)block.inputValue(m_calcMeshR0).asBool();
    (void)block.inputValue(m_calcAttrs).asBool();
    (void)block.inputValue(m_calcMaps).asBool();
}

void ymPeltNode::build() {
    if (pelt.Build()) {
        // Forgetting the last refusal after a success means that the same problem is shown again
        // if it comes back later.
        lastError.clear();
        return;
    }
    // A refusal is shown when it first happens, not at every draw that pulls the points again.
    if (!pelt.GetError().empty() && pelt.GetError() != lastError)
        MGlobal::displayWarning(GetNodeName() + ": " + MString(pelt.GetError().c_str()));
    lastError = pelt.GetError();
}

// Loads the level 0 hull with its positions and UVs, then derives level 1 from it. Level 1 is
// computed from level 0, so the calls can't be reordered.
MStatus ymPeltNode::computeMeshS0(MDataBlock& block) {
    MPlug plug(thisMObject(), m_inMesh);
    MFnMesh fn;
    MDataHandle handle;
    Ysubd_mat mat;
    try {
        // The flag returned here is handed to the position and UV readers below, while the matrix
        // is fetched separately, as a mesh can move without changing its shape.
        const bool readAgain = pelt.frommaya(fn, handle, block, plug);
        const bool transformed = Ysubd::mat_frommaya(mat, block, plug);
        if (fn.object().isNull() || pelt.numv0 == 0) {
            // No mesh: the surface was emptied, so are its values.
            pelt.GetSVH0().zap();
            pelt.GetSVH1().zap();
        } else {
            pelt.vh0_frommaya(pelt.GetSVH0(), pelt.GetSVH0_tdvs(), fn, &mat.lw, transformed, readAgain);
            pelt.uv0_frommaya(pelt.GetSUV0M(), fn, nullptr, readAgain);
            pelt.calc_vh1_from_vh0(pelt.GetSVH1(), pelt.GetSVH1_tdvs(), pelt.GetSVH0(), pelt.GetSVH0_tdvs());
            // The UV lookup is attached to the level 1 UVs and built only when those could be
            // made.
            if (pelt.calc_uv1_from_uv0(pelt.GetSUV1M(), pelt.GetSUV0M())) {
                pelt.Getuvpt().attach(pelt, pelt.GetSUV1M());
                pelt.Getuvpt().build(nullptr, false);
            }
        }
    } catch (const Yexcept&) {
        MGlobal::displayWarning("Invalid input subdiv hull mesh for node: " + GetNodeName());
    }
    // Set clean even after an exception, so a bad mesh warns once per change and not at each pull.
    return block.setClean(m_calcMeshS0);
}

void ymPeltNode::computeMeshR0(MDataBlock& block) {
    // The reference positions are read onto the surface that `mesh` gives, so its topology comes
    // first; the pelt command reads this stage alone while meshRef is connected.
    (void)block.inputValue(m_calcMeshS0).asBool();
    MDataHandle h = block.inputValue(m_inRefMesh);
    MObject mesh = h.asMesh();
    // With nothing on meshRef the stage becomes clean and the stored reference positions are not
    // touched.
    if (mesh.isNull()) {
        block.setClean(m_calcMeshR0);
        return;
    }
    MFnMesh fn(mesh);
    Ysubd_mat mat;
    const bool transformed = Ysubd::mat_frommaya(mat, h);
    bool changed = false;
    try {
        // Unlike the main mesh, no changed flag is at hand, so the last argument is always true.
        changed = pelt.vh0_frommaya(pelt.GetRVH0(), pelt.GetRVH0_tdvs(), fn, &mat.lw, transformed, true);
        pelt.calc_vh1_from_vh0(pelt.GetRVH1(), pelt.GetRVH1_tdvs(), pelt.GetRVH0(), pelt.GetRVH0_tdvs());
    } catch (const Yexcept&) {
        MGlobal::displayWarning("Invalid reference subdiv hull mesh for node: " + GetNodeName());
        changed = false;
    }
    // The points are invalidated only if the reference moved or has a new matrix. An unreadable
    // mesh does not count as changed.
    if (changed || transformed) pelt.SetValid(false);
    block.setClean(m_calcMeshR0);
}

// Turns each point that is not bald into a separate square in the tangent plane, centred on the
// point. The caller must have pulled the stages and built the pelt.
MStatus ymPeltNode::computeCards(MDataBlock& block) {
    const double meshSize = block.inputValue(m_inMeshSize).asDouble();
    const float uvSize = float(block.inputValue(m_inUVSize).asDouble());
    // A size that is not a positive finite number (NaN among them, which every comparison lets by) takes
    // the default, as zero and below do: it would make every card's corners NaN.
    const double half = 0.5 * (meshSize > 0 && std::isfinite(meshSize) ? meshSize : 0.5);
    const float uvHalf = 0.5f * (uvSize > 0 && std::isfinite(uvSize) ? uvSize : 0.02f);
    MPointArray pts;
    MIntArray counts, connects;
    MFloatArray us, vs;
    int k = 0;
    // Vectors that are nearly zero are returned unscaled to avoid dividing by zero; a point with a
    // collapsed tangent then gives a collapsed card, not NaN corners.
    const auto unit = [](MVector v) {
        const double l2 = v * v;
        return l2 <= 1e-20 ? v : v / std::sqrt(l2);
    };
    for (const YpeltPoint& p : pelt.points) {
        if (p.bald) continue;
        MVector A(p.dPdu.x, p.dPdu.y, p.dPdu.z);
        const MVector B(p.dPdv.x, p.dPdv.y, p.dPdv.z);
        // Gives the direction in the tangent plane that is square to A and on the side of B,
        // because dPdu and dPdv need not be perpendicular. For A (1,0,0) and B (1,1,0), A ^ B is
        // (0,0,1) and C becomes (0,1,0).
        MVector C = (A ^ B) ^ A;
        A = unit(A);
        C = unit(C);
        const MPoint P(p.position.x, p.position.y, p.position.z);
        const MPoint corner[4] = {P - half * A - half * C, P + half * A - half * C, P + half * A + half * C,
                                  P - half * A + half * C};
        for (const MPoint& c : corner) {
            pts.append(c);
            // Corners reach beyond the points, so the box grows with them. computeBound later
            // starts again from the pelt's own bounds.
            bbox.expand(c);
        }
        // Together with the next line this walks the UV corners in card order. For uv (0.5, 0.5)
        // and half size 0.01 they are (0.51, 0.51), (0.51, 0.49), (0.49, 0.49) and (0.49, 0.51).
        for (float du : {uvHalf, uvHalf, -uvHalf, -uvHalf}) us.append(p.uv.x + du);
        for (float dv : {uvHalf, -uvHalf, -uvHalf, uvHalf}) vs.append(p.uv.y + dv);
        counts.append(4);
        // Indexes by k, which counts cards and not points, so skipped bald points leave no gaps:
        // the third card has k = 2 and uses 8 to 11.
        for (int c = 0; c < 4; ++c) connects.append(4 * k + c);
        ++k;
    }
    MStatus status;
    if (k == 0) {
        block.setClean(m_outMesh);
        return status;
    }
    MFnMeshData dataFn;
    MObject data = dataFn.create(&status);
    if (status) {
        MFnMesh meshFn;
        // Passing the data object as parent makes mesh data for the output plug instead of a mesh
        // node in the scene.
        MObject mesh = meshFn.create(int(pts.length()), k, pts, counts, connects, data, &status);
        if (status && !mesh.isNull()) {
            meshFn.setUVs(us, vs);
            // There is one UV per vertex in the same order, so the vertex counts and indices serve
            // for the UVs as well.
            meshFn.assignUVs(counts, connects);
        }
    }
    MDataHandle out = block.outputValue(m_outMesh);
    out.set(data);
    block.setClean(m_outMesh);
    return status;
}

// Finds the stage or output asked for and runs it. A stage loads its part of the pelt; an output
// pulls the stages, builds and writes. Reads inside a branch can call compute again for another
// attribute, so a stage must not ask for one that depends on it.
MStatus ymPeltNode::compute(const MPlug& plug, MDataBlock& block) {
    const MObject attr = plug.attribute();
    if (attr == m_calcMeshS0) return computeMeshS0(block);
    if (attr == m_calcMeshR0) {
        computeMeshR0(block);
        return MStatus::kSuccess;
    }
    if (attr == m_calcAttrs) {
        pelt.SetPerVertex(block.inputValue(m_perVertex).asBool());
        pelt.SetN(block.inputValue(m_inPoints).asInt());
        pelt.SetIter(block.inputValue(m_inIter).asInt());
        pelt.SetSeed(block.inputValue(m_inSeed).asInt());
        pelt.SetBucketSize(block.inputValue(m_inBuckets).asInt());
        pelt.SetKmove(float(block.inputValue(m_inKmove).asDouble()));
        pelt.SetKden(float(block.inputValue(m_inKden).asDouble()));
        pelt.SetBaldnessTol(float(block.inputValue(m_inBaldTol).asDouble()));
        pelt.SetIgnoreTol(float(block.inputValue(m_inIgnoreTol).asDouble()));
        const float mnu = float(block.inputValue(m_minU).asDouble());
        const float mnv = float(block.inputValue(m_minV).asDouble());
        const float mxu = float(block.inputValue(m_maxU).asDouble());
        const float mxv = float(block.inputValue(m_maxV).asDouble());
        pelt.SetMinUV(Yvec2<float>(mnu, mnv));
        pelt.SetMaxUV(Yvec2<float>(mxu, mxv));
        currentMapPrefix = block.inputValue(m_mapPrefix).asString();
        // The new settings take effect at the next build, which the cleared valid flag makes
        // necessary.
        pelt.SetValid(false);
        return block.setClean(m_calcAttrs);
    }
    if (attr == m_calcMaps) {
        // Refreshed before the three maps are pulled, since their sync stage passes this prefix to
        // MapFromMaya.
        currentMapPrefix = block.inputValue(m_mapPrefix).asString();
        (void)block.inputValue(m_inDensity.computeSyncMap).asBool();
        (void)block.inputValue(m_inBaldness.computeSyncMap).asBool();
        (void)block.inputValue(m_inIgnore.computeSyncMap).asBool();
        pelt.SetValid(false);
        return block.setClean(m_calcMaps);
    }
    // The two arrays run in parallel: density, baldness and ignore must keep the same order in
    // both, or one map's values would land in another.
    YmapAttr* families[] = {&m_inDensity, &m_inBaldness, &m_inIgnore};
    YpeltMap* maps[] = {&pelt.GetDensityMap(), &pelt.GetBaldnessMap(), &pelt.GetIgnoreMap()};
    for (int f = 0; f < 3; ++f) {
        if (attr == families[f]->computeSyncMap) {
            (void)block.inputValue(families[f]->computeSyncArtizan).asBool();
            // The painted array was pulled just before this. The chain runs from computeMaps to a
            // map's sync stage, on to its painted values and from there to the input mesh.
            families[f]->MapFromMaya(block, *maps[f], currentMapPrefix);
            pelt.SetValid(false);
            return block.setClean(families[f]->computeSyncMap);
        }
    }
    for (int f = 0; f < 3; ++f) {
        if (attr == families[f]->computeSyncArtizan) {
            // The painted values belong to the vertices of the input mesh.
            (void)block.inputValue(m_calcMeshS0).asBool();
            families[f]->ArtisanFromMaya(block, *maps[f]);
            pelt.SetValid(false);
            return block.setClean(families[f]->computeSyncArtizan);
        }
    }
    if (attr == m_calcBounds) {
        pullStages(block);
        bbox.clear();
        build();
        // The pelt's bounds hold the lowest corner in entries 0 to 2 and the highest in 3 to 5,
        // and they are current only after build.
        bbox = MBoundingBox(MPoint(pelt.bounds[0], pelt.bounds[1], pelt.bounds[2]),
                            MPoint(pelt.bounds[3], pelt.bounds[4], pelt.bounds[5]));
        return block.setClean(m_calcBounds);
    }
    // Both do the same work. They are separate attributes because the generator settings dirty
    // only the second.
    if (attr == m_calcPelt || attr == m_calcPeltRib) {
        pullStages(block);
        build();
        return block.setClean(attr);
    }
    if (attr == m_outMesh) {
        pullStages(block);
        build();
        return computeCards(block);
    }
    // A request for one coordinate fills the whole array, as the points are known together after a
    // build.
    const bool position = attr == m_outPos || attr == m_outPosX || attr == m_outPosY || attr == m_outPosZ;
    const bool uv = attr == m_outUVs || attr == m_outU || attr == m_outV;
    if (position || uv) {
        pullStages(block);
        build();
        const MObject& array = position ? m_outPos : m_outUVs;
        MArrayDataHandle h = block.outputArrayValue(array);
        const unsigned n = unsigned(pelt.points.size());
        // A new builder is used instead of the array's old one, so when the point count falls from
        // 100 to 60, elements 60 to 99 go away.
        MArrayDataBuilder builder(&block, array, n);
        for (unsigned i = 0; i < n; ++i) {
            const YpeltPoint& p = pelt.points[i];
            // Bald points are written too, so element i matches pelt.points[i]; the indices do not
            // line up with the cards, which skip them.
            MDataHandle e = builder.addElement(i);
            if (position)
                e.set3Double(p.position.x, p.position.y, p.position.z);
            else
                e.set2Double(p.uv.x, p.uv.y);
        }
        h.set(builder);
        h.setAllClean();
        return block.setClean(array);
    }
    // Tells Maya that the plug is not handled here, so attributes inherited from the locator get
    // their default treatment.
    return MStatus::kUnknownParameter;
}

void ymPeltNode::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
    bool drawPoints = false;
    // Evaluated before beginGL, so no dependency graph work happens in the middle of the GL calls.
    checkAndUpdatePeltNode(drawPoints);
    view.beginGL();
    if (drawPoints) {
        glPushAttrib(0x42BA1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glPushAttrib(GL_POINT_BIT);
        glPointSize(3.0f);
        glBegin(GL_POINTS);
        for (const YpeltPoint& p : pelt.points)
            if (!p.bald) glVertex3f(p.position.x, p.position.y, p.position.z);
        glEnd();
        // The pops undo the pushes in reverse order, which leaves Maya's GL state as it was found.
        glPopAttrib();
        glPopMatrix();
        glPopAttrib();
    }
    view.endGL();
}

// Returns null for a path that is not a pelt and for a pelt with ribGenOn off, so callers must be
// ready for null. Otherwise the new generator and the node are told about each other.
ymsPeltRibGen* ymPeltNode::ymsRibGenCreate(const MDagPath& path) {
    MFnDagNode fn(path);
    auto* node = dynamic_cast<ymPeltNode*>(fn.userNode());
    if (node == nullptr) return nullptr;
    if (!node->readBool(m_ymsRibGenOn)) return nullptr;
    auto* generator = new ymsPeltRibGen();
    generator->SetPeltNode(node);
    node->SetPeltRibGen(generator);
    return generator;
}

ymPeltNodeDrawOverride::ymPeltNodeDrawOverride(const MObject& obj)
    : MHWRender::MPxDrawOverride(obj, &ymPeltNodeDrawOverride::draw, false) {}

ymPeltNodeDrawOverride::~ymPeltNodeDrawOverride() = default;

MHWRender::MPxDrawOverride* ymPeltNodeDrawOverride::creator(const MObject& obj) {
    return new ymPeltNodeDrawOverride(obj);
}

// Runs in the phase where the dependency graph may be read, so the pelt is brought up to date here
// and not in draw. For an object that is not a pelt it returns null, which draw accepts.
MUserData* ymPeltNodeDrawOverride::prepareForDraw(const MDagPath& objPath, const MDagPath&,
                                                  const MHWRender::MFrameContext&, MUserData* oldData) {
    auto* node = dynamic_cast<ymPeltNode*>(MFnDagNode(objPath).userNode());
    if (node == nullptr) return nullptr;
    const MColor color = MHWRender::MGeometryUtilities::wireframeColor(objPath);
    delete oldData;
    auto* data = new PeltDrawUserData();
    data->peltNode = node;
    data->color = color;
    node->checkAndUpdatePeltNode(data->drawPoints);
    return data;
}

// The user data carries a pointer to the node and not a copy of the points, so this shows what
// prepareForDraw last built. Bald points are left out, as in the cards.
void ymPeltNodeDrawOverride::draw(const MHWRender::MDrawContext&, const MUserData* userData) {
    const auto* data = dynamic_cast<const PeltDrawUserData*>(userData);
    if (data == nullptr || !data->drawPoints || data->peltNode == nullptr) return;
    glPushAttrib(GL_POINT_BIT);
    glPointSize(3.0f);
    glColor4f(data->color.r, data->color.g, data->color.b, data->color.a);
    glBegin(GL_POINTS);
    for (const YpeltPoint& p : data->peltNode->GetPelt()->points)
        if (!p.bald) glVertex3f(p.position.x, p.position.y, p.position.z);
    glEnd();
    glPopAttrib();
}
