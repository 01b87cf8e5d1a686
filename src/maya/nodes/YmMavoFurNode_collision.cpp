// Intersector and volume-selector inputs: the meshes and fields connected into the node, the settings of
// each selector node, the selector surfaces in the groom's space, and the strand cuts and vertex
// selections the groom computes against them. Every connected element takes part, wherever it sits in
// its array: elements are visited in array order and their connections are followed by their own index.
#include "YmMavoFurNode.h"
#include "YmMavoMeshFaces.h"

#include "YMavoMsg.h"
#include "YMavoSubd.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MPointArray.h>
#include <maya/MVectorArray.h>

#include <memory>

namespace {

constexpr const char* kSource = "src/maya/nodes/YmMavoFurNode_collision";

// Logs a failed status and returns; it changes no control flow, so callers that need to stop must
// test the status themselves.
void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kSource, line);
}

// The node feeding one element, when exactly one plug feeds it.
MObject sourceNodeOf(const MPlug& element) {
    MStatus status;
    MPlugArray sources;
    // The flags ask for incoming connections only. A failed call leaves the list empty, so it ends
    // in the same null object as an unconnected element.
    element.connectedTo(sources, true, false, &status);
    report(status, __LINE__);
    return sources.length() == 1 ? sources[0].node() : MObject::kNullObj;
}

// The node feeding the element of logical index i. The index is not compared with the element count:
// elements connected after a gap have indices beyond it.
MObject elementSource(const MObject& node, const MObject& attribute, unsigned int i) {
    MStatus status;
    const MPlug array(node, attribute);
    const MPlug element = array.elementByLogicalIndex(i, &status);
    report(status, __LINE__);
    return status ? sourceNodeOf(element) : MObject::kNullObj;
}

// The logical indices of an array's present elements, in array order.
std::vector<unsigned int> elementIndices(MArrayDataHandle& elements) {
    // Turns physical positions into logical indices. With elements present at logical 0, 2 and 5,
    // k runs 0, 1, 2 and the result is {0, 2, 5}. Later code uses a place in this list as the
    // element's position and the stored value to reach its plug.
    std::vector<unsigned int> indices;
    const unsigned int count = elements.elementCount();
    for (unsigned int k = 0; k < count; ++k) {
        // An element that can't be reached or whose index can't be read is dropped here, so it
        // takes up no position in the callers' results.
        if (!elements.jumpToArrayElement(k)) continue;
        MStatus status;
        const unsigned int logical = elements.elementIndex(&status);
        if (status) indices.push_back(logical);
        report(status, __LINE__);
    }
    return indices;
}

// Starts from the defaults of the settings type and overwrites only what the node carries. A null
// or unusable node is reported and gives the plain defaults.
YmMavoFurNode::VolumeSelectionSettings GetVolumeSelectionSettingsFromNode(MObject node) {
    YmMavoFurNode::VolumeSelectionSettings settings;
    MStatus status;
    // Fields and meshes are DAG nodes, but the settings are plain attributes any node may carry.
    const MFnDependencyNode fn(node, &status);
    report(status, __LINE__);
    if (!status) return settings;
    // Tests for the attribute before looking it up, so a node without it keeps the default
    // quietly, while a lookup that fails on an existing attribute is reported. The shared plug
    // holds a usable value only when this returns true.
    auto plugOf = [&](const char* name, MPlug& plug) {
        if (!fn.hasAttribute(name)) return false;
        MStatus found;
        plug = fn.findPlug(name, true, &found);
        report(found, __LINE__);
        return static_cast<bool>(found);
    };
    MPlug plug;
    if (plugOf("volumeSelection_operation", plug)) settings.operation = plug.asInt();
    if (plugOf("volumeSelection_isGlobal", plug)) settings.isGlobal = plug.asBool();
    if (plugOf("volumeSelection_wetnessMin", plug)) settings.wetnessMin = plug.asFloat();
    if (plugOf("volumeSelection_wetnessMax", plug)) settings.wetnessMax = plug.asFloat();
    if (plugOf("volumeSelection_flexibilityMin", plug)) settings.flexibilityMin = plug.asFloat();
    if (plugOf("volumeSelection_flexibilityMax", plug)) settings.flexibilityMax = plug.asFloat();
    return settings;
}

