// The four hair shading tables on the OpenCL CPU device (pocl), with the program built for each vector size,
// against the same formulas on the host (threads over the 3-D tables' slices).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "YGLMavoHairKernels.h"
#include "YMavoCLManager.h"

namespace {

struct Programs {
    std::shared_ptr<YMavoCLManager> manager;
    cl::Device device;
};

Programs& programs() {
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
    program.build(std::vector<cl::Device>{ps.device}, YMavoCLManager::BuildOptions(int(state.range(0))).c_str());
    cl::Kernel nr(program, "kernelNR"), ntt(program, "kernelNTTTRT"), ng(program, "kernelNG"), ads(program, "kernelADS");
    cl::Buffer bNR(context, CL_MEM_WRITE_ONLY, std::size_t(8192)), bNTT(context, CL_MEM_WRITE_ONLY, std::size_t(1048576)),
        bNG(context, CL_MEM_WRITE_ONLY, std::size_t(2097152)), bADS(context, CL_MEM_WRITE_ONLY, std::size_t(32768));
    const YGLMavoHairTableParameters p = parameters();
    nr.setArg(0, bNR);
    nr.setArg(1, p.eta);
    ntt.setArg(0, bNTT);
    ntt.setArg(1, ps.manager->gaussQuadratureBuffer());
    ntt.setArg(2, ps.manager->asinGQPositionBuffer());
    ntt.setArg(3, cl::Local(512));
    ntt.setArg(4, p.varianceBlurTT);
    ntt.setArg(5, p.varianceBlurTRT);
    ntt.setArg(6, p.eta);
    ntt.setArg(7, p.radius);
    ntt.setArg(8, p.medullaRadius);
    ntt.setArg(9, p.maxSigmaA);
    const float ngArgs[] = {p.varianceBlurR, p.ngVarianceTT, p.ngVarianceTRT, p.eta, p.radius, p.medullaRadius, p.maxSigmaA};
    ng.setArg(0, bNG);
    for (int i = 0; i < 7; ++i) ng.setArg(cl_uint(i + 1), ngArgs[i]);
    const float adsArgs[] = {p.db, p.alphaTT, p.alphaTRT, p.betaTT, p.betaTRT, p.radius, p.medullaRadius, p.maxSigmaA};
    ads.setArg(0, bADS);
    for (int i = 0; i < 8; ++i) ads.setArg(cl_uint(i + 1), adsArgs[i]);
    for (auto _ : state) {
        queue.enqueueNDRangeKernel(nr, cl::NullRange, cl::NDRange(64, 64), cl::NullRange);
        queue.enqueueNDRangeKernel(ntt, cl::NullRange, cl::NDRange(64, 64, 64), cl::NDRange(64, 1, 1));
        queue.enqueueNDRangeKernel(ng, cl::NullRange, cl::NDRange(64, 64, 64), cl::NDRange(64, 1, 1));
        queue.enqueueNDRangeKernel(ads, cl::NullRange, cl::NDRange(64, 64), cl::NDRange(64, 1));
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
