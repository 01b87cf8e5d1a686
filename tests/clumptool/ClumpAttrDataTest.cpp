// The clump parameters: defaults, the ASCII, binary and string forms and their refusals, and copies.
#include <gtest/gtest.h>

#include <maya/MArgList.h>
#include <maya/MString.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "YMavoClumpAttrData.h"
#include "YmMavoClumpAttribute.h"
#include "mavotest/MessageCapture.h"
#include "mavotest/Process.h"
#include "mavotest/TempDir.h"

namespace {

using Ramp = YMavoClumpAttrData::Ramp;

std::string ascii(const YMavoClumpAttrData& d) {
    std::ostringstream out;
    EXPECT_TRUE(d.writeASCII(out));
    return out.str();
}

std::string binary(const YMavoClumpAttrData& d) {
    std::ostringstream out;
    EXPECT_TRUE(d.writeBinary(out));
    return out.str();
}

std::vector<std::string> tokensOf(const std::string& text) {
    std::vector<std::string> tokens;
    std::istringstream in(text);
    for (std::string t; in >> t;) tokens.push_back(t);
    return tokens;
}

// The scene hands the reader its words as text, as the host's scene reader does.
MArgList argsOf(const std::vector<std::string>& tokens) {
    MArgList args;
    for (const std::string& t : tokens) args.addArg(MString(t.c_str()));
    return args;
}

// Every field away from its default: several keys per ramp, distinct scalars.
YMavoClumpAttrData distinctValues() {
    YMavoClumpAttrData d;
    d.forEachField([](int position, auto& field) {
        using T = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<T, Ramp>)
            field = Ramp{{0.5f, {position / 10.0f, YsplineAttr::Smooth}},
                         {0.0f, {1.0f, YsplineAttr::Spline}},
                         {1.0f, {0.25f, YsplineAttr::Constant}}};
        else if constexpr (std::is_same_v<T, bool>) field = !field;
        else if constexpr (std::is_same_v<T, std::int32_t>) field = -1000 * position - 7;
        else if constexpr (std::is_same_v<T, std::uint32_t>) field = 3 * position + 1;
        else if constexpr (std::is_same_v<T, float>) field = position + 0.25f;
        else field = position + 0.125;
        return true;
    });
    return d;
}

TEST(ClumpAttrData, DefaultWritesTheSeventyOneTokensAndTheTwoHundredEightyFiveByteRecord) {
    const YMavoClumpAttrData d;
    EXPECT_EQ(ascii(d),
              "1 0 1 2 1 0 1 2 1 0 1 2 0 0 0 0 0 0 0 0 0 1 0 1 2 0 0 0 0 0 1 1 0.3 0 1 1 0 1 2 0 0 100 1 0 "
              "1 1 1 1 1 1 8 0.25 10 0 0 0 0 0 1 0 1 2 8 0.25 10 0 0 1 0 1 2 ");
    EXPECT_EQ(tokensOf(ascii(d)).size(), 71u);
    EXPECT_EQ(binary(d).size(), 285u);
}

TEST(ClumpAttrData, AsciiRoundTripKeepsEveryFieldAndOrdersRampKeys) {
    const YMavoClumpAttrData written = distinctValues();
    const std::vector<std::string> tokens = tokensOf(ascii(written));
    // The ramp with keys inserted at 0.5, 0 and 1 comes out in ascending order.
    EXPECT_EQ(std::vector<std::string>(tokens.begin(), tokens.begin() + 10),
              (std::vector<std::string>{"3", "0", "1", "2", "0.5", "0.1", "3", "1", "0.25", "1"}));
    YMavoClumpAttrData read;
    unsigned int index = 0;
    const MArgList args = argsOf(tokens);
    ASSERT_TRUE(read.readASCII(args, index));
    EXPECT_EQ(index, args.length());
    EXPECT_TRUE(read == written);
}

TEST(ClumpAttrData, BinaryRoundTripKeepsEveryField) {
    const YMavoClumpAttrData written = distinctValues();
    const std::string record = binary(written);
    std::istringstream in(record);
    YMavoClumpAttrData read;
    ASSERT_TRUE(read.readBinary(in, record.size()));
    EXPECT_TRUE(read == written);
}

