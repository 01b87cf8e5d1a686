#pragma once
// The tests' assertion over the read-back check (mavotest/ReadBack.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mavotest/ReadBack.h"

namespace mavotest {

/// Success when the read-back found no fault and holds every object of `reported` (full names).
inline ::testing::AssertionResult readsBackConsistently(const ReadBack& read,
                                                        const std::vector<std::string>& reported = {}) {
    std::vector<std::string> faults = read.faults;
    for (const std::string& name : reported)
        if (std::find(read.objects.begin(), read.objects.end(), name) == read.objects.end())
            faults.push_back(name + ": reported by the export, not in the file");
    if (faults.empty()) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    for (const std::string& f : faults) failure << f << "\n";
    return failure;
}

}  // namespace mavotest
