// The clump tool node's stored arrays are checked against each other and the groom before use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "YMavoClumpStoredData.h"

namespace {

TEST(ClumpStoredData, ArraysThatDoNotFitAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        YMavoClumpStoredCounts counts;
        std::uint64_t vertexCount;
        const char* message;  // empty when accepted
    } cases[] = {
        {"4 strands of 12 for 12 vertices", {4, 48, 4}, 12, ""},
        {"4 strands of 12 for 10 vertices",
         {4, 48, 4},
         10,
         " YmMavoClumpToolNode: original data have 12 number of CVs per strand while fur object has 10"},
        {"a point short of the last strand",
         {4, 47, 4},
         11,
         " YmMavoClumpToolNode: original data have 4 strand indices, 4 clump ids and 47 shape points, which "
         "do not agree"},
        {"a clump id missing",
         {4, 48, 3},
         12,
         " YmMavoClumpToolNode: original data have 4 strand indices, 3 clump ids and 48 shape points, which "
         "do not agree"},
        {"no strands", {0, 0, 0}, 12, " YmMavoClumpToolNode: original data have no strands"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string message;
        EXPECT_EQ(yClumpStoredDataFits(c.counts, c.vertexCount, message), std::string(c.message).empty());
        EXPECT_EQ(message, c.message);
    }
}

// An index names a strand of the groom or it does not; its record alone is left out, not the node's data.
TEST(ClumpStoredData, AnIndexFitsWhenItNamesAStrandOfTheGroom) {
    const struct {
        int index;
        std::uint64_t strands;
        bool fits;
    } cases[] = {{0, 10, true},
                 {9, 10, true},
                 {10, 10, false},
                 {-1, 10, false},
                 {0, 0, false},
                 {2147483647, 2147483648ull, true},
                 {-2147483647 - 1, 10, false}};
    for (const auto& c : cases)
        EXPECT_EQ(yClumpStoredIndexFits(c.index, c.strands), c.fits) << c.index << " of " << c.strands;
}

}  // namespace
