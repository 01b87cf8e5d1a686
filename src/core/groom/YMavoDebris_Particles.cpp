// Debris instances read from and turned into particle objects.
#include <orvo/Yprop/Particles.h>
#include <orvo/Yprop/PropertyContainer.h>

#include <cmath>
#include <exception>

#include "YMavoDebris.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "Yprop_general/Reader.h"

namespace {

const char* const ReadTag = "YMavoDebris::readInstancesFromGTOFile() - ";

// A "points" column of the expected kind holding one value per particle; a column that is
// missing, empty or of another kind counts as absent. A column shorter than the ids is refused
// as a whole, with a warning, rather than read past its end.
template <class Kind>
const Kind* perParticle(const Yprop::Particles& particles, const char* name, std::size_t count,
                        const std::string& path) {
    // A dynamic_cast of a null pointer gives null, so a missing column and one of another kind end
    // in the same test.
    const Kind* column = dynamic_cast<const Kind*>(particles.find("points", name));
    if (!column || column->size() == 0) return nullptr;
    // A longer column is accepted; its surplus values are not read.
    if (column->size() < count) {
        yMavoMsg << yMavoWarn << ReadTag << "property '" << name << "' has " << column->size()
                 << " values for " << count << " particles and is ignored in " << path << std::endl;
        return nullptr;
    }
    return column;
}

// One requested extra channel and the column it reads.
struct Channel {
    std::string name;
    // Borrowed from the particle object, which must outlive the channel.
    const Yprop::Property* column;
    // Settled together with the column's class, so channelValue can cast by this field without
    // checking again.
    YMavoGTOChannelPrimvar::Type type;
};

std::vector<Channel> requestedChannels(const Yprop::Particles& particles, const std::set<std::string>& names,
                                       std::size_t count) {
    std::vector<Channel> channels;
    // The set is walked in sorted order, so the channels come out in that order for all particles,
    // not in the order of the file.
    for (const std::string& name : names) {
        const Yprop::Property* column = particles.find("points", name);
        if (!column) continue;
        const int width = column->width();
        const Yprop::DataLayout layout = column->layout();
        YMavoGTOChannelPrimvar::Type type;
        // Width and layout describe the data, while the dynamic_cast proves the C++ class that the
        // later static_cast depends on. All three have to agree.
        if (width == 1 && layout == Yprop::DataLayout::Float32 &&
            dynamic_cast<const Yprop::FloatProperty*>(column)) {
            type = YMavoGTOChannelPrimvar::Float;
        } else if (width == 1 && layout == Yprop::DataLayout::Int32 &&
                   dynamic_cast<const Yprop::IntProperty*>(column)) {
            type = YMavoGTOChannelPrimvar::Integer;
        } else if (width == 3 && layout == Yprop::DataLayout::Float32 &&
                   dynamic_cast<const Yprop::Vec3fProperty*>(column)) {
            type = YMavoGTOChannelPrimvar::FloatTriple;
        } else {
            // An integer triple, for instance, ends here; the channel is left out and the
            // remaining names are still handled.
            yMavoMsg << yMavoError << ReadTag << "Can't yet accept Yprop::DataLayout #"
                     << static_cast<int>(layout) << " "
                     << "for property named '" << name << "'" << std::endl;
            continue;
        }
        // Channels shorter than the ids are skipped, never read past their end.
        if (column->size() < count) continue;
        channels.push_back({name, column, type});
    }
    return channels;
}

// The index must be below the particle count, which requestedChannels has compared with the
// column's size.
YMavoGTOChannelPrimvar channelValue(const Channel& c, std::size_t i) {
    switch (c.type) {
        case YMavoGTOChannelPrimvar::Integer:
            return YMavoGTOChannelPrimvar(
                c.name, static_cast<int>((*static_cast<const Yprop::IntProperty*>(c.column))[i]));
        case YMavoGTOChannelPrimvar::Float:
            return YMavoGTOChannelPrimvar(c.name, (*static_cast<const Yprop::FloatProperty*>(c.column))[i]);
        // Stands for FloatTriple, the only other type requestedChannels lets through.
        default:
            return YMavoGTOChannelPrimvar(c.name, (*static_cast<const Yprop::Vec3fProperty*>(c.column))[i]);
    }
}

// Turns a reader exception into a message and a null result, so callers only have to test the
// pointer.
std::unique_ptr<Yprop::Particles> firstParticleObject(const std::string& path, const char* tag) {
    try {
        return Yprop::GetFirstParticleObjectFromFile(path, Yprop::Reader::ByName);
    } catch (const std::exception&) {
        yMavoMsg << yMavoError << tag << "Could not get first particle object from file " << path
                 << std::endl;
        return nullptr;
    }
}

}  // namespace

