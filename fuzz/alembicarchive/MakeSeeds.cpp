// Writes the fuzz seeds: a groom exported in both layouts, with and without the game-engine
// properties and an external guide, and an archive of transforms over curves.
#include <cstdio>
#include <string>

#include "AlembicTestGroom.h"
#include "MavoAlembicIO.h"
#include "YMavoStrandAttributes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: alembicarchive_seeds <folder>\n");
        return 1;
    }
    const std::string dir = argv[1];
    auto fur = alembictest::makeGroom(3, 4);
    auto* a = fur->attributes().createAttribute<float>("value", 1, 0.0f);
    a->setFlags(YMavoStrandAttributes::BakeExport);
    // Sizes the attribute to the groom's strands before any export reads it.
    a->updateNumStrands(fur->numStrands());
    const YMavoFur* furs[1] = {fur.get()};
    const Yvec3<float> points[2] = {Yvec3<float>(0.5f, 0.0f, 0.5f), Yvec3<float>(0.5f, 1.0f, 0.5f)};
    // One entry more than there are guides: guide 0 spans points 0 up to, not including, 2.
    const std::uint32_t offsets[2] = {0, 2};
    MavoAlembicIO::ExtraGuides guides;
    // Only pointers to the local arrays are stored, so both arrays must outlive the export that
    // takes the guides.
    guides.points = points;
    guides.offsets = offsets;
    guides.count = 1;
    bool ok = MavoAlembicIO::ExportFurNodes(furs, 1, nullptr, nullptr, nullptr, (dir + "/accept.packed.abc").c_str(),
                                            0x4, nullptr, nullptr, nullptr);
    // The &= does not short-circuit, so this export runs even after the first failed, and either
    // failure makes the exit code 1.
    ok &= MavoAlembicIO::ExportFurNodes(furs, 1, nullptr, nullptr, nullptr,
                                        (dir + "/accept.percurve-guides.abc").c_str(), 0x2 | 0x8, nullptr, &guides,
                                        nullptr);
    namespace Abc = Alembic::Abc;
    namespace AG = Alembic::AbcGeom;
    {
        // The block ends the archive's lifetime before main returns; Alembic completes the file
        // when the archive and the objects holding it are destroyed.
        Abc::OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), dir + "/accept.transforms.abc");
        AG::OXform x(archive.getTop(), "x");
        AG::XformSample s;
        s.addOp(AG::XformOp(AG::kTranslateOperation), Abc::V3d(1, 0, 0));
        x.getSchema().set(s);
        AG::OCurves c(x, "c");
        const Abc::V3f p[3] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}};
        // The counts must add up to the number of points: one curve of 3.
        const Abc::int32_t n[1] = {3};
        const float w[1] = {0.01f};
        // Uniform scope means one width per curve, hence a single value here.
        c.getSchema().set(AG::OCurvesSchema::Sample(
            Abc::P3fArraySample(p, 3), Abc::Int32ArraySample(n, 1), AG::kCubic, AG::kNonPeriodic,
            AG::OFloatGeomParam::Sample(Abc::FloatArraySample(w, 1), AG::kUniformScope)));
    }
    // Reflects the two groom exports only; the transforms archive does not change ok.
    return ok ? 0 : 1;
}
