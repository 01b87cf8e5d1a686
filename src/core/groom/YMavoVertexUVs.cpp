#include "YMavoVertexUVs.h"

#include <algorithm>
#include <limits>

#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "YMavoSubdPartition.h"

YMavoMeshesPartition::YMavoMeshesPartition(const std::vector<YMavoSubd>& surfaces) : m_surfaces(surfaces) {}

YMavoMeshesPartition::~YMavoMeshesPartition() = default;

void YMavoMeshesPartition::initialize() {
    std::vector<float> boxes;
    std::vector<std::size_t> built;
    for (std::size_t i = 0; i < m_surfaces.size(); ++i) {
        const std::vector<Yvec3<float>>& v = m_surfaces[i].vertices;
        // A surface without vertices has no box and cannot be nearest.
        if (v.empty()) continue;
        float lo[3] = {v[0].x, v[0].y, v[0].z}, hi[3] = {v[0].x, v[0].y, v[0].z};
        for (const Yvec3<float>& p : v)
            for (int c = 0; c < 3; ++c) lo[c] = std::min(lo[c], p[c]), hi[c] = std::max(hi[c], p[c]);
        const Yvec3<float>& o = m_surfaces[i].localOrigin;
        boxes.insert(boxes.end(), {lo[0] + o.x, lo[1] + o.y, lo[2] + o.z, hi[0] + o.x, hi[1] + o.y, hi[2] + o.z});
        built.push_back(i);
    }
    m_items.clear();
    m_partitions.clear();
    if (!YMavoBVH::BuildFromBBoxes(m_bvh, boxes.data(), built.size(), 1)) return;
    for (std::uint64_t item : m_bvh.indices) {
        m_items.push_back(built[std::size_t(item)]);
        m_partitions.push_back(std::make_unique<YMavoSubdPartition>(m_surfaces[m_items.back()]));
        m_partitions.back()->update();
    }
}

std::size_t YMavoMeshesPartition::nearestMeshPoint(YSubdF1Index& face, Yvec2<float>& st,
                                                   const Yvec3<float>& point) const {
    face = YSubdF1Index(0u);
    st = Yvec2<float>(0.0f, 0.0f);
    if (m_bvh.nodes.empty()) return m_surfaces.size();
    const auto boxDistance = [&](std::uint32_t node) {
        const float* b = &m_bvh.bboxes[std::size_t(node) * 6];
        float d = 0.0f;
        for (int c = 0; c < 3; ++c) {
            const float x = std::min(std::max(point[c], b[c]), b[c + 3]) - point[c];
            d += x * x;
        }
        return d;
    };
    float best = std::numeric_limits<float>::max();
    std::size_t bestItem = m_items.size();
    std::uint32_t stack[32];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const YMavoBVH::Node& node = m_bvh.nodes[stack[--top]];
        if (node.isLeaf()) {
            for (std::uint32_t i = node.begin(); i < node.end(); ++i) {
                Yvec3<float> p;
                YSubdF1Index f;
                Yvec2<float> uv;
                if (!m_partitions[i]->nearestPoint(p, f, uv, point)) continue;
                const float d = (p - point).length2();
                if (d < best) best = d, bestItem = i, face = f, st = uv;
            }
            continue;
        }
        const float dl = boxDistance(node.left()), dr = boxDistance(node.right());
        // The nearer child goes on top; on a tie the second counts as the nearer.
        const bool leftNearer = dl < dr;
        const std::uint32_t nearer = leftNearer ? node.left() : node.right();
        const std::uint32_t farther = leftNearer ? node.right() : node.left();
        const float dn = leftNearer ? dl : dr, df = leftNearer ? dr : dl;
        if (df < best) {
            if (top == 32) break;
            stack[top++] = farther;
        }
        if (dn < best) {
            if (top == 32) break;
            stack[top++] = nearer;
        }
    }
    return bestItem < m_items.size() ? m_items[bestItem] : m_surfaces.size();
}

namespace YMavoVertexUVs {

bool createAttribute(YMavoFur& fur, const std::string& name) {
    YMavoStrandAttributes& table = fur.attributes();
    if (table.findAttribute(name.c_str())) return false;
    auto* a = table.createAttribute<Yvec2<float>>(name.c_str(), unsigned(fur.numVerticesPerStrand()),
                                                  Yvec2<float>(0.0f, 0.0f));
    a->setFlags(kFlags);
    a->updateNumStrands(fur.numStrands());
    return true;
}

Result project(YMavoFur& fur, const std::string& name, const std::vector<YMavoSubd>& surfaces,
               const YMavoMeshesPartition& partition) {
    YMavoStrandAttributes::AttributeInterface* found = fur.attributes().findAttribute(name.c_str());
    if (!found) return Result::Missing;
    if (found->typeId() != YMavoStrandAttributes::TypeVec2f) return Result::WrongType;
    const std::size_t n = fur.numVerticesPerStrand();
    if (found->dim() != n) return Result::WrongDimension;
    auto& a = static_cast<YMavoStrandAttributes::Attribute<Yvec2<float>>&>(*found);
    a.updateNumStrands(fur.numStrands());
    const Yhmat3<double>& m = fur.surfaceMatrix();
    float r[3][3], t[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r[i][j] = float(m(i, j));
        t[i] = float(m(3, i) / m(3, 3));
    }
    const long count = long(fur.numStrands());
#pragma omp parallel for schedule(static)
    for (long si = 0; si < count; ++si) {
        const YMavoStrand& s = *fur.strand(std::size_t(si));
        if (!s.isEnabled()) continue;
        for (std::size_t k = 0; k < n; ++k) {
            const Yvec3<float>& p = s.vertices()[k];
            const Yvec3<float> w(p.x * r[0][0] + p.y * r[1][0] + p.z * r[2][0] + t[0],
                                 p.x * r[0][1] + p.y * r[1][1] + p.z * r[2][1] + t[1],
                                 p.x * r[0][2] + p.y * r[1][2] + p.z * r[2][2] + t[2]);
            YSubdF1Index face;
            Yvec2<float> st;
            const std::size_t mesh = partition.nearestMeshPoint(face, st, w);
            Yvec2<float> uv[4];
            if (mesh >= surfaces.size() || !surfaces[mesh].getF1UVs(uv, face.face(), face.subFace())) continue;
            const Yvec2<float> a0 = uv[0] + (uv[1] - uv[0]) * st.x;
            const Yvec2<float> a1 = uv[3] + (uv[2] - uv[3]) * st.x;
            a.value(std::size_t(si), unsigned(k)) = a0 + (a1 - a0) * st.y;
        }
    }
    return Result::Done;
}

}  // namespace YMavoVertexUVs
