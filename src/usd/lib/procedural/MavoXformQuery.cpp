#include "procedural/MavoXformQuery.h"

#include <algorithm>

PXR_NAMESPACE_USING_DIRECTIVE

void MavoXformQuery::InitializeXformQueryStack(Stack& stack, const UsdPrim& prim, std::size_t count) {
    // One step above the pseudo-root the climb knows how many entries follow: reserve them at once.
    if (!prim.IsValid()) {
        stack.reserve(stack.size() + count);
        return;
    }
    const UsdGeomXformable view(prim);
    const bool transformable = static_cast<bool>(view);
    if (transformable) ++count;
    InitializeXformQueryStack(stack, prim.GetParent(), count);
    if (transformable) stack.emplace_back(view);
}

void MavoXformQuery::rebuild(const UsdPrim& prim) {
    stack.clear();
    InitializeXformQueryStack(stack, prim, 0);
}

std::size_t MavoXformQuery::walkLength() const {
    std::size_t n = 0;
    for (std::size_t i = stack.size(); i-- > 0;) {
        ++n;
        if (stack[i].GetResetXformStack()) break;
    }
    return n;
}

bool MavoXformQuery::getWorldXform(GfMatrix4d& out, UsdTimeCode time) const {
    out.SetIdentity();
    for (std::size_t i = stack.size(); i-- > 0;) {
        GfMatrix4d local(1.0);
        if (!stack[i].GetLocalTransformation(&local, time)) return false;
        out *= local;
        if (stack[i].GetResetXformStack()) break;
    }
    return true;
}

bool MavoXformQuery::mightBeTimeVarying() const {
    const std::size_t n = walkLength();
    for (std::size_t k = 0; k < n; ++k)
        if (stack[stack.size() - 1 - k].TransformMightBeTimeVarying()) return true;
    return false;
}

bool MavoXformQuery::getTimeSamplesInInterval(const GfInterval& interval, std::vector<double>& times) const {
    times.clear();
    const std::size_t n = walkLength();
    std::vector<double> entry;
    for (std::size_t k = 0; k < n; ++k) {
        entry.clear();
        if (!stack[stack.size() - 1 - k].GetTimeSamplesInInterval(interval, &entry)) {
            times.clear();
            return false;
        }
        times.insert(times.end(), entry.begin(), entry.end());
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return true;
}