// Records cut after the required part or inside it, as each form holds them.
TEST(ClumpAttrData, ShortRecordsReadWhatTheyHoldOrAreRefusedWhole) {
    const YMavoClumpAttrData written = distinctValues();
    const std::vector<std::string> tokens = tokensOf(ascii(written));
    // Tokens of stream positions 1 to 29: 3 ramps of 10, 9 scalars, a ramp, 10 scalars, a ramp, 5.
    const std::size_t required = 30 + 9 + 10 + 10 + 10 + 5;
    {
        YMavoClumpAttrData read;
        unsigned int index = 0;
        const MArgList args = argsOf({tokens.begin(), tokens.begin() + required});
        ASSERT_TRUE(read.readASCII(args, index));
        EXPECT_EQ(index, required);
        EXPECT_EQ(read.useMap, written.useMap);
        EXPECT_EQ(read.clumpWeights2, written.clumpWeights2);
        EXPECT_EQ(read.clumpWeightScaler, 1.0);
        EXPECT_EQ(read.VolumeDeformOpacity, YMavoClumpAttrData::defaultRamp());
    }
    {
        mavotest::MessageCapture messages;
        YMavoClumpAttrData read;
        unsigned int index = 0;
        const MArgList args = argsOf({tokens.begin(), tokens.begin() + required - 1});
        EXPECT_FALSE(read.readASCII(args, index));
        EXPECT_EQ(index, 0u);
        EXPECT_TRUE(read == YMavoClumpAttrData());
        EXPECT_NE(messages.errors().find("YMavoClumpAttrData::readASCII() - missing or bad value for field 29"),
                  std::string::npos)
            << messages.errors();
    }
    const std::string record = binary(written);
    // Required binary bytes: 3 ramps of 34, 40, ramp 34, 48, ramp 34, 22.
    const std::size_t requiredBytes = 3 * 34 + 40 + 34 + 48 + 34 + 22;
    {
        std::istringstream in(record.substr(0, requiredBytes));
        YMavoClumpAttrData read;
        ASSERT_TRUE(read.readBinary(in, requiredBytes));
        EXPECT_EQ(read.useMap, written.useMap);
        EXPECT_EQ(read.clumpWeightScaler, 1.0);
    }
    // The record's end after `volTwistMagnitude`: the binary form reads the last ramp as empty,
    // the ASCII form leaves it as it was.
    {
        std::istringstream in(record.substr(0, record.size() - 34));
        YMavoClumpAttrData read;
        ASSERT_TRUE(read.readBinary(in, record.size() - 34));
        EXPECT_EQ(read.volTwistMagnitude, written.volTwistMagnitude);
        EXPECT_TRUE(read.VolumeDeformOpacity.empty());
        YMavoClumpAttrData fromText;
        unsigned int index = 0;
        const MArgList args = argsOf({tokens.begin(), tokens.end() - 10});
        ASSERT_TRUE(fromText.readASCII(args, index));
        EXPECT_EQ(fromText.volTwistMagnitude, written.volTwistMagnitude);
        EXPECT_EQ(fromText.VolumeDeformOpacity, YMavoClumpAttrData::defaultRamp());
    }
}

TEST(ClumpAttrData, BinaryReaderStaysInsideItsLength) {
    const YMavoClumpAttrData written = distinctValues();
    const std::string record = binary(written);
    // What follows the record in the stream is not read, even when the length says less than a record.
    const std::string stream = record + std::string(64, '\x7f');
    {
        std::istringstream in(stream);
        YMavoClumpAttrData read;
        ASSERT_TRUE(read.readBinary(in, record.size()));
        EXPECT_TRUE(read == written);
        EXPECT_EQ(static_cast<std::size_t>(in.tellg()), record.size());
    }
    struct Case {
        const char* what;
        std::size_t length;
    } cases[] = {{"inside the required part", 100}, {"inside an optional scalar", record.size() - 34 - 3},
                 {"inside the last ramp", record.size() - 5}, {"longer than a record", stream.size()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mavotest::MessageCapture messages;
        std::istringstream in(stream);
        YMavoClumpAttrData read;
        EXPECT_FALSE(read.readBinary(in, c.length));
        EXPECT_TRUE(read == YMavoClumpAttrData());
        EXPECT_NE(messages.errors().find("YMavoClumpAttrData::readBinary() - "), std::string::npos);
        EXPECT_LE(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), c.length);
    }
}

