#pragma once
// ymMavoHelp: the URL of the documentation (or of one topic in it), opened in Maya's help browser
// once Maya is idle unless the call only queries it.
#include <maya/MApiNamespace.h>
#include <maya/MPxCommand.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <cstdint>

class YmMavoHelpCmd : public MPxCommand {
public:
    YmMavoHelpCmd();
    ~YmMavoHelpCmd() override;

    MStatus doIt(const MArgList& args) override;
    bool isUndoable() const override { return false; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;
    /// The documentation's base URL, ending in "/", or empty (after its warning) when none is known.
    MString getBaseURL() const;

    static const MString cmdString;

private:
    enum : std::uint32_t { kQueryBit = 0x1, kHelpBit = 0x2 };
    MStatus parseArguments(const MArgList& args);

    std::uint32_t m_options = 0;
    MString m_topic;
};
