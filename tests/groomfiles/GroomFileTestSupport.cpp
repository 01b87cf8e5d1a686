#include "GroomFileTestSupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "YMavoSubd_IO.h"
#include "mavotest/Process.h"
#include "mavotest/QuadGrid.h"
#include "mavotest/TempDir.h"

namespace groomtest {

MessageCapture::MessageCapture(bool withDebug)
    : m_oldError(yMavoError.streamBuffer),
      m_oldWarn(yMavoWarn.streamBuffer),
      m_oldDebug(yMavoDebug.streamBuffer),
      m_oldLevel(yMavoMsg.level()) {
    yMavoError.streamBuffer = &m_error;
    yMavoWarn.streamBuffer = &m_warn;
    yMavoDebug.streamBuffer = &m_debug;
    if (withDebug) yMavoMsg.level(YMavoMsgDebug);
}

MessageCapture::~MessageCapture() {
    yMavoMsg.buffer(nullptr);
    yMavoError.streamBuffer = m_oldError;
    yMavoWarn.streamBuffer = m_oldWarn;
    yMavoDebug.streamBuffer = m_oldDebug;
    yMavoMsg.level(m_oldLevel);
}

void makeGrid(YMavoSubd& surface, unsigned nx, unsigned nz, float height) {
    std::vector<float> points;
    for (unsigned z = 0; z <= nz; ++z)
        for (unsigned x = 0; x <= nx; ++x) points.insert(points.end(), {float(x), height, float(z)});
    const mavotest::QuadGrid grid(nx, nz);
    ASSERT_TRUE(surface.rebuildTopology(grid.counts.data(), grid.indices.data(), grid.counts.size()));
    surface.updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    surface.updateUVs(grid.indices.data(), grid.u.size(), grid.u.data(), grid.v.data(), 1, 1);
}

namespace {

template <class T>
void fillAttribute(YMavoFur& fur, const char* name, unsigned dim, unsigned flags, std::mt19937& random,
                   T (*make)(std::mt19937&)) {
    auto* a = fur.attributes().createAttribute<T>(name, dim, make(random));
    ASSERT_NE(nullptr, a) << name;
    a->setFlags(flags);
    a->updateNumStrands(fur.numStrands());
    for (T& v : a->values()) v = make(random);
}

float randomFloat(std::mt19937& r) {
    return std::uniform_real_distribution<float>(-2.0f, 2.0f)(r);
}

}  // namespace

void makeGroom(YMavoFur& fur, std::size_t strands, unsigned seed) {
    std::mt19937 random(seed);
    makeGrid(fur.subd(), 4, 3, 0.5f);
    fur.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    fur.startUpdatingStrands();
    ASSERT_TRUE(fur.addRandomStraightStrands(strands, nullptr));
    YMavoStrandAttributes& attributes = fur.attributes();
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        YMavoStrand& strand = *fur.strand(k);
        Yvec3<float>* v = strand.vertices();
        YMavoVertexBuffer::ColourAndDist* c = strand.colours();
        for (std::size_t i = 0; i < fur.numVerticesPerStrand(); ++i) {
            if (i > 0)
                v[i] += Yvec3<float>(randomFloat(random), randomFloat(random), randomFloat(random)) * 0.1f;
            c[i].r = static_cast<unsigned char>(random());
            c[i].g = static_cast<unsigned char>(random());
            c[i].b = static_cast<unsigned char>(random());
        }
        attributes.flagsAttr()->value(k) = static_cast<unsigned char>(random());
        attributes.densityScaleAttr()->value(k) = YFraction1(static_cast<unsigned char>(random()));
        attributes.widthScaleAttr()->value(k) = YFraction1(static_cast<unsigned char>(random()));
    }
    using A = YMavoStrandAttributes;
    fillAttribute<float>(fur, "aFloat", 1, A::GroomFile | A::Renderable, random, randomFloat);
    fillAttribute<int>(fur, "anInt2", 2, A::GroomFile | A::Interpolated, random,
                       [](std::mt19937& r) { return static_cast<int>(r()); });
    fillAttribute<Yvec3<float>>(fur, "aVector", 1, A::GroomFile | A::Paintable, random, [](std::mt19937& r) {
        return Yvec3<float>(randomFloat(r), randomFloat(r), randomFloat(r));
    });
    fillAttribute<YMavoColour3<unsigned char>>(
        fur, "aColour", 1, A::GroomFile | A::Displayable, random,
        [](std::mt19937& r) { return YMavoColour3<unsigned char>(r() & 255, r() & 255, r() & 255); });
    fillAttribute<Yvec2<double>>(fur, "aPair3", 3, A::GroomFile, random, [](std::mt19937& r) {
        return Yvec2<double>(std::ldexp(double(r()), -20), -double(r()));
    });
    fillAttribute<unsigned char>(fur, "aByte", 1, A::GroomFile | A::Serialize, random,
                                 [](std::mt19937& r) { return static_cast<unsigned char>(r()); });
    fillAttribute<double>(fur, "notStored", 1, A::Serialize, random,
                          [](std::mt19937& r) { return double(r()); });
    fillAttribute<int>(fur, "ClumpID", 1, 0x23, random,
                       [](std::mt19937& r) { return static_cast<int>(r() % 50) - 1; });
    fur.stopUpdatingStrands(0x4F);
    fur.density() = 33.5f;
    fur.renderDensity() = 12.25f;
    fur.growthSeed(static_cast<long>(seed) * 1000 + 7);
    fur.isColoured(true);
}

