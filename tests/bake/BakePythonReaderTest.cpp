// The files as an independent reader sees them: Python's struct module walks the fixed positions,
// the table of contents, the bounds and the take descriptors, and zlib or blosc decompress the frames.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "BakeScene.h"
#include "Ybake/StreamFile.h"
#include "mavotest/Process.h"
#include "mavotest/TempDir.h"

using namespace Ybake;

namespace {

// The script uses no Ybake code, so a mistake shared by the library's writer and reader still
// shows. It follows the stored positions from the header on, and its asserts check that blocks lie
// directly behind one another. The header has seven cells from byte 16 or, before 0x03030000, six
// from byte 12. The head of a frame record is 44, 32 or 24 bytes by version, followed by 12 bytes
// per table entry. The test below finds its results by the first word of the printed lines.
const char* kReader = R"PY(
import struct, sys, zlib
import blosc
path = sys.argv[1]
b = open(path, 'rb').read()
def u32(o): return struct.unpack_from('<I', b, o)[0]
def i64(o): return struct.unpack_from('<q', b, o)[0]
assert b[:8] == b'\x89BAK\r\n\x1a\n', 'signature'
ver = u32(8)
print('version %x' % ver)
if ver >= 0x03030000:
    print('tool', u32(12))
    cells = [i64(16 + 8 * i) for i in range(7)]
    globals_at, toc = cells[0], cells[1:]
    g = struct.unpack_from('<ddI', b, globals_at)
    print('globals %r %r %d' % g)
else:
    toc = [i64(12 + 8 * i) for i in range(6)]
print('toc', ' '.join(str(t) for t in toc))
# Value string table at slot 0: counts, then starts and characters.
n, d = struct.unpack_from('<II', b, toc[0])
starts = struct.unpack_from('<%dI' % n, b, toc[0] + 8)
chars = b[toc[0] + 8 + 4 * n: toc[0] + 8 + 4 * n + d]
print('values', '|'.join(chars[s:chars.index(b'\0', s)].decode() for s in starts))
if ver >= 0x03010000:
    sb = toc[5]
    box = struct.unpack_from('<6f', b, sb)
    nb = u32(sb + 24)
    arr = i64(sb + 28)
    assert arr == sb + 36, 'scene box array follows'
    print('scenebox %g %g' % (box[0], box[4]), 'frames', nb)
staticAt, N, arrAt = struct.unpack_from('<qIq', b, toc[3])
for k in range(N):
    d0 = i64(arrAt + 8 * k)
    tid, ttype = struct.unpack_from('<II', b, d0)
    o = d0 + 8 + 36
    if ver >= 0x03010000:
        tbox = struct.unpack_from('<6f', b, o); o += 24
    F = u32(o); boxesAt = i64(o + 4); tableAt = i64(o + 12)
    assert boxesAt == o + 20 and tableAt == boxesAt + 24 * F
    print('take', tid, ttype, F)
    for f in range(F):
        r = i64(tableAt + 8 * f)
        if ver >= 0x03050000:
            dataAt, packedAt, tblAt = struct.unpack_from('<qqq', b, r)
            enc, npk, nvar, raw, codec = struct.unpack_from('<5I', b, r + 24)
            head = 44
        elif ver >= 0x03020000:
            dataAt, tblAt = struct.unpack_from('<qq', b, r)
            enc, nvar, raw, codec = struct.unpack_from('<4I', b, r + 16)
            npk, head = 0, 32
        else:
            dataAt, tblAt = struct.unpack_from('<qq', b, r)
            raw, nvar = struct.unpack_from('<II', b, r + 16)
            enc, npk, head, codec = raw, 0, 24, 0x656E6F6E
        assert tblAt == r + head + 12 * npk, 'variable table follows the head'
        assert dataAt == tblAt + 12 * nvar, 'data follow the tables'
        data = b[dataAt:dataAt + enc]
        name = struct.pack('<I', codec)
        if name == b'zlib':
            out = zlib.decompress(data)
        elif name == b'clos':
            out = blosc.decompress(data)
        else:
            out = data
        assert len(out) == raw
        print('frame', f, name.decode(), out.hex())
)PY";

// Writes two lower-case digits per byte, the form of Python's bytes.hex(), so that the strings
// compare directly. The element type must stay unsigned: a negative char would make c >> 4 a
// negative index into digits.
std::string hex(const std::vector<unsigned char>& v) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (unsigned char c : v) s += digits[c >> 4], s += digits[c & 15];
    return s;
}

}  // namespace

