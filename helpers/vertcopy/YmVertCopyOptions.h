#pragma once
// The options of the vertex-copy command: their names, which may be given once, which may be given
// together, and the readers of the option values that are not plain numbers (node states, the
// numeric suffix of node names). Kept apart from the command so that tests and fuzz targets reach
// the parsing without the host.

#include <string>
#include <vector>

namespace ymVertCopy {

/// Which options one call of the command has given, and the rules between them.
class have_t {
public:
    enum OPT {
        bind,
        maxdist,
        sourcemat,
        sourcelocal,
        drivenmat,
        drivenlocal,
        addsourcemap,
        adddrivenmap,
        byuv,
        sourceuvset,
        drivenuvset,
        match,
        relative,
        all,
        rebind,
        getpairs,
        numundriven,
        select,
        nodestate,
        allowtemplated,
        NOPT
    };

    static const char* const _name[NOPT];
    static const char* const _shortname[NOPT];

    /// The first option, in table order, whose short or long name is `name` (the text after the
    /// dash, case-sensitive); NOPT when none is.
    OPT optcode(const char* name) const;
    /// Whether `a` may be given in the same call as `b` (for a == b: whether it may repeat).
    static bool compatible(OPT a, OPT b);
    /// The messages for every option already given that may not come with `opt`, in table order:
    /// "Only specify -x once" for opt itself, else "Using -x conflicts with using -y" (the earlier
    /// option first). Empty when `opt` may be marked.
    std::vector<std::string> conflicts(OPT opt) const;

    bool given(OPT opt) const { return opt >= 0 && opt < NOPT && flags[opt]; }
    void mark(OPT opt) {
        if (opt >= 0 && opt < NOPT) flags[opt] = true;
    }

private:
    bool flags[NOPT] = {};
};

/// The node state a -nodestate value names: 0, 1, 2, 8 or 9 as numbers (rounded), or a case-blind
/// prefix of Normal, HasNoEffect or Blocking, optionally behind a prefix of "waiting-" (which adds
/// 8). -1 when the text names none.
int parseNodeState(const char* text);

/// The decimal value of the digits that end `name`; 1 when there are none or the value is below 1.
/// Values past the int range count as none.
int numericSuffix(const char* name);

/// Whether a command argument is a value rather than an option: it does not begin with "-", or it
/// is a negative number ("-" followed by "." or a digit).
bool isValueArgument(const char* arg);

/// The text -help returns.
extern const char* const kVertCopyHelpText;

}  // namespace ymVertCopy
