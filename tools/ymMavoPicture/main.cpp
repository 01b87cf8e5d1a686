// Grows a groom, draws it with the viewport fur drawer through the host's Viewport 2.0 draw driver into an
// offscreen OpenGL context, and writes the frame as a PNG picture (the first argument, "groom.png" by
// default).
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnTransform.h>
#include <maya/MVector.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <cmath>
#include <string>
#include <vector>

#include "GroomPreview.h"
#include "YGLMavoFur.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoVertex.h"
#include "YNoiseField.h"
#include "YRandomizer.h"

namespace {

constexpr int kStrands = 6000;
constexpr int kVertices = 12;

// Strands rooted on a unit disc, rising and leaning outwards, bent by a noise field; brown roots to
// golden tips, each strand a little lighter or darker.
void grow(YMavoFur& fur) {
    YRandomizer random(20261218u);
    const YNoiseField3D noise(7, 32);
    fur.startUpdatingStrands();
    std::vector<YMavoVertex> vertices(kVertices);
    for (int s = 0; s < kStrands; ++s) {
        const float a = 6.2831853f * random.value(YRandomizer::Uniform);
        const float r = std::sqrt(random.value(YRandomizer::Uniform));
        const Yvec3<float> root(r * std::cos(a), 0.0f, r * std::sin(a));
        const float shade = 0.8f + 0.4f * random.value(YRandomizer::Uniform);
        const float length = 0.5f + 0.3f * random.value(YRandomizer::Uniform) + 0.4f * (1.0f - r);
        for (int v = 0; v < kVertices; ++v) {
            const float t = float(v) / float(kVertices - 1);
            const float at[3] = {root.x * 2.0f, t * 1.5f, root.z * 2.0f};
            const float bx = noise.value(at, nullptr, 1.6f, 2, 0.5f);
            const float at2[3] = {root.z * 2.0f + 5.0f, t * 1.5f, root.x * 2.0f};
            const float bz = noise.value(at2, nullptr, 1.6f, 2, 0.5f);
            YMavoVertex& out = vertices[std::size_t(v)];
            out.position = root + Yvec3<float>(root.x * 0.35f * t * t + 0.3f * bx * t, length * t,
                                               root.z * 0.35f * t * t + 0.3f * bz * t);
            out.distanceFromRoot = static_cast<unsigned char>(255.0f * t);
            out.packedDirection = YMavoVertex::ZeroDirection;
            const float c[3] = {0.30f + 0.62f * t, 0.16f + 0.60f * t, 0.08f + 0.34f * t};
            out.r = static_cast<unsigned char>(std::fmin(255.0f, 255.0f * c[0] * shade));
            out.g = static_cast<unsigned char>(std::fmin(255.0f, 255.0f * c[1] * shade));
            out.b = static_cast<unsigned char>(std::fmin(255.0f, 255.0f * c[2] * shade));
        }
        fur.addStrand(vertices, YSubdF1Index(0, 0), Yvec2<double>(0.5, 0.5),
                      Yvec2<float>(0.5f + 0.5f * root.x, 0.5f + 0.5f * root.z), 0x3, 1.0f, shade - 0.2f);
    }
    fur.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged | YMavoFur::ColoursChanged);
}

// Places the camera at `eye` looking at `target` (the camera looks down its -z axis, rotation order xyz).
void aim(const MObject& cameraShape, const MVector& eye, const MVector& target) {
    const MVector d = target - eye;
    const double pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    const double yaw = std::atan2(-d.x, -d.z);
    MFnTransform xf(MFnDagNode(cameraShape).parent(0));
    xf.setTranslation(eye, MSpace::kTransform);
    xf.setRotation(MEulerRotation(pitch, yaw, 0.0));
}

}  // namespace

