/*
 * Collects the distinct texture coordinates of each vertex and pairs the vertices of two tables
 * one to one, preferring the closest coordinates. A table is sized with allocv and then filled
 * through addvertexuvs. matchByUV chains A's records into a work list and hashes B's records into
 * grid cells, again for each search radius. Both uses write the same next field, so A and B have
 * to be separate tables. The pairing state lives in the vertex records of both tables, which
 * matchByUV expects to be unmatched on entry.
 */
#include "vertcopy/YmVertUV.h"

#include "vertcopy/YmVertMatch.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace ymVertCopy {

namespace {

constexpr uint32_t kHashU = 16411, kHashV = 16417;
constexpr float kCellPerRadius = 2.0078125f;

}  // namespace

void auvva_t::_cfun(void* element, int) {
    std::memset(element, 0, sizeof(auv_t));
}

auvva_t::auvva_t() : uvs(&auvva_t::_cfun, nullptr, int(sizeof(auv_t)), 7, 4) {
    uvs.autogrow = 1;
}

auvva_t::~auvva_t() {
    nverts = 0;
    if (!borrowed) delete[] verts;
}

// Reuses the array when it is large enough and otherwise replaces it, which leaves the vert
// pointers of records already appended pointing at the old array. Call it before adding
// coordinates; it resets the vertex records but does not touch uvs.
void auvva_t::allocv(int n) {
    if (n < 0) n = 0;
    if (capacity < n) {
        if (!borrowed) delete[] verts;
        verts = new avert_t[size_t(n)];
        capacity = n;
        borrowed = false;
    }
    nverts = n;
    for (int k = 0; k < n; ++k) verts[k] = avert_t{kUnused, nullptr};
}

void auvva_t::appenduv(float u, float v, avert_t* vert) {
    // Writing at index count is what appends, and it relies on the autogrow set in the
    // constructor. The next field is left for makelist or fillhashtable to link.
    auv_t& r = uvs[uvs.count];
    r.u = u;
    r.v = v;
    r.vert = vert;
}

void auvva_t::addvertexuvs(int k, const float* us, const float* vs, int count) {
    if (k < 0 || k >= nverts || count <= 0) return;
    usev(k);
    for (int j = 0; j < count; ++j) {
        bool seen = false;
        // Equality is exact, with no tolerance: corners (0,0), (1,0), (0,0) give two records.
        for (int i = 0; i < j && !seen; ++i) seen = us[i] == us[j] && vs[i] == vs[j];
        if (!seen) appenduv(us[j], vs[j], verts + k);
    }
}

Ybbox2<float> auvva_t::bbox() const {
    Ybbox2<float> b(Yvec2<float>(kFree, kFree), Yvec2<float>(kUnused, kUnused));
    for (int i = 0; i < uvs.count; ++i) {
        const auv_t& r = uvs[i];
        if (i == 0) {
            b.min = b.max = Yvec2<float>(r.u, r.v);
            continue;
        }
        if (r.u <= b.min.x)
            b.min.x = r.u;
        else if (r.u > b.max.x)
            b.max.x = r.u;
        if (r.v <= b.min.y)
            b.min.y = r.v;
        else if (r.v > b.max.y)
            b.max.y = r.v;
    }
    return b;
}

auv_t* auvva_t::makelist() {
    auv_t* head = nullptr;
    for (int i = uvs.count - 1; i >= 0; --i) {
        uvs[i].next = head;
        head = &uvs[i];
    }
    return head;
}

int auvva_t::cellof(float offset, float cell) {
    if (!(cell > 0.0f)) return 0;
    const float c = offset / cell;
    if (!(c > 0.0f)) return 0;
    // The cap keeps the conversion to int in range and lets a loop step past the last cell without
    // overflow.
    if (c >= 1073741824.0f) return 1073741824;
    return int(c);
}

int auvva_t::bucket(int cu, int cv, int n) {
    // The key wraps in 32 bits as the stored tables were hashed; a negative remainder is folded
    // into the table instead of indexing before it.
    const int32_t key = int32_t(uint32_t(cu) * kHashU + uint32_t(cv) * kHashV);
    const int r = key % n;
    // The remainder takes the sign of the key: with n = 7, a remainder of -5 becomes bucket 2.
    return r < 0 ? r + n : r;
}

void auvva_t::fillhashtable(std::vector<auv_t*>& table, const Ybbox2<float>& box, float cell) {
    for (auv_t*& b : table) b = nullptr;
    if (table.empty()) return;
    const int n = int(table.size());
    for (int i = 0; i < uvs.count; ++i) {
        auv_t& r = uvs[i];
        auv_t*& head = table[size_t(bucket(cellof(r.u - box.min.x, cell), cellof(r.v - box.min.y, cell), n))];
        r.next = head;
        head = &r;
    }
}

