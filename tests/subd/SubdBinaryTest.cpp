// The binary subdivision records, decoded by an independent Python struct reader written from
// the record tables.

#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <ybewriter/Ybinwrite.h>
#include <ysubd/Ysubd.h>
#include <ysubd/Ysubd_uv.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "SubdMeshes.h"
#include "mavotest/RequiredTools.h"

using namespace subdtest;

namespace {

// Reads one record (hex on the first line), checks it against the JSON on the second line and
// prints OK or what differs. Texture-coordinate expectations are derived here from the raw
// per-corner indices, and every written index must name a written coordinate.
const char* kDecoder = R"PY(
import json, struct, sys

data = bytes.fromhex(sys.stdin.readline().strip())
want = json.loads(sys.stdin.readline())
pos = 0

def take(n):
    global pos
    if pos + n > len(data):
        raise SystemExit("record ends early at byte %d" % pos)
    b = data[pos:pos + n]
    pos += n
    return b

def u8():
    return take(1)[0]

def uv():
    v = 0
    for i in range(5):
        b = u8()
        v = (v << 7) | (b & 0x7F)
        if not b & 0x80:
            if v >= 1 << 32:
                raise SystemExit("varint above 32 bits")
            return v
    raise SystemExit("varint longer than five bytes")

def f32():
    return struct.unpack(">f", take(4))[0]

def f64():
    return struct.unpack(">d", take(8))[0]

got = {"kind": u8(), "version": u8()}
if got["kind"] == 1:
    got["withedges"] = u8()
    for k in ("numf0", "nume0", "numv0", "numf1"):
        got[k] = uv()
    got["faces"], got["edges"] = [], []
    if got["numf0"] and got["nume0"] and got["numv0"] and got["numf1"]:
        for f in range(got["numf0"]):
            n = uv()
            got["faces"].append([uv() for i in range(n)])
        if got["withedges"] == 1:
            got["edges"] = [[uv(), uv()] for e in range(got["nume0"])]
elif got["kind"] == 3:
    got["count"], got["components"], got["valuesize"] = uv(), uv(), u8()
    read = f64 if got["valuesize"] == 8 else f32
    got["values"] = [read() for i in range(got["count"] * got["components"])]
elif got["kind"] == 4:
    got["numuv"], got["numf0"], got["numfaces"] = uv(), uv(), uv()
    got["uvs"] = [[f32(), f32()] for i in range(got["numuv"])]
    got["faces"] = []
    for f in range(got["numfaces"]):
        n = uv()
        got["faces"].append([uv() for i in range(n)])
    for face in got["faces"]:
        for i in face:
            if i == 0xFFFFFFFF or i >= got["numuv"]:
                raise SystemExit("face index %d outside the %d coordinates" % (i, got["numuv"]))
    # The expectation from the raw corner indices: only faces whose every corner names a
    # coordinate carry indices; the rest are written as a bare 0.
    coords = want.pop("coords")
    corners = want.pop("corners")
    full = [all(i < len(coords) for i in c) for c in corners]
    last = max([f for f in range(len(full)) if full[f]], default=-1)
    top = max([i + 1 for f, c in enumerate(corners) if full[f] for i in c], default=0)
    numuv = min(len(coords), top) if last >= 0 else 0
    want.update({"numuv": numuv, "numfaces": last + 1,
                 "uvs": [[struct.unpack(">f", struct.pack(">f", x))[0] for x in p] for p in coords[:numuv]],
                 "faces": [corners[f] if full[f] else [] for f in range(last + 1)]})
else:
    raise SystemExit("unknown record kind %d" % got["kind"])
if pos != len(data):
    raise SystemExit("%d bytes after the record" % (len(data) - pos))
want.setdefault("version", 1)
if got != want:
    raise SystemExit("decoded %s\nexpected %s" % (json.dumps(got), json.dumps(want)))
print("OK")
)PY";

std::string hex(const std::string& bytes) {
    std::string out;
    char b[3];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

std::string num(double x) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", x);
    return b;
}

