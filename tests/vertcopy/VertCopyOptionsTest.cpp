// The vertex-copy command's option table, its combination rule, node-state values, numeric name
// suffixes and value arguments, without the host.
#include "vertcopy/YmVertCopyOptions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using ymVertCopy::have_t;

namespace {

// Which options may come together, written out as the command's documentation lists them: each
// row names the options its first one may be combined with ("self" when it may repeat).
const char* const kCombinations[] = {
    "bind: self maxdist sourcemat sourcelocal drivenmat drivenlocal addsourcemap adddrivenmap byuv sourceuvset "
    "drivenuvset match relative allowtemplated",
    "maxdist: bind sourcemat sourcelocal drivenmat drivenlocal addsourcemap adddrivenmap byuv sourceuvset "
    "drivenuvset match relative all rebind allowtemplated",
    "sourcemat: bind maxdist drivenmat drivenlocal addsourcemap adddrivenmap byuv sourceuvset drivenuvset match "
    "relative allowtemplated",
    "sourcelocal: self bind maxdist drivenmat drivenlocal addsourcemap adddrivenmap byuv sourceuvset drivenuvset "
    "match relative allowtemplated",
    "drivenmat: bind maxdist sourcemat sourcelocal addsourcemap adddrivenmap byuv sourceuvset drivenuvset match "
    "relative allowtemplated",
    "drivenlocal: self bind maxdist sourcemat sourcelocal addsourcemap adddrivenmap byuv sourceuvset drivenuvset "
    "match relative allowtemplated",
    "addsourcemap: self bind maxdist sourcemat sourcelocal drivenmat drivenlocal adddrivenmap byuv sourceuvset "
    "drivenuvset match relative allowtemplated",
    "adddrivenmap: self bind maxdist sourcemat sourcelocal drivenmat drivenlocal addsourcemap byuv sourceuvset "
    "drivenuvset match relative allowtemplated",
    "byuv: self bind maxdist sourcemat sourcelocal drivenmat drivenlocal addsourcemap adddrivenmap sourceuvset "
    "drivenuvset relative allowtemplated",
    "sourceuvset: bind maxdist sourcemat sourcelocal drivenmat drivenlocal addsourcemap adddrivenmap byuv "
    "drivenuvset relative allowtemplated",
    "drivenuvset: bind maxdist sourcemat sourcelocal drivenmat drivenlocal addsourcemap adddrivenmap byuv "
    "sourceuvset relative allowtemplated",
    "match: self bind maxdist sourcemat sourcelocal drivenmat drivenlocal addsourcemap adddrivenmap relative "
    "allowtemplated",
    "relative: bind maxdist sourcemat sourcelocal drivenmat drivenlocal addsourcemap adddrivenmap byuv sourceuvset "
    "drivenuvset match allowtemplated",
    "all: self maxdist rebind select nodestate allowtemplated",
    "rebind: self maxdist all allowtemplated",
    "getpairs: self allowtemplated",
    "numundriven: self allowtemplated",
    "select: self all allowtemplated",
    "nodestate: all allowtemplated",
    "allowtemplated: self bind maxdist sourcemat sourcelocal drivenmat drivenlocal addsourcemap adddrivenmap byuv "
    "sourceuvset drivenuvset match relative all rebind getpairs numundriven select nodestate",
};

std::map<std::string, std::set<std::string>> combinations() {
    std::map<std::string, std::set<std::string>> out;
    for (const char* row : kCombinations) {
        std::istringstream in(row);
        std::string head, word;
        in >> head;
        head.pop_back();
        while (in >> word) out[head].insert(word == "self" ? head : word);
    }
    return out;
}

}  // namespace

TEST(VertCopyOptions, NamesLookUpByLongOrShortNameCaseSensitively) {
    const struct {
        const char* name;
        int code;
    } cases[] = {{"b", have_t::bind},         {"bind", have_t::bind},       {"mxd", have_t::maxdist},
                 {"nud", have_t::numundriven}, {"numundriven", have_t::numundriven}, {"nuv", have_t::NOPT},
                 {"h", have_t::NOPT},          {"help", have_t::NOPT},       {"Help", have_t::NOPT},
                 {"Bind", have_t::NOPT},       {"at", have_t::allowtemplated}, {"all", have_t::all},
                 {"uv", have_t::byuv},         {"nds", have_t::nodestate},  {"", have_t::NOPT}};
    have_t have;
    for (const auto& c : cases) EXPECT_EQ(have.optcode(c.name), c.code) << c.name;
}

