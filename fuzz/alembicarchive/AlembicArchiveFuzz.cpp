// Outside bytes as an archive of the Alembic layer: opened quietly, every object and property
// walked and every sample read, then imported into a small groom. Nothing may crash or read out
// of bounds; a refused archive leaves the groom as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "../groomfile/FuzzGroom.h"
#include "AlembicTestGroom.h"
#include "MavoAlembicIO.h"
#include "FuzzSeeds.h"

namespace {

namespace Abc = Alembic::Abc;
namespace AG = Alembic::AbcGeom;

void walkProperties(const Abc::ICompoundProperty& c) {
    for (std::size_t i = 0; i < c.getNumProperties(); ++i) {
        const Abc::PropertyHeader h = c.getPropertyHeader(i);
        if (h.isCompound()) {
            walkProperties(Abc::ICompoundProperty(c, h.getName(), Abc::ErrorHandler::kQuietNoopPolicy));
        } else if (h.isArray()) {
            if (Abc::IP3fArrayProperty::matches(h)) Abc::IP3fArrayProperty(c, h.getName()).getValue();
            if (Abc::IStringArrayProperty::matches(h)) Abc::IStringArrayProperty(c, h.getName()).getValue();
            if (Abc::IInt32ArrayProperty::matches(h)) Abc::IInt32ArrayProperty(c, h.getName()).getValue();
        } else if (Abc::IStringProperty::matches(h)) {
            Abc::IStringProperty(c, h.getName()).getValue();
        } else if (Abc::IInt16Property::matches(h)) {
            Abc::IInt16Property(c, h.getName()).getValue();
        }
    }
}

void walk(const Abc::IObject& o) {
    walkProperties(o.getProperties());
    if (AG::IXform::matches(o.getHeader()))
        AG::IXform(o, Abc::kWrapExisting).getSchema().getValue().getMatrix();
    if (AG::ICurves::matches(o.getHeader())) {
        AG::ICurves c(o, Abc::kWrapExisting);
        c.getSchema().getValue();
        AG::IFloatGeomParam::Sample s;
        c.getSchema().getWidthsParam().getExpanded(s);
    }
    for (std::size_t i = 0; i < o.getNumChildren(); ++i) walk(o.getChild(i));
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzgroom::writeInput(data, size, "alembicarchive-fuzz");
    if (path.empty()) return false;
    {
        Abc::IArchive archive = alembictest::openArchive(path);
        if (archive.valid()) walk(archive.getTop());
    }
    // A groom of each input's own: the strand list lives in mapped memory, which the leak
    // checker does not scan, so a groom kept across inputs would read as leaked strands.
    std::unique_ptr<YMavoFur> fur = alembictest::makeGroom(2, 4);
    const std::size_t before = fur->numStrands();
    std::function<void(float, int)> callback = [](float, int) {};
    const bool imported = MavoAlembicIO::ImportFurNode(path.c_str(), 0, callback, *fur);
    if (!imported && fur->numStrands() != before) __builtin_trap();
    std::remove(path.c_str());
    return imported;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
