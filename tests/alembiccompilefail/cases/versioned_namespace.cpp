// The classes live in the versioned namespace and reach Alembic::Abc through a using-directive: an alias of
// the library namespace finds them, and so does the versioned name, but a forward declaration in the library
// namespace itself declares a second, never defined class that hides the real one.
#include <Alembic/Abc/All.h>
#include <Alembic/AbcGeom/All.h>

namespace Abc = Alembic::Abc;
namespace AbcGeom = Alembic::AbcGeom;

bool sameClass(const Abc::IArchive& archive) {
    const Alembic::Abc::ALEMBIC_VERSION_NS::IArchive* versioned = &archive;
    const Alembic::Abc::v12::IArchive* named = versioned;
    const AbcGeom::ICurves* curves = nullptr;
    return named != nullptr && curves == nullptr;
}

#ifdef MAVO_EXPECT_REJECT
namespace Alembic {
namespace Abc {
class IArchive;
}  // namespace Abc
}  // namespace Alembic

bool forwardDeclared(const Alembic::Abc::IArchive& archive) {
    return archive.valid();
}
#endif
