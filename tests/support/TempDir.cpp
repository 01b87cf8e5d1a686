#include "mavotest/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

namespace mavotest {

// Keeping the usda and Alembic files the tests leave behind, for the independent readers' checks.
// Bytes a test wrote by hand (often malformed on purpose) are told apart from what a layer wrote.
namespace {

std::mutex& handWrittenMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, std::size_t>& handWritten() {
    static std::map<std::string, std::size_t> files;
    return files;
}

// Copies the files of `extension` under `folder` to the folder the environment variable `keepVar`
// names, when it names one.
void keepWritten(const std::string& folder, const char* keepVar, const char* extension) {
    const char* keep = std::getenv(keepVar);
    if (!keep || !*keep || folder.empty()) return;
    static std::mutex copyMutex;
    static unsigned counter = 0;
    std::lock_guard<std::mutex> lock(copyMutex);
    std::error_code ec;
    std::filesystem::create_directories(keep, ec);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string prefix = info ? std::string(info->test_suite_name()) + "." + info->name() : "global";
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != extension) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        {
            std::lock_guard<std::mutex> hw(handWrittenMutex());
            const auto found = handWritten().find(it->path().string());
            if (found != handWritten().end() && found->second == std::hash<std::string>()(ss.str())) continue;
        }
        const std::string name =
            prefix + "." + std::to_string(counter++) + "." + it->path().filename().string();
        std::filesystem::copy_file(it->path(), std::filesystem::path(keep) / name,
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
}

// Every folder of one test program lives under one root that the program makes as it starts and
// removes as it ends. A child a test forks (a death test, a run under an address-space limit) ends
// with _exit and never runs its folders' destructors, and a death test of the "threadsafe" style runs
// the program again in a child that ends the same way; without the root, each such child would leave
// what it wrote in the temporary area for good. The root's path goes to the environment, so that a
// program run again by a test takes its parent's root; only the process that made a root removes it.
constexpr const char* kRootVariable = "MAVOTEST_TEMP_ROOT";

class Root {
public:
    Root() {
        std::error_code ec;
        if (const char* inherited = std::getenv(kRootVariable);
            inherited && *inherited && std::filesystem::is_directory(inherited, ec)) {
            m_path = inherited;
            return;
        }
        std::string tmpl = (std::filesystem::temp_directory_path() / "mavotest.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return;
        m_path = tmpl;
        m_owner = getpid();
        setenv(kRootVariable, m_path.c_str(), 1);
    }
    ~Root() {
        if (m_path.empty() || getpid() != m_owner) return;
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;

    const std::string& path() const { return m_path; }

private:
    pid_t m_owner = -1;
    std::string m_path;
};

const Root& root() {
    static const Root made;
    return made;
}

// Made as the program starts, not by its first folder, which may be asked for in a forked child.
[[maybe_unused]] const Root& rootMadeAtStart = root();

}  // namespace

TempDir::TempDir() {
    const std::filesystem::path under =
        root().path().empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(root().path());
    std::string tmpl = (under / "mavotest.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        ADD_FAILURE() << "cannot create a temporary folder";
    }
    m_path = tmpl;
}

TempDir::~TempDir() {
    keepWritten(m_path, "MAVO_KEEP_USDA", ".usda");
    keepWritten(m_path, "MAVO_KEEP_ABC", ".abc");
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
    std::lock_guard<std::mutex> lock(handWrittenMutex());
    handWritten()[path] = std::hash<std::string>()(bytes);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

EnvGuard::EnvGuard(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) {
        m_had = true;
        m_old = old;
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

EnvGuard::~EnvGuard() {
    if (m_had)
        setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

}  // namespace mavotest
