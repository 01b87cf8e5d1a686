// The four hair shading tables on the OpenCL CPU device (pocl), with the program built for each vector size,
// against the same formulas on the host (threads over the 3-D tables' slices).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "YGLMavoHairKernels.h"
#include "YMavoCLManager.h"

namespace {

// The manager is null when no CPU device is found, and device then stays default-constructed, so
// test manager before using either.
struct Programs {
    std::shared_ptr<YMavoCLManager> manager;
    cl::Device device;
};

Programs& programs() {
    // The lambda runs on the first call only, so every vector-size run shares one manager, context
    // and queue.
    static Programs p = [] {
        Programs q;
        q.manager = YMavoCLManager::get(CL_DEVICE_TYPE_CPU);
        if (q.manager) q.device = q.manager->queue().getInfo<CL_QUEUE_DEVICE>();
        return q;
    }();
    return p;
}

YGLMavoHairTableParameters parameters() {
    YGLMavoHairTableParameters p;
    // Only part of the parameters is set here. The kernels also take eta, db, alphaTT and
    // alphaTRT, which keep whatever the type gives them on construction.
    p.varianceBlurR = p.ngVarianceTT = 0.01f;
    p.varianceBlurTT = 0.008f;
    p.varianceBlurTRT = p.ngVarianceTRT = 0.04f;
    p.radius = 0.5f;
    p.medullaRadius = 0.15f;
    p.maxSigmaA = 4.0f;
    p.betaTT = 0.09f;
    p.betaTRT = 0.2f;
    return p;
}

void BM_HairTablesOpenCL(benchmark::State& state) {
    Programs& ps = programs();
    if (!ps.manager) return state.SkipWithError("no OpenCL CPU device");
    cl::Context& context = ps.manager->context();
    cl::CommandQueue& queue = ps.manager->queue();
    cl::Program program(context, std::string(kernelCodeStr));
    // Built afresh for each benchmark argument, because the vector size is a build option, and
    // ahead of the loop so that compile time is not measured.
    program.build(std::vector<cl::Device>{ps.device}, YMavoCLManager::BuildOptions(int(state.range(0))).c_str());
    cl::Kernel nr(program, "kernelNR"), ntt(program, "kernelNTTTRT"), ng(program, "kernelNG"), ads(program, "kernelADS");
    // Sizes are in bytes and follow from the global ranges below: 64 × 64 × 2 = 8192, 64 × 64 × 64
    // × 4 = 1048576, 64 × 64 × 64 × 8 = 2097152 and 64 × 64 × 8 = 32768. Changing a range means
    // changing its buffer too.
    cl::Buffer bNR(context, CL_MEM_WRITE_ONLY, std::size_t(8192)), bNTT(context, CL_MEM_WRITE_ONLY, std::size_t(1048576)),
        bNG(context, CL_MEM_WRITE_ONLY, std::size_t(2097152)), bADS(context, CL_MEM_WRITE_ONLY, std::size_t(32768));
    const YGLMavoHairTableParameters p = parameters();
    yMavoCLSetArgs(nr, bNR, p.eta);
    // cl::Local(512) reserves 512 bytes of local memory per work group, which is 8 bytes for each
    // of the group's 64 items.
    yMavoCLSetArgs(ntt, bNTT, ps.manager->gaussQuadratureBuffer(), ps.manager->asinGQPositionBuffer(), cl::Local(512),
                   p.varianceBlurTT, p.varianceBlurTRT, p.eta, p.radius, p.medullaRadius, p.maxSigmaA);
    yMavoCLSetArgs(ng, bNG, p.varianceBlurR, p.ngVarianceTT, p.ngVarianceTRT, p.eta, p.radius, p.medullaRadius,
                   p.maxSigmaA);
    yMavoCLSetArgs(ads, bADS, p.db, p.alphaTT, p.alphaTRT, p.betaTT, p.betaTRT, p.radius, p.medullaRadius, p.maxSigmaA);
    for (auto _ : state) {
        queue.enqueueNDRangeKernel(nr, cl::NullRange, cl::NDRange(64, 64), cl::NullRange);
        // A group is one row of 64 items along the first dimension, giving 64 × 64 = 4096 groups.
        queue.enqueueNDRangeKernel(ntt, cl::NullRange, cl::NDRange(64, 64, 64), cl::NDRange(64, 1, 1));
        queue.enqueueNDRangeKernel(ng, cl::NullRange, cl::NDRange(64, 64, 64), cl::NDRange(64, 1, 1));
        queue.enqueueNDRangeKernel(ads, cl::NullRange, cl::NDRange(64, 64), cl::NDRange(64, 1));
        // Enqueueing may return before a kernel has run, so without this wait the loop would time
        // little more than submission.
        queue.finish();
    }
}
BENCHMARK(BM_HairTablesOpenCL)->ArgName("vecsize")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HairTablesHost(benchmark::State& state) {
    const YGLMavoHairTableParameters p = parameters();
    std::vector<float> a, b, c, d;
    for (auto _ : state) {
        yMavoHairTableNR(p, a);
        yMavoHairTableNTTTRT(p, b);
        yMavoHairTableNG(p, c);
        yMavoHairTableADS(p, d);
        benchmark::DoNotOptimize(c.data());
    }
}
BENCHMARK(BM_HairTablesHost)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