template <class T, class F>
std::string list(const std::vector<T>& v, F f) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + f(v[i]);
    return s + "]";
}

/// Runs the decoder; "OK\n" when the record matches.
std::string decode(const std::string& bytes, const std::string& json) {
    return mavotest::runProcess({mavotest::systemPython(), "-c", kDecoder}, hex(bytes) + "\n" + json + "\n")
        .out;
}

/// Faces and edges of the mesh as the record must hold them, from the mesh arrays.
std::string topologyjson(const Ysubd_mesh& m, bool withedges) {
    std::vector<std::vector<int>> faces, edges(size_t(m.nume0));
    size_t fv = 0;
    for (int n : m.fvcounts) {
        faces.emplace_back(m.fvverts.begin() + long(fv), m.fvverts.begin() + long(fv) + n);
        for (int i = 0; i < n; ++i) edges[size_t(m.fvedges[fv + size_t(i)])].push_back(int(fv) + i);
        fv += size_t(n);
    }
    for (auto& e : edges)
        if (e.size() == 1) e.push_back(e[0]);
    auto ints = [](const std::vector<int>& v) { return list(v, [](int i) { return std::to_string(i); }); };
    return "{\"kind\":1,\"withedges\":" + std::to_string(withedges) +
           ",\"numf0\":" + std::to_string(m.fvcounts.size()) + ",\"nume0\":" + std::to_string(m.nume0) +
           ",\"numv0\":" + std::to_string(m.numv0) + ",\"numf1\":" + std::to_string(m.fvverts.size()) +
           ",\"faces\":" + list(faces, ints) + ",\"edges\":" + (withedges ? list(edges, ints) : "[]") + "}";
}

}  // namespace

class SubdBinary : public ::testing::Test {
protected:
    void SetUp() override {
        MAVO_REQUIRE_TOOL(mavotest::haveProgram(mavotest::systemPython()), mavotest::systemPython());
    }
    std::ostringstream os;
    Ybinwrite out{&os};
};

TEST_F(SubdBinary, TopologyRecords) {
    for (bool withedges : {false, true}) {
        for (const TestMesh& m : {cube(), quad(), mixedopen()}) {
            SCOPED_TRACE(m.name + (withedges ? " with edges" : ""));
            Ysubd sd(0);
            sd.buildtopo(m.mesh.desc());
            os.str("");
            EXPECT_TRUE(sd.tobinary(out, withedges));
            EXPECT_EQ(decode(os.str(), topologyjson(m.mesh, withedges)), "OK\n");
        }
    }
}

TEST_F(SubdBinary, EmptySurfaceWritesOnlyTheHeader) {
    Ysubd sd(0);
    EXPECT_TRUE(sd.tobinary(out, true));
    EXPECT_EQ(os.str(), std::string("\x01\x01\x01\x00\x00\x00\x00", 7));
}

TEST_F(SubdBinary, VertexValueRecords) {
    const TestMesh m = mixedclosed();
    Ysvec<double> v3, v2(int(m.xyz.size() / 3), 2);
    positions(m, v3);
    for (int i = 0; i < v2.count; ++i) {
        v2[i][0] = v3[i][0];
        v2[i][1] = v3[i][1];
    }
    Yhmat3<double> identity, shift;
    shift.r_translate(Yvec3<double>(1, 2, 3));
    struct Case {
        const Ysvec<double>* values;
        bool doubles;
        const Yhmat3<double>* m;
    };
    for (const Case& c : {Case{&v3, true, nullptr}, Case{&v3, false, nullptr}, Case{&v3, true, &identity},
                          Case{&v3, true, &shift}, Case{&v2, true, &shift}, Case{&v2, false, &shift}}) {
        const int nc = c.values->numcomp;
        SCOPED_TRACE(std::to_string(nc) + (c.doubles ? " doubles" : " floats") +
                     (c.m == &shift ? " shifted" : ""));
        std::vector<double> expect;
        for (int i = 0; i < c.values->count; ++i) {
            for (int k = 0; k < nc; ++k) {
                // A translation adds to x, y and z; two-component points sit at z = 0.
                double x = (*c.values)[i][k] + (c.m == &shift ? double(k + 1) : 0.0);
                if (!c.doubles) x = double(float(x));
                expect.push_back(x);
            }
        }
        os.str("");
        EXPECT_TRUE(Ysubd::vg0_tobinary(*c.values, out, c.doubles, c.m));
        const std::string json = "{\"kind\":3,\"count\":" + std::to_string(c.values->count) +
                                 ",\"components\":" + std::to_string(nc) +
                                 ",\"valuesize\":" + (c.doubles ? "8" : "4") +
                                 ",\"values\":" + list(expect, num) + "}";
        EXPECT_EQ(decode(os.str(), json), "OK\n");
    }
}

