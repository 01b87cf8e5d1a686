#pragma once
// How much strand coverage lies between a light and any point: three res x res rectangle textures drawn
// from the light's view (the strands' depth range per texel, which of 128 slices of that range hold
// strands, and the coverage summed per quarter of the range). The owner draws the strands through a
// callback while each pass's program is bound.
#include <memory>

#include "YgloObjects.h"
#include "YgloShader.h"

class YGLMavoOccupancySlabMap {
public:
    /// Draws the strands with the pass's program bound: sets the given width uniforms, feeds the distance
    /// attribute to `distanceLocation` and draws lines through the fixed-function vertex position.
    class RenderCallbackFn {
    public:
        virtual ~RenderCallbackFn() = default;
        virtual void eval(int widthLocation, int widthResizingScaleLocation, int distanceLocation,
                          int tipScaleOffsetLocation) = 0;
    };

    /// Takes ownership of `callback`.
    explicit YGLMavoOccupancySlabMap(RenderCallbackFn* callback);
    /// Deletes the textures: the context they were made in must be current.
    ~YGLMavoOccupancySlabMap();
    YGLMavoOccupancySlabMap(const YGLMavoOccupancySlabMap&) = delete;
    YGLMavoOccupancySlabMap& operator=(const YGLMavoOccupancySlabMap&) = delete;

    /// Runs the three passes into `framebuffer` (bound, with the light's surface depth map as its depth
    /// attachment, viewport (0, 0, res, res), the light's matrices current); true when all succeeded.
    bool update(Yglo::FramebufferObject& framebuffer, unsigned short res);
    static void setupFbo(Yglo::FramebufferObject& framebuffer, std::unique_ptr<Yglo::TextureObject>& texture,
                         unsigned internalFormat, unsigned format, unsigned short res);
    bool updateDepthRangeMap(const Yglo::FramebufferObject& framebuffer, unsigned short res);
    bool updateOccupancyMap(const Yglo::FramebufferObject& framebuffer, unsigned short res);
    bool updateSlabMap(const Yglo::FramebufferObject& framebuffer, unsigned short res);

    const Yglo::TextureObject* depthRangeMap() const { return m_depthRange.get(); }
    const Yglo::TextureObject* occupancyMap() const { return m_occupancy.get(); }
    const Yglo::TextureObject* slabMap() const { return m_slab.get(); }

private:
    bool runPass(const char* prefix, const char* bindFailure, std::shared_ptr<const Yglo::ShaderProgram>& program,
                 std::shared_ptr<const Yglo::Shader> fragment, unsigned short res, bool depthRangeSampler);

    std::unique_ptr<RenderCallbackFn> m_callback;
    std::unique_ptr<Yglo::TextureObject> m_depthRange;
    std::unique_ptr<Yglo::TextureObject> m_occupancy;
    std::unique_ptr<Yglo::TextureObject> m_slab;
    std::shared_ptr<const Yglo::ShaderProgram> m_depthRangeProgram;
    std::shared_ptr<const Yglo::ShaderProgram> m_occupancyProgram;
    std::shared_ptr<const Yglo::ShaderProgram> m_slabProgram;
};
