#include "vertcopy/YmVertCopyOptions.h"

#include "ytext/Yparse.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace ymVertCopy {

const char* const have_t::_name[NOPT] = {
    "bind",  "maxdist",     "sourcemat",   "sourcelocal", "drivenmat", "drivenlocal", "addsourcemap",
    "adddrivenmap", "byuv", "sourceuvset", "drivenuvset", "match",     "relative",    "all",
    "rebind", "getpairs",   "numundriven", "select",      "nodestate", "allowtemplated"};

const char* const have_t::_shortname[NOPT] = {"b",  "mxd", "sm", "sl",  "dm",  "dl",  "asm",
                                              "adm", "uv", "suv", "duv", "m",   "r",   "all",
                                              "rb", "gp",  "nud", "sel", "nds", "at"};

namespace {

using OPT = have_t::OPT;

constexpr uint32_t bits(std::initializer_list<OPT> opts) {
    uint32_t m = 0;
    for (OPT o : opts) m |= 1u << o;
    return m;
}

// Row i: the options that may come with option i; an option that may repeat lists itself. The
// table is symmetric (a test holds it to that).
constexpr uint32_t kEvery = (1u << have_t::NOPT) - 1;
const uint32_t kCompat[have_t::NOPT] = {
    // bind
    bits({OPT::bind, OPT::maxdist, OPT::sourcemat, OPT::sourcelocal, OPT::drivenmat, OPT::drivenlocal,
          OPT::addsourcemap, OPT::adddrivenmap, OPT::byuv, OPT::sourceuvset, OPT::drivenuvset, OPT::match,
          OPT::relative, OPT::allowtemplated}),
    // maxdist
    bits({OPT::bind, OPT::sourcemat, OPT::sourcelocal, OPT::drivenmat, OPT::drivenlocal, OPT::addsourcemap,
          OPT::adddrivenmap, OPT::byuv, OPT::sourceuvset, OPT::drivenuvset, OPT::match, OPT::relative, OPT::all,
          OPT::rebind, OPT::allowtemplated}),
    // sourcemat
    bits({OPT::bind, OPT::maxdist, OPT::drivenmat, OPT::drivenlocal, OPT::addsourcemap, OPT::adddrivenmap,
          OPT::byuv, OPT::sourceuvset, OPT::drivenuvset, OPT::match, OPT::relative, OPT::allowtemplated}),
    // sourcelocal
    bits({OPT::sourcelocal, OPT::bind, OPT::maxdist, OPT::drivenmat, OPT::drivenlocal, OPT::addsourcemap,
          OPT::adddrivenmap, OPT::byuv, OPT::sourceuvset, OPT::drivenuvset, OPT::match, OPT::relative,
          OPT::allowtemplated}),
    // drivenmat
    bits({OPT::bind, OPT::maxdist, OPT::sourcemat, OPT::sourcelocal, OPT::addsourcemap, OPT::adddrivenmap,
          OPT::byuv, OPT::sourceuvset, OPT::drivenuvset, OPT::match, OPT::relative, OPT::allowtemplated}),
    // drivenlocal
    bits({OPT::drivenlocal, OPT::bind, OPT::maxdist, OPT::sourcemat, OPT::sourcelocal, OPT::addsourcemap,
          OPT::adddrivenmap, OPT::byuv, OPT::sourceuvset, OPT::drivenuvset, OPT::match, OPT::relative,
          OPT::allowtemplated}),
    // addsourcemap
    bits({OPT::addsourcemap, OPT::bind, OPT::maxdist, OPT::sourcemat, OPT::sourcelocal, OPT::drivenmat,
          OPT::drivenlocal, OPT::adddrivenmap, OPT::byuv, OPT::sourceuvset, OPT::drivenuvset, OPT::match,
          OPT::relative, OPT::allowtemplated}),
    // adddrivenmap
    bits({OPT::adddrivenmap, OPT::bind, OPT::maxdist, OPT::sourcemat, OPT::sourcelocal, OPT::drivenmat,
          OPT::drivenlocal, OPT::addsourcemap, OPT::byuv, OPT::sourceuvset, OPT::drivenuvset, OPT::match,
          OPT::relative, OPT::allowtemplated}),
    // byuv
    bits({OPT::byuv, OPT::bind, OPT::maxdist, OPT::sourcemat, OPT::sourcelocal, OPT::drivenmat, OPT::drivenlocal,
          OPT::addsourcemap, OPT::adddrivenmap, OPT::sourceuvset, OPT::drivenuvset, OPT::relative,
          OPT::allowtemplated}),
    // sourceuvset
    bits({OPT::bind, OPT::maxdist, OPT::sourcemat, OPT::sourcelocal, OPT::drivenmat, OPT::drivenlocal,
          OPT::addsourcemap, OPT::adddrivenmap, OPT::byuv, OPT::drivenuvset, OPT::relative, OPT::allowtemplated}),
    // drivenuvset
    bits({OPT::bind, OPT::maxdist, OPT::sourcemat, OPT::sourcelocal, OPT::drivenmat, OPT::drivenlocal,
          OPT::addsourcemap, OPT::adddrivenmap, OPT::byuv, OPT::sourceuvset, OPT::relative, OPT::allowtemplated}),
    // match
    bits({OPT::match, OPT::bind, OPT::maxdist, OPT::sourcemat, OPT::sourcelocal, OPT::drivenmat, OPT::drivenlocal,
          OPT::addsourcemap, OPT::adddrivenmap, OPT::relative, OPT::allowtemplated}),
    // relative
    bits({OPT::bind, OPT::maxdist, OPT::sourcemat, OPT::sourcelocal, OPT::drivenmat, OPT::drivenlocal,
          OPT::addsourcemap, OPT::adddrivenmap, OPT::byuv, OPT::sourceuvset, OPT::drivenuvset, OPT::match,
          OPT::allowtemplated}),
    // all
    bits({OPT::all, OPT::maxdist, OPT::rebind, OPT::select, OPT::nodestate, OPT::allowtemplated}),
    // rebind
    bits({OPT::rebind, OPT::maxdist, OPT::all, OPT::allowtemplated}),
    // getpairs
    bits({OPT::getpairs, OPT::allowtemplated}),
    // numundriven
    bits({OPT::numundriven, OPT::allowtemplated}),
    // select
    bits({OPT::select, OPT::all, OPT::allowtemplated}),
    // nodestate
    bits({OPT::all, OPT::allowtemplated}),
    // allowtemplated
    kEvery,
};

bool prefixOf(const char* text, const char* word) {
    const size_t n = std::strlen(text);
    return n <= std::strlen(word) && std::strncmp(text, word, n) == 0;
}

}  // namespace

