// Feeds arbitrary key and pattern lists (as scene files hold them: lines, the first block keys,
// then a blank line and patterns) to the key-pattern matcher and the pattern builder: every
// match is a key index, once; patterns built for a selection match at least that selection
// (for keys without '*').
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/KeyPatterns.h"
#include "FuzzSeeds.h"

using namespace orvo::trelix;

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> keys, patterns;
    bool inPatterns = false;
    std::string cur;
    for (std::size_t i = 0; i <= size; ++i) {
        const char c = i < size ? static_cast<char>(data[i]) : '\n';
        if (c != '\n') {
            if (c != '\0') cur += c;
            continue;
        }
        if (cur.empty() && !inPatterns) {
            inPatterns = true;
            continue;
        }
        (inPatterns ? patterns : keys).push_back(cur);
        cur.clear();
    }
    std::vector<const char*> kp, pp;
    for (const auto& k : keys) kp.push_back(k.c_str());
    for (const auto& p : patterns) pp.push_back(p.c_str());
    std::vector<std::uint64_t> result;
    MatchPatternsInKeys(result, pp.data(), pp.size(), kp.data(), kp.size());
    const bool matched = !result.empty();
    std::set<std::uint64_t> seen;
    for (std::uint64_t r : result)
        if (r >= keys.size() || !seen.insert(r).second) std::abort();
    // Every second key selected: the built patterns match at least those. Keys that hold a '*'
    // (no DAG path does) turn their own patterns into wildcards, so they are left out.
    for (const auto& k : keys)
        if (k.find('*') != std::string::npos) return matched;
    std::vector<const char*> sel;
    for (std::size_t k = 0; k < kp.size(); k += 2) sel.push_back(kp[k]);
    std::vector<std::string> built;
    ComputeCommonRadixes(built, kp.data(), kp.size(), sel.data(), sel.size());
    std::vector<const char*> bp;
    for (const auto& b : built) bp.push_back(b.c_str());
    MatchPatternsInKeys(result, bp.data(), bp.size(), kp.data(), kp.size());
    const std::set<std::uint64_t> got(result.begin(), result.end());
    std::set<std::string> selectedText;
    for (const char* s : sel) selectedText.insert(s);
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (selectedText.count(keys[k]) && !got.count(k)) std::abort();
    return matched;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
