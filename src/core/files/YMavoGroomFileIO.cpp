#include "YMavoGroomFileIO.h"

#include <string>
#include <vector>

#include "YMavoFile.h"
#include "YMavoFur.h"
#include "YMavoGroomFileFormat24.h"
#include "YMavoGroomFileFormatLegacy.h"
#include "YMavoHelpers.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "detail/YMavoContainer.h"
#include "detail/YMavoGroomDispatch.h"

namespace {

// Formats 14 and older kept no enabled state apart from the display density: a strand's root is
// enabled exactly when it lies in the leading fraction its density scale gives.
void rederiveRootEnabled(YMavoFur& fur) {
    const std::size_t n = fur.numStrands();
    YMavoStrandAttributes& attributes = fur.attributes();
    std::vector<YMavoStrand*> newlyEnabled;
    // The enabled state changes after the reader's batch: the owner hears of it in one more.
    fur.startUpdatingStrands();
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char& flags = attributes.flagsAttr()->value(i);
        const float scale = attributes.densityScaleAttr()->value(i).value * 0.003921569f;
        const bool wasEnabled = (flags & YMavoStrand::RootEnabled) != 0;
        if (YMavoFur::StrandIsInDensityScaleDisplayRange(scale, i, n)) {
            flags |= YMavoStrand::RootEnabled;
            if (!wasEnabled) newlyEnabled.push_back(fur.strand(i));
        } else {
            flags &= static_cast<unsigned char>(~YMavoStrand::RootEnabled);
        }
    }
    YMavoFilesInternal::reshapeFromNeighbours(fur, newlyEnabled);
    fur.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
}

}  // namespace

int YMavoGroomFileIO::write(YMavoFur& fur, const std::string& path, short compressionLevel, long version) {
    if (fur.subd().numFaces() == 0) {
        yMavoMsg << yMavoError << "YMavoGroomFileIO::write() - Subd has no faces" << std::endl;
        return 1;
    }
    if (fur.numStrands() == 0) {
        yMavoMsg << yMavoError << "YMavoGroomFileIO::write() - Will not write " << path
                 << " since fur has no strands" << std::endl;
        return 1;
    }
    const long v = version == 0 ? currentFileFormatVersion : version;
    const std::string expanded = YMavoHelpers::expandFilePathFrameVariable(path, 0.0f, true);
    yMavoMsg << yMavoDebug << "YMavoGroomFileIO::write() -\n    file name: " << expanded << std::endl;
    if (expanded.empty()) {
        yMavoMsg << yMavoError << "YMavoGroomFileIO::write() - File path empty" << std::endl;
        return 1;
    }
    return YMavoFilesInternal::writeContainer(
        "YMavoGroomFileIO", "groom", "could", expanded, path, compressionLevel, s_magic, v,
        [&](gzFile& stream, bool& known) {
            if (v == 16)
                yMavoMsg << yMavoWarn
                         << "YMavoGroomFileIO::write() - Groom file format 16 has been deprecated"
                         << std::endl;
            int status = 1;
            known = YMavoFilesInternal::writeGroomBody(v, stream, fur, status);
            return status;
        });
}

int YMavoGroomFileIO::read(YMavoFur& fur, const std::string& path, float vertexRatio) {
    const std::string expanded = YMavoHelpers::expandFilePathFrameVariable(path, 0.0f, true);
    yMavoMsg << yMavoDebug << "YMavoGroomFileIO::read() -\n    file name: " << expanded << std::endl;
    YMavoGzInput stream;
    long v = 0;
    if (!YMavoFilesInternal::openContainer("YMavoGroomFileIO", "groom", expanded, s_magic, true, stream, v))
        return 1;
    if (v == 16)
        yMavoMsg << yMavoWarn << "YMavoGroomFileIO::read() - groom file format 16 has been deprecated"
                 << std::endl;
    int status = 1;
    if (!YMavoFilesInternal::readGroomBody(v, stream, fur, vertexRatio, status)) {
        yMavoMsg << yMavoError << "YMavoGroomFileIO::read() - Unknown groom file format: " << path
                 << " is version " << v << std::endl;
        return 1;
    }
    stream.close();
    if (v <= 9)
        yMavoMsg << yMavoError << "Some fur objects have non-uniform distribution. "
                 << "In Maya, run 'ymMavoUpdateSceneFile' to find and convert. "
                 << "(groomfile: " << path << " )" << std::endl;
    // A failed reader left the fur as it was: none of the steps below applies to it.
    if (status != 0) return status;
    if (v <= 14) rederiveRootEnabled(fur);
    if (fur.subd().numFaces() == 0) {
        yMavoMsg << yMavoError << "YMavoGroomFileIO::read() - Sudb in file had no faces" << std::endl;
        return 1;
    }
    fur.surfaceMatrix().setidentity();
    fur.resyncRandomizer();
    fur.shouldGrowTotallyFresh() = false;
    return 0;
}
