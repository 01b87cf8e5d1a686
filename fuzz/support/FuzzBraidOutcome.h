#pragma once
// For the fuzz targets that evaluate braids read from a prim: which of the braid library's
// refusals an input met, told from the warnings the braid runtime posts for them, into
// fuzzseeds::Reached(). A hull work refusal counts as "refusedreach" when the section rays weigh
// more of it than the smoothing does, else as "refusedsmoothing".
#include <core/HullGenerator.h>
#include <pxr/base/tf/diagnosticMgr.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "FuzzSeeds.h"

namespace fuzzbraidoutcome {

inline const char* RefusalOf(const std::string& text) {
    namespace ot = orvo::trelix;
    if (text.find(" fibers would take ") != std::string::npos) return "refusedfibers";
    if (text.find(" samples would take ") != std::string::npos) return "refusedsamples";
    if (text.find("debris slot") != std::string::npos) return "refuseddebris";
    const std::size_t hulls = text.find("hulls of ");
    if (hulls == std::string::npos) return nullptr;
    unsigned long long passes = 0, smoothed = 0, rays = 0;
    if (std::sscanf(text.c_str() + hulls,
                    "hulls of %llu smoothing passes (%llu value updates), %llu ray-segment", &passes,
                    &smoothed, &rays) != 3)
        return "refusedhulls";
    const long double smoothing = (long double)smoothed * ot::HullGenerator::kSmoothedValuePicoseconds;
    const long double reach = (long double)rays * ot::HullGenerator::kLocalRaySegmentPicoseconds;
    return reach > smoothing ? "refusedreach" : "refusedsmoothing";
}

class Delegate : public PXR_NS::TfDiagnosticMgr::Delegate {
public:
    void IssueError(PXR_NS::TfError const&) override {}
    void IssueFatalError(PXR_NS::TfCallContext const&, std::string const&) override {}
    void IssueStatus(PXR_NS::TfStatus const&) override {}
    void IssueWarning(PXR_NS::TfWarning const& warning) override {
        if (const char* refusal = RefusalOf(warning.GetCommentary())) fuzzseeds::Reached().insert(refusal);
    }
};

/// Listens for the refusals from the first call on (the warnings are then no longer printed).
inline void Listen() {
    static Delegate* delegate = [] {
        auto* d = new Delegate;
        PXR_NS::TfDiagnosticMgr::GetInstance().AddDelegate(d);
        return d;
    }();
    (void)delegate;
}

}  // namespace fuzzbraidoutcome