std::vector<std::string> surfaceBuffers(const YMavoSubd& surface) {
    std::vector<std::string> out(3);
    out[0].resize(YMavoSubdIO::TopoToYSubdBufferSize(surface));
    YMavoSubdIO::TopoToYSubdBuffer(reinterpret_cast<unsigned char*>(&out[0][0]), surface);
    out[1].resize(YMavoSubdIO::VH0ToYSubdBufferSize(surface));
    YMavoSubdIO::VH0ToYSubdBuffer(reinterpret_cast<unsigned char*>(&out[1][0]), surface, Yhmat3<double>());
    out[2].resize(YMavoSubdIO::UV0ToYSubdBufferSize(surface));
    YMavoSubdIO::UV0ToYSubdBuffer(reinterpret_cast<unsigned char*>(&out[2][0]), surface);
    return out;
}

std::string groomDifferences(const YMavoFur& a, const YMavoFur& b) {
    std::ostringstream d;
    if (surfaceBuffers(a.subd()) != surfaceBuffers(b.subd())) d << "surface\n";
    if (const_cast<YMavoFur&>(a).density() != const_cast<YMavoFur&>(b).density()) d << "density\n";
    if (const_cast<YMavoFur&>(a).renderDensity() != const_cast<YMavoFur&>(b).renderDensity())
        d << "render density\n";
    if (a.growthSeed() != b.growthSeed()) d << "seed\n";
    if (a.isColoured() != b.isColoured()) d << "coloured\n";
    if (a.numStrands() != b.numStrands())
        d << "strand count " << a.numStrands() << " " << b.numStrands() << "\n";
    if (a.numVerticesPerStrand() != b.numVerticesPerStrand()) d << "vertices per strand\n";
    const auto& pa = a.vertexBuffer().positions;
    const auto& pb = b.vertexBuffer().positions;
    if (pa.size() != pb.size() || std::memcmp(pa.data(), pb.data(), pa.size() * sizeof(pa[0])) != 0)
        d << "positions\n";
    std::vector<const YMavoStrandAttributes::AttributeInterface*> sa, sb;
    for (const auto* x : a.attributes().attributes())
        if (x->flags() & YMavoStrandAttributes::GroomFile) sa.push_back(x);
    for (const auto* x : b.attributes().attributes())
        if (x->flags() & YMavoStrandAttributes::GroomFile) sb.push_back(x);
    if (sa.size() != sb.size()) d << "stored attribute count " << sa.size() << " " << sb.size() << "\n";
    for (std::size_t i = 0; i < sa.size() && i < sb.size(); ++i) {
        const auto& x = *sa[i];
        const auto& y = *sb[i];
        if (x.name() != y.name() || x.typeId() != y.typeId() || x.flags() != y.flags() ||
            x.dim() != y.dim()) {
            d << "attribute header " << x.name() << " " << y.name() << " flags " << x.flags() << " "
              << y.flags() << "\n";
            continue;
        }
        // The streamed bytes hold the default value and every value.
        std::string bx(x.streamedDataByteSize(), '\0'), by(y.streamedDataByteSize(), '\0');
        auto sink = [](const void* src, unsigned long n, void* ctx) -> unsigned long {
            auto* cursor = static_cast<char**>(ctx);
            std::memcpy(*cursor, src, n);
            *cursor += n;
            return n;
        };
        char* cx = &bx[0];
        char* cy = &by[0];
        x.writeData(sink, &cx);
        y.writeData(sink, &cy);
        if (bx != by) d << "attribute values " << x.name() << "\n";
    }
    return d.str();
}

