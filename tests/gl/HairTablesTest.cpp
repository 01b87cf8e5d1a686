// The hair shading tables: computed by the OpenCL kernels on the CPU device (pocl), by the host path, and
// by a double-precision numpy reference of the same formulas; the dirty bits that decide what is
// recomputed; the fallbacks when the asked device, or any OpenCL device, is missing.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "CLSharingLayer.h"
#include "GLTestSupport.h"
#include <GL/glext.h>
#include "YGLMavoFurGLSLData.h"
#include "YGLMavoHairKernels.h"
#include "YMavoCLManager.h"
#include "mavotest/MessageCapture.h"
#include "mavotest/Process.h"
#include "mavotest/RequiredTools.h"

using gltest::GLTest;

namespace {

// Reads level 0 of a 64-wide table as floats, 64x64 texels for a 2D target and 64x64x64 for a 3D
// one. `channels` must match the number of components in `format`: it alone sizes the output, and
// glGetTexImage writes as many floats as the format asks for, so GL_RGBA with fewer than 4
// channels would run past the vector.
std::vector<float> readTexture(const Yglo::TextureObject& texture, unsigned format, int channels) {
    const std::size_t texels = texture.target() == GL_TEXTURE_3D ? 64u * 64u * 64u : 64u * 64u;
    std::vector<float> out(texels * std::size_t(channels));
    GLint previous = 0;
    // The binding found here is put back at the end, so reading a table leaves the caller's
    // texture state unchanged.
    glGetIntegerv(texture.target() == GL_TEXTURE_3D ? GL_TEXTURE_BINDING_3D : GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(texture.target(), texture.id());
    glGetTexImage(texture.target(), 0, format, GL_FLOAT, out.data());
    glBindTexture(texture.target(), GLuint(previous));
    return out;
}

// Paths are taken from MAVO_SOURCE_DIR, or from the working directory when it is unset. A file
// that can't be opened yields an empty string, not an error.
std::string readSource(const char* relative) {
    const char* root = std::getenv("MAVO_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Half-float storage keeps 11 significant bits; the kernels' fast native functions lose a few more.
bool closeEnough(double got, double want) { return std::fabs(got - want) <= 4e-3 * std::fabs(want) + 2e-4; }

class HairTables : public GLTest {
protected:
    // Sets inputs only; nothing is computed until update(). Angles are given in degrees and stored
    // in radians, with index 0 for R, 1 for TT and 2 for TRT. Asking for the CPU device keeps the
    // choice of device the same across the tests that call this.
    void configure(YGLMavoFurGLSLData& data) {
        data.clDeviceType = CL_DEVICE_TYPE_CPU;
        const float deg = 3.14159265f / 180.0f;
        data.alpha[0] = -5.0f * deg;
        data.alpha[1] = 2.5f * deg;
        data.alpha[2] = 7.5f * deg;
        data.beta[0] = 8.0f * deg;
        data.beta[1] = 5.0f * deg;
        data.beta[2] = 12.0f * deg;
        data.strandRadius = 0.05f;
        data.medullaRatio = 0.3f;
    }
};

// A plain TEST without the fixture: these helpers are pure arithmetic and string lookups and need
// no GL context.
TEST(HairTableHelpers, AbsorptionAxisAndCoordinates) {
    YGLMavoFurGLSLData data;
    data.strandRadius = 0.2f;
    EXPECT_FLOAT_EQ(data.maxSigmaA(), 1.0f);
    data.strandRadius = 0.1f;
    EXPECT_FLOAT_EQ(data.maxSigmaA(), 2.0f);
    // With radius 0.1 the axis ends at 2.0, so absorptions 0, 2 and 4 fall at the start, at the
    // end and beyond it. The last check pins that the coordinate is not clamped to 1 here.
    data.sigmaA[0] = 0.0f;
    data.sigmaA[1] = 2.0f;
    data.sigmaA[2] = 4.0f;
    const Yvec3<float> u = data.sigmaACoords();
    EXPECT_NEAR(u.x, 0.0f, 1e-6f);
    EXPECT_NEAR(u.y, 1.0f, 1e-6f);
    EXPECT_GT(u.z, 1.0f);
    // The second argument is a blend weight: 0.25 goes to one set of coefficients and the
    // remaining 0.75 to the other. For x this gives 2 * (0.15 + 0.1875) / 5 = 0.135, and for z 2 *
    // (0.25 + 0.5625) / 5 = 0.325.
    const Yvec3<float> s = YGLMavoFurGLSLData::computeSigmaAbsorption(2.0f, 0.25f, 0.5f);
    EXPECT_FLOAT_EQ(s.x, 2.0f * (0.25f * 0.6f + 0.75f * 0.25f) / 5.0f);
    EXPECT_FLOAT_EQ(s.z, 2.0f * (0.25f * 1.0f + 0.75f * 0.75f) / 5.0f);
    EXPECT_STREQ(yMavoCLStatusString(-5), "CL_OUT_OF_RESOURCES");
    EXPECT_STREQ(yMavoCLStatusString(-63), "CL_INVALID_GLOBAL_WORK_SIZE");
    // -20 lies in a gap between the codes OpenCL defines, so it exercises the fallback text.
    EXPECT_STREQ(yMavoCLStatusString(-20), "UNKNOWN STATUS");
    EXPECT_STREQ(yMavoCLChannelTypeString(0x10DD), "CL_HALF_FLOAT");
    EXPECT_STREQ(yMavoCLChannelOrderString(0x10B9), "CL_LUMINANCE");
    // Out-of-range widths are brought to the ends of the supported range: 0 becomes 1 and 16
    // becomes 8.
    EXPECT_EQ(YMavoCLManager::VectorSizeFor(0), 1);
    EXPECT_EQ(YMavoCLManager::VectorSizeFor(16), 8);
    EXPECT_EQ(YMavoCLManager::BuildOptions(4), " -DVECSIZE=4 -DFLOATN=float4");
    // Width 1 needs its own spelling, since OpenCL C has no float1 type.
    EXPECT_EQ(YMavoCLManager::BuildOptions(1), " -DVECSIZE=1 -DFLOATN=float");
}

TEST_F(HairTables, OpenCLEqualsHostPathAndTheDoublePrecisionReference) {
    YGLMavoFurGLSLData data;
    configure(data);
    gltest::MessageCapture capture;
    data.update();
    // lastPath() tells how the tables were made: 1 for OpenCL with results copied through host
    // memory, 3 for OpenCL writing to shared images, 2 for the host functions. Only path 1 makes
    // the comparison below one between two implementations.
    MAVO_REQUIRE_TOOL(data.lastPath() == 1, "an OpenCL CPU device: " << capture.errors());
    // The mask 0xF8 covers the tables' dirty bits; a completed update must have cleared them all.
    EXPECT_EQ(data.dirtyFlags & 0xF8u, 0u);
    const std::vector<float> nr = readTexture(*data.textureNR, GL_LUMINANCE, 1);
    const std::vector<float> ntt = readTexture(*data.textureNTTTRT, GL_LUMINANCE_ALPHA, 2);
    const std::vector<float> ng = readTexture(*data.textureNG, GL_RGBA, 4);
    const std::vector<float> ads = readTexture(*data.textureADS, GL_RGBA, 4);

    // The host path.
    YGLMavoHairTableParameters p;
    p.eta = data.eta;
    // The blur parameters are variances, so the lobe widths are squared after conversion to
    // radians: 8 degrees is 0.1396 rad, giving 0.0195. betaTT and betaTRT further down take the
    // same widths unsquared.
    p.varianceBlurR = data.beta[0] * data.beta[0];
    p.varianceBlurTT = p.ngVarianceTT = data.beta[1] * data.beta[1];
    p.varianceBlurTRT = p.ngVarianceTRT = data.beta[2] * data.beta[2];
    // Both radii share one scale: 10 * 0.05 = 0.5 for the fibre and 0.3 * 0.5 = 0.15 for the
    // medulla.
    p.radius = 10.0f * data.strandRadius;
    p.medullaRadius = data.medullaRatio * p.radius;
    p.maxSigmaA = data.maxSigmaA();
    p.db = data.db;
    p.alphaTT = data.alpha[1];
    p.alphaTRT = data.alpha[2];
    p.betaTT = data.beta[1];
    p.betaTRT = data.beta[2];
    // The order of the rows matters: the request loop below picks the texel count by index and
    // takes rows 1 and 2 to be the 3D tables. The names are also the keys sent to the reference
    // script.
    const struct {
        const char* name;
        void (*compute)(const YGLMavoHairTableParameters&, std::vector<float>&);
        const std::vector<float>* gpu;
        int channels;
    } tables[] = {{"NR", yMavoHairTableNR, &nr, 1},
                  {"NTTTRT", yMavoHairTableNTTTRT, &ntt, 2},
                  {"NG", yMavoHairTableNG, &ng, 4},
                  {"ADS", yMavoHairTableADS, &ads, 4}};
    for (const auto& table : tables) {
        std::vector<float> host;
        table.compute(p, host);
        ASSERT_EQ(host.size(), table.gpu->size()) << table.name;
        // Mismatches are counted and reported once per table; NG alone holds 1,048,576 values, too
        // many for a check each.
        std::size_t bad = 0;
        for (std::size_t i = 0; i < host.size(); ++i) bad += !closeEnough((*table.gpu)[i], host[i]);
        EXPECT_EQ(bad, 0u) << table.name;
    }

    // The numpy reference at random texels of every table.
    std::mt19937 random(5);
    std::ostringstream requests;
    std::vector<std::pair<int, std::size_t>> asked;
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 60; ++i) {
            const std::size_t texels = (t == 1 || t == 2) ? 262144u : 4096u;
            // The standard fixes mt19937's output, so the fixed seed asks for the same texels in
            // each run. Both texel counts are powers of two, so the remainder favours no texel.
            const std::size_t texel = std::size_t(random() % texels);
            requests << tables[t].name << " " << texel << "\n";
            asked.emplace_back(t, texel);
        }
    std::vector<std::string> args;
    for (float v : {p.eta, p.varianceBlurR, p.varianceBlurTT, p.varianceBlurTRT, p.ngVarianceTT, p.ngVarianceTRT,
                    p.radius, p.medullaRadius, p.maxSigmaA, p.db, p.alphaTT, p.alphaTRT, p.betaTT, p.betaTRT}) {
        std::ostringstream text;
        // Nine significant digits are enough to carry a float through text and back without loss,
        // so the reference works from the very same inputs.
        text.precision(9);
        text << v;
        args.push_back(text.str());
    }
    const auto rows = mavotest::pythonRows(readSource("tests/gl/hair_tables_reference.py"), args, requests.str());
    // One row per request, preceded by a row with the quadrature rule; hence the r + 1 below.
    ASSERT_EQ(rows.size(), asked.size() + 1);
    // The quadrature rule first.
    ASSERT_EQ(rows[0].size(), 128u);
    // The C++ table interleaves its pairs, while the reference row lists 64 first members and then
    // 64 second ones. Pair 3 is elements 6 and 7 here and columns 3 and 67 there.
    for (int q = 0; q < 64; ++q) {
        EXPECT_NEAR(gaussQuadrature64()[2 * q], rows[0][std::size_t(q)], 1e-6) << q;
        EXPECT_NEAR(gaussQuadrature64()[2 * q + 1], rows[0][std::size_t(64 + q)], 1e-7) << q;
    }
    for (std::size_t r = 0; r < asked.size(); ++r) {
        const auto& table = tables[asked[r].first];
        ASSERT_EQ(rows[r + 1].size(), std::size_t(table.channels));
        for (int c = 0; c < table.channels; ++c) {
            // Channels are interleaved per texel: channel 2 of texel 100 in a four-channel table
            // is element 402.
            const float got = (*table.gpu)[asked[r].second * std::size_t(table.channels) + std::size_t(c)];
            EXPECT_TRUE(closeEnough(got, rows[r + 1][std::size_t(c)]))
                << table.name << " texel " << asked[r].second << " channel " << c << ": " << got << " vs "
                << rows[r + 1][std::size_t(c)];
        }
    }
    // Light and eye aligned at phi 0: a quarter of the normal-incidence reflectance.
    EXPECT_NEAR(nr[63], 0.25 * std::pow(0.55 / 2.55, 2.0), 2e-5);
    EXPECT_EQ(capture.errors(), "");
}

// Runs one kernel directly through the manager's context and queue, bypassing YGLMavoFurGLSLData,
// so that the vector width can be forced.
TEST_F(HairTables, EveryVectorSizeGivesTheSameTable) {
    std::shared_ptr<YMavoCLManager> manager = YMavoCLManager::get(CL_DEVICE_TYPE_CPU);
    MAVO_REQUIRE_TOOL(manager, "an OpenCL CPU device");
    const cl::Device device = manager->queue().getInfo<CL_QUEUE_DEVICE>();
    std::vector<float> reference;
    // Width 1 comes first because the first result becomes the reference for the others. Width 3
    // is the unsupported case and must fail to build.
    for (int n : {1, 2, 4, 8, 3}) {
        // The width is a compile-time macro, so each one needs a program built afresh.
        cl::Program program(manager->context(), std::string(kernelCodeStr));
        bool built = true;
        try {
            program.build(std::vector<cl::Device>{device}, YMavoCLManager::BuildOptions(n).c_str());
        } catch (const cl::Error&) {
            built = false;
        }
        if (n == 3) {
            EXPECT_FALSE(built);
            // The build log stays readable after a failed build; finding this text shows that the
            // build failed over the width and not for some other reason.
            EXPECT_NE(program.getBuildInfo<CL_PROGRAM_BUILD_LOG>(device).find("INVALID VECSIZE"), std::string::npos);
            continue;
        }
        ASSERT_TRUE(built) << n;
        cl::Kernel kernel(program, "kernelNTTTRT");
        // 64 * 64 * 64 texels of two half floats are 1,048,576 bytes, read back below as 524,288
        // halves.
        cl::Buffer out(manager->context(), CL_MEM_WRITE_ONLY, std::size_t(1048576));
        yMavoCLSetArgs(kernel, out, manager->gaussQuadratureBuffer(), manager->asinGQPositionBuffer(), cl::Local(512),
                       0.01f, 0.04f, 1.55f, 0.5f, 0.1f, 4.0f);
        manager->queue().enqueueNDRangeKernel(kernel, cl::NullRange, cl::NDRange(64, 64, 64), cl::NDRange(64, 1, 1));
        std::vector<std::uint16_t> halves(524288);
        // The blocking read returns once the data has arrived, so the halves can be decoded
        // straight away.
        manager->queue().enqueueReadBuffer(out, CL_TRUE, 0, 1048576, halves.data());
        std::vector<float> values(halves.size());
        for (std::size_t i = 0; i < halves.size(); ++i) {
            // Half to float by hand: sign, 5-bit exponent, 10-bit fraction.
            const std::uint16_t hb = halves[i];
            // For 0x3555 the exponent is 13 and the fraction 341, giving (1 + 341/1024) * 2^-2 =
            // 0.33325. Exponent 0 marks subnormals, which have no implied leading one and count in
            // steps of 2^-24.
            const int e = (hb >> 10) & 31, f = hb & 1023;
            const float mag = e == 0 ? std::ldexp(float(f), -24) : std::ldexp(1.0f + float(f) / 1024.0f, e - 15);
            values[i] = (hb & 0x8000) ? -mag : mag;
        }
        if (reference.empty()) {
            reference = values;
            continue;
        }
        std::size_t bad = 0;
        for (std::size_t i = 0; i < values.size(); ++i) bad += !closeEnough(values[i], reference[i]);
        EXPECT_EQ(bad, 0u) << "VECSIZE " << n;
    }
}

TEST_F(HairTables, OnlyTablesWithChangedInputsAndSwitchesOnAreRecomputed) {
    YGLMavoFurGLSLData data;
    configure(data);
    data.useR = false;
    data.useFBackDirect = false;
    gltest::MessageCapture capture;
    data.update();
    MAVO_REQUIRE_TOOL(data.lastPath() == 1, "an OpenCL CPU device");
    // Switched-off tables keep their bits and their first content, 1.0 everywhere.
    EXPECT_EQ(data.dirtyFlags & 0xF8u, 0x88u);
    const auto nr = readTexture(*data.textureNR, GL_LUMINANCE, 1);
    EXPECT_EQ(nr.front(), 1.0f);
    EXPECT_EQ(nr.back(), 1.0f);
    // No dirty bit is set by hand: the bits kept while the switches were off are what makes this
    // update compute the two tables.
    data.useR = true;
    data.useFBackDirect = true;
    data.update();
    EXPECT_EQ(data.dirtyFlags & 0xF8u, 0u);
    // The computed texel is about 0.0116, well away from the initial 1.0.
    EXPECT_LT(readTexture(*data.textureNR, GL_LUMINANCE, 1)[63], 0.02f);
}

// A device that shares with GL takes the tables through images of their textures; one that does not
// through host memory, with one warning. The sharing path runs here through the tests' OpenCL layer,
// which offers GL sharing over pocl, and gives the host path's tables bit for bit.
TEST_F(HairTables, SharedImagesGiveTheHostMemoryPathsTables) {
    const auto tables = [](const YGLMavoFurGLSLData& data) {
        return std::vector<std::vector<float>>{readTexture(*data.textureNR, GL_LUMINANCE, 1),
                                               readTexture(*data.textureNTTTRT, GL_LUMINANCE_ALPHA, 2),
                                               readTexture(*data.textureNG, GL_RGBA, 4),
                                               readTexture(*data.textureADS, GL_RGBA, 4)};
    };
    const std::string notice = "shares no objects with GL, the hair shading tables reach their textures through host memory";
    std::vector<std::vector<float>> throughHost;
    {
        // This scope runs before the sharing layer makes its offer, so the device is seen without
        // GL sharing; only the tables outlive it.
        YGLMavoFurGLSLData data;
        configure(data);
        gltest::MessageCapture capture;
        mavotest::MessageCapture warnings;
        data.update();
        ASSERT_EQ(data.lastPath(), 1) << capture.errors();
        // Forces a second computation, which would repeat the notice if it were given per update.
        data.dirtyFlags |= 0x08;
        data.update();
        const std::string text = warnings.warnings();
        EXPECT_NE(text.find(notice), std::string::npos) << text;
        EXPECT_EQ(text.find(notice), text.rfind(notice)) << "one warning";
        EXPECT_EQ(data.clManager->glSharing(), false);
        throughHost = tables(data);
    }

    // The layer's counters are compared as differences from this point, so earlier use does not
    // matter.
    const clsharing::Counts before = clsharing::counts();
    // Declared before `data`, so the offer outlasts the objects made under it: locals are
    // destroyed in reverse order.
    clsharing::Offer offer;
    YGLMavoFurGLSLData data;
    configure(data);
    gltest::MessageCapture capture;
    mavotest::MessageCapture warnings;
    data.update();
    ASSERT_EQ(data.lastPath(), 3) << warnings.errors();
    ASSERT_TRUE(data.clManager->glSharing());
    EXPECT_EQ(capture.errors(), "");
    EXPECT_EQ(warnings.warnings().find(notice), std::string::npos);
    EXPECT_EQ(data.dirtyFlags & 0xF8u, 0u);
    clsharing::Counts after = clsharing::counts();
    EXPECT_EQ(after.sharingContexts, before.sharingContexts + 1);
    EXPECT_NE(after.lastGLContext, nullptr) << "the context is made on the current GL context";
    EXPECT_EQ(after.images, before.images + 4);
    EXPECT_EQ(after.acquisitions, before.acquisitions + 4);
    EXPECT_EQ(after.releases, before.releases + 4);
    EXPECT_EQ(after.refused, before.refused);
    const auto shared = tables(data);
    ASSERT_EQ(shared.size(), throughHost.size());
    for (std::size_t t = 0; t < shared.size(); ++t) EXPECT_TRUE(shared[t] == throughHost[t]) << "table " << t;

    // A changed width recomputes the three tables that depend on it, into the same images.
    data.strandRadius = 0.08f;
    // Bit 0x08, the R table's, is left out, so that table must come back identical while the other
    // three are acquired and released once more.
    data.dirtyFlags |= 0xF0;
    data.update();
    EXPECT_EQ(clsharing::counts().images, after.images);
    EXPECT_EQ(clsharing::counts().releases, after.releases + 3);
    EXPECT_EQ(data.dirtyFlags & 0xF8u, 0u);
    EXPECT_TRUE(tables(data)[0] == shared[0]);
    EXPECT_FALSE(tables(data)[2] == shared[2]);
}

TEST_F(HairTables, AMissingDeviceTypeFallsBackToTheCPUDeviceWithOneWarning) {
    YGLMavoFurGLSLData data;
    configure(data);
    data.clDeviceType = CL_DEVICE_TYPE_ACCELERATOR;
    gltest::MessageCapture capture;
    mavotest::MessageCapture warnings;
    data.update();
    MAVO_REQUIRE_TOOL(data.lastPath() != 0, "an OpenCL device");
    data.dirtyFlags |= 0x08;
    data.update();
    const std::string text = warnings.warnings();
    // Equal first and last positions mean at most one occurrence, which also holds when the text
    // is absent; the next check rules that out.
    EXPECT_EQ(text.find("no OpenCL device of the asked type"), text.rfind("no OpenCL device of the asked type"));
    EXPECT_NE(text.find("no OpenCL device of the asked type"), std::string::npos);
}

TEST_F(HairTables, NoOpenCLAtAllComputesOnTheHost) {
    // The threadsafe style starts the test binary anew for the child, so the OpenCL loader there
    // first looks for platforms after the variable is set. A merely forked child could inherit
    // platforms already found by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 0 only if the notice came exactly once over two
    // updates, the host path ran, the table bits are clear with the bits outside 0xF8 still set
    // (0x107), and the texel equals 0.25 * (0.55 / 2.55)^2 = 0.01163. The warnings are printed to
    // stderr because the expected pattern is matched there.
    EXPECT_EXIT(
        {
            // An empty vendor list: the loader finds no platform.
            setenv("OCL_ICD_VENDORS", "/nonexistent-mavo-vendors", 1);
            mavotest::MessageCapture messages;
            YGLMavoFurGLSLData data;
            data.clDeviceType = CL_DEVICE_TYPE_CPU;
            data.update();
            data.dirtyFlags |= 0x08;
            data.update();
            const float first = readTexture(*data.textureNR, GL_LUMINANCE, 1)[63];
            const std::string warned = messages.warnings();
            const std::string notice = "no OpenCL device, the hair shading tables are computed on the host";
            const bool once = warned.find(notice) != std::string::npos && warned.find(notice) == warned.rfind(notice);
            std::fprintf(stderr, "%s", warned.c_str());
            std::exit(once && data.lastPath() == 2 && data.dirtyFlags == 0x107 && std::fabs(first - 0.011630f) < 1e-4
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "computed on the host");
}

}  // namespace
