// Outside text that reaches a MEL statement or a file name: MAVO_DOCS and a topic become a URL that
// can sit between double quotes, and a scene path splits into a folder and a name root taken from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzQuiet.h"
#include "YMavoBindFileNames.h"
#include "YMavoDocumentation.h"
#include "FuzzSeeds.h"

namespace {
void check(bool condition) {
    if (!condition) __builtin_trap();
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The value up to the first zero byte (an environment value cannot hold one), the topic after it.
    const std::size_t zero = input.find('\0');
    const std::string docs = input.substr(0, zero);
    const std::string topic = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    ::unsetenv("MAVO_DIR");
    ::setenv("MAVO_DOCS", docs.c_str(), 1);
    std::string warning;
    const std::string base = YMavoDocumentation::baseURL(warning);
    check(base.empty() || (base.back() == '/' && base.find("://") != std::string::npos));
    check(base.empty() || warning.empty());
    const std::string url = YMavoDocumentation::topicURL(base, topic);
    check(url.find_first_of("\";\n") == std::string::npos);

    std::string folder, root;
    const YMavoSceneFileSplit split = yMavoSplitSceneFile(input, folder, root);
    if (split == YMavoSceneFileSplit::kOk) {
        check(!root.empty() && root.find('/') == std::string::npos);
        check(folder == "." || input.compare(0, folder.size(), folder) == 0);
        check(input.find(root, folder == "." ? 0 : folder.size()) != std::string::npos);
    }
    return !base.empty() || split == YMavoSceneFileSplit::kOk;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
