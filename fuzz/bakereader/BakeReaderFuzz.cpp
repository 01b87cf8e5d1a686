// Outside bytes as a bake stream file of any layout: the reader answers with its exceptions, never a
// crash, an out-of-bounds access or an allocation sized by the file. The debris prototype loader
// reads the same bytes, so the meshes it builds are checked against what the file holds; so do the
// braid mesh loaders, whose meshes must address nothing outside their own arrays.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include "Ybake/Scene.h"
#include "Ybake/StreamFile.h"
#include "Ybake/TrelixBakeMeshes.h"
#include "Ybake/YMavoBakeFileIO.h"
#include "Ybake/YbakeDiag.h"
#include "YMavoDebrisSubdKit.h"
#include "FuzzSeeds.h"

namespace {
std::string inputPath() {
    static const std::string p = "/tmp/bakereader-fuzz-" + std::to_string(::getpid()) + ".bake";
    return p;
}
struct Quiet {
    std::ostringstream sink;
    Quiet() { Ybake::Init(sink, sink, sink); }
};

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static Quiet quiet;
    quiet.sink.str("");
    const std::string path = inputPath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return false;
    }
    bool taken = false;  // a whole read of either kind
    for (int lite = 0; lite < 2; ++lite) {
        Ybake::Scene scene;
        Ybake::Frame staticFrame;
        Ybake::StreamFile sf;
        // Alternate inputs read as a continuous file, so the rereading path is fuzzed too.
        sf.setContinuous(size % 2 == 1);
        try {
            const bool ok = lite ? sf.readBeginLite(path, &scene, &staticFrame) : sf.readBegin(path, &scene, &staticFrame);
            if (!ok) continue;
            for (const auto& kv : scene.getTakes()) {
                const Ybake::Take* take = kv.second.get();
                for (std::uint32_t i = 0; i < take->frameCount && i < 8; ++i) {
                    Ybake::Frame frame;
                    try {
                        sf.readFrame(&frame, i, take);
                    } catch (const Ybake::StreamFileException&) {
                    } catch (const std::out_of_range&) {
                    }
                }
            }
            sf.readEnd();
            taken = true;
        } catch (const Ybake::StreamFileException&) {
        } catch (const std::out_of_range&) {
        }
    }
    std::vector<YMavoDebrisSubdKit*> prototypes;
    std::vector<YMavoBakeFileIO::SceneNode> groups;
    YMavoBakeFileIO::LoadPrototypesFromFile(prototypes, &groups, path.c_str());
    for (YMavoDebrisSubdKit* k : prototypes) delete k;

    std::vector<std::unique_ptr<orvo::trelix::SubdMesh>> polys;
    std::vector<std::unique_ptr<orvo::trelix::SceneNode>> nodes;
    orvo::trelix::bake::LoadMeshes(polys, &nodes, path.c_str(), nullptr);
    for (const auto& m : polys) {
        std::uint64_t corners = 0;
        for (std::uint64_t f = 0; f < m->numFaces; ++f) corners += m->faceVertexCounts[f];
        if (corners != m->numFaceVertexIndices) __builtin_trap();
        for (std::uint64_t i = 0; i < m->numFaceVertexIndices; ++i) {
            if (m->faceVertexIndices[i] >= m->numPoints) __builtin_trap();
            if (m->uvIndices && m->uvIndices[i] >= m->numUVs) __builtin_trap();
        }
    }
    for (const auto& n : nodes)
        for (std::uint32_t c = 1; c <= n->childCount(); ++c) {
            const std::uint32_t v = n->children[c];
            if ((v & 0x80000000u) ? (v & 0x7FFFFFFFu) >= polys.size() : v >= nodes.size()) __builtin_trap();
        }
    std::vector<std::unique_ptr<orvo::trelix::Mesh>> tris;
    orvo::trelix::bake::LoadMeshes(tris, nullptr, path.c_str(), nullptr);
    for (const auto& m : tris)
        for (std::uint32_t v : m->triangles)
            if (v >= m->numVertices()) __builtin_trap();
    return taken;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
