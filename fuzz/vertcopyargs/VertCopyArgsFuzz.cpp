// Command arguments come from scripts and users: each NUL-separated text of the input is read as an
// option name, a node-state value and a node name, as the vertex-copy command reads them.
#include "vertcopy/YmVertCopyOptions.h"
#include "FuzzSeeds.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (size_t k = 0; k < size; ++k) {
        if (data[k] == 0)
            args.emplace_back();
        else
            args.back() += char(data[k]);
    }
    ymVertCopy::have_t have;
    bool marked = false;
    for (const std::string& a : args) {
        const int state = ymVertCopy::parseNodeState(a.c_str());
        if (!(state == -1 || state == 0 || state == 1 || state == 2 || state == 8 || state == 9 || state == 10))
            std::abort();
        if (ymVertCopy::numericSuffix(a.c_str()) < 1) std::abort();
        (void)ymVertCopy::isValueArgument(a.c_str());
        const char* name = a.size() > 1 && a[0] == '-' ? a.c_str() + 1 : a.c_str();
        const ymVertCopy::have_t::OPT opt = have.optcode(name);
        if (opt == ymVertCopy::have_t::NOPT) continue;
        // A refused option reports at least one conflict; an accepted one none, and is marked.
        const std::vector<std::string> problems = have.conflicts(opt);
        bool refused = false;
        for (int i = 0; i < ymVertCopy::have_t::NOPT; ++i)
            refused = refused || (have.given(ymVertCopy::have_t::OPT(i)) &&
                                  !ymVertCopy::have_t::compatible(ymVertCopy::have_t::OPT(i), opt));
        if (refused != !problems.empty()) std::abort();
        if (!refused) have.mark(opt);
        marked = marked || !refused;
    }
    // Taken when at least one option was read and accepted.
    return marked;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
