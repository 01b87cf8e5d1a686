#pragma once
// Grooms for the Alembic tests: strands on a 2 x 2 grid of unit quads in the y = 0 plane.

#include <Alembic/Abc/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "YMavoFur.h"
#include "YMavoSubd.h"

namespace alembictest {

/// What GetArchiveInfo reports of an archive.
struct ArchiveInfo {
    std::string application, version, date, description;
    Alembic::Util::uint32_t apiVersion = 1;
    double fps = -1.0;
};
inline ArchiveInfo archiveInfo(Alembic::Abc::IArchive& archive) {
    ArchiveInfo i;
    Alembic::Abc::GetArchiveInfo(archive, i.application, i.version, i.apiVersion, i.date, i.description, i.fps);
    return i;
}

/// A groom of `strands` straight strands of `vertices` vertices over the grid moved by `offset`
/// (in x) and scaled by `scale` along the surface plane.
inline std::unique_ptr<YMavoFur> makeGroom(std::size_t strands, std::size_t vertices, float offset = 0.0f,
                                           float scale = 1.0f) {
    auto fur = std::make_unique<YMavoFur>(nullptr, vertices);
    const std::uint32_t counts[4] = {4, 4, 4, 4};
    const std::uint32_t indices[16] = {0, 3, 4, 1, 1, 4, 5, 2, 3, 6, 7, 4, 4, 7, 8, 5};
    std::vector<float> points, u, v;
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x) {
            points.insert(points.end(), {offset + scale * float(x), 0.0f, scale * float(z)});
            u.push_back(x * 0.5f);
            v.push_back(z * 0.5f);
        }
    YMavoSubd& s = fur->subd();
    s.rebuildTopology(counts, indices, 4);
    s.updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    s.updateUVs(indices, u.size(), u.data(), v.data(), 1, 1);
    fur->setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    fur->startUpdatingStrands();
    if (strands) fur->addRandomStraightStrands(strands, nullptr);
    fur->stopUpdatingStrands(0x4F);
    return fur;
}

inline Alembic::Abc::IArchive openArchive(const std::string& path) {
    return Alembic::Abc::IArchive(Alembic::AbcCoreOgawa::ReadArchive(), path,
                                  Alembic::Abc::ErrorHandler::kQuietNoopPolicy);
}

/// The names of a compound's properties, in order.
inline std::vector<std::string> propertyNames(const Alembic::Abc::ICompoundProperty& c) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < c.getNumProperties(); ++i) names.push_back(c.getPropertyHeader(i).getName());
    return names;
}

/// The expanded values of geometry parameter `name` under `arb`, checking its scope and that it is
/// stored without indices.
template <class PARAM>
std::vector<typename PARAM::prop_type::sample_type::value_type> geomValues(
    const Alembic::Abc::ICompoundProperty& arb, const char* name, Alembic::AbcGeom::GeometryScope scope) {
    PARAM p(arb, name);
    EXPECT_TRUE(p.valid()) << name;
    EXPECT_EQ(p.getScope(), scope) << name;
    EXPECT_FALSE(p.isIndexed()) << name;
    typename PARAM::Sample s;
    p.getExpanded(s);
    if (!s.getVals()) return {};
    return {s.getVals()->get(), s.getVals()->get() + s.getVals()->size()};
}

}  // namespace alembictest
