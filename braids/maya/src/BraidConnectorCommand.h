#pragma once
// What the braid connect and disconnect commands share: the help-only syntax, and one command
// class over a connector that gathers the objects and keeps the modifier every change goes through.
#include <vector>

#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MDagPath.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

/// `-h`/`-help`, objects as a selection list of zero or more, neither query nor edit.
MSyntax BraidHelpSyntax();

/// A braid command's arguments parsed against its syntax. A refused parse is reported where it
/// happens and leaves its status in `status`; `help` tells whether `-h` was given.
struct BraidCommandArgs {
    BraidCommandArgs(const MSyntax& syntax, const MArgList& args);
    MStatus status;  // before `db`, which fills it while it is built
    MArgDatabase db;
    bool help = false;
};

/// The DAG paths of the command's objects, or of the active selection when it names none, each
/// extended to its shape where it has one; objects without a DAG path are left out. With `unique`
/// a path given twice is kept once, in the place of its first mention.
std::vector<MDagPath> BraidCommandShapePaths(const MArgDatabase& db, bool unique);

/// A connect (`Connect` true) or disconnect command over `Connector`, which offers `initialize`,
/// `doConnect`, `doDisconnect`, `showHelp`, `hasWork(bool connect)` and its `modifier`.
template <class Connector, bool Connect>
class BraidConnectorCommand : public MPxCommand {
public:
    MStatus doIt(const MArgList& args) override {
        const MStatus status = m_connector.initialize(args, syntax());
        if (!status) return status;
        if (!m_connector.hasWork(Connect)) {
            m_connector.showHelp(m_help);
            return MS::kSuccess;
        }
        return redoIt();
    }
    MStatus redoIt() override {
        // Once run, the modifier holds every change (added attributes, commands, connections):
        // replaying it redoes them exactly, where working again would queue them a second time.
        if (m_done) return m_connector.modifier.doIt();
        m_done = true;
        return Connect ? m_connector.doConnect() : m_connector.doDisconnect();
    }
    MStatus undoIt() override { return m_connector.modifier.undoIt(); }
    bool isUndoable() const override { return m_connector.hasWork(Connect); }
    bool hasSyntax() const override { return true; }
    static MSyntax GetSyntax() { return BraidHelpSyntax(); }

protected:
    explicit BraidConnectorCommand(const char* help) : m_help(help) {}
    Connector m_connector;

private:
    const char* m_help;
    bool m_done = false;
};
