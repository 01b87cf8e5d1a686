// Type ids compare for equality only; ordering them needs the caller's own comparison.
#include <maya/MTypeId.h>

bool control(const MTypeId& a, const MTypeId& b) {
    return a.id() < b.id() || a == b;
}

#ifdef MAVO_EXPECT_REJECT
bool rejected(const MTypeId& a, const MTypeId& b) {
    return a < b;
}
#endif
