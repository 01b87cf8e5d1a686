// The render fur: construction from the archive string, the debug switches and the process-wide
// values that procedurals initialised on several threads share.
#include "YxMavoFur.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_set>

#include "YCRC64.h"
#include "YEnvVars.h"
#include "YMMap.h"
#include "YMMapManager.h"
#include "YMavoFurGrowth.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YNameValueMap.h"
#include "YStatLoggers.h"
#include "YxMavoCurve.h"

extern char** environ;

namespace {

// What every render fur of the process shares; one lock guards the flag and the set, and the
// allocator choice is atomic.
struct ProcessState {
    std::mutex mutex;
    bool debuggerAttached = false;
    std::unordered_set<unsigned long> seenArchives;
};

ProcessState& processState() {
    static ProcessState* const state = new ProcessState();  // outlives procedurals cleaned up late
    return *state;
}

// The words of a command line, split at blanks; no shell ever reads it, so its quoting,
// separators and substitutions mean nothing.
std::vector<std::string> words(const std::string& commandLine) {
    std::vector<std::string> out;
    std::istringstream in(commandLine);
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

}  // namespace

YxMavoFur::YxMavoFur() = default;

std::uint64_t YxMavoFur::renderMemoryBound() const { return YMavoFurGrowth::processMemoryBound(); }

YMavoFurGrowth::RenderCurves YxMavoFur::renderCurves() const {
    YMavoFurGrowth::RenderCurves curves;
    // The draw makes one points key a motion sample (the groom phase has one), up to the key
    // count's 8 bits, and curves of the shape YxMavoFurCurves gives every strand.
    curves.keys = static_cast<unsigned>(std::clamp(numMotionSamples, 1, kMaxMotionSamples));
    const std::size_t v = fur().numVerticesPerStrand();
    const unsigned long first = furHackSkipFirstEdge ? 1 : 0;
    const bool extension = rootExtensionSegments > 0 && !furHackSkipFirstEdge;
    if (v > 0)
        curves.cvsPerCurve = YxMavoCurve::NumCVs(furRiCurveInterpolation == "RI_CUBIC" ? 3 : 1, extension,
                                                 first, static_cast<unsigned long>(v - 1),
                                                 furCVStep > 0 ? static_cast<unsigned long>(furCVStep) : 1);
    curves.keepsGroomPose = furPhase == 1 && numMotionSamples > 1;
    curves.keepsVertices = curves.keepsGroomPose && furStrandVerticesAction == 1;
    return curves;
}

YxMavoFur::~YxMavoFur() = default;

void YxMavoFur::readDebugSwitches() {
    YEnvVars::getBoolEnvVar("MAVO_USE_DEBUGGER", m_useDebugger);
    YEnvVars::getStringEnvVar("MAVO_DEBUGGER_COMMAND", m_debuggerCommand);
    YEnvVars::getBoolEnvVar("MAVO_DEBUG_USE_CHECKPOINTS", m_useCheckpoints);
    YEnvVars::getStringEnvVar("MAVO_DEBUG_OUT_NAME_VALUE_FILE", m_outNameValueFile);
    YEnvVars::getStringEnvVar("MAVO_DEBUG_EXCLUSIVE_NAME", m_exclusiveName);
}

void YxMavoFur::attachDebuggerOnce() {
    ProcessState& state = processState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!m_useDebugger || state.debuggerAttached) return;
    std::vector<std::string> argv = words(m_debuggerCommand);
    argv.push_back(std::to_string(::getpid()));
    std::string shown;
    for (const std::string& w : argv) shown += (shown.empty() ? "" : " ") + w;
    yMavoMsg << yMavoInfo << "YxMavoFur::YxMavoFur() -- Running command:\n" << shown << std::endl;
    std::vector<char*> args;
    for (std::string& w : argv) args.push_back(&w[0]);
    args.push_back(nullptr);
    pid_t child = -1;
    // Started in the background, as the debugger must attach while this process waits.
    if (args.size() > 2 && ::posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ) != 0) child = -1;
    std::this_thread::sleep_for(std::chrono::seconds(10));
    if (child > 0) ::waitpid(child, nullptr, WNOHANG);
    state.debuggerAttached = true;
}

void YxMavoFur::dumpArchiveString(const std::string& text) const {
    // The dump is written to a new file beside the target and renamed over it, so a link or a
    // file someone else placed at the path is replaced, never followed or written through.
    std::string temp = m_outNameValueFile + ".XXXXXX";
    const int fd = ::mkostemp(&temp[0], O_CLOEXEC);
    bool written = false;
    if (fd >= 0) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        written = done == text.size() && ::fchmod(fd, 0644) == 0;
        written = ::close(fd) == 0 && written;
        written = written && ::rename(temp.c_str(), m_outNameValueFile.c_str()) == 0;
        if (!written) ::unlink(temp.c_str());
    }
    if (!written)
        std::fprintf(stderr, "ERROR: YxMavoFur::construct() -- Cannot dump name-value string to '%s'.\n",
                     m_outNameValueFile.c_str());
}

bool YxMavoFur::construct(std::string nameValueString, std::string memoryModeAttribute) {
    readDebugSwitches();
    attachDebuggerOnce();

    getIntAttribute(memoryModeAttribute, m_memoryMode, 0, 1);
    int fromEnvironment = 0;
    if (YEnvVars::getIntEnvVar("MAVO_DEBUG_MEMORY_MODE", fromEnvironment, 0, 1)) m_memoryMode = fromEnvironment;
    YMMapManager::useWhichAllocator().store(m_memoryMode == 1 ? 1 : 0);

    if (!m_outNameValueFile.empty()) dumpArchiveString(nameValueString);

    bool isNew = false;
    {
        YNameValueMap map(nameValueString);
        const unsigned long hash = YCRC64::get()->toHashValue(nameValueString);
        {
            ProcessState& state = processState();
            std::lock_guard<std::mutex> lock(state.mutex);
            isNew = state.seenArchives.insert(hash).second;
        }
        m_archiveInBounds = deserialize(map, isNew);
    }
    inMemorySurfaceVertices.clear();
    inMemoryIntersectorMeshes.clear();
    if (!isAlive()) return false;
    YStatScope scope(furFullStatsOn, furName, "construct", "Construct");
    getAttributes();
    // An archive whose counts were refused is not rendered: its families would be half there.
    if (m_archiveInBounds) buildGroomPose();
    return true;
}

bool YxMavoFur::isAlive() const {
    if (m_exclusiveName.empty()) return true;
    if (!furName.empty()) return furName == m_exclusiveName;
    yMavoMsg << yMavoError
             << "YxMavoFur::isAlive() - Unnamed, but attempting to check against valid MAVO_DEBUG_EXCLUSIVE_NAME"
             << std::endl;
    return true;
}

void YxMavoFur::checkpoint(unsigned long index, unsigned long every) {
    if (!m_useCheckpoints) return;
    if (every != 0 && index % every != 0) return;
    if (YMMapManager::useWhichAllocator().load() != 1) return;
    YMMapManager::get()->forEachBlock([](YMMap& block) { block.disengage(); });
}