bool YMavoDebris::readInstancesFromGTOFile(const std::string& path, const std::set<std::string>* channelNames,
                                           bool) {
    // Checked before the file is opened, so the wrong style costs no read.
    if (m_deformationStyle != YMavoDebrisRigid) {
        yMavoMsg << yMavoError << ReadTag << "Can only read GTO files for 'rigid' debris.\n" << std::endl;
        return false;
    }
    std::unique_ptr<Yprop::Particles> particles = firstParticleObject(path, ReadTag);
    if (!particles) return false;
    return readInstancesFromParticles(*particles, path, channelNames);
}

bool YMavoDebris::readInstancesFromParticles(const Yprop::Particles& particles, const std::string& path,
                                             const std::set<std::string>* channelNames) {
    // Repeated here because this method can also be called with particles that did not come
    // through the file path. Rigid shaping is what writes the record's frame, on which the world
    // offset step below depends.
    if (m_deformationStyle != YMavoDebrisRigid) {
        yMavoMsg << yMavoError << ReadTag << "Can only read GTO files for 'rigid' debris.\n" << std::endl;
        return false;
    }
    const auto* ids = dynamic_cast<const Yprop::IntProperty*>(particles.find("points", "id"));
    if (!ids || ids->size() == 0) {
        yMavoMsg << yMavoWarn << ReadTag << "Could not find 'id' property in " << path << std::endl;
        return false;
    }
    // The id column alone sets the number of particles; the other columns are optional and
    // measured against it.
    const std::size_t count = ids->size();
    const auto* strandIDs = perParticle<Yprop::IntProperty>(particles, "strandID", count, path);
    const auto* strandDebrisIDs = perParticle<Yprop::IntProperty>(particles, "strandDebrisID", count, path);
    const auto* worldOffsets = perParticle<Yprop::Vec3fProperty>(particles, "worldOffset", count, path);
    const auto* offsets = perParticle<Yprop::Vec3fProperty>(particles, "offset", count, path);
    const auto* scalePPs = perParticle<Yprop::Vec3fProperty>(particles, "scalePP", count, path);
    const auto* tPositions = perParticle<Yprop::FloatProperty>(particles, "tPosition", count, path);
    const std::vector<Channel> channels =
        channelNames ? requestedChannels(particles, *channelNames, count) : std::vector<Channel>();
    // Without a fur the count is 0, so each particle is skipped below and m_fur is not
    // dereferenced.
    const std::size_t numStrands = m_fur ? m_fur->numStrands() : 0;

    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t id = (*ids)[i];
        YMavoDebrisInstanceGTOData record;
        record.particleID = id;
        // Keeps ids made later above those of the file: after id 41 the counter stands at 42 or
        // more. It runs before the strand test, so ids of skipped particles are reserved as well.
        YMavoDebrisInstanceGTOData::reserveParticleID(id);
        // Without a strandID column the id doubles as the strand index: particle 12 goes on strand
        // 12.
        const std::int32_t strandIndex = strandIDs ? (*strandIDs)[i] : id;
        if (offsets) record.offset = (*offsets)[i];
        if (scalePPs) record.scalePP = (*scalePPs)[i];
        if (tPositions) {
            record.tPosition = (*tPositions)[i];
            // This bit is what makes shapeToStrand prefer the file's position to the one it is
            // given.
            record.presenceFlags |= YMavoDebrisInstanceGTOData::HasTPosition;
        }
        if (strandDebrisIDs) {
            record.strandDebrisID = (*strandDebrisIDs)[i];
            // The bit tells a recorded 0 from no value at all, since 0 is also the field's
            // default.
            record.presenceFlags |= YMavoDebrisInstanceGTOData::HasStrandDebrisID;
        }
        for (const Channel& c : channels) record.channels.push_back(channelValue(c, i));

        // A particle for a strand the fur does not have is passed over without failing the read.
        // The negative test comes first because the cast to an unsigned type would change the
        // value.
        if (strandIndex < 0 || static_cast<std::size_t>(strandIndex) >= numStrands) continue;
        YMavoStrand& strand = *m_fur->strand(static_cast<std::size_t>(strandIndex));
        const bool added =
            (record.presenceFlags & YMavoDebrisInstanceGTOData::HasStrandDebrisID)
                ? addDebrisInstanceToStrand(strandIndex, record.strandDebrisID, strand, true, &record)
                : addDebrisInstanceToStrand(strandIndex, strand, true, &record);
        // An offset column outranks a world offset: it is already in the record and has taken part
        // in the shaping.
        if (!added || !worldOffsets || offsets) continue;
        // A world offset is meant in the fur's space, while the offset acts in the instance's own
        // space before the strand frame: carried back through the frame the instance now has,
        // the re-shaped instance sits where the file says.
        YMavoDebrisInstance& instance = m_debrisInstanceMap[strandIndex].back();
        // Only the linear part is inverted, since an offset is a direction with a length and the
        // frame's position must not enter. If the frame's X axis is (0, 1, 0) and its Y axis (-1,
        // 0, 0), the world offset (0, 2, 0) becomes (2, 0, 0).
        Ymat3<float> inverse;
        inverse.assign_inverse(instance.gtoData().frame.linear());
        instance.gtoData().offset = (*worldOffsets)[i] * inverse;
        // The transform was built with the old offset, so the instance has to be shaped again for
        // the new one to show.
        updateDebrisInstance(instance, nullptr);
    }
    // True means the particles were read, not that any of them found a strand.
    return true;
}

