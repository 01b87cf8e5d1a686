// The OpenCL text dumps on pocl's CPU device: the device dump is checked line by line against the typed
// queries of the Khronos binding, the program dump of a program that does not build against the driver's own
// build log, and the manager's build step writes that dump to the debug stream.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "GLTestSupport.h"
#include "YMavoCLManager.h"
#include "mavotest/RequiredTools.h"

namespace {

// One blank and 48 dashes, 49 characters in all. Section headers in the dumps are padded to the
// same 49.
const std::string kRule = " " + std::string(48, '-');

// Takes the first CPU device of the first platform that has one. On false, `device` keeps the
// value it came in with.
bool cpuDevice(cl::Device& device) {
    std::vector<cl::Platform> platforms;
    try {
        cl::Platform::get(&platforms);
        for (cl::Platform& platform : platforms) {
            std::vector<cl::Device> devices;
            try {
                platform.getDevices(CL_DEVICE_TYPE_CPU, &devices);
            } catch (const cl::Error&) {
                // A platform whose device query throws is passed over, so that a later one still
                // gets its turn. The outer catch turns a failing platform list into a plain false.
                continue;
            }
            if (!devices.empty()) {
                device = devices.front();
                return true;
            }
        }
    } catch (const cl::Error&) {
    }
    return false;
}

// A line feed at the end adds no empty entry, but an empty line in between does: "a\n\nb\n" gives
// "a", "" and "b". The index arithmetic of the checks below depends on this.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Streams the handle as a plain pointer, so the expected text has the standard library's own
// pointer format.
std::string pointerText(const void* p) {
    std::ostringstream out;
    out << p;
    return out.str();
}

// Flags and enumerations come out as decimal numbers: a device type of CL_DEVICE_TYPE_CPU alone
// reads "2".
template <class T>
std::string number(const T& value) {
    return std::to_string(value);
}

// Each query with its answer as the typed binding reads it.
std::vector<std::pair<std::string, std::string>> expectedDeviceLines(const cl::Device& d) {
    // A blank follows every size, the last one too: 4096, 4096, 4096 becomes "4096 4096 4096 " and
    // the dump must end its line with that blank.
    std::string sizes;
    for (std::size_t s : d.getInfo<CL_DEVICE_MAX_WORK_ITEM_SIZES>()) sizes += std::to_string(s) + " ";
        // clang-format off
#define T(q) {#q, d.getInfo<q>()}
// `#q` keeps the query's name as written, because an operand of # is not macro-expanded, while
// `getInfo<q>` receives its numeric value. Label and query thus come from one word and cannot
// drift apart. T is for answers that are strings already, N for those that need converting.
#define N(q) {#q, number(d.getInfo<q>())}
    // clang-format on
    return {T(CL_DEVICE_NAME),
            N(CL_DEVICE_TYPE),
            T(CL_DEVICE_VENDOR),
            N(CL_DEVICE_VENDOR_ID),
            T(CL_DEVICE_PROFILE),
            T(CL_DRIVER_VERSION),
            T(CL_DEVICE_VERSION),
            N(CL_DEVICE_AVAILABLE),
            N(CL_DEVICE_MAX_COMPUTE_UNITS),
            N(CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS),
            {"CL_DEVICE_MAX_WORK_ITEM_SIZES", sizes},
            N(CL_DEVICE_MAX_WORK_GROUP_SIZE),
            N(CL_DEVICE_PREFERRED_VECTOR_WIDTH_SHORT),
            N(CL_DEVICE_PREFERRED_VECTOR_WIDTH_INT),
            N(CL_DEVICE_PREFERRED_VECTOR_WIDTH_LONG),
            N(CL_DEVICE_PREFERRED_VECTOR_WIDTH_FLOAT),
            N(CL_DEVICE_PREFERRED_VECTOR_WIDTH_DOUBLE),
            N(CL_DEVICE_MAX_CLOCK_FREQUENCY),
            N(CL_DEVICE_ADDRESS_BITS),
            N(CL_DEVICE_MAX_READ_IMAGE_ARGS),
            N(CL_DEVICE_MAX_WRITE_IMAGE_ARGS),
            N(CL_DEVICE_MAX_MEM_ALLOC_SIZE),
            N(CL_DEVICE_IMAGE2D_MAX_WIDTH),
            N(CL_DEVICE_IMAGE2D_MAX_HEIGHT),
            N(CL_DEVICE_IMAGE3D_MAX_WIDTH),
            N(CL_DEVICE_IMAGE3D_MAX_HEIGHT),
            N(CL_DEVICE_IMAGE3D_MAX_DEPTH),
            N(CL_DEVICE_IMAGE_SUPPORT),
            N(CL_DEVICE_MAX_PARAMETER_SIZE),
            N(CL_DEVICE_MAX_SAMPLERS),
            N(CL_DEVICE_MEM_BASE_ADDR_ALIGN),
            N(CL_DEVICE_MIN_DATA_TYPE_ALIGN_SIZE),
            N(CL_DEVICE_SINGLE_FP_CONFIG),
            N(CL_DEVICE_GLOBAL_MEM_CACHE_TYPE),
            N(CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE),
            N(CL_DEVICE_GLOBAL_MEM_CACHE_SIZE),
            N(CL_DEVICE_GLOBAL_MEM_SIZE),
            N(CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE),
            N(CL_DEVICE_MAX_CONSTANT_ARGS),
            N(CL_DEVICE_LOCAL_MEM_TYPE),
            N(CL_DEVICE_LOCAL_MEM_SIZE),
            N(CL_DEVICE_ERROR_CORRECTION_SUPPORT),
            N(CL_DEVICE_PROFILING_TIMER_RESOLUTION),
            N(CL_DEVICE_ENDIAN_LITTLE),
            N(CL_DEVICE_COMPILER_AVAILABLE),
            N(CL_DEVICE_EXECUTION_CAPABILITIES),
            N(CL_DEVICE_QUEUE_PROPERTIES),
            T(CL_DEVICE_EXTENSIONS)};
#undef T
#undef N
}

// Checks the device dump starting at `lines[at]`; returns the index after its closing rule.
std::size_t checkDeviceDump(const std::vector<std::string>& text, std::size_t at, const cl::Device& device) {
    // The order of this list is part of the check, since the lines are compared one after the
    // other.
    const auto expected = expectedDeviceLines(device);
    // Three lines of heading, one line a query and the closing rule make 4 + N lines.
    EXPECT_GE(text.size(), at + 4 + expected.size());
    // The ASSERT macros need a void function, so a short text is reported by the EXPECT above and
    // left here. Returning the end of the text makes a caller's later bounds check stop as well.
    if (text.size() < at + 4 + expected.size()) return text.size();
    EXPECT_EQ(text[at], kRule);
    EXPECT_EQ(text[at + 1], "| cl_device_id " + pointerText(device()));
    EXPECT_EQ(text[at + 2], kRule);
    at += 3;
    for (const auto& [name, value] : expected) {
        // The index moves on before the length test, so a line that is too short costs one failure
        // and the next name still meets its own line.
        const std::string& line = text[at++];
        // `substr(44)` throws on a line shorter than 44 characters; at exactly 44 it gives an
        // empty value.
        if (line.size() < 44) {
            ADD_FAILURE() << name << ": " << line;
            continue;
        }
        // Values start at column 44. "| CL_DEVICE_NAME" has 16 characters and gets 28 blanks; the
        // longest label, for CL_DEVICE_PREFERRED_VECTOR_WIDTH_DOUBLE, has 41 and still keeps 3.
        std::string label = "| " + name;
        label.resize(44, ' ');
        EXPECT_EQ(line.substr(0, 44), label);
        EXPECT_EQ(line.substr(44), value) << name;
    }
    EXPECT_EQ(text[at], kRule);
    return at + 1;
}

TEST(CLDumps, DeviceDumpHasEveryQueryInOrderWithTheDriversAnswers) {
    cl::Device device;
    MAVO_REQUIRE_TOOL(cpuDevice(device), "an OpenCL CPU device");
    std::ostringstream out;
    std::ostream& returned = out << device;
    // The operator must hand back the stream it was given, or chained output would go elsewhere.
    EXPECT_EQ(&returned, &out);
    const std::vector<std::string> text = lines(out.str());
    // Ending at the size of the text shows that nothing follows the closing rule.
    EXPECT_EQ(checkDeviceDump(text, 0, device), text.size());
    // The text answers carry no terminating null into the dump.
    EXPECT_EQ(out.str().find('\0'), std::string::npos);
}

// The last row holds numbers outside the named constants, to reach the fallback texts. The dump
// prints the type before the order, the reverse of the ImageFormat constructor's arguments.
TEST(CLDumps, ImageFormatDumpNamesTypeAndOrder) {
    struct Case {
        cl_channel_order order;
        cl_channel_type type;
        const char* orderName;
        const char* typeName;
    };
    const Case cases[] = {{CL_RGBA, CL_HALF_FLOAT, "CL_RGBA", "CL_HALF_FLOAT"},
                          {CL_R, CL_FLOAT, "CL_R", "CL_FLOAT"},
                          {CL_RGBx, CL_SNORM_INT8, "CL_RGBx", "CL_SNORM_INT8"},
                          {0x1234, 0x4321, "UNKNOWN CHANNEL ORDER", "UNKNOWN CHANNEL TYPE"}};
    for (const Case& c : cases) {
        std::ostringstream out;
        out << cl::ImageFormat(c.order, c.type);
        // "| Image Format" has 14 characters, so 35 blanks fill it to the width of the rule.
        const std::string header = "| Image Format" + std::string(49 - 14, ' ');
        EXPECT_EQ(out.str(), kRule + "\n" + header + "\n" + kRule + "\n| channel type  " + c.typeName +
                                 "\n| channel order " + c.orderName + "\n" + kRule + "\n");
    }
}

// The undeclared name makes the compiler fail with a message that can be searched for. The line
// feed at the end shows up as an empty line in the dump.
const char* const kBadSource = "__kernel void broken(__global float* out) { out[0] = undeclaredName; }\n";

// Walks the dump from the top by line index, then compares the build log from the end. An ASSERT
// in here leaves this helper, not the test that called it.
void checkProgramDump(const std::string& dump, const cl::Program& program, const cl::Device& device,
                      const std::string& options) {
    const std::vector<std::string> text = lines(dump);
    // Indexes 0 to 6 are read directly and the rest is copied from index 7.
    ASSERT_GE(text.size(), 8u);
    EXPECT_EQ(text[0], kRule);
    EXPECT_EQ(text[1], "| cl_program " + pointerText(program()));
    EXPECT_EQ(text[2], kRule);
    // Read after the dump was written, so it matches only if the number of references is the same
    // now as it was then.
    EXPECT_EQ(text[3], "| CL_PROGRAM_REFERENCE_COUNT " +
                           std::to_string(program.getInfo<CL_PROGRAM_REFERENCE_COUNT>()));
    EXPECT_EQ(text[4],
              "| CL_PROGRAM_CONTEXT         " + pointerText(program.getInfo<CL_PROGRAM_CONTEXT>()()));
    // The contexts in these tests are made from a single device.
    EXPECT_EQ(text[5], "| CL_PROGRAM_NUM_DEVICES     1");
    // The devices line holds the device dump, which starts with its rule.
    ASSERT_EQ(text[6], "| CL_PROGRAM_DEVICES          " + std::string(48, '-'));
    // The rule's leading blank is swallowed by the label on the devices line. Putting a whole rule
    // in front of the remaining lines lets checkDeviceDump read them from index 0.
    std::vector<std::string> rest(text.begin() + 7, text.end());
    rest.insert(rest.begin(), kRule);
    std::size_t at = checkDeviceDump(rest, 0, device);
    ASSERT_LT(at + 2, rest.size());
    EXPECT_EQ(rest[at++], " ");  // the blank after the device dump, then the end of its line
    std::string sourceHeader = "| CL_PROGRAM_SOURCE";
    sourceHeader.resize(49, ' ');
    EXPECT_EQ(rest[at++], sourceHeader);
    EXPECT_EQ(rest[at++], kRule);
    EXPECT_EQ(rest[at++], "__kernel void broken(__global float* out) { out[0] = undeclaredName; }");
    // The source's own line feed, then the one that ends the source item.
    EXPECT_EQ(rest[at++], "");
    EXPECT_EQ(rest[at++], kRule);
    ASSERT_LT(at, rest.size());
    // `rfind` with position 0 tests for a prefix. The text after it on this line is not compared.
    ASSERT_EQ(rest[at].rfind("| BUILD INFO FOR DEVICE WITH ID ", 0), 0u);
    // This line stands where the second device dump has its opening rule, so it is replaced by one
    // and the same helper can be used again.
    rest[at] = kRule;
    at = checkDeviceDump(rest, at, device);
    ASSERT_LT(at + 5, rest.size());
    EXPECT_EQ(rest[at++], kRule);
    EXPECT_EQ(rest[at++], "| CL_PROGRAM_BUILD_STATUS    " +
                              std::to_string(program.getBuildInfo<CL_PROGRAM_BUILD_STATUS>(device)));
    EXPECT_EQ(program.getBuildInfo<CL_PROGRAM_BUILD_STATUS>(device), CL_BUILD_ERROR);
    EXPECT_EQ(rest[at++], "| CL_PROGRAM_BUILD_OPTIONS   " + options);
    // The log does not follow its label on the line; it starts below the next rule.
    EXPECT_EQ(rest[at++], "| CL_PROGRAM_BUILD_LOG       ");
    EXPECT_EQ(rest[at++], kRule);
    // The driver's log may have several lines and end in line feeds that splitting would lose, so
    // it is compared as raw text against the tail of the dump.
    const std::string log = program.getBuildInfo<CL_PROGRAM_BUILD_LOG>(device);
    EXPECT_NE(log.find("undeclaredName"), std::string::npos) << log;
    const std::string tail = "\n" + kRule + "\n" + log + "\n" + kRule + "\n";
    ASSERT_GE(dump.size(), tail.size());
    EXPECT_EQ(dump.substr(dump.size() - tail.size()), tail);
}

TEST(CLDumps, ProgramThatFailsToBuildDumpsItsBuildLog) {
    cl::Device device;
    MAVO_REQUIRE_TOOL(cpuDevice(device), "an OpenCL CPU device");
    cl::Context context(device);
    cl::Program program(context, std::string(kBadSource));
    // The program object outlives the exception and still answers queries about the failed build,
    // which the dump then uses.
    EXPECT_THROW(program.build(std::vector<cl::Device>{device}, "-DVECSIZE=1"), cl::Error);
    std::ostringstream out;
    out << program;
    checkProgramDump(out.str(), program, device, "-DVECSIZE=1");
}

TEST(CLDumps, FailedBuildWritesTheProgramDumpToTheDebugStream) {
    cl::Device device;
    MAVO_REQUIRE_TOOL(cpuDevice(device), "an OpenCL CPU device");
    cl::Context context(device);
    gltest::MessageCapture capture;
    try {
        // Unlike in the test above, the program is out of reach after the throw, so the checks
        // work on the captured text alone.
        YMavoCLManager::BuildProgram(context, device, kBadSource, YMavoCLManager::BuildOptions(4));
        ADD_FAILURE() << "a broken source built";
    } catch (const cl::Error& e) {
        // The dump must not swallow the error: the caller still receives the code of the failed
        // build.
        EXPECT_EQ(e.err(), CL_BUILD_PROGRAM_FAILURE);
    }
    const std::string debug = capture.debug();
    const std::vector<std::string> text = lines(debug);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text[0], kRule);
    // With no handle to compare, the start of a hexadecimal address is enough.
    EXPECT_EQ(text[1].rfind("| cl_program 0x", 0), 0u);
    // The driver keeps the options in its own spelling (pocl drops the leading blank).
    const std::size_t options = debug.find("\n| CL_PROGRAM_BUILD_OPTIONS   ");
    ASSERT_NE(options, std::string::npos);
    // Cuts out one line without its line feeds. With the match at 10 and the next line feed at 40,
    // it takes 29 characters from 11 to 39.
    const std::string optionsLine = debug.substr(options + 1, debug.find('\n', options + 1) - options - 1);
    EXPECT_NE(optionsLine.find("-DVECSIZE=4 -DFLOATN=float4"), std::string::npos) << optionsLine;
    // The quote mark matters: the dump also repeats the source, where the name is followed by a
    // semicolon, so only the compiler's message can match.
    EXPECT_NE(debug.find("undeclaredName'"), std::string::npos) << debug;
    EXPECT_NE(debug.find("| CL_PROGRAM_BUILD_STATUS    -2\n"), std::string::npos);

    // A good source builds and leaves the debug stream alone.
    gltest::MessageCapture quiet;
    const cl::Program good = YMavoCLManager::BuildProgram(context, device, "__kernel void k() {}\n", "");
    EXPECT_EQ(good.getBuildInfo<CL_PROGRAM_BUILD_STATUS>(device), CL_BUILD_SUCCESS);
    // This capture began after the failed build, so the earlier dump is not expected in it.
    EXPECT_EQ(quiet.debug(), "");
}

}  // namespace
