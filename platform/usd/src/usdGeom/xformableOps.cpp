// Transform operations of Xformable prims: adding ops, reading xformOpOrder (with the reset
// marker), and composing the local transform; the cached XformQuery.
#include "pxr/usd/usdGeom/xformable.h"

#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/stringUtils.h"
#include "pxr/base/vt/types.h"

#include <algorithm>
#include <set>

PXR_NAMESPACE_OPEN_SCOPE

namespace {

// Has to match the prefix that UsdGeomXformOp::GetOpName puts in front of inverse ops, because
// GetOrderedXformOps cuts it off by its length.
const std::string kInvert = "!invert!";

// The result of Get is ignored: an order that was never authored reads as an empty array, which
// means no ops.
VtTokenArray opOrder(const UsdGeomXformable &x) {
    VtTokenArray order;
    x.GetXformOpOrderAttr().Get(&order);
    return order;
}

bool writeOrder(const UsdGeomXformable &x, const VtTokenArray &order) {
    return x.CreateXformOpOrderAttr().Set(order);
}

}  // namespace

UsdGeomXformOp UsdGeomXformable::AddXformOp(UsdGeomXformOp::Type const opType,
                                            UsdGeomXformOp::Precision const precision, TfToken const &opSuffix,
                                            bool isInverseOp) const {
    const UsdPrim prim = GetPrim();
    if (!prim || opType == UsdGeomXformOp::TypeInvalid) {
        TF_CODING_ERROR("Cannot add an xform op to <%s>", prim.GetPath().GetText());
        return UsdGeomXformOp();
    }
    VtTokenArray order = opOrder(*this);
    const TfToken opName = UsdGeomXformOp::GetOpName(opType, opSuffix, isInverseOp);
    // Each entry may appear once. The comparison uses the full op name, so
    // "xformOp:translate:pivot" and "!invert!xformOp:translate:pivot" can stand in the same order.
    if (std::find(order.begin(), order.end(), opName) != order.end()) {
        TF_CODING_ERROR("Could not add xform op '%s' to <%s>: xformOpOrder already holds it", opName.GetText(),
                        prim.GetPath().GetText());
        return UsdGeomXformOp();
    }
    // The attribute is named without the inverse prefix. Adding the inverse of an op already
    // present therefore finds the existing attribute and reuses its value, and only the order
    // gains an entry.
    const TfToken attrName = UsdGeomXformOp::GetOpName(opType, opSuffix, false);
    UsdAttribute attr = prim.GetAttribute(attrName);
    if (!attr) {
        attr = prim.CreateAttribute(attrName, UsdGeomXformOp::GetValueTypeName(opType, precision), false);
    } else if (attr.GetTypeName() != UsdGeomXformOp::GetValueTypeName(opType, precision)) {
        TF_CODING_ERROR("Could not add xform op '%s' to <%s>: the attribute has type '%s'", opName.GetText(),
                        prim.GetPath().GetText(), attr.GetTypeName().GetAsToken().GetText());
        return UsdGeomXformOp();
    }
    if (!attr)
        return UsdGeomXformOp();
    // The new op goes to the end of the order, which makes it the innermost: it acts on points
    // before the ops already there. The order is written last, so it does not name an attribute
    // that could not be created.
    order.push_back(opName);
    if (!writeOrder(*this, order))
        return UsdGeomXformOp();
    return UsdGeomXformOp(attr, isInverseOp);
}

// Each generated method only fixes the op type; the checks and the authoring happen in AddXformOp.
#define MAVO_ADD_OP(Name, Type)                                                                      \
    UsdGeomXformOp UsdGeomXformable::Name(UsdGeomXformOp::Precision const precision, TfToken const &opSuffix, \
                                          bool isInverseOp) const {                                  \
        return AddXformOp(UsdGeomXformOp::Type, precision, opSuffix, isInverseOp);                   \
    }
