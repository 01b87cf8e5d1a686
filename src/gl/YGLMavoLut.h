#pragma once
// A colour look-up table for the hair shader: a 1-D texture and the per-channel scale and bias that put a
// colour value onto it. The manager shares one table per file path among all grooms.
#include <array>
#include <map>
#include <memory>
#include <string>

#include "YgloObjects.h"

class YGLMavoLut {
public:
    /// The identity table: two texels, black and white.
    YGLMavoLut();
    /// The 1-D table of a CSP file; throws std::runtime_error for a 3-D file or a file without entries, and
    /// passes the reader's format errors through.
    explicit YGLMavoLut(const std::string& path);
    YGLMavoLut(const YGLMavoLut&) = delete;
    YGLMavoLut& operator=(const YGLMavoLut&) = delete;

    const std::array<float, 3>& scale() const { return m_scale; }
    const std::array<float, 3>& bias() const { return m_bias; }
    float texelScale() const { return m_texelScale; }
    float texelBias() const { return m_texelBias; }
    const Yglo::TextureObject& texture() const { return m_texture; }

private:
    void upload(const float* rgb, int count);

    std::array<float, 3> m_scale{1.0f, 1.0f, 1.0f};
    std::array<float, 3> m_bias{0.0f, 0.0f, 0.0f};
    float m_texelScale = 0.5f;
    float m_texelBias = 0.25f;
    Yglo::TextureObject m_texture{GL_TEXTURE_1D};
};

class YGLMavoLutManager {
public:
    using Cache = std::map<std::string, std::weak_ptr<YGLMavoLut>>;

    /// Erases its table's cache entry before the table dies, unless the manager has gone first.
    struct CacheCleanupDeleter {
        Cache* cache = nullptr;
        Cache::iterator entry{};
        bool registered = false;
        void operator()(YGLMavoLut* lut) const;
    };

    static YGLMavoLutManager& instance();
    YGLMavoLutManager() = default;
    ~YGLMavoLutManager();
    YGLMavoLutManager(const YGLMavoLutManager&) = delete;
    YGLMavoLutManager& operator=(const YGLMavoLutManager&) = delete;

    /// The shared table of `path`; the identity table for an empty path or a file that cannot be used (the
    /// failure is reported on the error stream, and the file is tried again on the next call).
    std::shared_ptr<YGLMavoLut> get(const std::string& path);
    size_t cachedCount() const { return m_cache.size(); }

private:
    std::shared_ptr<YGLMavoLut> identity();

    Cache m_cache;
    std::weak_ptr<YGLMavoLut> m_identity;
};