// The Catmull-Clark limit surface of the mesh in one element, in the groom's local space; null for an
// element without a usable mesh. Meshes come from the scene, so their faces are checked against their
// own vertex count before a surface is built from them.
std::unique_ptr<YMavoSubd> selectorSurface(MDataBlock& block, const MPlug& element, const Yhmat3<double>& toLocal,
                                           const std::string& nodeName) {
    MStatus status;
    // Reading through the data block evaluates whatever feeds the element, so the mesh is current
    // for this evaluation.
    MDataHandle handle = block.inputValue(element, &status);
    if (!status) return nullptr;
    // The transformed mesh has its world matrix already applied. The object-space points read from
    // it below are therefore world-space positions, which is what toLocal expects.
    const MObject mesh = handle.asMeshTransformed();
    const MFnMesh fn(mesh, &status);
    if (!status) return nullptr;
    const int numVertices = fn.numVertices();
    if (numVertices <= 0) return nullptr;
    MPointArray points;
    std::vector<std::uint32_t> faceCounts, faceIndices;
    // The point count must equal the vertex count because the face indices were checked against
    // that count and are used to address these points.
    const bool valid = YmMavoMeshFaces::read(fn, faceCounts, faceIndices) && fn.getPoints(points, MSpace::kObject) &&
                       points.length() == static_cast<unsigned int>(numVertices);
    if (!valid) {
        yMavoMsg << yMavoError << nodeName << ": the mesh connected to " << element.name().asChar()
                 << " has faces that do not fit its " << numVertices << " vertices; it is left out." << std::endl;
        return nullptr;
    }

    // Four doubles are kept for each point, so point i starts at 4 * i; the 4 passed to
    // updateVertices matches this layout.
    std::vector<double> local(4 * points.length());
    for (unsigned int i = 0; i < points.length(); ++i) {
        const double p[4] = {points[i].x, points[i].y, points[i].z, points[i].w};
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            // Points are row vectors multiplied from the left, with the translation in m[12] to
            // m[14]. For an identity matrix with m[12] = 5, the point (1, 0, 0, 1) gets x = 1 * 1
            // + 1 * 5 = 6. Swapping k and j would transpose the matrix and lose the translation.
            for (int k = 0; k < 4; ++k) sum += p[k] * toLocal.m[4 * k + j];
            local[4 * i + j] = sum;
        }
    }
    auto surface = std::make_unique<YMavoSubd>();
    // The topology has to be in place before the points are set, and the limit vertices come last
    // because they follow from both. A refused topology gives null, which callers treat like an
    // element without a mesh.
    if (!surface->rebuildTopology(faceCounts.data(), faceIndices.data(), faceCounts.size())) return nullptr;
    surface->updateVertices(local.data(), 4, local.data());
    surface->updateLimitVertices();
    return surface;
}

}  // namespace

// Counts the elements present and says nothing about the highest logical index. With elements at 0
// and 5 this returns 2, yet the second node is reached with getIntersectorMeshNode(5). The two
// counts below work the same way.
unsigned int YmMavoFurNode::getNumIntersectorMeshNodes() const {
    return MPlug(thisMObject(), ia_intersectorMeshes).numElements();
}
unsigned int YmMavoFurNode::getNumVolumeSelectorMeshNodes() const {
    return MPlug(thisMObject(), ia_volumeSelectorMeshes).numElements();
}
unsigned int YmMavoFurNode::getNumVolumeSelectorFieldNodes() const {
    return MPlug(thisMObject(), ia_volumeSelectorForceFromFields).numElements();
}
MObject YmMavoFurNode::getIntersectorMeshNode(unsigned int i) const {
    return elementSource(thisMObject(), ia_intersectorMeshes, i);
}
MObject YmMavoFurNode::getVolumeSelectorMeshNode(unsigned int i) const {
    return elementSource(thisMObject(), ia_volumeSelectorMeshes, i);
}
MObject YmMavoFurNode::getVolumeSelectorFieldNode(unsigned int i) const {
    return elementSource(thisMObject(), ia_volumeSelectorForceFromFields, i);
}

