#pragma once
// Shared pieces of the clump-detection tests: bundle grooms, partitions of candidates and the
// outside Python references.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ClumpTestSupport.h"
#include "YmMavoDetectClumpsCmd_kMeans.h"
#include "mavotest/Process.h"

namespace detecttest {

using clumptest::Strand;
using clumptest::V3;

/// K bundles of `perBundle` strands, bundle b rooted around (b * spacing, 0, 0), strands
/// interleaved; bundleOf gets each strand's bundle.
inline std::vector<Strand> bundles(std::size_t K, std::size_t perBundle, std::size_t n, float spacing,
                                   std::vector<int>& bundleOf, unsigned seed = 7) {
    std::vector<V3> centres;
    for (std::size_t b = 0; b < K; ++b) centres.emplace_back(float(b) * spacing, 0.0f, 0.0f);
    return clumptest::blobs(K * perBundle, n, centres, 0.2f, seed, &bundleOf);
}

/// Each strand's candidate number over all domains' valid candidates (-1 for none).
inline std::vector<int> labelsOf(const std::vector<YmMavoDetectClumps::YKMeanDomain>& domains,
                                 std::size_t strands) {
    std::vector<int> label(strands, -1);
    int k = 0;
    for (const auto& domain : domains)
        for (const auto& candidate : domain.kMeans()) {
            if (!candidate.isValid()) continue;
            for (const int id : candidate.ids()) label[std::size_t(id)] = k;
            ++k;
        }
    return label;
}

/// The groups as a set of member sets: independent of numbering.
inline std::set<std::set<int>> partitionOf(const std::vector<YmMavoDetectClumps::YKMeanDomain>& domains) {
    std::set<std::set<int>> out;
    for (const auto& domain : domains)
        for (const auto& candidate : domain.kMeans()) out.emplace(candidate.ids().begin(), candidate.ids().end());
    return out;
}

/// scikit-learn's adjusted Rand index of the truth against each labelling, in one interpreter run.
inline std::vector<double> adjustedRandScores(const std::vector<int>& truth,
                                              const std::vector<std::vector<int>>& found) {
    std::ostringstream code;
    code << "from sklearn.metrics import adjusted_rand_score\n"
         << "import sys\n"
         << "rows = [[int(x) for x in line.split()] for line in sys.stdin if line.strip()]\n"
         << "for b in rows[1:]:\n"
         << "    print(repr(float(adjusted_rand_score(rows[0], b))))\n";
    std::ostringstream input;
    for (const std::vector<int>* row : {&truth}) {
        for (int v : *row) input << v << ' ';
        input << '\n';
    }
    for (const std::vector<int>& row : found) {
        for (int v : row) input << v << ' ';
        input << '\n';
    }
    const mavotest::ProcessResult r =
        mavotest::runProcess({mavotest::systemPython(), "-c", code.str()}, input.str());
    EXPECT_EQ(r.exitCode, 0) << "scikit-learn must be installed (python3-sklearn)";
    std::vector<double> scores;
    std::istringstream out(r.out);
    for (double v; out >> v;) scores.push_back(v);
    if (scores.size() != found.size()) scores.assign(found.size(), -2.0);
    return scores;
}

inline double adjustedRandScore(const std::vector<int>& truth, const std::vector<int>& found) {
    return adjustedRandScores(truth, {found}).front();
}

}  // namespace detecttest
