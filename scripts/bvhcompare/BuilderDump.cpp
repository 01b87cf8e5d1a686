// Prints a hash of the nodes, boxes and leaf order of hierarchies built from several inputs (strand
// segment boxes in float and double, point clouds of five shapes and two sizes, a mesh) at leaf sizes 1
// and 8 on 1, 2, 7 and 16 threads. compare-builder.sh builds it against two versions of the builder;
// the outputs must be equal line for line.
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "YMavoBVH.h"

template <class V>
std::uint64_t fnv(const V& v, std::uint64_t h = 1469598103934665603ull) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(v.data());
    for (std::size_t i = 0; i < v.size() * sizeof(v[0]); ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}
template <class T>
void dump(const char* name, int th, std::size_t leaf, const YMavoBVH::BVHT<T>& b) {
    std::printf("%s th%d leaf%zu nodes %zu %016llx %016llx %016llx\n", name, th, leaf, b.nodes.size(),
                (unsigned long long)fnv(b.nodes), (unsigned long long)fnv(b.bboxes),
                (unsigned long long)fnv(b.indices));
}
// Strands on a wavy sheet, 12 vertices each: segment boxes.
template <class T>
std::vector<T> groomBoxes(std::size_t strands, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<T> boxes;
    boxes.reserve(strands * 11 * 6);
    for (std::size_t s = 0; s < strands; ++s) {
        double x = u(rng) * 20 - 10, z = u(rng) * 20 - 10, y = 0.3 * std::sin(x) * std::cos(z);
        double dx = (u(rng) - 0.5) * 0.1, dz = (u(rng) - 0.5) * 0.1;
        double px = x, py = y, pz = z;
        for (int k = 0; k < 11; ++k) {
            double nx = px + dx, ny = py + 0.1, nz = pz + dz;
            boxes.insert(boxes.end(), {T(std::min(px, nx)), T(std::min(py, ny)), T(std::min(pz, nz)),
                                       T(std::max(px, nx)), T(std::max(py, ny)), T(std::max(pz, nz))});
            px = nx;
            py = ny;
            pz = nz;
            dx += (u(rng) - 0.5) * 0.02;
        }
    }
    return boxes;
}
template <class T>
std::vector<T> cloud(int shape, std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::normal_distribution<double> g(0, 0.02);
    std::vector<T> p(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        double v[3];
        if (shape == 0)
            for (double& x : v) x = u(rng) * 10;
        else if (shape == 1) {
            int b = rng() % 8;
            for (int a = 0; a < 3; ++a) v[a] = b * 7.0 + g(rng) * (a + 1);
        } else if (shape == 2) {
            v[0] = u(rng);
            v[1] = u(rng) * 3;
            v[2] = 1;
        } else if (shape == 3) {
            for (double& x : v) x = double(rng() % 6);
        } else {
            v[0] = v[1] = v[2] = 0;
            if (i % 1000 == 0) v[0] = 1e3;
        }  // one far cluster
        for (int a = 0; a < 3; ++a) p[3 * i + a] = T(v[a]);
    }
    return p;
}
int main() {
    const int threads[] = {1, 2, 7, 16};
    const std::vector<float> g = groomBoxes<float>(300000, 3);
    const std::vector<double> gd = groomBoxes<double>(40000, 4);
    const char* names[] = {"cube", "blobs", "plane", "lattice", "clustered"};
    for (int th : threads) {
        omp_set_num_threads(th);
        for (std::size_t leaf : {std::size_t(1), std::size_t(8)}) {
            YMavoBVH::BVHT<float> b;
            YMavoBVH::BVHT<double> bd;
            YMavoBVH::BuildFromBBoxes(b, g.data(), g.size() / 6, leaf);
            dump("groom", th, leaf, b);
            YMavoBVH::BuildFromBBoxes(bd, gd.data(), gd.size() / 6, leaf);
            dump("groomd", th, leaf, bd);
            for (int s = 0; s < 5; ++s) {
                for (std::size_t n : {std::size_t(20000), std::size_t(700001)}) {
                    const std::vector<float> p = cloud<float>(s, n, unsigned(s + n));
                    YMavoBVH::BuildFromPoints(b, p.data(), 3, n, leaf);
                    char nm[64];
                    std::snprintf(nm, sizeof nm, "%s%zu", names[s], n);
                    dump(nm, th, leaf, b);
                }
            }
            // a mesh: a grid of 400 x 400 quads
            std::vector<float> v;
            std::vector<std::uint32_t> t;
            for (int j = 0; j <= 400; ++j)
                for (int i = 0; i <= 400; ++i)
                    v.insert(v.end(), {float(i), std::sin(i * 0.1f) * 3, float(j)});
            for (std::uint32_t j = 0; j < 400; ++j)
                for (std::uint32_t i = 0; i < 400; ++i) {
                    std::uint32_t a = j * 401 + i;
                    t.insert(t.end(), {a, a + 1, a + 401, a + 1, a + 402, a + 401});
                }
            YMavoBVH::BuildFromMesh(b, v.data(), t.data(), t.size() / 3, leaf);
            dump("mesh", th, leaf, b);
        }
    }
}