int main(int argc, char** argv) {
    yMavoMsg.teeTarget(YMavoMsgTeeStdout);
    const std::string path = argc > 1 ? argv[1] : "groom.png";
    mayasim::Session session;
    std::string error;
    if (!mayasim::makeGLContextCurrent(64, 64, &error)) {
        yMavoMsg << yMavoError << "ymMavoPicture - " << error << std::endl;
        return 1;
    }
    if (!mavopreview::registerPreview()) {
        yMavoMsg << yMavoError << "ymMavoPicture - the preview locator could not be registered" << std::endl;
        return 1;
    }
    YMavoFur fur(nullptr, kVertices);
    grow(fur);
    fur.width(0.012f);
    const MObject locator = mayasim::createNode("mavoGroomPreview");
    const MObject camera = mayasim::createNode("camera");
    if (locator.isNull() || camera.isNull() || !mavopreview::show(locator, fur)) {
        yMavoMsg << yMavoError << "ymMavoPicture - the scene could not be made" << std::endl;
        return 1;
    }
    aim(camera, MVector(2.4, 1.6, 2.8), MVector(0.0, 0.45, 0.0));
    MDagPath cameraPath;
    MDagPath::getAPathTo(camera, cameraPath);

    mayasim::FrameOptions options;
    options.width = 800;
    options.height = 600;
    options.background = MColor(0.16f, 0.17f, 0.19f, 1.0f);
    mayasim::Image image;
    mayasim::FrameStats stats;
    // The first frame makes the drawer; ribbons of the groom's width from then on.
    if (!mayasim::renderFrame(cameraPath, options, image, &stats) || stats.drawn < 1) {
        yMavoMsg << yMavoError << "ymMavoPicture - the frame was not drawn" << std::endl;
        return 1;
    }
    if (YGLMavoFur* drawer = mavopreview::drawer(locator)) drawer->shouldDrawStrandWidth(true);
    if (!mayasim::renderFrame(cameraPath, options, image, &stats) || !mayasim::writePng(image, path)) {
        yMavoMsg << yMavoError << "ymMavoPicture - the picture could not be written to " << path << std::endl;
        return 1;
    }
    yMavoMsg << yMavoInfo << "ymMavoPicture - " << kStrands << " strands drawn by the viewport drawer, picture "
             << path << std::endl;

    // The same groom under one directional light through the hair shader.
    if (YGLMavoFur* drawer = mavopreview::drawer(locator)) {
        // Lines: the shadow maps are looked up in the groom's own space, which ribbons reach only through an
        // owner's view.
        drawer->shouldDrawStrandWidth(false);
        YGLMavoFurGLSLData& shading = drawer->glslStrandData();
        const float deg = 3.14159265f / 180.0f;
        shading.clDeviceType = 2;  // the OpenCL CPU device where there is one, else the host
        shading.alpha[0] = -6.0f * deg;
        shading.alpha[1] = 3.0f * deg;
        shading.alpha[2] = 9.0f * deg;
        shading.beta[0] = 7.0f * deg;
        shading.beta[1] = 4.0f * deg;
        shading.beta[2] = 14.0f * deg;
        shading.strandRadius = 0.5f * fur.width();
        const Yvec3<float> sigma = YGLMavoFurGLSLData::computeSigmaAbsorption(0.06f, 0.2f, shading.strandRadius);
        shading.sigmaA[0] = sigma.x;
        shading.sigmaA[1] = sigma.y;
        shading.sigmaA[2] = sigma.z;
    }
    mavopreview::light(locator, -0.4, -0.8, -0.45);
    const std::string litPath = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0
                                    ? path.substr(0, path.size() - 4) + "-lit.png"
                                    : path + "-lit.png";
    if (!mayasim::renderFrame(cameraPath, options, image, &stats) || !mayasim::writePng(image, litPath)) {
        yMavoMsg << yMavoError << "ymMavoPicture - the picture could not be written to " << litPath << std::endl;
        return 1;
    }
    yMavoMsg << yMavoInfo << "ymMavoPicture - the same groom lit by the hair shader, picture " << litPath
             << std::endl;
    mavopreview::deregisterPreview();
    return 0;
}