MAVO_ADD_OP(AddTranslateOp, TypeTranslate)
MAVO_ADD_OP(AddScaleOp, TypeScale)
MAVO_ADD_OP(AddRotateXOp, TypeRotateX)
MAVO_ADD_OP(AddRotateYOp, TypeRotateY)
MAVO_ADD_OP(AddRotateZOp, TypeRotateZ)
MAVO_ADD_OP(AddRotateXYZOp, TypeRotateXYZ)
MAVO_ADD_OP(AddOrientOp, TypeOrient)
MAVO_ADD_OP(AddTransformOp, TypeTransform)
#undef MAVO_ADD_OP

bool UsdGeomXformable::SetResetXformStack(bool resetXform) const {
    VtTokenArray order = opOrder(*this);
    const TfToken &reset = UsdGeomXformOpTypes->resetXformStack;
    const bool has = !order.empty() && order[0] == reset;
    // Nothing is authored when the marker is already as asked.
    if (has == resetXform)
        return true;
    VtTokenArray next;
    if (resetXform)
        next.push_back(reset);
    // The copy starts after an old marker, so the ops keep their sequence. Turning the reset off
    // for [marker, translate, scale] writes [translate, scale].
    for (size_t i = has ? 1 : 0; i < order.size(); ++i)
        next.push_back(order[i]);
    return writeOrder(*this, next);
}

bool UsdGeomXformable::GetResetXformStack() const {
    bool reset = false;
    GetOrderedXformOps(&reset);
    return reset;
}

bool UsdGeomXformable::SetXformOpOrder(std::vector<UsdGeomXformOp> const &orderedXformOps,
                                       bool resetXformStack) const {
    VtTokenArray order;
    if (resetXformStack)
        order.push_back(UsdGeomXformOpTypes->resetXformStack);
    for (const UsdGeomXformOp &op : orderedXformOps) {
        // The order stores names and no prim paths, so an op of another prim would end up meaning
        // whichever attribute of that name this prim has. Nothing is written until all ops have
        // passed.
        if (!op || op.GetAttr().GetPrim() != GetPrim()) {
            TF_CODING_ERROR("Cannot order an xform op of another prim, or an invalid one, on <%s>",
                            GetPath().GetText());
            return false;
        }
        order.push_back(op.GetOpName());
    }
    return writeOrder(*this, order);
}

// The one place where the stored names become ops; the local transform, the reset query and
// XformQuery all build on it.
std::vector<UsdGeomXformOp> UsdGeomXformable::GetOrderedXformOps(bool *resetsXformStack) const {
    std::vector<UsdGeomXformOp> ops;
    bool reset = false;
    if (GetPrim()) {
        for (const TfToken &name : opOrder(*this)) {
            if (name == UsdGeomXformOpTypes->resetXformStack) {
                // Everything before the marker is discarded.
                reset = true;
                ops.clear();
                continue;
            }
            const bool inverse = TfStringStartsWith(name.GetString(), kInvert);
            const TfToken attrName(inverse ? name.GetString().substr(kInvert.size()) : name.GetString());
            const UsdGeomXformOp op(GetPrim().GetAttribute(attrName), inverse);
            // Entries that name no op attribute of this prim are skipped with a warning, so the
            // ops returned may be fewer than the names in the order.
            if (!op) {
                TF_WARN("xformOpOrder of <%s> names '%s', which is not an xform op attribute of the prim",
                        GetPath().GetText(), name.GetText());
                continue;
            }
            ops.push_back(op);
        }
    }
    if (resetsXformStack)
        *resetsXformStack = reset;
    return ops;
}

// Writes an empty order, which also drops the reset marker. The op attributes stay on the prim but
// no longer affect the transform.
bool UsdGeomXformable::ClearXformOpOrder() const { return SetXformOpOrder({}, false); }

UsdGeomXformOp UsdGeomXformable::MakeMatrixXform() const {
    if (!ClearXformOpOrder())
        return UsdGeomXformOp();
    // Since the attributes survive the clearing, an existing "xformOp:transform" is taken up again
    // together with the value it holds.
    return AddTransformOp();
}

bool UsdGeomXformable::TransformMightBeTimeVarying() const {
    bool reset = false;
    for (const UsdGeomXformOp &op : GetOrderedXformOps(&reset))
        if (op.MightBeTimeVarying())
            return true;
    return false;
}