// Writes one row per instance, and each column gets exactly one value per row. A new column needs
// its own push in the loop below, or its rows would no longer line up with the others.
std::unique_ptr<Yprop::PropertyContainer> YMavoDebris::buildParticleObject() const {
    auto container = std::make_unique<Yprop::PropertyContainer>();
    auto* id = container->createProperty<Yprop::IntProperty>("points", "id", true);
    auto* strandID = container->createProperty<Yprop::IntProperty>("points", "strandID", true);
    auto* strandDebrisID = container->createProperty<Yprop::IntProperty>("points", "strandDebrisID", true);
    auto* prototypeID = container->createProperty<Yprop::IntProperty>("points", "prototypeID", true);
    auto* xAxis = container->createProperty<Yprop::Vec3fProperty>("points", "xAxis", true);
    auto* yAxis = container->createProperty<Yprop::Vec3fProperty>("points", "yAxis", true);
    auto* zAxis = container->createProperty<Yprop::Vec3fProperty>("points", "zAxis", true);
    auto* position = container->createProperty<Yprop::Vec3fProperty>("points", "position", true);
    auto* tangent = container->createProperty<Yprop::Vec3fProperty>("points", "tangent", true);
    auto* offset = container->createProperty<Yprop::Vec3fProperty>("points", "offset", true);
    auto* scalePP = container->createProperty<Yprop::Vec3fProperty>("points", "scalePP", true);
    auto* tPosition = container->createProperty<Yprop::FloatProperty>("points", "tPosition", true);
    container->addObjectProperties();
    container->setObjectName("particles");
    container->setObjectProtocol("particle");

    const std::size_t numStrands = m_fur ? m_fur->numStrands() : 0;
    const std::size_t total = numDebrisInstancesOnAllStrands();
    for (Yprop::IntProperty* column : {id, strandID, strandDebrisID, prototypeID})
        column->values().reserve(total);
    for (Yprop::Vec3fProperty* column : {xAxis, yAxis, zAxis, position, tangent, offset, scalePP})
        column->values().reserve(total);
    tPosition->values().reserve(total);
    // The loop counts on the map's key order: lower_bound skips negative strand ids, and the first
    // id past the fur ends the walk. With 100 strands and keys -1, 3 and 250, only strand 3 is
    // written.
    for (auto it = m_debrisInstanceMap.lower_bound(0); it != m_debrisInstanceMap.end(); ++it) {
        if (static_cast<std::size_t>(it->first) >= numStrands) break;
        // The fur's own strand: an instance's pointer is refreshed only when the debris re-places.
        const YMavoStrand& strand = *m_fur->strand(static_cast<std::size_t>(it->first));
        const std::size_t last = strand.numVertices() - 1;
        for (const YMavoDebrisInstance& instance : it->second) {
            const YMavoDebrisInstanceGTOData& record = instance.gtoData();
            // Taken before the push, so it is the row number. A record with a negative id gets it
            // instead: the seventh row is given id 6.
            const std::int32_t output = static_cast<std::int32_t>(id->size());
            id->values().push_back(record.particleID >= 0 ? record.particleID : output);
            strandID->values().push_back(it->first);
            strandDebrisID->values().push_back(instance.strandDebrisID());
            prototypeID->values().push_back(instance.prototypeID());
            // These four rows are the strand frame before offset and scale, which go out in
            // columns of their own.
            xAxis->values().push_back(record.frame.row(0));
            yAxis->values().push_back(record.frame.row(1));
            zAxis->values().push_back(record.frame.row(2));
            position->values().push_back(record.frame.row(3));
            const float whole = std::trunc(instance.vertexID());
            const std::size_t vertex =
                !(whole > 0.0f) ? 0u : (whole >= float(last) ? last : std::size_t(whole));
            tangent->values().push_back(strand.tangentAtVertex(vertex, true));
            offset->values().push_back(record.offset);
            scalePP->values().push_back(record.scalePP);
            tPosition->values().push_back(record.tPosition);
        }
    }
    auto* globalMatrix = container->createProperty<Yprop::Hmat3fProperty>("object", "globalMatrix", false);
    // A matrix is added only when the property holds none, so a value already there is kept.
    if (globalMatrix->size() == 0) globalMatrix->values().push_back(Yhmat3<float>::identity());
    return container;
}