TEST_F(SubdBinary, TextureCoordinateRecordsNeverHoldBadIndices) {
    const TestMesh m = grid(3, 2);
    Ysubd sd(0);
    sd.buildtopo(m.mesh.desc());
    // Faces 0, 1 and 4 fully assigned; face 2 has an unassigned corner and face 3 a corner past the
    // coordinates, both before the last fully assigned face; face 5 is unassigned.
    std::vector<uint32_t> ids(m.mesh.fvverts.begin(), m.mesh.fvverts.end());
    ids[8 + 1] = Ysubd_uvnone;
    ids[12 + 2] = 40;
    for (int i = 20; i < 24; ++i) ids[size_t(i)] = Ysubd_uvnone;
    const int numuvs = 13;  // index 13 and above (vertices of the top row) are out of range
    Ysubd_uv0 uv;
    uv.uvs.alloc(numuvs);
    for (int i = 0; i < numuvs; ++i) {
        uv.uvs[i][0] = float(i) * 0.1f;
        uv.uvs[i][1] = 1.0f - float(i) * 0.05f;
    }
    uv.allocindex(int(ids.size()));
    std::copy(ids.begin(), ids.end(), uv.uvindex);
    std::vector<std::vector<uint32_t>> corners;
    for (size_t f = 0; f < 6; ++f)
        corners.emplace_back(ids.begin() + long(4 * f), ids.begin() + long(4 * f + 4));
    std::vector<std::vector<double>> coords;
    for (int i = 0; i < numuvs; ++i) coords.push_back({uv.uvs[i][0], uv.uvs[i][1]});
    auto nums = [](const std::vector<double>& v) { return list(v, num); };
    auto idx = [](const std::vector<uint32_t>& v) {
        return list(v, [](uint32_t i) { return std::to_string(i); });
    };
    const std::string json = "{\"kind\":4,\"numf0\":6,\"coords\":" + list(coords, nums) +
                             ",\"corners\":" + list(corners, idx) + "}";
    EXPECT_TRUE(sd.uv0_tobinary(uv, out));
    EXPECT_EQ(decode(os.str(), json), "OK\n");

    // Without any coordinates: the header with zero counts.
    Ysubd_uv0 none;
    os.str("");
    EXPECT_TRUE(sd.uv0_tobinary(none, out));
    EXPECT_EQ(decode(os.str(), "{\"kind\":4,\"numf0\":6,\"coords\":[],\"corners\":[]}"), "OK\n");
}

TEST_F(SubdBinary, StreamStateIsTheResult) {
    const TestMesh m = cube();
    Ysubd sd(0);
    sd.buildtopo(m.mesh.desc());
    Ybinwrite nostream;
    EXPECT_FALSE(sd.tobinary(nostream, true));
    os.setstate(std::ios::badbit);
    EXPECT_FALSE(sd.tobinary(out, true));
    Ysvec<double> v(2, 3);
    EXPECT_FALSE(Ysubd::vg0_tobinary(v, out, true, nullptr));
    EXPECT_FALSE(sd.uv0_tobinary(Ysubd_uv0(), out));
}
