// The frame rate CreateArchiveWithInfo records is a double, and GetArchiveInfo hands it back as one.
#include <Alembic/Abc/All.h>
#include <Alembic/AbcCoreOgawa/All.h>

#include <string>

namespace Abc = Alembic::Abc;
using Alembic::AbcCoreOgawa::WriteArchive;

// A function pointer takes a template instance only on an exact signature match, with no
// conversion between parameter types, so the assignment below compiles only while the third
// parameter is a double.
typedef Abc::OArchive (*WithFps)(WriteArchive, const std::string&, double, const std::string&,
                                 const std::string&, const Abc::Argument&, const Abc::Argument&);
WithFps withFps = &Abc::CreateArchiveWithInfo<WriteArchive>;

double fpsOf(Abc::IArchive& archive) {
    std::string app, version, date, description;
    Abc::uint32_t api = 0;
    double fps = 0.0;
    Abc::GetArchiveInfo(archive, app, version, api, date, description, fps);
    return fps;
}

#ifdef MAVO_EXPECT_REJECT
// Differs from WithFps in the third parameter alone, so a rejection of the assignment below comes
// from the frame rate's type.
typedef Abc::OArchive (*WithWholeFps)(WriteArchive, const std::string&, Abc::uint32_t, const std::string&,
                                      const std::string&, const Abc::Argument&, const Abc::Argument&);
WithWholeFps withWholeFps = &Abc::CreateArchiveWithInfo<WriteArchive>;
#endif
