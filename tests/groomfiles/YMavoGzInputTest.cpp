// The gzip input that decompresses ahead, held against zlib's own gzread on the same files.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "YMavoGzInput.h"
#include "mavotest/TempDir.h"

namespace {

// Bytes with runs and noise, so that deflate finds matches and literals alike.
std::string payload(std::size_t size, std::uint32_t seed) {
    // Every third stretch of 64 bytes is noise and the two after it count upwards: byte 10 comes
    // from the generator, byte 64 is 64, and byte 300 (stretch 4) is 300 % 251 = 49. The same size
    // and seed give the same bytes on every run.
    std::string bytes(size, '\0');
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        // The noise takes the top byte because the low bits of such a generator repeat after short
        // periods, which deflate could find as matches.
        bytes[i] = static_cast<char>((i / 64) % 3 == 0 ? (x >> 24) : (i % 251));
    }
    return bytes;
}

// Negative window bits make zlib emit bare deflate data with no header or trailer, because
// Member::bytes() lays out its own around it.
std::string rawDeflate(const std::string& data) {
    z_stream z{};
    EXPECT_EQ(Z_OK, deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY));
    // The output is sized to zlib's worst case up front, so a single Z_FINISH call can end the
    // stream; the string is cut to the length really written afterwards.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Appends the lowest `bytes` bytes of the value, least significant first, as gzip stores its
// numbers: 0x5f000000 in 4 bytes becomes 00 00 00 5f.
void putLittle(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A gzip member laid out by RFC 1952, with the optional header fields asked for.
struct Member {
    explicit Member(std::string d, std::string e = {}, std::string n = {}, std::string c = {},
                    bool check = false)
        : data(std::move(d)),
          extra(std::move(e)),
          name(std::move(n)),
          comment(std::move(c)),
          headerCheck(check) {}

    std::string data;
    std::string extra, name, comment;
    // Asks for the 16-bit check over the header itself, apart from the CRC-32 of the data that
    // every member ends with.
    bool headerCheck = false;
    unsigned char method = 8;
    unsigned char reservedFlags = 0;

    // Builds the member front to back. The optional fields must follow in the order extra, name,
    // comment, header check, since a reader finds each one only by walking past those before it.
    std::string bytes() const {
        std::string h = "\x1f\x8b";
        h.push_back(static_cast<char>(method));
        // Each flag bit announces a field appended below, so the two must agree. A member with all
        // four fields has 0x02 + 0x04 + 0x08 + 0x10 = 0x1e here.
        const unsigned char flags = static_cast<unsigned char>(
            (headerCheck ? 0x02 : 0) | (extra.empty() ? 0 : 0x04) | (name.empty() ? 0 : 0x08) |
            (comment.empty() ? 0 : 0x10) | reservedFlags);
        h.push_back(static_cast<char>(flags));
        putLittle(h, 0x5f000000u, 4);
        // The length is given because the first of the two bytes is zero and would otherwise end
        // the literal. They are the extra flags and the operating system, and they complete the
        // fixed ten-byte header.
        h += std::string("\0\3", 2);
        if (!extra.empty()) {
            // The extra field carries its length in two bytes and so may hold zeros; the name and
            // the comment end at their first zero byte and may not.
            putLittle(h, static_cast<std::uint32_t>(extra.size()), 2);
            h += extra;
        }
        if (!name.empty()) h += name + std::string(1, '\0');
        if (!comment.empty()) h += comment + std::string(1, '\0');
        // This has to come last in the header: the check is the low 16 bits of the CRC-32 over
        // everything in `h` so far, so a field added after it would not be covered.
        if (headerCheck)
            putLittle(
                h, crc32(0, reinterpret_cast<const Bytef*>(h.data()), static_cast<uInt>(h.size())) & 0xffff,
                2);
        std::string m = h + rawDeflate(data);
        putLittle(m, crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())),
                  4);
        // The trailer is eight bytes, CRC first and length second. The tests below count back from
        // the end to damage one or the other.
        putLittle(m, static_cast<std::uint32_t>(data.size()), 4);
        return m;
    }
};