// Fills cuts with strand and vertex pairs from the usable intersector surfaces. The map is cleared
// even when no surface is left, so cuts from an earlier evaluation don't survive.
MStatus YmMavoFurNode::collectStrandsFromIntersectorMeshes(MDataBlock& block,
                                                           std::map<unsigned long, unsigned long>& cuts) {
    Yhmat3<double> toLocal;
    toLocal.assign_inverse(mFur.surfaceMatrix());
    // The array is taken as an output value just to list its elements without evaluating their
    // connections; selectorSurface then pulls each mesh through its own plug.
    MArrayDataHandle elements = block.outputArrayValue(ia_intersectorMeshes);
    const MPlug array(thisMObject(), ia_intersectorMeshes);
    std::vector<std::unique_ptr<YMavoSubd>> surfaces;
    std::vector<const YMavoSubd*> pointers;
    for (unsigned int logical : elementIndices(elements)) {
        auto surface = selectorSurface(block, array.elementByLogicalIndex(logical), toLocal, name().asChar());
        if (!surface) continue;
        // The raw pointer stays valid after the move, since moving a unique_ptr leaves the surface
        // where it is. The surfaces vector must outlive the intersection call below.
        pointers.push_back(surface.get());
        surfaces.push_back(std::move(surface));
    }
    cuts.clear();
    if (pointers.empty()) return MStatus::kSuccess;
    for (const auto& entry : mFur.strandVertexIntersections(pointers.data(), pointers.size(), 0))
        cuts[static_cast<unsigned long>(entry.first)] = static_cast<unsigned long>(entry.second);
    return MStatus::kSuccess;
}

// Both results get one entry per listed element, in array order, so selections[k] and settings[k]
// belong together. An element without a usable surface keeps an empty selection and default
// settings.
MStatus YmMavoFurNode::collectStrandsFromVolumeSelectorMeshes(MDataBlock& block,
                                                              std::vector<VertexSelection>& selections,
                                                              std::vector<VolumeSelectionSettings>& settings) {
    Yhmat3<double> toLocal;
    toLocal.assign_inverse(mFur.surfaceMatrix());
    MArrayDataHandle elements = block.outputArrayValue(ia_volumeSelectorMeshes);
    const std::vector<unsigned int> logicals = elementIndices(elements);
    selections.assign(logicals.size(), VertexSelection());
    settings.assign(logicals.size(), VolumeSelectionSettings());

    const MPlug array(thisMObject(), ia_volumeSelectorMeshes);
    // The name of this fur node is part of the attribute name, so differently named fur nodes
    // connected to one selector keep separate lists on it.
    const MString listName = name() + "_volumeSelectionStrands";
    std::vector<std::unique_ptr<YMavoSubd>> surfaces;
    std::vector<const YMavoSubd*> pointers;
    // Surfaces are numbered without the skipped elements, so their numbers can differ from the
    // positions. With three elements of which the second has no usable mesh, owner is {0, 2}, and
    // a hit on surface 1 goes to selections[2].
    std::vector<std::size_t> owner;      // selector position of each surface
    std::vector<bool> hasList(logicals.size(), false);  // whether the selector node carries a strand list
    for (std::size_t position = 0; position < logicals.size(); ++position) {
        const MPlug element = array.elementByLogicalIndex(logicals[position]);
        auto surface = selectorSurface(block, element, toLocal, name().asChar());
        if (!surface) continue;
        pointers.push_back(surface.get());
        surfaces.push_back(std::move(surface));
        owner.push_back(position);

        const MObject selector = sourceNodeOf(element);
        if (!selector.isNull()) {
            MStatus status;
            MFnDagNode fn(selector, &status);
            report(status, __LINE__);
            // The list attribute is added to the selector the first time it is seen and reused
            // from then on.
            if (status && !fn.hasAttribute(listName)) {
                MFnTypedAttribute typed;
                MFnIntArrayData empty;
                const MObject attribute =
                    typed.create(listName, listName, MFnData::kIntArray, empty.create(), &status);
                report(status, __LINE__);
                if (status) report(fn.addAttribute(attribute), __LINE__);
            }
            // Looked up again whether the attribute was found or just added, so hasList is set
            // only if the plug can be had now.
            fn.findPlug(listName, true, &status);
            report(status, __LINE__);
            hasList[position] = static_cast<bool>(status);
        }
        settings[position] = GetVolumeSelectionSettingsFromNode(selector);
    }

    std::vector<MIntArray> lists(logicals.size());
    if (!pointers.empty()) {
        // Each triple holds the surface number, the strand and the vertex. The surface number is
        // translated through owner before anything is stored.
        for (const auto& triple : mFur.strandVertexVolumeSelections(pointers.data(), pointers.size(), 0)) {
            const auto surface = static_cast<std::size_t>(std::get<0>(triple));
            if (surface >= owner.size()) continue;
            const std::size_t position = owner[surface];
            selections[position].emplace(position, static_cast<unsigned long>(std::get<1>(triple)),
                                         static_cast<unsigned long>(std::get<2>(triple)));
            lists[position].append(static_cast<int>(std::get<1>(triple)));
        }
    }
    // Written in a second pass because the lists are complete only after the surfaces have been
    // tested together. An empty list is written too, which clears strands left from an earlier
    // evaluation.
    for (std::size_t position = 0; position < logicals.size(); ++position) {
        if (!hasList[position]) continue;
        const MObject selector = sourceNodeOf(array.elementByLogicalIndex(logicals[position]));
        MStatus status;
        MFnIntArrayData fn;
        const MObject data = fn.create(lists[position], &status);
        report(status, __LINE__);
        MPlug list = MFnDagNode(selector).findPlug(listName, true, &status);
        if (status) report(list.setValue(data), __LINE__);
    }
    return MStatus::kSuccess;
}

