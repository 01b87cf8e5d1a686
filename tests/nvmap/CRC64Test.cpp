#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "NvmapTestSupport.h"
#include "YCRC64.h"
#include "mavotest/Process.h"
#include "mavotest/RequiredTools.h"

namespace {

TEST(YCRC64Test, CheckValues) {
    const YCRC64* crc = YCRC64::get();
    EXPECT_EQ(crc->toHashValue("123456789"), 0x2b9c7ee4e2780c8aul);
    EXPECT_EQ(crc->toHashString("123456789"), "2b9c7ee4e2780c8a");
    EXPECT_EQ(crc->toHashValue(""), 0ul);
    EXPECT_EQ(crc->toHashString(""), "0");
    // Bytes after an embedded zero count.
    EXPECT_NE(crc->toHashValue(std::string("a\0b", 3)), crc->toHashValue("a"));
    EXPECT_NE(crc->toHashValue(std::string("a\0", 2)), crc->toHashValue("a"));
}

TEST(YCRC64Test, EveryCalculatorAgreesWithTheSharedOne) {
    YCRC64 own;
    EXPECT_EQ(own.toHashValue("fur"), YCRC64::get()->toHashValue("fur"));
    EXPECT_EQ(YCRC64::get(), YCRC64::get());
}

// Reference: crcmod's reflected CRC-64 with the ECMA-182 polynomial, no initial or final XOR.
TEST(YCRC64Test, MatchesCrcmodOnRandomTexts) {
    const char* script =
        "import sys, crcmod\n"
        "f = crcmod.mkCrcFun(0x142F0E1EBA9EA3693, initCrc=0, rev=True, xorOut=0)\n"
        "for line in sys.stdin.read().split('\\n'):\n"
        "    if line != '-': print('%x' % f(bytes.fromhex(line)))\n";
    MAVO_REQUIRE_TOOL(mavotest::haveProgram(mavotest::systemPython()), "the system Python");

    std::mt19937 rng(64);
    std::uniform_int_distribution<std::size_t> length(0, 300);
    std::vector<std::string> texts;
    std::ostringstream hex;
    for (int i = 0; i < 300; ++i) {
        texts.push_back(nvmaptest::randomBytes(rng, i == 0 ? 0 : length(rng)));
        for (unsigned char c : texts.back()) hex << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
        hex << '\n';
    }
    hex << '-';
    const auto result = mavotest::runProcess({mavotest::systemPython(), "-c", script}, hex.str());
    ASSERT_EQ(result.exitCode, 0) << "python3-crcmod missing?";

    std::istringstream lines(result.out);
    std::string expected;
    int shortHashes = 0;
    for (const std::string& text : texts) {
        ASSERT_TRUE(std::getline(lines, expected));
        const std::string got = YCRC64::get()->toHashString(text);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(YCRC64::get()->toHashValue(text), std::stoul(expected, nullptr, 16));
        shortHashes += got.size() < 16;
    }
    EXPECT_GT(shortHashes, 0) << "no hash below 2^60 was compared";
}

TEST(YCRC64Test, ConcurrentFirstUseAndHashingAgree) {
    const std::string text(100000, 'q');
    const unsigned long expected = YCRC64().toHashValue(text);
    std::vector<std::thread> threads;
    std::vector<unsigned long> results(8);
    std::vector<const YCRC64*> instances(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            instances[t] = YCRC64::get();
            results[t] = instances[t]->toHashValue(text);
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(results[t], expected);
        EXPECT_EQ(instances[t], instances[0]);
    }
}

}  // namespace
