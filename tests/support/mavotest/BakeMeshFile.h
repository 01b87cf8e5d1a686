#pragma once
// Bake files of static mesh nodes for the tests of the debris layers. A mesh node type `M` holds
// `Ybake::Node* node` and `float shift` (first, so `M{node, shift}` makes one), and declares its
// attributes in `describe()` and writes them into a frame in `fill(frame)`.
#include <Ybake/Scene.h>
#include <Ybake/StreamFile.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mavotest {

/// Writes the scene `s`, begun and holding the mesh nodes `meshes`, as a bake file at `path`.
template <class M>
void writeBakeMeshes(Ybake::Scene& s, std::vector<M>& meshes, const std::string& path) {
    for (M& m : meshes) m.describe();
    s.endDataDescription();
    Ybake::Take::createStaticTake(s);
    Ybake::Frame st;
    st.beginWrite(&s, Ybake::AccessStatic);
    for (const M& m : meshes) m.fill(st);
    st.endWrite();
    Ybake::StreamFile sf;
    ASSERT_TRUE(sf.writeBegin(path, &s, &st));
    ASSERT_TRUE(sf.writeEnd());
}

/// The most groups the bake reader lets a file nest above a mesh.
constexpr int kDeepestBakeGroups = 509;

/// `depth` groups g0 { g1 { ... { deep } } } and a mesh "top" beside g0, written at `path`; the
/// path of "deep" below the debris prim at `under`.
template <class M>
std::string writeDeepBakeFile(const std::string& path, int depth, const std::string& under) {
    Ybake::Scene s("debrisScene");
    s.beginDataDescription();
    Ybake::Node* parent = nullptr;
    std::string at = under;
    for (int d = 0; d < depth; ++d) {
        parent = new Ybake::Node(s, parent, "transform", "g" + std::to_string(d), 0, nullptr);
        at += "/g" + std::to_string(d);
    }
    std::vector<M> meshes{{new Ybake::Node(s, parent, "mesh", "deep", 0, nullptr), 6.0f},
                          {new Ybake::Node(s, nullptr, "mesh", "top", 0, nullptr), 0.0f}};
    writeBakeMeshes(s, meshes, path);
    return at + "/deep";
}

}  // namespace mavotest
