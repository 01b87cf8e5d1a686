// Outside text as a Maya ASCII scene imported into a headless session: reading must end with success or an
// error, never a crash, and leave the host out of its reading state.
#include <maya/MFileIO.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "FuzzSeeds.h"

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size > 64 * 1024) return false;
    static mayasim::Session* session = [] {
        auto* s = new mayasim::Session();
        // Nothing the text names may load code.
        mayasim::setPluginPath({});
        mayasim::setScriptPath({});
        return s;
    }();
    const std::string path = "/tmp/mayascene-fuzz." + std::to_string(getpid()) + ".ma";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    const bool read = MFileIO::importFile(MString(path.c_str()));
    if (MFileIO::isReadingFile()) __builtin_trap();
    session->resetScene();
    mayasim::setPluginPath({});
    mayasim::setScriptPath({});
    mayasim::clearMessages();
    return read;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
