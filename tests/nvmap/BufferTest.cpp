#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "NvmapTestSupport.h"
#include "YBuffer.h"
#include "mavotest/Process.h"
#include "mavotest/RequiredTools.h"

namespace {

using nvmaptest::randomBytes;
using nvmaptest::stderrOf;

std::string bytesOf(const YBuffer& b) {
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

TEST(YBufferTest, LifecycleKeepsSizeAndDataInStep) {
    YBuffer empty;
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.data(), nullptr);
    EXPECT_FALSE(empty.free());
    EXPECT_FALSE(empty.fill(7));
    char sink = 'x';
    EXPECT_FALSE(empty.get(&sink));
    EXPECT_EQ(sink, 'x');

    YBuffer zeros(5);
    EXPECT_EQ(bytesOf(zeros), std::string(5, '\0'));
    EXPECT_TRUE(zeros.fill(0xAB));
    EXPECT_EQ(bytesOf(zeros), std::string(5, '\xAB'));

    EXPECT_FALSE(zeros.alloc(0));
    EXPECT_EQ(zeros.size(), 0u);
    EXPECT_EQ(zeros.data(), nullptr);

    YBuffer b("xyz", 3);
    char out[3];
    EXPECT_TRUE(b.get(out));
    EXPECT_EQ(std::string(out, 3), "xyz");
    EXPECT_FALSE(b.set("abc", 0));
    EXPECT_EQ(b.size(), 0u);
    EXPECT_TRUE(b.alloc(4));
    EXPECT_EQ(b.size(), 4u);
    EXPECT_TRUE(b.free());
    EXPECT_EQ(b.data(), nullptr);
}

TEST(YBufferTest, CopiesOwnTheirBytes) {
    YBuffer a("hello", 5);
    YBuffer b(a);
    YBuffer c;
    c = a;
    a[0] = 'J';
    EXPECT_EQ(bytesOf(a), "Jello");
    EXPECT_EQ(bytesOf(b), "hello");
    EXPECT_EQ(bytesOf(c), "hello");
    EXPECT_NE(b.data(), a.data());

    YBuffer& self = c;
    c = self;
    EXPECT_EQ(bytesOf(c), "hello");

    c = YBuffer();
    EXPECT_EQ(c.size(), 0u);
    EXPECT_EQ(c.data(), nullptr);
}

TEST(YBufferTest, StringConstructorDecodesWhileSetFromStringKeepsCharacters) {
    EXPECT_EQ(bytesOf(YBuffer(std::string("QUJD"))), "ABC");
    YBuffer raw;
    EXPECT_TRUE(raw.setFromString("QUJD"));
    EXPECT_EQ(bytesOf(raw), "QUJD");
    EXPECT_TRUE(raw.setFromString(""));  // reports what free() reported
    EXPECT_EQ(raw.size(), 0u);
    EXPECT_FALSE(raw.setFromString(""));
}

TEST(YBufferTest, GetToStringStopsAtTheFirstZeroByte) {
    std::string text = "stale";
    YBuffer().getToString(text);
    EXPECT_EQ(text, "");
    YBuffer("a\0b", 3).getToString(text);
    EXPECT_EQ(text, "a");
    YBuffer("abc", 3).getToString(text);
    EXPECT_EQ(text, "abc");
}

TEST(YBufferTest, CheckSumWrapsModulo2To32) {
    const unsigned char bytes[] = {1, 2, 3};
    EXPECT_EQ(YBuffer(bytes, 3).checkSum(), 6u);
    EXPECT_EQ(YBuffer().checkSum(), 0u);
    YBuffer big(16843010);
    big.fill(0xFF);
    EXPECT_EQ(big.checkSum(), 254u);  // 16843010 * 255 = 2^32 + 254
}

TEST(YBufferTest, GetToVectorZeroFillsThePartialLastElement) {
    const unsigned char six[] = {1, 2, 3, 4, 5, 6};
    std::vector<int> ints{9, 9, 9, 9};
    YBuffer(six, 6).getToVector(ints);
    ASSERT_EQ(ints.size(), 2u);
    int expected[2] = {};
    std::memcpy(expected, six, 6);
    EXPECT_EQ(ints[0], expected[0]);
    EXPECT_EQ(ints[1], 5 | 6 << 8);

    std::vector<unsigned long> longs;
    YBuffer(six, 6).getToVector(longs);
    ASSERT_EQ(longs.size(), 1u);
    EXPECT_EQ(longs[0], 0x060504030201ul);

    std::vector<float> none{1.f};
    YBuffer().getToVector(none);
    EXPECT_TRUE(none.empty());
}

struct DecodeCase {
    const char* text;
    std::string bytes;
};

TEST(YBufferTest, DecodesPaddedAndUnpaddedTextAlike) {
    const DecodeCase cases[] = {
        {"QQ", "A"},     {"QQ==", "A"},      {"QUI", "AB"},        {"QUI=", "AB"},
        {"QUJD", "ABC"}, {"QUJDRA", "ABCD"}, {"QUJDRA==", "ABCD"}, {"/+/+", "\xff\xef\xfe"},
    };
    for (const DecodeCase& c : cases) {
        YBuffer b;
        std::string err = stderrOf([&] { EXPECT_TRUE(b.mimeDecode(c.text)) << c.text; });
        EXPECT_EQ(bytesOf(b), c.bytes) << c.text;
        EXPECT_EQ(err, "") << c.text;
    }
    YBuffer b("x", 1);
    EXPECT_FALSE(b.mimeDecode(""));
    EXPECT_EQ(b.size(), 0u);
}

// Text no base64 writer produces is refused instead of being decoded into made-up bytes.
TEST(YBufferTest, RefusesTextThatIsNotBase64) {
    const char* cases[] = {
        "QQ=",         // padded but not a multiple of four long
        "QUJDR",       // a lone character cannot carry a byte
        "QU=D",        // '=' inside the text
        "QUJD\nQUJD",  // line breaks are not part of the alphabet
        "QUJD QUJD",   // nor are blanks
        "Q===",        // more padding than a group can have
        "QUJD====",    //
        "QU*D",        //
        "====",        //
        "\xc3\xa9\xc3\xa9",
    };
    for (const char* text : cases) {
        YBuffer b("keep", 4);
        bool ok = true;
        const std::string err = stderrOf([&] { ok = b.mimeDecode(text); });
        EXPECT_FALSE(ok) << text;
        EXPECT_EQ(b.size(), 0u) << text;
        EXPECT_EQ(err.rfind("ERROR: YBuffer::mimeDecode() - Refused text of ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

        std::string fromCtor;
        const std::string ctorErr = stderrOf([&] { fromCtor = bytesOf(YBuffer(std::string(text))); });
        EXPECT_EQ(fromCtor, "") << text;
        EXPECT_NE(ctorErr, "") << text;
    }
}

TEST(YBufferTest, EncodesWithoutPadding) {
    EXPECT_EQ(YBuffer().mimeEncode(), "");
    EXPECT_EQ(YBuffer("A", 1).mimeEncode(), "QQ");
    EXPECT_EQ(YBuffer("AB", 2).mimeEncode(), "QUI");
    EXPECT_EQ(YBuffer("ABC", 3).mimeEncode(), "QUJD");
    std::mt19937 rng(11);
    for (unsigned long n = 0; n < 40; ++n) {
        const std::string bytes = randomBytes(rng, n);
        const std::string text = YBuffer(bytes.data(), n).mimeEncode();
        EXPECT_EQ(text.size(), (4 * n + 2) / 3);
        EXPECT_EQ(bytesOf(YBuffer(text)), bytes);
    }
}

class YBufferCoreutilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        MAVO_REQUIRE_TOOL(mavotest::haveProgram(kBase64), kBase64);
    }
    static constexpr const char* kBase64 = "/usr/bin/base64";
    const std::vector<unsigned long> sizes{0, 1, 2, 3, 4, 5, 57, 58, 59, 1000, 65537};
};

TEST_F(YBufferCoreutilsTest, DecodesWhatCoreutilsEncodes) {
    std::mt19937 rng(5);
    for (unsigned long n : sizes) {
        const std::string bytes = randomBytes(rng, n);
        const auto encoded = mavotest::runProcess({kBase64, "-w0"}, bytes);
        ASSERT_EQ(encoded.exitCode, 0);
        EXPECT_EQ(bytesOf(YBuffer(encoded.out)), bytes) << n;
        std::string unpadded = encoded.out;
        unpadded.erase(unpadded.find_last_not_of('=') + 1);
        EXPECT_EQ(YBuffer(bytes.data(), n).mimeEncode(), unpadded) << n;
    }
}

TEST_F(YBufferCoreutilsTest, CoreutilsDecodesWhatIsEncoded) {
    std::mt19937 rng(6);
    for (unsigned long n : sizes) {
        const std::string bytes = randomBytes(rng, n);
        std::string text = YBuffer(bytes.data(), n).mimeEncode();
        text.append((4 - text.size() % 4) % 4, '=');  // coreutils wants whole groups
        const auto decoded = mavotest::runProcess({kBase64, "-d"}, text);
        ASSERT_EQ(decoded.exitCode, 0) << n;
        EXPECT_EQ(decoded.out, bytes) << n;
    }
}

}  // namespace
