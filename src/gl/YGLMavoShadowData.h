#pragma once
// What shadows a groom's strands from one light: a depth map of the groom's surface and the occupancy slab
// map of the strands, both seen from the light, and the matrix taking groom points into their coordinates.
#include <orvo/Ybbox3.h>
#include <orvo/Yhmat3.h>
#include <orvo/Yvec3.h>

#include <cstdint>
#include <memory>
#include <string>

#include "YGLMavoOccupancySlabMap.h"
#include "YgloObjects.h"
#include "YgloShader.h"

class YGLMavoFur;
struct YGLMavoLight;

class YGLMavoShadowData {
public:
    YGLMavoShadowData() = default;
    YGLMavoShadowData(const YGLMavoLight* light, YGLMavoFur* drawer) : m_light(light), m_drawer(drawer) {}

    /// The light changed since the maps were built.
    bool lightDirty() const;
    /// Rebuilds the maps when missing or out of date (and the light casts shadows); true when it rebuilt.
    bool update(Yglo::FramebufferObject& framebuffer);
    bool setupView(Yhmat3<float>& view, const Ybbox3<float>& box, Yvec3<float>& eye);
    bool setupProjection(Yhmat3<float>& projection, const Yhmat3<float>& view, const Ybbox3<float>& box);
    void setupFboForSubdDepthMap(Yglo::FramebufferObject& framebuffer, unsigned short resolution);
    bool updateSubdMap(const Yglo::FramebufferObject& framebuffer);
    void updateMatrix(const Yhmat3<float>& view, const Yhmat3<float>& projection, unsigned short resolution);

    /// Writes the current maps to an occupancy slab map file at `path`; false when there are no current
    /// maps or the file cannot be written (reported).
    bool saveOSM(const std::string& path) const;
    /// Reads a square map file of any size into the existing maps (and its matrix as the saved-map matrix);
    /// false when there are no maps to fill or the file is refused (reported).
    bool loadOSM(const std::string& path);
    const Yhmat3<float>& savedMapMatrix() const { return m_savedMapMatrix; }

    /// Groom space to map coordinates: texels of the maps in x, y, the light's window depth in z.
    const Yhmat3<float>& lightMatrix() const { return m_lightMatrix; }
    bool valid() const { return m_valid; }
    void invalidate() { m_valid = false; }
    const Yglo::TextureObject* surfaceDepthMap() const { return m_surfaceDepthMap.get(); }
    const YGLMavoOccupancySlabMap* occupancySlabMap() const { return m_osm.get(); }

private:
    Yhmat3<float> m_lightMatrix;
    Yhmat3<float> m_savedMapMatrix;
    std::uint64_t m_builtCounter = 0;
    bool m_valid = false;
    const YGLMavoLight* m_light = nullptr;
    YGLMavoFur* m_drawer = nullptr;
    std::shared_ptr<YGLMavoOccupancySlabMap> m_osm;
    // The map's callback, owned by the map; it draws this record's strands.
    YGLMavoOccupancySlabMap::RenderCallbackFn* m_callback = nullptr;
    std::shared_ptr<Yglo::TextureObject> m_surfaceDepthMap;
    std::shared_ptr<const Yglo::ShaderProgram> m_surfaceDepthProgram;
};