TEST(ClumpAttrData, RampCountsBeyondTheInputOrBelowZeroAreRefused) {
    const YMavoClumpAttrData written = distinctValues();
    std::vector<std::string> tokens = tokensOf(ascii(written));
    struct Case {
        const char* count;
        bool accepted;
    } cases[] = {{"-1", false}, {"1000000", false}, {"2147483647", false}, {"3", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        mavotest::MessageCapture messages;
        tokens[0] = c.count;
        YMavoClumpAttrData read;
        unsigned int index = 0;
        const MArgList args = argsOf(tokens);
        EXPECT_EQ(static_cast<bool>(read.readASCII(args, index)), c.accepted);
        EXPECT_EQ(read == written, c.accepted);
        if (!c.accepted) {
            EXPECT_TRUE(read == YMavoClumpAttrData());
        }
    }
    {
        // An empty ramp written as count 0 reads back empty.
        YMavoClumpAttrData empty;
        empty.twistWeights.clear();
        const MArgList args = argsOf(tokensOf(ascii(empty)));
        YMavoClumpAttrData read;
        unsigned int index = 0;
        ASSERT_TRUE(read.readASCII(args, index));
        EXPECT_TRUE(read.twistWeights.empty());
    }
    std::string record = binary(written);
    for (std::int32_t count : {-1, 1 << 30}) {
        SCOPED_TRACE(count);
        mavotest::MessageCapture messages;
        std::memcpy(&record[0], &count, 4);
        std::istringstream in(record);
        YMavoClumpAttrData read;
        EXPECT_FALSE(read.readBinary(in, record.size()));
        EXPECT_TRUE(read == YMavoClumpAttrData());
    }
}

// Ramp keys are ordered by position, which a position that is not a number cannot take part in.
TEST(ClumpAttrData, RampPositionsThatAreNotNumbersAreRefused) {
    mavotest::MessageCapture messages;
    std::string record = binary(YMavoClumpAttrData());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&record[4], &nan, 4);
    std::istringstream in(record);
    YMavoClumpAttrData read;
    EXPECT_FALSE(read.readBinary(in, record.size()));
    EXPECT_FALSE(read.readFromString(MString(("1 nan 1 2 " + ascii(YMavoClumpAttrData()).substr(8)).c_str())));
    EXPECT_TRUE(read == YMavoClumpAttrData());
}

TEST(ClumpAttrData, EmptyAsciiListIsRefusedAndChangesNothing) {
    mavotest::MessageCapture messages;
    YMavoClumpAttrData read = distinctValues();
    unsigned int index = 0;
    EXPECT_FALSE(read.readASCII(MArgList(), index));
    EXPECT_TRUE(read == distinctValues());
    EXPECT_NE(messages.errors().find("no clump attribute values"), std::string::npos);
}

TEST(ClumpAttrData, StringFormReadsOnlyOneAsTrueAndStaysInsideItsTokens) {
    const YMavoClumpAttrData written = distinctValues();
    std::vector<std::string> tokens = tokensOf(ascii(written));
    auto join = [](const std::vector<std::string>& t, std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += t[i] + " ";
        return MString(s.c_str());
    };
    {
        YMavoClumpAttrData read;
        ASSERT_TRUE(read.readFromString(join(tokens, tokens.size())));
        EXPECT_TRUE(read == written);
    }
    {
        // useEccentricity is token 31 (after three ramps of ten tokens): "2" is not true.
        std::vector<std::string> t = tokens;
        ASSERT_EQ(t[30], "1");
        t[30] = "2";
        YMavoClumpAttrData read;
        ASSERT_TRUE(read.readFromString(join(t, t.size())));
        EXPECT_FALSE(read.useEccentricity);
    }
    // The string form needs fields up to `adjustStrandLength`; one token short of that is refused.
    const std::size_t required = 30 + 9 + 10 + 10 + 10 + 5 + 2;
    {
        YMavoClumpAttrData read;
        ASSERT_TRUE(read.readFromString(join(tokens, required)));
        EXPECT_EQ(read.adjustStrandLength, written.adjustStrandLength);
        EXPECT_EQ(read.compensationMagnitude, 1.0f);
    }
    for (std::size_t n : {std::size_t(0), required - 1, std::size_t(5)}) {
        SCOPED_TRACE(n);
        mavotest::MessageCapture messages;
        YMavoClumpAttrData read;
        EXPECT_FALSE(read.readFromString(join(tokens, n)));
        EXPECT_TRUE(read == YMavoClumpAttrData());
    }
    {
        mavotest::MessageCapture messages;
        std::vector<std::string> t = tokens;
        t[4] = "x0.5";
        YMavoClumpAttrData read;
        EXPECT_FALSE(read.readFromString(join(t, t.size())));
        EXPECT_TRUE(read == YMavoClumpAttrData());
    }
}