std::vector<int> matchByUV(auvva_t& A, auvva_t& B, double maxdist) {
    std::vector<int> map;
    if (A.numverts() == 0) return map;
    Ybbox2<float> box = A.bbox();
    const Ybbox2<float> bb = B.bbox();
    // A table without records has an inverted box, so fmin and fmax then leave the other table's
    // box as it is.
    box.min.x = std::fmin(box.min.x, bb.min.x);
    box.min.y = std::fmin(box.min.y, bb.min.y);
    box.max.x = std::fmax(box.max.x, bb.max.x);
    box.max.y = std::fmax(box.max.y, bb.max.y);
    auv_t* head = A.makelist();
    if (head && B.numuvs() > 0) {
        const float su = box.max.x - box.min.x, sv = box.max.y - box.min.y;
        const float t = (su + sv) / 10000.0f;
        // With extents 1 and 1, t is 0.0002; a maxdist of 0.05 then takes nine passes, the last at
        // radius 0.0512. The tol2 test below still rejects pairs beyond 0.05. A negative maxdist
        // makes tol equal t, which ends the search after one pass.
        const float tol = maxdist >= 0 ? float(maxdist) : t;
        const double tol2 = double(tol) * tol;
        std::vector<auv_t*> buckets(size_t(_calchashsz(Yvec3<double>(su + t, sv + t, t), 2.0f * t,
                                                       2 * B.numverts() > 0 ? 2 * B.numverts() : 2)));
        const int nb = int(buckets.size());
        for (float rho = t;;) {
            // A cell is slightly wider than the search diameter, so a query overlaps at most two
            // cells per axis. B must be rehashed whenever the radius changes, because the cell
            // size changes with it.
            const float cell = kCellPerRadius * rho;
            B.fillhashtable(buckets, box, cell);
            const double rho2 = double(rho) * rho;
            auv_t** link = &head;
            while (auv_t* r = *link) {
                avert_t* a = r->vert;
                const float du = r->u - box.min.x, dv = r->v - box.min.y;
                const int u0 = auvva_t::cellof(std::fmax(du - rho, 0.0f), cell);
                const int u1 = auvva_t::cellof(std::fmin(du + rho, su), cell);
                const int v0 = auvva_t::cellof(std::fmax(dv - rho, 0.0f), cell);
                const int v1 = auvva_t::cellof(std::fmin(dv + rho, sv), cell);
                auv_t* P = nullptr;
                for (int iu = u0; iu <= u1; ++iu)
                    for (int iv = v0; iv <= v1; ++iv)
                        for (auv_t* c = buckets[size_t(auvva_t::bucket(iu, iv, nb))]; c; c = c->next) {
                            const double eu = double(c->u) - r->u, ev = double(c->v) - r->v;
                            const float Q = float(eu * eu + ev * ev);
                            // Cells that share a bucket bring in distant records, which the radius
                            // test drops. A B vertex already paired is taken only by a strictly
                            // smaller distance, so two records equally far from it cannot keep
                            // taking it from each other.
                            if (Q <= tol2 && Q <= rho2 && Q <= a->best && Q < c->vert->best) {
                                P = c;
                                a->best = Q;
                            }
                        }
                if (P) {
                    avert_t* b = P->vert;
                    if (auv_t* r2 = b->match) {
                        avert_t* a2 = r2->vert;
                        if (a2 != a) a2->best = auvva_t::kFree;
                        a2->match = nullptr;
                        // Behind r, so that the loser looks again in this pass.
                        r2->next = r->next;
                        r->next = r2;
                    }
                    if (auv_t* P2 = a->match) {
                        avert_t* b2 = P2->vert;
                        if (b2 != b) b2->best = auvva_t::kFree;
                        b2->match = nullptr;
                    }
                    b->match = r;
                    b->best = a->best;
                    a->match = P;
                    *link = r->next;
                } else if (a->match) {
                    *link = r->next;
                } else {
                    // Only a record whose vertex is still unpaired stays in the list for the next,
                    // wider pass.
                    link = &r->next;
                }
            }
            // A radius of 0 (every coordinate in one place) cannot grow: one pass says it all.
            if (!head || rho >= tol || !(rho > 0.0f)) break;
            rho *= 2.0f;
            if (rho >= 1e37f) break;
        }
    }
    int last = -1;
    for (int k = 0; k < A.numverts(); ++k)
        if (A.vert(k)->match) last = k;
    // With A vertices 0 and 2 paired to B vertices 2 and 0 out of five, the map is {2, -1, 0}.
    // Without a pair, last stays -1 and the map is empty.
    map.assign(size_t(last + 1), -1);
    for (int k = 0; k <= last; ++k)
        if (const auv_t* m = A.vert(k)->match) map[size_t(k)] = int(m->vert - B.vert(0));
    return map;
}

}  // namespace ymVertCopy