bool YMavoDebris::writeInstancesToGTOFile(const std::string& path) const {
    if (m_deformationStyle != YMavoDebrisRigid) {
        yMavoMsg << yMavoError
                 << "YMavoDebris::writeInstancesToGTOFile() - Can only write GTO files for 'rigid' debris.\n"
                 << std::endl;
        return false;
    }
    buildParticleObject();
    // Reporting success here would let a caller believe the file exists.
    yMavoMsg << yMavoError
             << "YMavoDebris::writeInstancesToGTOFile() - there is no particle file writer; nothing was "
                "written to "
             << path << std::endl;
    return false;
}

// Collects the strand ids a file uses without needing a fur or placing anything; the set drops
// duplicates.
std::set<std::int32_t> YMavoDebris::ReadOnlyStrandIDsFromGTOFile(const std::string& path) {
    std::set<std::int32_t> result;
    std::unique_ptr<Yprop::Particles> particles =
        firstParticleObject(path, "YMavoDebris::ReadOnlyStrandIDsFromGTOFile() - ");
    const Yprop::Component* points = particles ? particles->component("points") : nullptr;
    // An unreadable file and one without points both give an empty set, so the caller cannot tell
    // them apart from the result.
    if (!points) return result;
    bool haveStrandIDs = false;
    for (std::size_t i = 0; i < points->propertyCount(); ++i) {
        const auto* column = dynamic_cast<const Yprop::IntProperty*>(points->property(i));
        if (!column) continue;
        if (column->name() == "strandID") {
            result = std::set<std::int32_t>(column->values().begin(), column->values().end());
            // The flag makes strandID win whichever column comes first: an earlier id column is
            // replaced and a later one ignored. With ids 5, 6, 7 and strandIDs 2, 2, 3 the result
            // is 2 and 3.
            haveStrandIDs = true;
        } else if (column->name() == "id" && !haveStrandIDs) {
            result = std::set<std::int32_t>(column->values().begin(), column->values().end());
        }
    }
    return result;
}
