/*
 * Implements the Bake stream layouts above 1_0, adding bounding boxes, streams read while still
 * being written, codec-encoded frame records, scene globals and a light opening. Writing reserves
 * room for boxes and offsets first, appends frame records, then goes back to fill the reserved
 * places, either at writeEnd or after each frame in continuous mode. Reading follows the same
 * field order, and in continuous mode rereads registered blocks before it looks up a frame. The
 * two sides share no field list, so a change to one write method needs the same change in its read
 * method. StreamFileImplementation_manufacture picks the class for a version number.
 */
#include "StreamFileImplementation_1_1.h"

#include <algorithm>

#include "StreamFileImplementation_USD.h"
#include "Ybake/YbakeDiag.h"

namespace Ybake {

// Emptying m_takeBounds and m_takeBoxesReserved matters for reuse: writeTakeDescriptor fills them
// with emplace, which keeps an existing entry, so a take id left from an earlier file would keep
// its old positions. The -1 values mean that no block has been booked.
void StreamFileImplementation_1_1::clear() {
    StreamFileImplementation_1_0::clear();
    m_sceneBoxArray = m_staticTakeBox = m_staticFrameBoxes = -1;
    m_takeBounds.clear();
    m_takeBoxesReserved.clear();
    m_sceneBoxesReserved = 0;
}

// The write hook and the read hook must handle the same block at the same point, because
// readSceneBounds reads from the current position without seeking first.
void StreamFileImplementation_1_1::writeAfterTakes() { writeSceneBounds(); }
void StreamFileImplementation_1_1::readAfterTakes() { readSceneBounds(); }
// Keeps a plain pointer and takes no ownership, so the stream must outlive its use here. While it
// is null, readContinuous rereads through m_data.
void StreamFileImplementation_1_1::attachReread(StreamFile* sf) { m_reread.stream = sf; }

// Also false while no stream is set, so callers need no null check of their own.
bool StreamFileImplementation_1_1::continuous() const { return m_data && m_data->isContinuous(); }

// Boxes are rewritten while the recorded positions still exist; clear() discards them, so it has
// to come last.
bool StreamFileImplementation_1_1::writeEnd() {
    YBAKE_FILE_CONTEXT(m_data);
    if (!m_data || !m_data->fd().valid()) throw StreamFileIOException(__FILE__, __LINE__, "File not open");
    writeAnimBBox();
    writeFinalise();
    clear();
    return true;
}

void StreamFileImplementation_1_1::writeFinalise() { finaliseOffsets(); }

// In continuous mode the boxes and offsets are brought up to date after each frame, so a
// concurrent reader can find the new record without waiting for writeEnd.
bool StreamFileImplementation_1_1::writeFrame(const Frame* frame, std::uint32_t frameIndex, const Take* take) {
    YBAKE_FRAME_CONTEXT(m_data, frameIndex, take);
    const bool ok = StreamFileImplementation_1_0::writeFrame(frame, frameIndex, take);
    if (continuous()) writeContinuous();
    return ok;
}

// The reread comes before the seek because it refreshes the take's frameOffsets and boxes in
// memory. A frame reported as missing gives false instead of an exception, and the readFrame
// methods pass that on with the frame left unread.
bool StreamFileImplementation_1_1::prepareFrameRead(std::uint32_t frameIndex, const Take* take) {
    if (continuous()) readContinuous();
    bool missing = false;
    seekToFrame(frameIndex, take, true, missing);
    return !missing;
}

bool StreamFileImplementation_1_1::readFrame(Frame* frame, std::uint32_t frameIndex, const Take* take) {
    YBAKE_FRAME_CONTEXT(m_data, frameIndex, take);
    if (!prepareFrameRead(frameIndex, take)) return false;
    return readFrameRecord_1_0(frame);
}

// ---- take descriptors with bounds ----

StreamFileImplementation_1_1::Offset_Type StreamFileImplementation_1_1::writeTakeDescriptor(const Take* take,
                                                                                            OffsetArray& frames) {
    // Field order on disk: id, type, start, end, step, take box, frame count, two offsets, then
    // the frame boxes and the frame table. With f = 3 and 24 bytes a box, the boxes take 72 bytes
    // and the table of three 8-byte offsets follows directly.
    const Offset_Type d = position();
    write(static_cast<std::uint32_t>(take->id));
    write(static_cast<std::uint32_t>(take->type));
    writeMayaTime(take->start);
    writeMayaTime(take->end);
    writeMayaTime(take->step);
    // Position of the take box, kept so that rewriteTakeBounds can overwrite it once the frames
    // are known.
    const Offset_Type p = position();
    write(take->box);
    const std::uint32_t f = take->frameCount;
    write(f);
    const Offset_Type boxesAt = writeOffset();
    const Offset_Type tableAt = writeOffset();
    setOffsetTarget(boxesAt, position());
    for (std::uint32_t i = 0; i < f; ++i) write(take->frameBoxes.at(i));
    // With writing disabled nothing reaches the file and positions mean nothing, so none are
    // recorded. A static take has its own two fields; other takes are keyed by id, with the number
    // of boxes reserved for them.
    if (m_writeEnable) {
        const Offset_Type q = getOffsetTarget(boxesAt);
        if (take->type == Take::Static) {
            m_staticTakeBox = p;
            m_staticFrameBoxes = q;
        } else {
            m_takeBounds.emplace(take->id, TakeBBoxOffset{p, q});
            m_takeBoxesReserved.emplace(take->id, f);
        }
    }
    setOffsetTarget(tableAt, position());
    // Each entry is the placeholder of one frame's slot, not the frame's position. The slot gets
    // its target when that frame is written.
    frames.assign(f, 0);
    for (std::uint32_t i = 0; i < f; ++i) frames[i] = writeOffset();
    return d;
}

// The result tells the caller that this layout stores a take box, where the 1_0 version returns
// false and reads nothing. The box lies before the frame count, so it must be read first.
bool StreamFileImplementation_1_1::readTakeBoxField(Ybbox3<float>& box) {
    read(box);
    return true;
}

// Reads each block again and registers its address for later rereads. The registrations point into
// the take's own box and vectors, so the take must stay alive and the vectors must not be resized
// afterwards. The stream is left after the last block read; the position is not restored here.
void StreamFileImplementation_1_1::registerTakeReread(Take* take, Offset_Type boxAt, Offset_Type frameBoxesAt,
                                                      Offset_Type framesAt) {
    if (!continuous()) return;
    // The take box as stored, not widened: the writer keeps it current.
    if (boxAt >= 0) {
        m_data->seek(boxAt, 0);
        m_data->dropReadCache();
        rereadBlock(&take->box, sizeof(take->box));
    }
    // An empty vector has no bytes to refresh, so its offset is not used at all.
    if (!take->frameBoxes.empty()) {
        m_data->seek(frameBoxesAt, 0);
        rereadBlock(take->frameBoxes.data(), take->frameBoxes.size() * sizeof(take->frameBoxes[0]));
    }
    if (!take->frameOffsets.empty()) {
        m_data->seek(framesAt, 0);
        rereadBlock(take->frameOffsets.data(), take->frameOffsets.size() * sizeof(std::int64_t));
    }
}

// Fills dst now and remembers it under its file position, so readContinuous can fill it again. dst
// is stored as a raw pointer and must stay valid as long as the registration. A second call at the
// same position replaces the first registration.
void StreamFileImplementation_1_1::rereadBlock(void* dst, std::size_t bytes) {
    // Taken before the read, which moves the position past the block.
    const Offset_Type p = m_data->tell();
    if (m_data->read(dst, bytes) != static_cast<std::int64_t>(bytes))
        throw StreamFileIOException(__FILE__, __LINE__, "Error reading placeholder @%ld[%ld] into %p",
                                    static_cast<long>(p), static_cast<long>(bytes), dst);
    m_reread.registrations[p] = FileReread::ReReadData{dst, bytes};
}

// ---- bounds ----

bool StreamFileImplementation_1_1::writeSceneBounds() {
    // The block starts with an empty scene box, followed by the frame count, an offset and that
    // many empty boxes. Real values arrive later through rewriteSceneBounds. The count is fixed
    // here, so the takes must already be in the scene with their frame ranges.
    const Offset_Type b = position();
    Ybbox3<float> empty;
    empty.setempty();
    write(empty);
    const std::uint32_t n = m_writeScene->getTakes().getBBoxFrameCount();
    write(n);
    m_sceneBoxArray = writeOffset();
    setOffsetTarget(m_sceneBoxArray, position());
    for (std::uint32_t i = 0; i < n; ++i) write(empty);
    // The reserved count caps later rewrites, so it is recorded only when the boxes are really
    // written.
    if (m_writeEnable) m_sceneBoxesReserved = n;
    setOffsetTarget(m_toc[5], b);
    return true;
}

bool StreamFileImplementation_1_1::readSceneBounds() {
    Takes& takes = m_readScene->getTakes();
    // A continuous reader registers the box as well as reading it, because the writer overwrites
    // it as frames are added.
    if (continuous()) {
        rereadBlock(&takes.box, sizeof(takes.box));
    } else {
        read(takes.box);
    }
    std::uint32_t n = 0;
    read(n);
    // Checks the 8-byte offset and 24 bytes for each box before the vector is sized: n = 10 needs
    // 248 bytes. The 64-bit constants keep a huge n from wrapping around to a small sum.
    requireBytes(8ull + 24ull * n, "SceneBBox array");
    // When reading, this field holds the array's position itself; when writing, it holds the
    // placeholder whose target is that position.
    m_sceneBoxArray = readOffset();
    requireAt(m_sceneBoxArray, "SceneBBox array start");
    Ybbox3<float> empty;
    empty.setempty();
    // The vector gets its final size before it is registered, since rereadBlock keeps the address
    // of its data.
    takes.frameBoxes.assign(n, empty);
    if (continuous()) {
        if (n) rereadBlock(takes.frameBoxes.data(), n * sizeof(takes.frameBoxes[0]));
    } else {
        read(takes.frameBoxes.data(), n);
    }
    return true;
}

// Overwrites the scene box and the frame boxes but leaves the stored count alone, so readers
// always see the reserved number. The stream ends up inside the bounds block, and a caller that
// goes on appending must seek back, as writeContinuous does.
bool StreamFileImplementation_1_1::rewriteSceneBounds() {
    seekToTarget(getOffsetTarget(m_toc[5]));
    write(m_writeScene->getBBox());
    seekToTarget(getOffsetTarget(m_sceneBoxArray));
    // Never past the array reserved when the block was written: the blocks after it stay intact.
    const auto& boxes = m_writeScene->getTakes().frameBoxes;
    const std::size_t n = std::min<std::size_t>(boxes.size(), m_sceneBoxesReserved);
    write(boxes.data(), n);
    return true;
}

// Overwrites the boxes of one take at the positions recorded by writeTakeDescriptor, so that
// method must have run for the take with writing enabled. An unrecorded id throws.
bool StreamFileImplementation_1_1::rewriteTakeBounds(const Take* take) {
    Offset_Type boxAt, framesAt;
    std::uint32_t reserved;
    if (take->type == Take::Static) {
        boxAt = m_staticTakeBox;
        framesAt = m_staticFrameBoxes;
        reserved = 1;
    } else {
        const auto it = m_takeBounds.find(take->id);
        if (it == m_takeBounds.end())
            throw StreamFileDataException(__FILE__, __LINE__,
                                          "Internal data corruption - missing AnimTakeFrameBBoxOffset for Take %d",
                                          static_cast<int>(take->id));
        boxAt = it->second.box;
        framesAt = it->second.frameBoxes;
        reserved = m_takeBoxesReserved[take->id];
    }
    seekToTarget(boxAt);
    write(take->box);
    seekToTarget(framesAt);
    // Capped at the room reserved in the file: if 10 boxes were reserved and the take now has 12
    // frames, only the first 10 are written and the frame table behind them stays whole.
    const std::uint32_t n = std::min<std::uint32_t>(take->frameCount, reserved);
    for (std::uint32_t i = 0; i < n; ++i) write(take->frameBoxes.at(i));
    return true;
}

// Depends on the scene passed to writeBegin still being alive, as the current boxes are taken from
// it on each call.
bool StreamFileImplementation_1_1::writeAnimBBox() {
    for (const auto& kv : m_writeScene->getTakes()) rewriteTakeBounds(kv.second.get());
    rewriteSceneBounds();
    return true;
}

// Publishes what has been written so far. The rewrites move the stream back into earlier blocks,
// so the append position is saved first and restored at the end; otherwise the next frame would
// overwrite them.
void StreamFileImplementation_1_1::writeContinuous() {
    if (!m_data || !m_data->fd().valid()) throw StreamFileIOException(__FILE__, __LINE__, "File not open");
    const Offset_Type p = position();
    // The record is complete in the file before any bound or offset names it.
    if (m_data->flushWrite() < 0) throw StreamFileIOException(__FILE__, __LINE__, "Unable to flush frame data");
    writeAnimBBox();
    writeFinalise();
    if (m_data->seek(p, 0) < 0)
        throw StreamFileIOException(__FILE__, __LINE__, "Failed to seek to target (%ld)", static_cast<long>(p));
}

// Refreshes the registered memory blocks from the file and leaves m_data where it was. If the seek
// to a block fails, that block is skipped and its memory keeps the earlier values.
void StreamFileImplementation_1_1::readContinuous() {
    if (!m_data || !m_data->fd().valid()) throw StreamFileIOException(__FILE__, __LINE__, "File not open");
    const Offset_Type p = position();
    StreamFile* s = m_reread.stream ? m_reread.stream : m_data;
    // Read-ahead bytes may predate the writer's rewrite.
    s->dropReadCache();
    for (const auto& e : m_reread.registrations) {
        if (s->seek(e.first, 0) != e.first) continue;
        s->read(e.second.destination, e.second.bytes);
    }
    // The loop may have left read-ahead bytes of its own, so the cache is dropped again before
    // frame data is read.
    s->dropReadCache();
    if (m_data->seek(p, 0) < 0)
        throw StreamFileIOException(__FILE__, __LINE__, "Failed to seek to target (%ld)", static_cast<long>(p));
}

// ---- 1_2: codec frame records ----

bool StreamFileImplementation_1_2::writeFrame(const Frame* frame, std::uint32_t frameIndex, const Take* take) {
    YBAKE_FRAME_CONTEXT(m_data, frameIndex, take);
    return writeCodecFrame(frame, frameIndex, take, false);
}

bool StreamFileImplementation_1_2::readFrame(Frame* frame, std::uint32_t frameIndex, const Take* take) {
    YBAKE_FRAME_CONTEXT(m_data, frameIndex, take);
    return readCodecFrame(frame, frameIndex, take, false);
}

// Record order: data offset, packed table offset if packed, variable table offset, encoded size,
// packed count if packed, variable count, raw size, codec id, then the tables and the encoded
// data. readCodecFrame expects exactly this order.
bool StreamFileImplementation_1_2::writeCodecFrame(const Frame* frame, std::uint32_t frameIndex, const Take* take,
                                                   bool packed) {
    const Offset_Type start = position();
    const Offset_Type slot = frameSlot(take, frameIndex);
    const std::uint32_t codecID = m_data->getFrameCodecID();
    m_data->setFrameCodecID(codecID, FrameCodec::Encode);
    FrameCodec* codec = m_data->getFrameCodec();
    if (!codec) throw StreamFileIOException(__FILE__, __LINE__, "Invalid FrameCodec - unable to write Frame");
    const std::string name = FrameCodecFactoryManager::getCodecIDString(codecID);
    const Offset_Type dataAt = writeOffset();
    const Offset_Type packedAt = packed ? writeOffset() : -1;
    const Offset_Type tableAt = writeOffset();
    // The encoded size is known only after encoding, so a zero holds its place.
    const Offset_Type sizeField = position();
    write(std::uint32_t(0));
    const auto& packs = m_writeScene->variablePackedAttrs();
    if (packed) write(static_cast<std::uint32_t>(packs.size()));
    const std::uint32_t raw = frame->getFrameSize();
    write(static_cast<std::uint32_t>(m_writeScene->variableAttrs().size()));
    write(raw);
    write(codecID);
    if (packed && !packs.empty()) {
        setOffsetTarget(packedAt, position());
        for (const PackedAttr* p : packs) {
            write(p->getID());
            write(frame->getVariableAttrSize(p));
            write(frame->getVariableAttrOffset(p));
        }
    }
    writeVariableTable(frame, tableAt);
    // A frame with no raw bytes skips the codec. The stored size stays zero, which tells the
    // reader that no data follows the tables.
    if (raw) {
        const Offset_Type s = position();
        if (!codec->encode(*frame, *m_writeScene, *m_data))
            throw StreamFileIOException(__FILE__, __LINE__, "FrameCodec(%s) failed to encode %u bytes into frame size %lu",
                                        name.c_str(), raw, static_cast<unsigned long>(frame->getBufferSize()));
        const Offset_Type e = position();
        if (e < s)
            throw StreamFileIOException(__FILE__, __LINE__, "FrameCodec(%s) wrote frame end (%lu) before start (%lu)",
                                        name.c_str(), static_cast<unsigned long>(e), static_cast<unsigned long>(s));
        const std::uint64_t n = static_cast<std::uint64_t>(e - s);
        // The size field has 32 bits, so a longer result is refused instead of being cut off.
        if (n > 0xFFFFFFFFull)
            throw StreamFileIOException(__FILE__, __LINE__,
                                        "FrameCodec(%s) wrote larger frame (%lu) than Bake file format can support",
                                        name.c_str(), static_cast<unsigned long>(n));
        // If encoding ran from 1000 to 1400, n is 400: that is written into the size field, and
        // the stream returns to 1400 so the next record starts behind the data.
        if (n) {
            setOffsetTarget(dataAt, s);
            seekToTarget(sizeField);
            write(static_cast<std::uint32_t>(n));
            seekToTarget(e);
        }
    }
    // The frame's slot is pointed at the record only after everything in it has succeeded. An
    // exception above leaves the slot without this target.
    setOffsetTarget(slot, start);
    if (continuous()) writeContinuous();
    return true;
}

// Reads the fixed fields, checks the sizes they claim, places the variable-size attributes in the
// frame, and only then decodes, because the codec writes into a frame that must already have its
// final layout.
bool StreamFileImplementation_1_2::readCodecFrame(Frame* frame, std::uint32_t frameIndex, const Take* take,
                                                  bool packed) {
    if (!prepareFrameRead(frameIndex, take)) return false;
    const Offset_Type dataAt = readOffset();
    const Offset_Type packedAt = packed ? readOffset() : -1;
    const Offset_Type tableAt = readOffset();
    std::uint32_t encoded = 0, packedCount = 0, count = 0, raw = 0, codecID = 0;
    read(encoded);
    if (packed) read(packedCount);
    read(count);
    read(raw);
    read(codecID);
    // Each table entry takes 12 bytes for id, count and offset. With 5 variable and 2 packed
    // entries and 400 encoded bytes, 484 bytes must remain. The counts are added in 64 bits so
    // that the sum cannot wrap.
    requireBytes(12ull * (count + static_cast<std::uint64_t>(packedCount)) + encoded, "frame record");
    // How far a codec can expand its bytes (zlib about 1032 times, blosc about 256 times) bounds the raw
    // size a record may claim; without encoded data the raw size is never read.
    const std::uint64_t rawLimit =
        encoded == 0 ? raw
                     : std::min<std::uint64_t>(raw, codecID == FrameCodecFactoryManager::NoneID || codecID == 0
                                                        ? encoded
                                                        : 1100ull * encoded + 4096);
    // Both counts must match the scene before either table is read, since the tables hold one
    // entry for each variable-size attribute of the scene.
    if (packed) {
        if (count != m_readScene->variableAttrs().size())
            throw StreamFileDataException(__FILE__, __LINE__,
                                          "Variable-sized attribute count mismatch (read %lu, expected %lu)",
                                          static_cast<unsigned long>(count),
                                          static_cast<unsigned long>(m_readScene->variableAttrs().size()));
        if (packedCount != m_readScene->variablePackedAttrs().size())
            throw StreamFileDataException(__FILE__, __LINE__,
                                          "Variable-sized packed attribute count mismatch (read %lu, expected %lu)",
                                          static_cast<unsigned long>(packedCount),
                                          static_cast<unsigned long>(m_readScene->variablePackedAttrs().size()));
    }
    // For 100 encoded bytes a compressing codec may claim at most 1100 * 100 + 4096 = 114096 raw
    // bytes, while unencoded data may claim only 100. With no encoded data the limit equals raw
    // and this test passes.
    if (raw > rawLimit)
        throw StreamFileDataException(__FILE__, __LINE__, "Frame data size mismatch (read %d, expected at most %lu)",
                                      static_cast<int>(raw), static_cast<unsigned long>(rawLimit));
    // Placements must fit in the raw size when there is data. Without data the raw size bounds
    // nothing, so only the 32-bit range applies.
    const std::uint64_t limit = encoded == 0 ? 0xFFFFFFFFull : raw;
    beginVariableTables(frame, count, limit);
    // The packed table lies before the variable table in the file, so it is read between the two
    // steps.
    if (packed && packedCount) readPlacements(frame, packedCount, packedAt, limit, true);
    readVariableEntries(frame, count, tableAt, limit);
    // Success with no data: the frame has its layout, but the codec is not run.
    if (encoded == 0) return true;
    // The layout built from the tables must come to the size the writer recorded, or the decoded
    // bytes would not match the attribute offsets.
    if (raw != frame->getFrameSize())
        throw StreamFileDataException(__FILE__, __LINE__, "Frame data size mismatch (read %d, expected %d)",
                                      static_cast<int>(raw), static_cast<int>(frame->getFrameSize()));
    if (!ensureOffset(dataAt))
        throw StreamFileOffsetException(__FILE__, __LINE__, "File offset mismatch for frame data (got %ld, expected %ld)",
                                        static_cast<long>(position()), static_cast<long>(dataAt));
    // The codec comes from the id in the record, not from the stream's current setting, so records
    // in one file may use different codecs.
    m_data->setFrameCodecID(codecID, FrameCodec::Decode);
    FrameCodec* codec = m_data->getFrameCodec();
    if (!codec) throw StreamFileIOException(__FILE__, __LINE__, "Invalid FrameCodec - unable to read Frame");
    const std::string name = FrameCodecFactoryManager::getCodecIDString(codecID);
    if (!codec->decode(*m_data, encoded, *m_readScene, *frame))
        throw StreamFileIOException(__FILE__, __LINE__, "FrameCodec(%s) failed to decode %u bytes in frame size %lu",
                                    name.c_str(), encoded, static_cast<unsigned long>(frame->getBufferSize()));
    const Offset_Type e = position();
    if (e < dataAt)
        throw StreamFileIOException(__FILE__, __LINE__, "FrameCodec(%s) read frame end (%lu) before start (%lu)",
                                    name.c_str(), static_cast<unsigned long>(e), static_cast<unsigned long>(dataAt));
    // The codec must consume exactly the stored number of bytes; reading too few is an error just
    // as reading too many is.
    if (static_cast<std::uint64_t>(e - dataAt) != encoded)
        throw StreamFileIOException(__FILE__, __LINE__, "FrameCodec(%s) read different size frame (%lu) than expected (%u)",
                                    name.c_str(), static_cast<unsigned long>(e - dataAt), encoded);
    return true;
}

// ---- 1_3 ----

bool StreamFileImplementation_1_3::writeTOC() {
    // The extra offset goes ahead of the 1_0 table, and readTOC takes it from the same place.
    // While writing, m_sceneGlobals is a placeholder; while reading, it is the stored position.
    m_sceneGlobals = writeOffset();
    return StreamFileImplementation_1_0::writeTOC();
}

bool StreamFileImplementation_1_3::readTOC() {
    m_sceneGlobals = readOffset();
    return StreamFileImplementation_1_0::readTOC();
}

bool StreamFileImplementation_1_3::writeScene() {
    const Offset_Type s = position();
    write(m_writeScene->subFrameStart);
    write(m_writeScene->subFrameEnd);
    write(m_writeScene->subFrameCount);
    setOffsetTarget(m_sceneGlobals, s);
    return true;
}

bool StreamFileImplementation_1_3::readScene() {
    // The globals are read in sequence and not sought, so this confirms that the string tables
    // before them ended where expected.
    requireAt(m_sceneGlobals, "Scene globals");
    read(m_readScene->subFrameStart);
    read(m_readScene->subFrameEnd);
    read(m_readScene->subFrameCount);
    return true;
}

bool StreamFileImplementation_1_3::writeBegin(StreamFile* sf, const Scene* scene, const Frame* staticFrame) {
    YBAKE_FILE_CONTEXT(sf);
    startWrite(sf, scene);
    const std::uint32_t tool = scene->toolVersion;
    if (sf->write(&tool, 4) != 4)
        throw StreamFileIOException(__FILE__, __LINE__, "Failed to write data - %ld bytes @%ld (%s)", 4L,
                                    static_cast<long>(sf->tell()), typeid(std::uint32_t).name());
    // The string tables come before the hierarchy so that a reader can resolve the indices in its
    // descriptors at once. writeStringTables therefore makes a dry pass over the hierarchy to
    // collect the strings first.
    writeTOC();
    writeSceneBounds();
    writeStringTables();
    writeScene();
    writeHierarchy();
    writeTakeDescriptors();
    writeUserTags();
    writeStaticTake(staticFrame);
    // Lets a reader open the file before the first frame has been written.
    if (continuous()) writeContinuous();
    return true;
}

// The part shared by the full and the light opening. Each step starts where the previous one
// stopped, so the calls must keep the order used in writeBegin.
void StreamFileImplementation_1_3::readPrologue(StreamFile* sf, Scene* scene) {
    startRead(sf, scene);
    read(scene->toolVersion);
    readTOC();
    readSceneBounds();
    readStrings(m_values, m_toc[0]);
    readStrings(m_names, m_toc[1]);
    readScene();
}

bool StreamFileImplementation_1_3::readBegin(StreamFile* sf, Scene* scene, Frame* staticFrame) {
    YBAKE_FILE_CONTEXT(sf);
    readPrologue(sf, scene);
    // The hierarchy comes before the static take because the frame can only be laid out for
    // attributes the scene already has.
    readDescription(scene);
    readTakeDescriptors();
    readUserTags();
    readStaticTake(staticFrame);
    return true;
}

// ---- 1_5 ----

bool StreamFileImplementation_1_5::readBeginLite(StreamFile* sf, Scene* scene, Frame*) {
    YBAKE_FILE_CONTEXT(sf);
    readPrologue(sf, scene);
    if (m_data->seek(m_toc[3], 0) < 0)
        throw StreamFileIOException(__FILE__, __LINE__, "Failed to seek to target (%ld)", static_cast<long>(m_toc[3]));
    readTakeDescriptors();
    readUserTags();
    return true;
}

CompoundAttr* StreamFileImplementation_1_5::createCompoundOfKind(std::uint32_t kind, AttrParent* parent,
                                                                 const std::string& longName,
                                                                 const std::string& shortName, std::uint32_t flags) {
    // Basis curves are stored with the ordinary compound kind, so only the name tells them apart.
    // Both tests must hold; anything else goes to the 1_4 handling.
    if (kind == Attr::Compound && longName == BasisCurvesAttr::Name) return BasisCurvesAttr::create(parent, flags, nullptr);
    return StreamFileImplementation_1_4::createCompoundOfKind(kind, parent, longName, shortName, flags);
}

bool StreamFileImplementation_1_5::writeFrame(const Frame* frame, std::uint32_t frameIndex, const Take* take) {
    YBAKE_FRAME_CONTEXT(m_data, frameIndex, take);
    // The last argument adds the packed offset, count and table to the record. readFrame must pass
    // the same value, or the fields after the first offset would be misread.
    return writeCodecFrame(frame, frameIndex, take, true);
}

bool StreamFileImplementation_1_5::readFrame(Frame* frame, std::uint32_t frameIndex, const Take* take) {
    YBAKE_FRAME_CONTEXT(m_data, frameIndex, take);
    return readCodecFrame(frame, frameIndex, take, true);
}

// ---- dispatch by version ----

StreamFileImplementation* StreamFileImplementation_manufacture(std::uint32_t version) {
    switch (version) {
    case kFormat_1_0: return new StreamFileImplementation_1_0();
    case kFormat_1_1: return new StreamFileImplementation_1_1();
    case kFormat_1_2:
    case kFormat_1_2b: return new StreamFileImplementation_1_2();
    case kFormat_1_3: return new StreamFileImplementation_1_3();
    case kFormat_1_4: return new StreamFileImplementation_1_4();
    case kFormat_1_5: return new StreamFileImplementation_1_5();
    case kFormat_USD: return new StreamFileImplementation_USD();
    default:
        throw StreamFileDataException(
            __FILE__, __LINE__, "Unrecognised Bake format version (%s) -- cannot Manufacture StreamFileImplementation",
            getVersionString(version).c_str());
    }
}

}  // namespace Ybake