std::string gunzipFile(const std::string& path) {
    std::string out;
    gzFile f = gzopen(path.c_str(), "rb");
    EXPECT_NE(nullptr, f) << path;
    if (!f) return out;
    char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, n);
    EXPECT_EQ(0, n) << "zlib error reading " << path;
    gzclose(f);
    return out;
}

void gzipFile(const std::string& path, const std::string& bytes) {
    gzFile f = gzopen(path.c_str(), "wb6");
    ASSERT_NE(nullptr, f) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(int(bytes.size()), gzwrite(f, bytes.data(), unsigned(bytes.size())));
    }
    ASSERT_EQ(Z_OK, gzclose(f));
}

bool zlibAccepts(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) {
    }
    int code = Z_OK;
    gzerror(f, &code);
    gzclose(f);
    return n == 0 && code == Z_OK;
}

std::pair<std::size_t, std::size_t> deflateSpan(const std::string& gz) {
    const auto byte = [&gz](std::size_t i) { return static_cast<unsigned char>(gz[i]); };
    if (gz.size() < 18 || byte(0) != 0x1f || byte(1) != 0x8b) return {0, 0};
    const unsigned flags = byte(3);
    std::size_t at = 10;
    if (flags & 0x04) at += 2 + (byte(at) | byte(at + 1) << 8);
    for (unsigned bit : {0x08u, 0x10u})
        if (flags & bit) at = gz.find('\0', at) + 1;
    if (flags & 0x02) at += 2;
    if (at == 0 || at + 8 > gz.size()) return {0, 0};
    return {at, gz.size() - 8};
}

void forEachDeflateFlip(const std::string& compressed, const std::string& path, std::size_t count,
                        const std::function<void(std::size_t, bool)>& check) {
    const auto span = deflateSpan(compressed);
    ASSERT_LT(span.first + 1000, span.second) << "too little deflate data to change";
    static const unsigned char masks[] = {0x01, 0x80, 0x10, 0xff, 0x04, 0x5a, 0x40, 0x02, 0x20, 0x08};
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t at = span.first + (span.second - span.first) * k / count;
        std::string damaged = compressed;
        damaged[at] = static_cast<char>(damaged[at] ^ masks[k % sizeof masks]);
        mavotest::writeFile(path, damaged);
        check(at, zlibAccepts(path));
    }
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::vector<Yvec3<float>> positionsOf(const YMavoFur& fur) {
    const auto& p = fur.vertexBuffer().positions;
    return std::vector<Yvec3<float>>(p.begin(), p.end());
}

int runUnderFileSizeLimit(unsigned long maxFileBytes, int (*action)(void*), void* context) {
    // In this process, not a forked child: a child of a process whose OpenMP threads have run
    // hangs in its first parallel region.
    struct rlimit previous;
    if (getrlimit(RLIMIT_FSIZE, &previous) != 0) return -1;
    struct rlimit limit = previous;
    limit.rlim_cur = previous.rlim_max == RLIM_INFINITY || maxFileBytes < previous.rlim_max
                         ? maxFileBytes
                         : previous.rlim_max;
    void (*previousHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    if (previousHandler == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        if (previousHandler != SIG_ERR) signal(SIGXFSZ, previousHandler);
        return -1;
    }
    const int result = action(context);
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previousHandler);
    return result;
}

std::string testSourceDir() {
    const char* root = std::getenv("MAVO_SOURCE_DIR");
    return root ? std::string(root) + "/tests/groomfiles" : std::string(GROOMFILES_SOURCE_DIR);
}

std::string runPython(const std::string& script, const std::vector<std::string>& args,
                      const std::string& input) {
    std::vector<std::string> argv{mavotest::systemPython(), testSourceDir() + "/" + script};
    argv.insert(argv.end(), args.begin(), args.end());
    const mavotest::ProcessResult r = mavotest::runProcess(argv, input);
    EXPECT_EQ(0, r.exitCode) << script << " failed";
    return r.out;
}

}  // namespace groomtest