TEST(ClumpAttribute, CopyIsDeepAndInPlace) {
    YmMavoClumpAttribute value;
    const std::shared_ptr<YMavoClumpAttrData> held = value.data();
    YmMavoClumpAttribute src;
    *src.data() = distinctValues();
    value.copy(src);
    // The holder that took the pointer before the copy sees the copied parameters.
    EXPECT_EQ(value.data().get(), held.get());
    EXPECT_TRUE(*held == distinctValues());
    // Later changes of the source do not reach the copy.
    src.data()->twist = -5;
    src.data()->clumpWeights1.clear();
    EXPECT_EQ(held->twist, distinctValues().twist);
    EXPECT_EQ(held->clumpWeights1.size(), 3u);
    // A source with fewer keys removes the extra ones.
    YmMavoClumpAttribute fewer;
    value.copy(fewer);
    EXPECT_TRUE(*held == YMavoClumpAttrData());
    EXPECT_EQ(value.typeId(), MTypeId(0x115705));
    EXPECT_EQ(value.name(), MString("ymMavoClumpAttribute"));
}

class OtherData : public MPxData {
public:
    void copy(const MPxData&) override {}
    MTypeId typeId() const override { return MTypeId(0x115799); }
    MString name() const override { return "otherData"; }
};

TEST(ClumpAttribute, CopyFromAnotherTypeChangesNothing) {
    YmMavoClumpAttribute value;
    *value.data() = distinctValues();
    value.copy(OtherData());
    EXPECT_TRUE(*value.data() == distinctValues());
}

// ---- the independent reader and writer of the binary layout ---------------------------------------

mavotest::ProcessResult runRecordScript(const std::vector<std::string>& args) {
    std::vector<std::string> argv{mavotest::systemPython(), CLUMP_RECORD_SCRIPT};
    argv.insert(argv.end(), args.begin(), args.end());
    return mavotest::runProcess(argv);
}

TEST(ClumpAttrData, BinaryRecordsAgreeWithAnIndependentStructReaderAndWriter) {
    mavotest::TempDir dir;
    {
        // Ours, read by theirs.
        mavotest::writeFile(dir.file("ours.bin"), binary(YMavoClumpAttrData()));
        const mavotest::ProcessResult check = runRecordScript({"check", "default", dir.file("ours.bin")});
        EXPECT_EQ(check.exitCode, 0) << check.out;
        mavotest::writeFile(dir.file("full.bin"), binary(distinctValues()));
        const mavotest::ProcessResult full = runRecordScript({"check", "full", dir.file("full.bin")});
        EXPECT_EQ(full.exitCode, 0) << full.out;
    }
    // Theirs, read by ours from the defaults, then written back for theirs to compare.
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {{"default", true},         {"full", true},           {"required", true},
                 {"cut43", true},           {"negativecount", false}, {"oversizedcount", false},
                 {"shortrequired", false},  {"insidefield", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mavotest::MessageCapture messages;
        const mavotest::ProcessResult record = runRecordScript({"write", c.name});
        ASSERT_EQ(record.exitCode, 0);
        std::istringstream in(record.out);
        YMavoClumpAttrData read;
        EXPECT_EQ(static_cast<bool>(read.readBinary(in, record.out.size())), c.accepted);
        if (c.name == std::string("full")) {
            EXPECT_TRUE(read == distinctValues());
        }
        mavotest::writeFile(dir.file("back.bin"), binary(read));
        const mavotest::ProcessResult check = runRecordScript({"check", c.name, dir.file("back.bin")});
        EXPECT_EQ(check.exitCode, 0) << check.out;
    }
}

}  // namespace