bool UsdGeomXformable::GetLocalTransformation(GfMatrix4d *transform, std::vector<UsdGeomXformOp> const &ops,
                                              const UsdTimeCode time) {
    if (!transform)
        return false;
    // Each op is multiplied on the left, and vectors are rows, so the last op in the order acts on
    // a point first. For [translate (10, 0, 0), scale 2] the product is scale * translate, and the
    // point (1, 0, 0) goes to (2, 0, 0) and then to (12, 0, 0). With no ops the result is the
    // identity.
    GfMatrix4d m(1.0);
    for (const UsdGeomXformOp &op : ops)
        m = op.GetOpTransform(time) * m;
    *transform = m;
    return true;
}

bool UsdGeomXformable::GetLocalTransformation(GfMatrix4d *transform, bool *resetsXformStack,
                                              const UsdTimeCode time) const {
    bool reset = false;
    const std::vector<UsdGeomXformOp> ops = GetOrderedXformOps(&reset);
    // The flag is reported separately and does not change the matrix: this is the local transform,
    // and ignoring the parent's is up to the caller.
    if (resetsXformStack)
        *resetsXformStack = reset;
    return GetLocalTransformation(transform, ops, time);
}

// Goes by the name alone, so an op attribute counts even if the prim's order does not list it.
// XformQuery::IsAttributeIncludedInLocalTransform is the narrower test.
bool UsdGeomXformable::IsTransformationAffectedByAttrNamed(const TfToken &attrName) {
    return attrName == UsdGeomTokens->xformOpOrder || UsdGeomXformOp::IsXformOp(attrName);
}

// --- XformQuery ---

// The reset flag is written in the body: as a member initialiser argument it would be overwritten
// by the flag's own default initialiser, which runs after the ops member's.
UsdGeomXformable::XformQuery::XformQuery(const UsdGeomXformable &xformable) {
    bool reset = false;
    // The list of ops is fixed here, while their values are read on each call. New values are seen
    // by an existing query; a changed xformOpOrder needs a new query.
    _xformOps = xformable.GetOrderedXformOps(&reset);
    _resetsXformStack = reset;
}

bool UsdGeomXformable::XformQuery::GetLocalTransformation(GfMatrix4d *transform, const UsdTimeCode time) const {
    return UsdGeomXformable::GetLocalTransformation(transform, _xformOps, time);
}

bool UsdGeomXformable::XformQuery::TransformMightBeTimeVarying() const {
    for (const UsdGeomXformOp &op : _xformOps)
        if (op.MightBeTimeVarying())
            return true;
    return false;
}

bool UsdGeomXformable::XformQuery::GetTimeSamples(std::vector<double> *times) const {
    return GetTimeSamplesInInterval(GfInterval::GetFullInterval(), times);
}

bool UsdGeomXformable::XformQuery::GetTimeSamplesInInterval(const GfInterval &interval,
                                                            std::vector<double> *times) const {
    if (!times)
        return false;
    // The set sorts the times and merges equal ones: ops with samples at {1, 5} and {5, 10} give
    // {1, 5, 10}. An op and its inverse read the same attribute and so add their times once.
    std::set<double> all;
    for (const UsdGeomXformOp &op : _xformOps) {
        std::vector<double> t;
        op.GetAttr().GetTimeSamplesInInterval(interval, &t);
        all.insert(t.begin(), t.end());
    }
    // Replaces what the caller's vector held; without any samples it ends up empty and the call
    // still returns true.
    times->assign(all.begin(), all.end());
    return true;
}

bool UsdGeomXformable::XformQuery::IsAttributeIncludedInLocalTransform(const TfToken &attrName) const {
    // GetName is the attribute's name without the inverse prefix, so an inverse op matches too.
    // The name xformOpOrder gives false here.
    for (const UsdGeomXformOp &op : _xformOps)
        if (op.GetName() == attrName)
            return true;
    return false;
}

PXR_NAMESPACE_CLOSE_SCOPE