// Selects the strand vertices on which a connected field exerts a force. Unlike the mesh version,
// it reads the settings before the data is checked, so a field with unusable data keeps its
// settings beside an empty selection.
MStatus YmMavoFurNode::collectStrandsFromVolumeSelectorFieldsForces(MDataBlock& block,
                                                                    std::vector<VertexSelection>& selections,
                                                                    std::vector<VolumeSelectionSettings>& settings) {
    const std::size_t n = mFur.numVerticesPerStrand();
    const std::size_t s = mFur.numStrands();
    MStatus status;
    // Taken as an input value here, since the force arrays are read straight from this handle.
    MArrayDataHandle elements = block.inputArrayValue(ia_volumeSelectorForceFromFields, &status);
    report(status, __LINE__);
    const std::vector<unsigned int> logicals = elementIndices(elements);
    selections.assign(logicals.size(), VertexSelection());
    settings.assign(logicals.size(), VolumeSelectionSettings());
    for (std::size_t d = 0; d < logicals.size(); ++d) {
        settings[d] = GetVolumeSelectionSettingsFromNode(getVolumeSelectorFieldNode(logicals[d]));
        // Jumps by logical index, matching what elementIndices returned; d is only the position in
        // the results.
        if (!elements.jumpToElement(logicals[d])) continue;
        const MObject data = elements.inputValue(&status).data();
        if (!status || data.isNull()) continue;
        MFnVectorArrayData fn(data, &status);
        if (!status) {
            report(status, __LINE__);
            continue;
        }
        const MVectorArray forces = fn.array();
        // A field must give one force per strand vertex. The loops below index up to n * s - 1, so
        // an array of another length is reported and left out. With no strands, an empty array
        // passes and selects nothing.
        if (static_cast<std::size_t>(forces.length()) != n * s) {
            yMavoMsg << yMavoError << "YmMavoFurNode::collectStrandsFromVolumeSelectorFieldsForces() -"
                     << " expected " << n * s << " from field," << " but got " << forces.length() << std::endl;
            continue;
        }
        // Forces lie strand after strand. With n = 4, vertex 3 of strand 2 is at 2 * 4 + 3 = 11. A
        // zero force leaves the vertex out, as does one whose length is NaN, because that
        // comparison is false.
        for (std::size_t p = 0; p < s; ++p)
            for (std::size_t j = 0; j < n; ++j)
                if (forces[static_cast<unsigned int>(p * n + j)].length() > 0.0) selections[d].emplace(d, p, j);
    }
    return MStatus::kSuccess;
}
