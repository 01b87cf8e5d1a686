/*
 * Keeps a fur's debris in m_debris, which owns each object from creation until it is deleted.
 */
#include "YMavoDebris.h"
#include "YMavoFur.h"

YMavoDebris* YMavoFur::createDebris() {
    YMavoDebris* debris = new YMavoDebris(this);
    m_debris.insert(debris);
    return debris;
}

void YMavoFur::removeDebris(YMavoDebris* debris) {
    // A pointer the set does not hold is left undeleted.
    if (debris && m_debris.erase(debris) != 0) delete debris;
}

void YMavoFur::updateDebris(unsigned int flags) {
    if (!(flags & (StrandSetChanged | PositionsChanged | DebrisToBeReplaced))) return;
    for (YMavoDebris* debris : m_debris) debris->updateDebrisInstancesOnAllStrands();
}

void YMavoFur::deleteAllDebris() {
    for (YMavoDebris* debris : m_debris) delete debris;
    // Drops the dangling pointers, so a repeated call deletes nothing twice.
    m_debris.clear();
}
