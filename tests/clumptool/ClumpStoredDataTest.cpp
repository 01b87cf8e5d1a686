// The clump tool node's stored arrays are checked against each other and the groom before use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "YMavoClumpStoredData.h"

namespace {

TEST(ClumpStoredData, ArraysThatDoNotFitAreRefusedWithTheirReason) {
    const std::vector<int> four{0, 1, 2, 3};
    struct Case {
        const char* what;
        YMavoClumpStoredCounts counts;
        std::vector<int> indices;
        std::uint64_t vertexCount, strandCount;
        const char* message;  // empty when accepted
    } cases[] = {
        {"4 strands of 12 for 12 vertices", {4, 48, 4}, four, 12, 10, ""},
        {"4 strands of 12 for 10 vertices", {4, 48, 4}, four, 10, 10,
         " YmMavoClumpToolNode: original data have 12 number of CVs per strand while fur object has 10"},
        {"a point short of the last strand", {4, 47, 4}, four, 11, 10,
         " YmMavoClumpToolNode: original data have 4 strand indices, 4 clump ids and 47 shape points, which do not "
         "agree"},
        {"a clump id missing", {4, 48, 3}, four, 12, 10,
         " YmMavoClumpToolNode: original data have 4 strand indices, 3 clump ids and 48 shape points, which do not "
         "agree"},
        {"an index past the groom", {4, 48, 4}, {0, 1, 2, 10}, 12, 10,
         " YmMavoClumpToolNode: original data have strand index 10 outside the fur object's 10 strands"},
        {"a negative index", {4, 48, 4}, {0, -1, 2, 3}, 12, 10,
         " YmMavoClumpToolNode: original data have strand index -1 outside the fur object's 10 strands"},
        {"no strands", {0, 0, 0}, {}, 12, 10, " YmMavoClumpToolNode: original data have no strands"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string message;
        EXPECT_EQ(yClumpStoredDataFits(c.counts, c.indices.data(), c.vertexCount, c.strandCount, message),
                  std::string(c.message).empty());
        EXPECT_EQ(message, c.message);
    }
}

}  // namespace
