// Polygon meshes: the conventional children bound into typed slots once the scene is described.
#include "Scene.h"
#include "YbakeDiag.h"

namespace Ybake {

namespace {

/// Fills a null slot with the child of that name when it has the slot's class; else leaves it.
template <typename T>
void bind(T*& slot, const CompoundAttr& parent, const char* name) {
    if (!slot) slot = dynamic_cast<T*>(parent.findAttributeByName(name));
}

// Gives back the attribute already in the slot when there is one; count, flags and userData are
// then not used.
template <typename T>
TypedDataAttr<T>* createBound(TypedDataAttr<T>*& slot, MeshAttr* mesh, const char* name, std::uint32_t count,
                              std::uint32_t flags, UserData* userData) {
    if (!slot) slot = TypedDataAttr<T>::create(mesh, name, name, count, flags, userData);
    return slot;
}

}  // namespace

// Construction dereferences the parent, so null is turned away first with a printed line; a full
// array gives null silently.
MeshAttr* MeshAttr::create(AttrParent* parent, const std::string& longName, const std::string& shortName,
                           std::uint32_t flags, UserData* userData) {
    if (!parent) return cantCreate(Mesh, longName);
    if (arrayIsFull(parent)) return nullptr;
    return new MeshAttr(parent, longName, shortName, flags, userData);
}

// The slots are not copied: the children are, and the copy binds them by name when its own
// p_finalize() runs.
Attr* MeshAttr::duplicate(AttrParent* newParent) const {
    MeshAttr* m = create(newParent, getLongName(), getShortName(), getFlags(), getUserData());
    if (m) duplicateChildren(m);
    return m;
}

TypedDataAttr<Yvec3<float>>* MeshAttr::createCVsAttr(std::uint32_t count, std::uint32_t flags, UserData* userData) {
    return createBound(cvsAttr, this, "P", count, flags, userData);
}

TypedDataAttr<int>* MeshAttr::createVerticesAttr(std::uint32_t count, std::uint32_t flags, UserData* userData) {
    return createBound(verticesAttr, this, "vertices", count, flags, userData);
}

TypedDataAttr<int>* MeshAttr::createFaceVertexCountsAttr(std::uint32_t count, std::uint32_t flags,
                                                         UserData* userData) {
    return createBound(faceVertexCountsAttr, this, "nvertices", count, flags, userData);
}

// For the set "map1" the values go in "uv_map1" and the indices in "uvSet_map1". p_finalize()
// pairs them by these prefixes, so both places must change together. The pair returned is not
// added to uvSets here.
MeshAttr::UVSet MeshAttr::createUVSetAttr(const std::string& setName, std::uint32_t uvCount,
                                          std::uint32_t indexCount, std::uint32_t uvFlags, std::uint32_t indexFlags,
                                          UserData* uvUserData, UserData* indexUserData) {
    const std::string uvName = "uv_" + setName;
    const std::string indexName = "uvSet_" + setName;
    auto* values = TypedDataAttr<Yvec2<float>>::create(this, uvName, uvName, uvCount, uvFlags, uvUserData);
    auto* indices = TypedDataAttr<int>::create(this, indexName, indexName, indexCount, indexFlags, indexUserData);
    return UVSet(indices, values);
}

void MeshAttr::p_finalize(Scene&) {
    if (!vboAttr) {
        // A packed child named "vbo" selects the vertex-buffer layout: bindVertexBuffer() fills
        // the slots and the conventional names below are skipped.
        vboAttr = dynamic_cast<PackedAttr*>(findAttributeByName("vbo"));
        if (vboAttr) {
            bindVertexBuffer();
            return;
        }
    }
    bind(faceVertexCountsAttr, *this, "nvertices");
    bind(verticesAttr, *this, "vertices");
    bind(cvsAttr, *this, "P");
    bind(normalsAttr, *this, "N");
    bind(uvSetNameAttr, *this, "uvSetName");
    // The sets are rebuilt whole, so finalising a mesh again does not list a set twice.
    uvSets.clear();
    for (std::size_t i = 0; i < getChildCount(); ++i) {
        auto* indices = dynamic_cast<TypedDataAttr<int>*>(getAttribute(i));
        // The comparison looks at the first six characters, so "uvSet_map1" passes and "uvSetName"
        // does not.
        if (!indices || indices->getLongName().compare(0, 6, "uvSet_") != 0) continue;
        const std::string uvName = "uv_" + indices->getLongName().substr(6);
        TypedDataAttr<Yvec2<float>>* values = nullptr;
        // A child of the right name but another class leaves values null, and the search goes on.
        for (std::size_t j = 0; j < getChildCount() && !values; ++j)
            if (getAttribute(j)->getLongName() == uvName)
                values = dynamic_cast<TypedDataAttr<Yvec2<float>>*>(getAttribute(j));
        if (values) {
            uvSets.emplace_back(indices, values);
        } else {
            // A set without values is reported and left out; the remaining sets are still
            // collected.
            const Node* node = getNode();
            YBAKE_ERROR("Couldn't Find \"" << uvName << "\" Attr To Match \"" << indices->getLongName() << "\" On "
                                           << (node ? node->getName() : std::string()));
        }
    }
    bind(dPAttr, *this, "dP");
    bind(velocityAttr, *this, "velocity");
    bind(edgeCreaseAttr, *this, "edgeCrease");
    bind(vertexCreaseAttr, *this, "vertexCrease");
}

void MeshAttr::bindVertexBuffer() {
    // Every face of a vertex-buffer mesh is a triangle, so there are no face vertex counts.
    bind(verticesAttr, *this, "vbo_ibo_tri");
    // Positions and normals are members of the packed record, while the indices and UVs are
    // children of the mesh itself.
    bind(cvsAttr, *vboAttr, "vbo_P");
    bind(normalsAttr, *vboAttr, "vbo_N");
    if (uvSets.empty()) {
        TypedDataAttr<Yvec2<float>>* values = nullptr;
        bind(values, *this, "vbo_uv");
        // The null index attribute marks a set that has no indices of its own, so users of uvSets
        // must test the index pointer.
        if (values) uvSets.emplace_back(nullptr, values);
    }
}

}  // namespace Ybake
