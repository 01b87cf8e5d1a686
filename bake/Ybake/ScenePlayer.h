/*
 * Holds borrowed pointers to a scene and a stream file and plays their stored frames into a frame
 * of its own; a derived player keeps the scene and the stream file as members. Passing a new
 * stream file runs checkFrames at once, while a new scene is only stored, so the scene has to be
 * set first. The static frame pointer falls back to an internal frame and so stays usable without
 * a caller's frame.
 */
#pragma once
// Scene players: attribute values at any time from the stored frames of a bake file.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Scene.h"
#include "StreamFile.h"

namespace Ybake {

class ScenePlayer {
public:
    class MultiFrame {
    public:
        void resize(std::size_t n);
        std::size_t size() const { return m_frames.size(); }
        bool empty() const { return m_frames.empty(); }
        Frame& operator[](std::size_t i) { return *m_frames[i]; }

    private:
        // Held by pointer, so a reference handed out by operator[] stays good when the vector
        // reallocates.
        std::vector<std::unique_ptr<Frame>> m_frames;
    };

    ScenePlayer() = default;
    ScenePlayer(Scene* scene, StreamFile* sf) : m_scene(scene), m_stream(sf) { checkFrames(); }
    virtual ~ScenePlayer() = default;
    ScenePlayer(const ScenePlayer&) = delete;
    ScenePlayer& operator=(const ScenePlayer&) = delete;

    void setScene(Scene* s) { m_scene = s; }
    Scene* getScene() { return m_scene; }
    const Scene* getScene() const { return m_scene; }
    void setReadData(StreamFile* sf) {
        m_stream = sf;
        checkFrames();
    }
    StreamFile* getReadData() { return m_stream; }
    const StreamFile* getReadData() const { return m_stream; }
    // Null selects the player's own frame, which keeps m_staticFrame non-null; a caller's frame is
    // borrowed and must outlive its use here.
    void setStaticFrame(Frame* f) { m_staticFrame = f ? f : &m_ownStatic; }
    Frame* getStaticFrame() { return m_staticFrame; }
    const Frame& getPlayFrame() const { return m_play; }

    void checkFrames();
    void checkDataSize() { checkFrames(); }
    void clear();
    bool playTime(const MayaTime& t);
    bool playTimeValid() const { return m_valid; }
    bool interpolateFrame(Frame* frame, const MayaTime& t, std::uint32_t takeId);
    bool interpolateFrameLinear(Frame* frame, const MayaTime& t, const Take& take);
    bool interpolateFrameCatmullRom(Frame* frame, const MayaTime& t, const Take& take);
    bool interpolateFrameLinearBetweenTakes(Frame* frame, const MayaTime& t, const Take& before, const Take& after);
    void getVectorAttrBounds(const TypedDataAttr<Yvec3<float>>* attr, const Yhmat3<float>* transform,
                             Yvec3<float>& min, Yvec3<float>& max) const;
    std::uint32_t getDataSize(const MayaTime& from, const MayaTime& to);

    std::uint32_t interpolationMode = 0;  ///< 1 Catmull-Rom, anything else linear
    bool takeBlending = true;

private:
    Scene* m_scene = nullptr;
    StreamFile* m_stream = nullptr;
    Frame m_ownStatic, m_play, m_base, m_blend;
    // Points into this object by default, so a memberwise copy would refer to the source's frame;
    // the deleted copy operations rule that out.
    Frame* m_staticFrame = &m_ownStatic;
    MultiFrame m_multi;
    MayaTime m_lastTime{0, MayaTime::Invalid};
    std::uint32_t m_lastMode = 0;
    bool m_lastBlending = true;
    std::map<std::uint32_t, float> m_lastWeights;
    bool m_valid = false;
};

/// A player that owns its scene and stream file and opens a file by name.
class SceneFilePlayer : public ScenePlayer {
public:
    SceneFilePlayer();
    explicit SceneFilePlayer(const std::string& path);
    ~SceneFilePlayer() override;
    void open(const std::string& path);
    void close() { checkCloseReadFile(); }
    void checkOpenReadFile(const std::string& path);
    void checkCloseReadFile();

private:
    // Both members are built after the ScenePlayer base and destroyed before it, so the base
    // constructor and destructor must not reach them through its pointers.
    Scene m_ownScene;
    StreamFile m_ownStream;
};

}  // namespace Ybake
