#pragma once
// The container shared by groom and update files: magic number, tagged VERSION, body.

#include <zlib.h>

#include <functional>
#include <string>

#include "YMavoGzInput.h"

namespace YMavoFilesInternal {

/// Writes the 8 magic bytes and the tagged version.
void writeContainerHeader(gzFile& stream, unsigned long magic, long version);

/// Runs a format's body writer: its status, and false in `known` for a version it lacks.
using BodyWriter = std::function<int(gzFile& stream, bool& known)>;

/// Writes a whole file of `version` at `path` beside the target (magic, version, body) and moves it
/// over the target once complete, writing the container's messages as `who` ("YMavoGroomFileIO")
/// for a `kind` of file ("groom"); `openVerb` starts the open-failure message ("could") and
/// `pathArgument` is what unknown-version messages name. A failure keeps the file that was there.
int writeContainer(const char* who, const char* kind, const char* openVerb, const std::string& path,
                   const std::string& pathArgument, short compressionLevel, unsigned long magic, long version,
                   const BodyWriter& body);

/// Opens `path` for reading, checks its magic number and reads its version, writing the
/// container's messages as `who` ("YMavoGroomFileIO") for a `kind` of file ("groom"); false,
/// with the stream closed, on any refusal. `withErrno` adds the system error to the message of a
/// short magic number.
bool openContainer(const char* who, const char* kind, const std::string& path, unsigned long magic,
                   bool withErrno, YMavoGzInput& stream, long& version);

/// The part of openContainer after the open, for an input opened elsewhere (from memory): checks
/// the magic number and reads the version; false, with the message, on any refusal (the stream is
/// left open).
bool readContainerHeader(const char* who, const char* kind, const std::string& path, unsigned long magic,
                         bool withErrno, YMavoGzInput& stream, long& version);

}  // namespace YMavoFilesInternal