have_t::OPT have_t::optcode(const char* name) const {
    if (!name) return NOPT;
    for (int i = 0; i < NOPT; ++i)
        if (std::strcmp(name, _shortname[i]) == 0 || std::strcmp(name, _name[i]) == 0) return OPT(i);
    return NOPT;
}

bool have_t::compatible(OPT a, OPT b) {
    if (a < 0 || a >= NOPT || b < 0 || b >= NOPT) return false;
    return (kCompat[a] >> b) & 1u;
}

std::vector<std::string> have_t::conflicts(OPT opt) const {
    std::vector<std::string> out;
    if (opt < 0 || opt >= NOPT) return out;
    for (int i = 0; i < NOPT; ++i) {
        if (!flags[i] || compatible(OPT(i), opt)) continue;
        if (i == opt)
            out.push_back(std::string("Only specify -") + _name[opt] + " once");
        else
            out.push_back(std::string("Using -") + _name[i] + " conflicts with using -" + _name[opt]);
    }
    return out;
}

int parseNodeState(const char* text) {
    if (!text) return -1;
    std::string s(text);
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (Yparse::isnumber(s.c_str())) {
        const double v = std::strtod(s.c_str(), nullptr);
        if (!std::isfinite(v) || std::fabs(v) > 1e6) return -1;
        const long r = std::lround(v);
        return (r == 0 || r == 1 || r == 2 || r == 8 || r == 9) ? int(r) : -1;
    }
    static const char kWaiting[] = "waiting-";
    size_t u = 0;
    while (u < 8 && u < s.size() && s[u] == kWaiting[u]) ++u;
    const int base = u > 0 ? 8 : 0;
    const char* rest = s.c_str() + u;
    if (*rest == '\0') return -1;
    switch (*rest) {
    case 'n':
        return prefixOf(rest, "normal") ? base + 0 : -1;
    case 'h':
        return prefixOf(rest, "hasnoeffect") ? base + 1 : -1;
    case 'b':
        return prefixOf(rest, "blocking") ? base + 2 : -1;
    default:
        return -1;
    }
}

int numericSuffix(const char* name) {
    if (!name) return 1;
    const size_t n = std::strlen(name);
    size_t b = n;
    while (b > 0 && name[b - 1] >= '0' && name[b - 1] <= '9') --b;
    if (b == n) return 1;
    long long v = 0;
    for (size_t k = b; k < n; ++k) {
        v = v * 10 + (name[k] - '0');
        if (v > 2147483647LL) return 1;
    }
    return v < 1 ? 1 : int(v);
}

bool isValueArgument(const char* arg) {
    if (!arg) return false;
    if (arg[0] != '-') return true;
    return arg[1] == '.' || (arg[1] >= '0' && arg[1] <= '9');
}

}  // namespace ymVertCopy
