#pragma once
// The render fur of one Arnold procedural node.

#include <ai.h>

#include <string>

#include "YxMavoFur.h"

/// One procedural node's groom: built by ProceduralInit, drawn into its curves node by
/// ProceduralGetNode, deleted by ProceduralCleanup. The node offers no attributes besides `args`.
class MavoArnold : public YxMavoFur {
public:
    MavoArnold(AtUniverse* universe, std::string nodeName) : m_universe(universe), m_nodeName(std::move(nodeName)) {}
    ~MavoArnold() override = default;

    bool getAttributes() override { return false; }
    bool getFloatAttribute(std::string, float&, float, float) override { return false; }
    bool getIntAttribute(std::string, int&, int, int) override { return false; }
    bool getBoolAttribute(std::string, bool&) override { return false; }
    bool getStringAttribute(std::string, std::string&) override { return false; }

    AtUniverse* universe() const { return m_universe; }
    const std::string& nodeName() const { return m_nodeName; }

    /// Sends the render side's messages to the renderer's log, by level; the first call does it.
    static void routeMessagesToRenderer();

    /// Fills `curves` with every rendered strand, one points key per motion sample.
    void drawStep1_strands(float detail, AtNode* curves);

private:
    AtUniverse* m_universe;
    std::string m_nodeName;
};
