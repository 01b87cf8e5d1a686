#pragma once
// A scene with every element type, a variable-size attribute, compounds, strings and a mesh, with
// frames filled from a seed, shared by the bake tests.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Ybake/Scene.h"

namespace bakescene {

struct Built {
    std::unique_ptr<Ybake::Scene> scene;
    Ybake::Take* take = nullptr;
    Ybake::Frame staticFrame;
};

/// Describes the scene for a format version (the kinds that version stores); `frames` animated
/// frames at 24 fps from frame 1.
Built build(std::uint32_t frames, std::uint32_t version = 0x03050000u);
/// Fills an animated frame: every byte from the seed, the variable attribute with 3 + seed % 4 points.
void fillAnimated(const Ybake::Scene& scene, Ybake::Frame& frame, std::uint32_t seed);
/// Bytes of the frame as stored (fixed and variable part).
std::vector<unsigned char> bytes(const Ybake::Frame& frame);

/// Nodes named by their parent's name: makes a "mesh" or "transform" node under the node of that name
/// made before (a root for an empty name) and records it in `made`.
using NamedNodes = std::vector<std::pair<std::string, Ybake::Node*>>;
Ybake::Node* addNamedNode(Ybake::Scene& scene, NamedNodes& made, const std::string& parent, const std::string& name,
                          bool mesh);

}  // namespace bakescene
