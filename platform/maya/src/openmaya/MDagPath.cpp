#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>

#include "HostText.h"
#include "detail/Access.h"
#include "detail/Dag.h"
#include "detail/HostPlugs.h"
#include "detail/StatusReport.h"

using namespace MayaInternal;

namespace {

DagNodes toDag(const std::vector<std::shared_ptr<ObjectImpl>>& nodes) {
    DagNodes out;
    for (const auto& n : nodes) out.push_back(std::static_pointer_cast<DagNodeImpl>(n));
    return out;
}

std::vector<std::shared_ptr<ObjectImpl>> toObjects(const DagNodes& nodes) {
    return std::vector<std::shared_ptr<ObjectImpl>>(nodes.begin(), nodes.end());
}

bool boolPlug(DagNodeImpl& n, const char* name, bool fallback) {
    const PlugPath p = attrPath(n, name);
    return p.empty() ? fallback : plugNumber(n, p) != 0;
}

}  // namespace

MDagPath MDagPath::fromNodes(std::vector<std::shared_ptr<ObjectImpl>> nodes) {
    MDagPath p;
    p.fNodes = std::move(nodes);
    p.fSet = true;
    return p;
}

MStatus MDagPath::getAPathTo(const MObject& node, MDagPath& path) {
    DagPtr d = dagOf(node);
    if (!d) return MStatus::kInvalidParameter;
    const std::vector<DagNodes> all = Dag::allPaths(d);
    if (all.empty()) return MStatus::kFailure;
    path = fromNodes(toObjects(all.front()));
    return MStatus::kSuccess;
}

MDagPath MDagPath::getAPathTo(const MObject& node, MStatus* status) {
    MDagPath p;
    report(status, getAPathTo(node, p));
    return p;
}

MStatus MDagPath::getAllPathsTo(const MObject& node, MDagPathArray& paths) {
    paths.clear();
    DagPtr d = dagOf(node);
    if (!d) return MStatus::kInvalidParameter;
    for (const DagNodes& p : Dag::allPaths(d)) paths.append(fromNodes(toObjects(p)));
    return paths.length() ? MStatus::kSuccess : MStatus::kFailure;
}

bool MDagPath::isValid(MStatus* status) const {
    report(status, MStatus::kSuccess);
    return fSet && Dag::pathValid(toDag(fNodes));
}

MObject MDagPath::node(MStatus* status) const {
    if (!isValid()) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    report(status, MStatus::kSuccess);
    return fNodes.empty() ? MayaInternal::ApiAccess::object(Dag::world())
                          : MayaInternal::ApiAccess::object(fNodes.back());
}

bool MDagPath::hasFn(MFn::Type type, MStatus* status) const {
    return node(status).hasFn(type);
}

MFn::Type MDagPath::apiType(MStatus* status) const {
    return node(status).apiType();
}

MObject MDagPath::transform(MStatus* status) const {
    if (!isValid()) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    for (auto it = fNodes.rbegin(); it != fNodes.rend(); ++it)
        if (std::static_pointer_cast<DagNodeImpl>(*it)->isTransform()) {
            report(status, MStatus::kSuccess);
            return MayaInternal::ApiAccess::object(*it);
        }
    report(status, MStatus::kInvalidParameter);
    return MayaInternal::ApiAccess::object(Dag::world());
}