TEST(VertCopyOptions, EveryPairIsAcceptedOrRefusedAsTheDocumentationSays) {
    const auto table = combinations();
    ASSERT_EQ(table.size(), size_t(have_t::NOPT));
    for (int a = 0; a < have_t::NOPT; ++a) {
        for (int b = 0; b < have_t::NOPT; ++b) {
            const std::string an = have_t::_name[a], bn = have_t::_name[b];
            const bool documented = table.at(an).count(bn) > 0;
            EXPECT_EQ(have_t::compatible(have_t::OPT(a), have_t::OPT(b)), documented) << an << " with " << bn;
            EXPECT_EQ(have_t::compatible(have_t::OPT(a), have_t::OPT(b)),
                      have_t::compatible(have_t::OPT(b), have_t::OPT(a)))
                << an << " with " << bn;

            have_t have;
            have.mark(have_t::OPT(a));
            const std::vector<std::string> msgs = have.conflicts(have_t::OPT(b));
            if (documented) {
                EXPECT_TRUE(msgs.empty()) << an << " with " << bn;
            } else {
                ASSERT_EQ(msgs.size(), 1u) << an << " with " << bn;
                EXPECT_EQ(msgs[0], a == b ? "Only specify -" + bn + " once"
                                          : "Using -" + an + " conflicts with using -" + bn);
            }
        }
    }
}

TEST(VertCopyOptions, ConflictsAreReportedForEveryEarlierOptionInTableOrder) {
    have_t have;
    have.mark(have_t::bind);
    have.mark(have_t::select);
    have.mark(have_t::getpairs);
    const std::vector<std::string> msgs = have.conflicts(have_t::rebind);
    const std::vector<std::string> want = {"Using -bind conflicts with using -rebind",
                                           "Using -getpairs conflicts with using -rebind",
                                           "Using -select conflicts with using -rebind"};
    EXPECT_EQ(msgs, want);
}

TEST(VertCopyOptions, NodeStatesByNumberAndByName) {
    const struct {
        const char* text;
        int state;
    } cases[] = {{"0", 0},          {"1", 1},
                 {"2", 2},          {"8", 8},
                 {"9", 9},          {"10", -1},
                 {"3", -1},         {"1.6", 2},
                 {"-0.4", 0},       {"Normal", 0},
                 {"n", 0},          {"HasNoEffect", 1},
                 {"hasno", 1},      {"blo", 2},
                 {"b", 2},          {"Blocking", 2},
                 {"waiting-normal", 8}, {"waiting-blocking", 10},
                 {"waiting-h", 9},  {"wn", 8},
                 {"wb", 10},        {"wait", -1},
                 {"waiting-", -1},  {"normally", -1},
                 {"x", -1},         {"", -1},
                 {"1e300", -1},     {"nan", -1}};
    for (const auto& c : cases) EXPECT_EQ(ymVertCopy::parseNodeState(c.text), c.state) << c.text;
    EXPECT_EQ(ymVertCopy::parseNodeState(nullptr), -1);
}

TEST(VertCopyOptions, NumericSuffixesAndValueArguments) {
    EXPECT_EQ(ymVertCopy::numericSuffix("ymVertCopy12"), 12);
    EXPECT_EQ(ymVertCopy::numericSuffix("ymVertCopy"), 1);
    EXPECT_EQ(ymVertCopy::numericSuffix("ymVertCopy0"), 1);
    EXPECT_EQ(ymVertCopy::numericSuffix("a99999999999"), 1);
    EXPECT_EQ(ymVertCopy::numericSuffix("a2147483647"), 2147483647);
    EXPECT_EQ(ymVertCopy::numericSuffix(""), 1);

    for (const char* v : {"abc", "-1", "-.5", "3", ""}) EXPECT_TRUE(ymVertCopy::isValueArgument(v)) << v;
    for (const char* o : {"-bind", "-", "-x1"}) EXPECT_FALSE(ymVertCopy::isValueArgument(o)) << o;
}