TEST(BakePythonReader, FixedPositionsAndFramesDecodeIndependently) {
    ASSERT_TRUE(mavotest::haveProgram(mavotest::systemPython()));
    // The name is the text the script prints for the codec. The 1_1 layout is paired with NoneID
    // because the script finds no codec field there and takes the raw size as the stored size.
    const struct {
        std::uint32_t version;
        std::uint32_t codec;
        const char* name;
    } cases[] = {{kFormat_1_5, FrameCodecFactoryManager::ZlibID, "zlib"},
                 {kFormat_1_5, FrameCodecFactoryManager::BloscID, "clos"},
                 {kFormat_1_5, FrameCodecFactoryManager::NoneID, "none"},
                 {kFormat_1_2, FrameCodecFactoryManager::ZlibID, "zlib"},
                 {kFormat_1_3, FrameCodecFactoryManager::BloscID, "clos"},
                 {kFormat_1_1, FrameCodecFactoryManager::NoneID, "none"}};
    for (const auto& c : cases) {
        mavotest::TempDir dir;
        const std::string path = dir.file("py.bake");
        bakescene::Built b = bakescene::build(4, c.version);
        b.scene->formatVersion = c.version;
        {
            // The inner scope destroys the StreamFile before Python opens the path.
            StreamFile sf;
            ASSERT_TRUE(sf.writeBegin(path, b.scene.get(), &b.staticFrame));
            sf.setFrameCodecID(c.codec, FrameCodec::Encode);
            for (std::uint32_t i = 0; i < 4; ++i) {
                Frame f;
                // Seeds 10 to 13 give 5, 6, 3 and 4 mesh points, so the frames differ in length as
                // well as in content.
                bakescene::fillAnimated(*b.scene, f, i + 10);
                ASSERT_TRUE(sf.writeFrame(&f, i, b.take));
            }
            ASSERT_TRUE(sf.writeEnd());
        }
        const auto r = mavotest::runProcess({mavotest::systemPython(), "-c", kReader, path}, "", 120);
        // A failed assert in the script, or a missing blosc module, ends Python with a nonzero
        // code, so layout errors surface here before a line is parsed.
        ASSERT_EQ(r.exitCode, 0) << r.out;
        std::istringstream lines(r.out);
        std::string line;
        std::vector<std::string> frames;
        std::string toc, values;
        while (std::getline(lines, line)) {
            // rfind with position 0 only matches at the start of the line, so the scenebox line,
            // which also contains the word frames, is not collected.
            if (line.rfind("frame ", 0) == 0) frames.push_back(line);
            if (line.rfind("toc ", 0) == 0) toc = line;
            if (line.rfind("values ", 0) == 0) values = line;
        }
        std::ostringstream at;
        if (c.version >= kFormat_1_3) {
            EXPECT_NE(r.out.find("tool 1\n"), std::string::npos) << r.out;
            // These are the sub-frame values that build() puts in the scene. The line break in the
            // patterns matters: without it "tool 1" would also match "tool 10".
            EXPECT_NE(r.out.find("globals -0.25 0.25 3\n"), std::string::npos) << r.out;
            // Scene bounds directly after the seven cells: 16 + 56.
            EXPECT_EQ(toc.substr(toc.rfind(' ') + 1), "72") << toc;
        } else {
            // Cuts out the first cell, between "toc " and the next space. Six cells of 8 bytes
            // starting at byte 12 end at 60.
            EXPECT_EQ(toc.substr(4, toc.find(' ', 4) - 4), "60") << "value strings at 60: " << toc;
        }
        // The doubled bar is the empty third value of the tags attribute. A string attribute added
        // to build() changes this list.
        EXPECT_EQ(values, "values hello|one|two||second") << "value string table in first-use order";
        // The numbers are the take's id, its type and its count of stored frames.
        EXPECT_NE(r.out.find("take 3 0 4\n"), std::string::npos) << r.out;
        ASSERT_EQ(frames.size(), 4u) << r.out;
        for (std::uint32_t i = 0; i < 4; ++i) {
            // The expected bytes are made again from the same seed, as the frames that were
            // written no longer exist.
            Frame expect;
            bakescene::fillAnimated(*b.scene, expect, i + 10);
            EXPECT_EQ(frames[i], "frame " + std::to_string(i) + " " + c.name + " " + hex(bakescene::bytes(expect)))
                << std::hex << c.version << " " << c.name;
        }
    }
}