// What a reader delivered from a file: its bytes and the error it was left with.
struct Outcome {
    std::string bytes;
    // A zlib code: Z_BUF_ERROR for a stream that stops early, Z_DATA_ERROR for one that is
    // malformed.
    int error = Z_OK;
    std::string text;
};

// Gives the reference result that the cases are measured against.
Outcome readWithGzread(const std::string& path) {
    Outcome o;
    gzFile f = gzopen(path.c_str(), "rb");
    EXPECT_NE(nullptr, f);
    if (!f) return o;
    std::vector<char> buffer(65536);
    // Signed, so that gzread's -1 on an error ends the loop just as 0 does at the end of the data.
    int n;
    while ((n = gzread(f, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
        o.bytes.append(buffer.data(), n);
    // Asked before gzclose, because the message belongs to the stream; the copy in the outcome
    // outlives it.
    const char* text = gzerror(f, &o.error);
    o.text = text ? text : "";
    gzclose(f);
    return o;
}

// Reads until a call returns less than it was asked for, which marks either the end or an error.
// With 14 bytes and pieces of 7, two reads come back full and a third returns 0.
Outcome readWithInput(const std::string& path, std::size_t piece) {
    Outcome o;
    YMavoGzInput input;
    EXPECT_TRUE(input.open(path));
    std::vector<char> buffer(piece);
    for (;;) {
        const unsigned long n = input.read(buffer.data(), piece);
        o.bytes.append(buffer.data(), n);
        if (n < piece) break;
    }
    o.error = input.error(o.text);
    return o;
}

}  // namespace

// Every layout gzread accepts or refuses, read in pieces of several sizes: the same bytes, the same
// zlib error and the same error text.
TEST(YMavoGzInput, DeliversWhatGzreadDelivers) {
    mavotest::TempDir dir;
    const std::string a = payload(1500000, 1), b = payload(70000, 2);
    const Member plain(a);
    // The zero inside the extra field shows that a reader skips it by its stored length and not up
    // to a terminator.
    const Member withFields(b, std::string("ex\0tra", 6), "name.mv", "a comment", true);
    const std::string good = plain.bytes();
    std::string written;
    {
        const std::string path = dir.file("gzwrite.gz");
        gzFile f = gzopen(path.c_str(), "wb6");
        ASSERT_NE(nullptr, f);
        ASSERT_EQ(static_cast<int>(a.size()), gzwrite(f, a.data(), static_cast<unsigned>(a.size())));
        ASSERT_EQ(Z_OK, gzclose(f));
        // Read only after gzclose, which is what writes the last compressed bytes and the trailer.
        written = mavotest::readFile(path);
    }
    std::string badHeader = withFields.bytes();
    // The comment is 9 characters, so offset 9 from its start is its terminating zero and offset
    // 10 the low byte of the header check.
    badHeader[badHeader.find("a comment") + 10] ^= 1;  // the stored header check
    std::string badMethod = good, reserved = good, badCrc = good, badLength = good, badBlock = good;
    // Byte 2 of a member is the compression method and byte 3 its flags.
    badMethod[2] = 7;
    reserved[3] = 0x20;
    // Eight bytes from the end is the lowest byte of the CRC-32; the very last byte, changed next,
    // is the highest byte of the length. The compressed data stays intact in both.
    badCrc[good.size() - 8] ^= 1;
    badLength[good.size() - 1] ^= 1;
    // `plain` has no optional fields, so its deflate data starts right after the ten-byte header.
    badBlock[10] = 0x07;  // final block of the reserved type 3
    std::string damaged = good;
    for (std::size_t i = good.size() / 2; i < good.size() / 2 + 64; ++i) damaged[i] = static_cast<char>(0xff);

    struct Case {
        const char* what;
        std::string bytes;
        int error;  // gzread's
    } const cases[] = {
        {"written by gzwrite", written, Z_OK},
        {"extra field, name, comment and header check", withFields.bytes(), Z_OK},
        {"two members", good + withFields.bytes(), Z_OK},
        {"an empty member", Member("").bytes(), Z_OK},
        {"trailing bytes", good + "trailing", Z_OK},
        {"one trailing magic byte", good + "\x1f", Z_OK},
        {"a second member with a bad method", good + "\x1f\x8b\x07\x00" + std::string(20, 'x'), Z_DATA_ERROR},
        {"header check mismatch", badHeader, Z_DATA_ERROR},
        {"unknown method", badMethod, Z_DATA_ERROR},
        {"reserved flag", reserved, Z_DATA_ERROR},
        {"data check mismatch", badCrc, Z_DATA_ERROR},
        {"length check mismatch", badLength, Z_DATA_ERROR},
        {"invalid block type", badBlock, Z_DATA_ERROR},
        {"damaged data", damaged, Z_DATA_ERROR},
        {"cut in the header", good.substr(0, 7), Z_BUF_ERROR},
        {"cut after the magic", good.substr(0, 2), Z_BUF_ERROR},
        {"cut in the data", good.substr(0, good.size() / 3), Z_BUF_ERROR},
        {"cut in the trailer", good.substr(0, good.size() - 3), Z_BUF_ERROR},
        {"cut in a second member", good + withFields.bytes().substr(0, 30), Z_BUF_ERROR},
        {"not gzip", "plain bytes, not compressed", Z_OK},
        {"one byte", "\x1f", Z_OK},
        {"empty", "", Z_OK},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("case.gz");
        mavotest::writeFile(path, c.bytes);
        const Outcome expected = readWithGzread(path);
        // Holds the table to zlib's real behaviour first, so a wrong expectation shows up here and
        // not as a difference between the two readers.
        EXPECT_EQ(c.error, expected.error) << c.what << ": " << expected.text;
        for (std::size_t piece :
             {std::size_t(1) << 22, std::size_t(65536), std::size_t(4093), std::size_t(7)}) {
            // Pieces of 7 bytes would take very many calls on the large files, so only files of up
            // to 200000 bytes on disk are read that way.
            if (piece < 4093 && c.bytes.size() > 200000) continue;
            const Outcome got = readWithInput(path, piece);
            EXPECT_EQ(expected.error, got.error) << c.what << ", pieces of " << piece;
            EXPECT_EQ(expected.text, got.text) << c.what << ", pieces of " << piece;
            // A cut stream is compared in full like a good one: everything decoded before the cut
            // has to be delivered.
            if (expected.error == Z_OK || expected.error == Z_BUF_ERROR) {
                EXPECT_TRUE(expected.bytes == got.bytes)
                    << c.what << ", pieces of " << piece << ": " << got.bytes.size() << " bytes, gzread gave "
                    << expected.bytes.size();
            } else {
                // Damaged data: gzread drops the piece it was decoding; both deliver a true prefix.
                const std::string& shorter =
                    got.bytes.size() < expected.bytes.size() ? got.bytes : expected.bytes;
                const std::string& longer =
                    got.bytes.size() < expected.bytes.size() ? expected.bytes : got.bytes;
                EXPECT_EQ(0, longer.compare(0, shorter.size(), shorter)) << c.what;
            }
        }
    }
}

// The end check after a reader's last value: the data must end exactly there, through the file
// reader and through an open gzFile alike.
TEST(YMavoGzInput, EndsHereOnlyAtTheEndOfTheData) {
    mavotest::TempDir dir;
    const std::string a = payload(300000, 3), b = payload(5000, 4);
    const std::string good = Member(a).bytes();
    std::string badCrc = good;
    badCrc[good.size() - 8] ^= 1;
    struct Case {
        const char* what;
        std::string bytes;
        // May lie short of the data, at a member's end or inside a second member, which decides
        // whether the check finds anything left.
        std::size_t body;  // the bytes a reader takes before the check
        bool ends;
        bool gzreadSeesIt = true;  // zlib's gzread takes a trailer cut after the input's end as the end
    } const cases[] = {
        {"the whole member", good, a.size(), true},
        {"two members, both read", good + Member(b).bytes(), a.size() + b.size(), true},
        {"bytes after the member that start none", good + "trailing", a.size(), true},
        {"one byte short of the member's end", good, a.size() - 1, false},
        {"the body ends inside the second member", good + Member(b).bytes(), a.size() + 10, false},
        {"the body ends where the first member ends", good + Member(b).bytes(), a.size(), false},
        {"data check mismatch", badCrc, a.size(), false},
        {"cut in the trailer", good.substr(0, good.size() - 3), a.size(), false, false},
        {"not gzip, read whole", "plain bytes", 11, true},
        {"not gzip, one byte left", "plain bytes", 10, false},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("end.gz");
        mavotest::writeFile(path, c.bytes);
        // One byte longer than the body, so the buffer is larger than any read made into it.
        std::vector<char> buffer(c.body + 1);
        for (bool throughGzFile : {false, true}) {
            if (throughGzFile && !c.gzreadSeesIt) continue;
            gzFile f = nullptr;
            YMavoGzInput opened;
            if (throughGzFile) {
                f = gzopen(path.c_str(), "rb");
                ASSERT_NE(nullptr, f);
            } else {
                ASSERT_TRUE(opened.open(path));
            }
            YMavoGzInput fromFile(f);
            YMavoGzInput& input = throughGzFile ? fromFile : opened;
            // gzread may meet a bad trailer within the body's read already.
            const unsigned long got = input.read(buffer.data(), c.body);
            if (c.ends) {
                EXPECT_EQ(c.body, got) << c.what;
            }
            std::string text;
            // The answer and the text must agree: the text stays empty exactly when the data ends
            // here, and otherwise gives the reason.
            EXPECT_EQ(c.ends, input.endsHere(text)) << c.what << (throughGzFile ? " (gzFile)" : "");
            EXPECT_EQ(c.ends, text.empty()) << c.what << ": " << text;
            if (f) gzclose(f);
        }
    }
}

// Damaged data fails the read that meets it and every read after; a cut stream delivers what it had.
TEST(YMavoGzInput, ErrorsStayAndReadsAfterThemFail) {
    mavotest::TempDir dir;
    const std::string data = payload(300000, 3);
    std::string bytes = Member(data).bytes();
    // Changes the stored CRC only, so all the data still inflates correctly and the fault lies
    // wholly in the trailer.
    bytes[bytes.size() - 8] ^= 1;
    mavotest::writeFile(dir.file("crc.gz"), bytes);
    YMavoGzInput input;
    ASSERT_TRUE(input.open(dir.file("crc.gz")));
    std::string all(data.size(), '\0');
    // Asking for exactly the data's size succeeds, because nothing yet requires looking at the
    // trailer.
    EXPECT_EQ(data.size(), input.read(&all[0], data.size()));
    EXPECT_TRUE(all == data);
    std::string text;
    EXPECT_EQ(Z_OK, input.error(text)) << "the check is made when the data is read past";
    char extra = 0;
    EXPECT_EQ(0u, input.read(&extra, 1));
    EXPECT_EQ(Z_DATA_ERROR, input.error(text));
    EXPECT_EQ(dir.file("crc.gz") + ": incorrect data check", text);
    EXPECT_EQ(0u, input.read(&extra, 1));

    mavotest::writeFile(dir.file("cut.gz"), Member(data).bytes().substr(0, 1000));
    // The same object is opened again after a failure, so open() has to clear the earlier error
    // and its text.
    ASSERT_TRUE(input.open(dir.file("cut.gz")));
    const unsigned long got = input.read(&all[0], data.size());
    EXPECT_GT(got, 0u);
    EXPECT_LT(got, data.size());
    EXPECT_EQ(0, data.compare(0, got, all, 0, got));
    EXPECT_EQ(Z_BUF_ERROR, input.error(text));
    EXPECT_EQ(dir.file("cut.gz") + ": unexpected end of file", text);
}

// Opening fails like gzopen; an input left early stops its worker; the bound covers what is left.
TEST(YMavoGzInput, OpenCloseAndBound) {
    mavotest::TempDir dir;
    YMavoGzInput input;
    EXPECT_FALSE(input.open(dir.file("missing.gz")));
    EXPECT_FALSE(input.isOpen());
    char byte = 0;
    // Reading an input whose open failed returns nothing.
    EXPECT_EQ(0u, input.read(&byte, 1));

    // Compresses to far less than the 64 pieces of 512 KiB the worker may run ahead.
    const std::string zeros(80u << 20, '\0');
    // The 80 MiB make 160 pieces of 512 KiB, well over the 64 the worker may hold, so it is still
    // waiting when the input is closed.
    const std::string packed = Member(zeros).bytes();
    mavotest::writeFile(dir.file("zeros.gz"), packed);
    ASSERT_TRUE(input.open(dir.file("zeros.gz")));
    EXPECT_EQ(1u, input.read(&byte, 1));
    EXPECT_LE(zeros.size() - 1, input.remainingBound());
    // Deflate expands by at most about 1032 to 1, so the packed size limits what can be left; the
    // extra 1 MiB is slack above that.
    EXPECT_GE(packed.size() * 1032 + (1u << 20), input.remainingBound());
    input.close();  // with the worker waiting for room
    EXPECT_FALSE(input.isOpen());

    gzFile f = gzopen(dir.file("zeros.gz").c_str(), "rb");
    ASSERT_NE(nullptr, f);
    {
        // The inner scope destroys this input before the stream is read again below.
        YMavoGzInput over(f);
        EXPECT_EQ(0u, over.remainingBound()) << "zlib's stream gives no bound";
        // Filled with 'x' so that the zeros expected afterwards can only have come from the read.
        std::string head(10, 'x');
        EXPECT_EQ(10u, over.read(&head[0], 10));
        EXPECT_EQ(std::string(10, '\0'), head);
    }
    char next = 'x';
    EXPECT_EQ(1, gzread(f, &next, 1)) << "the stream stays open for its owner";
    gzclose(f);
}

// Bytes from memory are the data itself, with an exact bound; a plain file's bound is exact too
// once it is known to be plain.
TEST(YMavoGzInput, BytesFromMemoryAndPlainBounds) {
    const std::string data = payload(10000, 9);
    YMavoGzInput input;
    input.openBytes(data.data(), data.size());
    EXPECT_TRUE(input.isOpen());
    EXPECT_EQ(data.size(), input.remainingBound());
    std::string got(4000, '\0');
    EXPECT_EQ(4000u, input.read(&got[0], 4000));
    EXPECT_EQ(data.size() - 4000, input.remainingBound());
    std::string text;
    // Looking for the end uses up a byte when there is one. That is why the next read starts at
    // offset 4001 and delivers 5999 of the 10000 bytes asked for.
    EXPECT_FALSE(input.endsHere(text));
    std::string rest(data.size(), '\0');
    EXPECT_EQ(data.size() - 4001, input.read(&rest[0], rest.size()));
    EXPECT_EQ(data.substr(0, 4000), got);
    EXPECT_EQ(data.substr(4001), rest.substr(0, data.size() - 4001));
    EXPECT_TRUE(input.endsHere(text)) << text;
    // At the end the bound is 1 and not 0, which is the value an input without a bound returns.
    EXPECT_EQ(1u, input.remainingBound());
    input.close();
    EXPECT_FALSE(input.isOpen());

    mavotest::TempDir dir;
    mavotest::writeFile(dir.file("plain"), data);
    ASSERT_TRUE(input.open(dir.file("plain")));
    EXPECT_EQ(100u, input.read(&got[0], 100));
    // The first read has shown the file to be uncompressed, so the bound is its size less the 100
    // bytes taken: 9900.
    EXPECT_EQ(data.size() - 100, input.remainingBound());
    mavotest::writeFile(dir.file("packed.gz"), Member(data).bytes());
    ASSERT_TRUE(input.open(dir.file("packed.gz")));
    EXPECT_EQ(100u, input.read(&got[0], 100));
    // For compressed data the bound is only an upper limit, so it may exceed the 9900 bytes left
    // but must not fall below them.
    EXPECT_GE(input.remainingBound(), data.size() - 100);
}
