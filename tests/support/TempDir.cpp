#include "mavotest/TempDir.h"

#include <gtest/gtest.h>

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
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != extension) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        {
            std::lock_guard<std::mutex> hw(handWrittenMutex());
            const auto found = handWritten().find(it->path().string());
            if (found != handWritten().end() && found->second == std::hash<std::string>()(ss.str())) continue;
        }
        const std::string name = prefix + "." + std::to_string(counter++) + "." + it->path().filename().string();
        std::filesystem::copy_file(it->path(), std::filesystem::path(keep) / name,
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
}

}  // namespace

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "mavotest.XXXXXX").string();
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
