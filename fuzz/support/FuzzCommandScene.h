#pragma once
// For the targets that run one MEL command line per input on a scene built once with ymMavo loaded:
// the batch session, the scene saved in a folder of its own and opened afresh before each input
// (with the files it wrote beside it, and nothing else), the command run in that folder, and the
// oracle: no command line may throw out of the command, and a command that fails says why.

#include <maya/MCommandResult.h>
#include <maya/MFileIO.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <omp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzcommandscene {

/// A step of the scene's making that fails is named before the target stops: the target would
/// otherwise test a scene other than the one it describes.
inline void require(bool condition, const std::string& step) {
    if (condition) return;
    std::fprintf(stderr, "command scene: %s failed\n", step.c_str());
    for (const mayasim::Message& m : mayasim::messages()) std::fprintf(stderr, "  %s\n", m.text.c_str());
    std::abort();
}

/// Runs a line of the scene's making, not undoable.
inline void run(const std::string& mel) {
    require(bool(mayasim::executeMel(mel, false)), mel);
}

inline std::string folder() {
    static const std::string f = [] {
        char name[] = "/tmp/command-scene-fuzz.XXXXXX";
        require(mkdtemp(name) != nullptr, "making the scene folder");
        return std::string(name);
    }();
    return f;
}

/// The scene as saved, and the folder each input works in.
inline std::string savedFolder() {
    return folder() + "/saved";
}
inline std::string workFolder() {
    return folder() + "/work";
}
inline std::string scenePath() {
    return workFolder() + "/scene.ma";
}

/// Once: a session with ymMavo loaded from its module folder `moduleDir`, the scene `build` makes,
/// saved. One thread: the scenes are small, and idle workers spinning between the inputs would take
/// most of the run.
inline void setUpOnce(const char* moduleDir, void (*build)()) {
    static const bool done = [&] {
        omp_set_num_threads(1);
        static mayasim::Session* session = new mayasim::Session();
        mayasim::setPluginPath({std::string(moduleDir) + "/ymMavo/plug-ins"});
        mayasim::setScriptPath({std::string(moduleDir) + "/ymMavo/scripts"});
        run("loadPlugin ymMavo");
        build();
        run("select -cl");
        std::filesystem::create_directories(workFolder());
        require(MFileIO::saveAs(MString(scenePath().c_str()), "mayaAscii"), "saving the scene");
        std::filesystem::copy(workFolder(), savedFolder(), std::filesystem::copy_options::recursive);
        // The scene goes before the host's and the plug-in's statics do, so the nodes' destructors
        // still find them; the folder with the scene goes with it.
        std::atexit([] {
            session->resetScene();
            std::error_code ignored;
            std::filesystem::remove_all(folder(), ignored);
        });
        return true;
    }();
    (void)done;
}

/// Brings back the saved scene, with nothing else in the working folder.
inline void reopen() {
    // libFuzzer's timer signals can interrupt the copy; it is tried again.
    std::error_code copied;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::error_code ignored;
        std::filesystem::remove_all(workFolder(), ignored);
        copied.clear();
        std::filesystem::copy(savedFolder(), workFolder(), std::filesystem::copy_options::recursive, copied);
        if (!copied) break;
    }
    require(!copied, "copying the saved scene: " + copied.message());
    MFileIO::newFile(true);
    require(MFileIO::open(MString(scenePath().c_str()), nullptr, true), "opening the scene");
}

/// Runs `mel` in the working folder, where files it writes by a bare name land (the next input
/// empties it); true when it succeeded.
inline bool runInWorkFolder(const std::string& mel, MCommandResult& result) {
    char* const startFolder = getcwd(nullptr, 0);
    require(chdir(workFolder().c_str()) == 0, "entering the working folder");
    const bool ran = bool(mayasim::executeMel(mel, result, false));
    require(chdir(startFolder) == 0, "leaving the working folder");
    std::free(startFolder);
    return ran;
}

inline bool anErrorSays(const char* text) {
    for (const std::string& e : mayasim::messageTexts(mayasim::MessageKind::Error))
        if (e.find(text) != std::string::npos) return true;
    return false;
}

/// Whether a command's help text was shown (every one lists its help flag).
inline bool helpShown() {
    for (const std::string& m : mayasim::messageTexts(mayasim::MessageKind::Info))
        if (m.find("-help/-h") != std::string::npos) return true;
    return false;
}

/// Whether a refused command said why: in an error or a warning, or, for a line that names none
/// of its operations, with its help.
inline bool saidWhy() {
    return !mayasim::messageTexts(mayasim::MessageKind::Error).empty() ||
           !mayasim::messageTexts(mayasim::MessageKind::Warning).empty() || helpShown();
}

/// A broken expectation of the target `target` is named by where it was checked, with the command
/// line and the messages, before the target stops.
[[noreturn]] inline void fail(const char* target, const char* file, int line, const std::string& command) {
    const char* const slash = std::strrchr(file, '/');
    std::fprintf(stderr, "%s: the check at %s:%d failed for: %s\n", target, slash ? slash + 1 : file, line,
                 command.c_str());
    for (const mayasim::Message& m : mayasim::messages()) std::fprintf(stderr, "  %s\n", m.text.c_str());
    __builtin_trap();
}

/// Runs the input's `command` in the working folder on the scene as the lines before it left it, and
/// holds it to the oracle; true when it ran to success. With MAVO_FUZZ_COMMAND set, each command line
/// is shown after `before` (what ran ahead of it), with what the command said, for writing seeds and
/// reading findings; `target` names the target in what it shows.
inline bool runChecked(const char* target, const std::string& before, const std::string& command) {
    mayasim::clearMessages();
    static const bool show = std::getenv("MAVO_FUZZ_COMMAND") != nullptr;
    if (show) std::fprintf(stderr, "%s: %s%s\n", target, before.c_str(), command.c_str());
    MCommandResult result;
    const bool ran = runInWorkFolder(command, result);
    // An exception the command let out is a fault even though the host caught it.
    if (anErrorSays("an exception left the command")) fail(target, __FILE__, __LINE__, command);
    if (!ran && !saidWhy()) fail(target, __FILE__, __LINE__, command);
    if (show) {
        std::fprintf(stderr, "%s: %s\n", target, ran ? "ran" : "refused");
        for (const mayasim::Message& m : mayasim::messages()) std::fprintf(stderr, "  %s\n", m.text.c_str());
    }
    mayasim::clearMessages();
    return ran;
}

}  // namespace fuzzcommandscene
