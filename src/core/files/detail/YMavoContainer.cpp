#include "YMavoContainer.h"

#include <cerrno>
#include <sstream>

#include "YMavoFile.h"
#include "YMavoHelpers.h"
#include "YMavoMsg.h"
#include "detail/YMavoFileTags.h"
#include "detail/YMavoGzOutput.h"

namespace YMavoFilesInternal {

namespace {

std::string hex(unsigned long value) {
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

}  // namespace

void writeContainerHeader(gzFile& stream, unsigned long magic, long version) {
    YMavoFile::writeAny(&magic, sizeof magic, &stream);
    YMavoFile::write(kVersion, version, stream);
}

int writeContainer(const char* who, const char* kind, const char* openVerb, const std::string& path,
                   const std::string& pathArgument, short compressionLevel, unsigned long magic, long version,
                   const BodyWriter& body) {
    GzOutput output;
    std::string reason;
    if (!output.open(path, "wb" + std::to_string(compressionLevel), reason)) {
        yMavoMsg << yMavoError << who << "::write() - " << openVerb << " not open " << kind << " file '"
                 << path << "' for writing." << std::endl;
        return 1;
    }
    yMavoMsg << yMavoDebug << who << "::write() - writing '" << path << "' as a version " << version
             << " Mavo " << kind << " file." << std::endl;
    writeContainerHeader(output.stream(), magic, version);
    bool known = true;
    const int status = body(output.stream(), known);
    if (!known) {
        yMavoMsg << yMavoError << who << "::write() - Unknown " << kind << " file format: " << pathArgument
                 << " is version " << version << std::endl;
        return 1;  // the output is discarded; an existing file stays
    }
    if (status != 0) return status;
    if (!output.commit(reason)) {
        yMavoMsg << yMavoError << who << "::write() - could not write " << kind << " file '" << path
                 << "': " << reason << "; the file that was there is kept." << std::endl;
        return 1;
    }
    return 0;
}

bool openContainer(const char* who, const char* kind, const std::string& path, unsigned long magic,
                   bool withErrno, YMavoGzInput& stream, long& version) {
    stream.close();
    if (path.empty()) {
        yMavoMsg << yMavoError << who << "::read() - File path empty" << std::endl;
        return false;
    }
    if (!YMavoHelpers::fileExists(path)) {
        yMavoMsg << yMavoError << who << "::read() - File '" << path << "' does not exist" << std::endl;
        return false;
    }
    if (!stream.open(path)) {
        yMavoMsg << yMavoError << who << "::read() - Could not open '" << path << "' for reading."
                 << std::endl;
        return false;
    }
    if (readContainerHeader(who, kind, path, magic, withErrno, stream, version)) return true;
    stream.close();
    return false;
}

bool readContainerHeader(const char* who, const char* kind, const std::string& path, unsigned long magic,
                         bool withErrno, YMavoGzInput& stream, long& version) {
    unsigned long found = 0;
    errno = 0;
    const unsigned long got = YMavoFile::readAny(&found, sizeof found, stream);
    if (got != sizeof found) {
        const int systemError = errno;
        std::string zlibText;
        const int zlibError = stream.error(zlibText);
        yMavoMsg << yMavoError << who << "::read() - Could not read " << 8 << " bytes for magic number from '"
                 << path << "'."
                 << " Got " << got << " bytes instead. "
                 << " (Error from zlib: #" << zlibError << " '" << zlibText << "')";
        if (withErrno) yMavoMsg << " (errno: " << systemError << ")";
        yMavoMsg << std::endl;
    } else if (found != magic) {
        yMavoMsg << yMavoError << who << "::read() - This is not a Mavo " << kind
                 << " file. Magic number should be " << hex(magic) << ", but it's " << hex(found)
                 << "\n\tfilename - '" << path << "'" << std::endl;
    } else if (YMavoFile::read(kVersion, version, stream)) {
        yMavoMsg << yMavoDebug << who << "::read() - reading '" << path << "' as a version " << version
                 << " Mavo " << kind << " file." << std::endl;
        return true;
    }
    return false;
}

}  // namespace YMavoFilesInternal
