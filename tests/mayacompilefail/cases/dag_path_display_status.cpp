// A path's display status comes from the Viewport 2.0 utilities; the reference lists no MDagPath member for
// it (the real header's undocumented one returns an unsigned int, which does not convert to the enumeration).
#include <maya/MDagPath.h>
#include <maya/MHWGeometryUtilities.h>
#include <maya/MStatus.h>

MHWRender::DisplayStatus status(const MDagPath& path) {
    MStatus s;
    const MHWRender::DisplayStatus st = MHWRender::MGeometryUtilities::displayStatus(path, &s);
    return s ? st : MHWRender::kNoStatus;
}

#ifdef MAVO_EXPECT_REJECT
MHWRender::DisplayStatus fromPath(const MDagPath& path) {
    const MHWRender::DisplayStatus st = path.getDisplayStatus();
    return st;
}
#endif
