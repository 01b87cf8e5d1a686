#include "YmMavoTrimToolCommand.h"

#include <maya/MArgList.h>

#include <utility>

#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YmMavoToolCommand.h"
#include "YmMavoToolIdentities.h"

YmMavoTrimToolCommand::YmMavoTrimToolCommand() {
    setCommandString(YmMavoToolIdentities::kTools[YmMavoToolIdentities::Trim].toolCommand);
}

YmMavoTrimToolCommand::~YmMavoTrimToolCommand() = default;

void* YmMavoTrimToolCommand::creator() { return new YmMavoTrimToolCommand; }

void YmMavoTrimToolCommand::setUndoData(const std::map<std::uint64_t, std::uint64_t>& strands,
                                        const std::vector<Yvec3<float>>& positions) {
    m_strandData.assign(strands.begin(), strands.end());
    m_cvData = positions;
}

MStatus YmMavoTrimToolCommand::doIt(const MArgList&) { return MS::kSuccess; }

MStatus YmMavoTrimToolCommand::exchange() {
    if (!m_fur) return MS::kSuccess;
    YmMavoToolCommand::settleFur(m_fur);
    const std::size_t n = m_fur->numVerticesPerStrand();
    std::vector<YMavoStrand*> changed;
    for (const auto& [index, offset] : m_strandData) {
        if (index >= m_fur->numStrands()) continue;
        YMavoStrand* s = m_fur->strand(std::size_t(index));
        // Entries past the saved data are skipped as entries naming no strand are.
        if (!s || offset + n > m_cvData.size()) continue;
        changed.push_back(s);
        Yvec3<float>* p = s->vertices();
        for (std::size_t k = 0; k < n; ++k) std::swap(p[k], m_cvData[std::size_t(offset) + k]);
    }
    m_fur->stopUpdatingStrands(changed, YMavoFur::PositionsChanged);
    return MS::kSuccess;
}

MStatus YmMavoTrimToolCommand::undoIt() { return exchange(); }

MStatus YmMavoTrimToolCommand::redoIt() { return exchange(); }

MStatus YmMavoTrimToolCommand::finalize() {
    MArgList command;
    command.addArg(commandString());
    return MPxToolCommand::doFinalize(command);
}