unsigned int MDagPath::length(MStatus* status) const {
    report(status, fSet ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return static_cast<unsigned int>(fNodes.size());
}

MStatus MDagPath::numberOfShapesDirectlyBelow(unsigned int& count) const {
    count = 0;
    if (!isValid() || fNodes.empty()) return MStatus::kInvalidParameter;
    for (const DagPtr& c : std::static_pointer_cast<DagNodeImpl>(fNodes.back())->children)
        if (c->isShape()) ++count;
    return MStatus::kSuccess;
}

MStatus MDagPath::extendToShapeDirectlyBelow(unsigned int index) {
    if (!isValid() || fNodes.empty()) return MStatus::kInvalidParameter;
    auto node = std::static_pointer_cast<DagNodeImpl>(fNodes.back());
    unsigned int seen = 0;
    for (const DagPtr& c : node->children) {
        if (!c->isShape()) continue;
        if (seen++ == index) {
            fNodes.push_back(c);
            return MStatus::kSuccess;
        }
    }
    return MStatus::kInvalidParameter;
}

MStatus MDagPath::extendToShape() {
    if (!isValid() || fNodes.empty()) return MStatus::kInvalidParameter;
    auto node = std::static_pointer_cast<DagNodeImpl>(fNodes.back());
    if (node->isShape()) return MStatus::kSuccess;
    unsigned int count = 0;
    numberOfShapesDirectlyBelow(count);
    // Only a transform with exactly one shape below it extends.
    if (count != 1) return MStatus::kFailure;
    return extendToShapeDirectlyBelow(0);
}

unsigned int MDagPath::childCount(MStatus* status) const {
    if (!isValid()) {
        report(status, MStatus::kInvalidParameter);
        return 0;
    }
    report(status, MStatus::kSuccess);
    DagPtr n = fNodes.empty() ? Dag::world() : std::static_pointer_cast<DagNodeImpl>(fNodes.back());
    return static_cast<unsigned int>(n->children.size());
}

MObject MDagPath::child(unsigned int index, MStatus* status) const {
    if (!isValid()) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    DagPtr n = fNodes.empty() ? Dag::world() : std::static_pointer_cast<DagNodeImpl>(fNodes.back());
    if (index >= n->children.size()) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    report(status, MStatus::kSuccess);
    return MayaInternal::ApiAccess::object(n->children[index]);
}

MStatus MDagPath::push(const MObject& child) {
    DagPtr c = dagOf(child);
    if (!isValid() || !c) return MStatus::kInvalidParameter;
    DagPtr n = fNodes.empty() ? Dag::world() : std::static_pointer_cast<DagNodeImpl>(fNodes.back());
    for (const DagPtr& k : n->children)
        if (k == c) {
            fNodes.push_back(c);
            return MStatus::kSuccess;
        }
    return MStatus::kInvalidParameter;
}

MStatus MDagPath::pop(unsigned int count) {
    if (!fSet || count > fNodes.size()) return MStatus::kInvalidParameter;
    fNodes.resize(fNodes.size() - count);
    return MStatus::kSuccess;
}

unsigned int MDagPath::pathCount(MStatus* status) const {
    report(status, fSet ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return fSet ? 1u : 0u;
}

MStatus MDagPath::getPath(MDagPath& path, unsigned int index) const {
    if (!fSet || index > 0) return MStatus::kInvalidParameter;
    path = *this;
    return MStatus::kSuccess;
}

MMatrix MDagPath::inclusiveMatrix(MStatus* status) const {
    if (!isValid()) {
        report(status, MStatus::kInvalidParameter);
        return MMatrix();
    }
    report(status, MStatus::kSuccess);
    return Dag::inclusiveMatrix(toDag(fNodes));
}

MMatrix MDagPath::exclusiveMatrix(MStatus* status) const {
    if (!isValid()) {
        report(status, MStatus::kInvalidParameter);
        return MMatrix();
    }
    report(status, MStatus::kSuccess);
    return Dag::exclusiveMatrix(toDag(fNodes));
}

MMatrix MDagPath::inclusiveMatrixInverse(MStatus* status) const {
    return inclusiveMatrix(status).inverse();
}

MMatrix MDagPath::exclusiveMatrixInverse(MStatus* status) const {
    return exclusiveMatrix(status).inverse();
}

unsigned int MDagPath::instanceNumber(MStatus* status) const {
    if (!isValid()) {
        report(status, MStatus::kInvalidParameter);
        return 0;
    }
    report(status, MStatus::kSuccess);
    return Dag::instanceNumber(toDag(fNodes));
}

bool MDagPath::isInstanced(MStatus* status) const {
    if (!isValid()) {
        report(status, MStatus::kInvalidParameter);
        return false;
    }
    report(status, MStatus::kSuccess);
    for (size_t k = 0; k < fNodes.size(); ++k)
        if (std::static_pointer_cast<DagNodeImpl>(fNodes[k])->parentNodes().size() > 1) return true;
    return false;
}

MString MDagPath::fullPathName(MStatus* status) const {
    report(status, fSet ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return MayaInternal::toMString(Dag::fullPathName(toDag(fNodes)));
}

MString MDagPath::partialPathName(MStatus* status) const {
    report(status, fSet ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return MayaInternal::toMString(Dag::partialPathName(toDag(fNodes)));
}

bool MDagPath::isVisible(MStatus* status) const {
    if (!isValid()) {
        report(status, MStatus::kInvalidParameter);
        return false;
    }
    report(status, MStatus::kSuccess);
    for (const auto& o : fNodes) {
        auto n = std::static_pointer_cast<DagNodeImpl>(o);
        if (!boolPlug(*n, "visibility", true) || boolPlug(*n, "intermediateObject", false)) return false;
        if (boolPlug(*n, "overrideEnabled", false) && !boolPlug(*n, "overrideVisibility", true)) return false;
    }
    return true;
}

bool MDagPath::isTemplated(MStatus* status) const {
    if (!isValid()) {
        report(status, MStatus::kInvalidParameter);
        return false;
    }
    report(status, MStatus::kSuccess);
    for (const auto& o : fNodes) {
        auto n = std::static_pointer_cast<DagNodeImpl>(o);
        if (boolPlug(*n, "template", false)) return true;
        if (boolPlug(*n, "overrideEnabled", false) &&
            plugNumber(*n, attrPath(*n, "overrideDisplayType")) == 1)
            return true;
    }
    return false;
}

namespace MayaInternal {

::MHWRender::DisplayStatus pathDisplayStatus(const MDagPath& path, MStatus* status) {
    if (!path.isValid()) {
        report(status, MStatus::kInvalidParameter);
        return ::MHWRender::kNoStatus;
    }
    report(status, MStatus::kSuccess);
    if (boolPlug(*std::static_pointer_cast<DagNodeImpl>(ApiAccess::nodes(path).back()), "intermediateObject", false))
        return ::MHWRender::kIntermediateObject;
    if (!path.isVisible()) return ::MHWRender::kInvisible;
    // Selected: the last item of the active list is the lead; a selected ancestor counts too.
    MSelectionList active;
    MGlobal::getActiveSelectionList(active);
    const bool templated = path.isTemplated();
    for (unsigned int i = active.length(); i-- > 0;) {
        MDagPath selected;
        if (!active.getDagPath(i, selected)) continue;
        const auto& sel = ApiAccess::nodes(selected);
        const auto& nodes = ApiAccess::nodes(path);
        if (sel.size() > nodes.size() || !std::equal(sel.begin(), sel.end(), nodes.begin())) continue;
        if (templated) return ::MHWRender::kActiveTemplate;
        return i + 1 == active.length() ? ::MHWRender::kLead : ::MHWRender::kActive;
    }
    return templated ? ::MHWRender::kTemplate : ::MHWRender::kDormant;
}

}  // namespace MayaInternal

MDAGDrawOverrideInfo MDagPath::getDrawOverrideInfo() const {
    MDAGDrawOverrideInfo info;
    if (!isValid()) return info;
    // The path's own node first, then upwards: the nearest node with overrides enabled decides.
    for (auto it = fNodes.rbegin(); it != fNodes.rend(); ++it) {
        auto n = std::static_pointer_cast<DagNodeImpl>(*it);
        if (!boolPlug(*n, "overrideEnabled", false)) continue;
        info.fOverrideEnabled = true;
        // The attribute's fields are Normal, Template, Reference.
        const int display = static_cast<int>(plugNumber(*n, attrPath(*n, "overrideDisplayType")));
        info.fDisplayType = display == 1   ? MDAGDrawOverrideInfo::kDisplayTypeTemplate
                            : display == 2 ? MDAGDrawOverrideInfo::kDisplayTypeReference
                                           : MDAGDrawOverrideInfo::kDisplayTypeNormal;
        info.fLOD = static_cast<MDAGDrawOverrideInfo::LODType>(
            static_cast<int>(plugNumber(*n, attrPath(*n, "overrideLevelOfDetail"))));
        info.fEnableShading = boolPlug(*n, "overrideShading", true);
        info.fEnableTexturing = boolPlug(*n, "overrideTexturing", true);
        info.fEnableVisible = boolPlug(*n, "overrideVisibility", true);
        info.fPlaybackVisible = boolPlug(*n, "overridePlayback", true);
        break;
    }
    return info;
}

MStatus MDagPath::set(const MDagPath& source) {
    *this = source;
    return MStatus::kSuccess;
}

bool MDagPath::operator==(const MDagPath& other) const {
    return fSet == other.fSet && fNodes == other.fNodes;
}
