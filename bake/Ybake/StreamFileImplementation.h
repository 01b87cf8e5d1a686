#pragma once
// The per-version layout objects of a bake stream file after its header.
#include <cstdint>

namespace Ybake {

class StreamFile;
class Scene;
class Frame;
class Take;

class StreamFileImplementation {
public:
    virtual ~StreamFileImplementation() = 0;
    virtual bool readBegin(StreamFile* sf, Scene* scene, Frame* staticFrame) = 0;
    virtual bool readBeginLite(StreamFile* sf, Scene* scene, Frame* staticFrame) = 0;
    virtual bool readFrame(Frame* frame, std::uint32_t frameIndex, const Take* take) = 0;
    virtual bool readEnd() = 0;
    virtual bool writeBegin(StreamFile* sf, const Scene* scene, const Frame* staticFrame) = 0;
    virtual bool writeFrame(const Frame* frame, std::uint32_t frameIndex, const Take* take) = 0;
    virtual bool writeEnd() = 0;
    virtual bool readFrameAtTime(Frame*, double) { return false; }
};

/// A new layout object for a format version; throws StreamFileDataException for an unknown version.
StreamFileImplementation* StreamFileImplementation_manufacture(std::uint32_t version);

}  // namespace Ybake
