/*
 * Puts a colour table into a 1-D texture, with the numbers that map a colour value onto its texel
 * centres, and shares tables by file path. The manager holds weak pointers, so the callers decide
 * how long a table lives, and a custom deleter takes a dying table's entry out of the cache. An
 * unusable file yields the identity table instead of an exception.
 */
#include "YGLMavoLut.h"

#include <ostream>
#include <stdexcept>

#include "YMavoMsg.h"
#include "YSingleton.h"
#include "YcspLut.h"

YGLMavoLut::YGLMavoLut() {
    const float texels[6] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    upload(texels, 2);
}

YGLMavoLut::YGLMavoLut(const std::string& path) {
    Ycsplut::FileIn file(path.c_str());
    if (file.is3D) throw std::runtime_error("3D luts unsupported");
    const size_t n = file.table.size() / 3;
    if (n == 0) throw std::runtime_error("no lut data");
    const Ycsplut::PreLutChannel* channels[3] = {&file.red, &file.green, &file.blue};
    for (int c = 0; c < 3; ++c) {
        const auto& points = channels[c]->points;
        if (points.size() < 2) continue;
        // Only the ends matter: they land on the centres of the first and last texels.
        const float first = points.front().first, last = points.back().first;
        if (!(last > first)) throw std::runtime_error("lut pre-lut inputs do not ascend");
        // Adding the bias and then multiplying by the scale takes first to 0 and last to 1: for
        // inputs from 0.5 to 2.5 the bias is -0.5 and the scale 0.5.
        m_bias[size_t(c)] = -first;
        m_scale[size_t(c)] = 1.0f / (last - first);
    }
    upload(file.table.data(), int(n));
}

void YGLMavoLut::upload(const float* rgb, int count) {
    // Two entries give bias 0.25 and scale 0.5, so 0 and 1 land on 0.25 and 0.75, the texel
    // centres.
    m_texelBias = 1.0f / float(2 * count);
    m_texelScale = float(2 * count - 2) / float(2 * count);
    Yglo::Binder<Yglo::TextureObject> binder;
    binder = m_texture;
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB16F, count, 0, GL_RGB, GL_FLOAT, rgb);
    // The default filter wants mipmaps; with level 0 alone the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

void YGLMavoLutManager::CacheCleanupDeleter::operator()(YGLMavoLut* lut) const {
    if (registered && cache && entry != cache->end()) cache->erase(entry);
    delete lut;
}

YGLMavoLutManager& YGLMavoLutManager::instance() {
    return singleton_default<YGLMavoLutManager>::instance();
}

YGLMavoLutManager::~YGLMavoLutManager() {
    // Tables may outlive the manager: clearing the flag keeps their deleters off the map that dies
    // here.
    for (auto& [path, weak] : m_cache)
        if (auto alive = weak.lock())
            if (auto* deleter = std::get_deleter<CacheCleanupDeleter>(alive)) deleter->registered = false;
    m_identity.reset();
}

std::shared_ptr<YGLMavoLut> YGLMavoLutManager::identity() {
    if (auto alive = m_identity.lock()) return alive;
    auto lut = std::make_shared<YGLMavoLut>();
    m_identity = lut;
    return lut;
}

std::shared_ptr<YGLMavoLut> YGLMavoLutManager::get(const std::string& path) {
    if (path.empty()) return identity();
    auto found = m_cache.find(path);
    if (found != m_cache.end())
        if (auto alive = found->second.lock()) return alive;
    try {
        // The entry starts as end(), so a throw before the insertion completes frees the table
        // without erasing anything.
        std::shared_ptr<YGLMavoLut> lut(new YGLMavoLut(path),
                                        CacheCleanupDeleter{&m_cache, m_cache.end(), true});
        auto entry = m_cache.insert_or_assign(path, lut).first;
        std::get_deleter<CacheCleanupDeleter>(lut)->entry = entry;
        return lut;
    } catch (const std::exception& e) {
        yMavoMsg << yMavoError << "Failed to read lut file \"" << path << "\" : " << e.what() << std::endl;
        return identity();
    }
}
