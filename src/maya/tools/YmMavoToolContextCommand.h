#pragma once

// The context command every tool shares: it makes its context, builds the option flags before any context
// exists, and hands edit and query to the context it made (failure while there is none).

#include <maya/MArgParser.h>
#include <maya/MPxContextCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

/// `Context` offers a default constructor, the static `_appendSyntax(MSyntax&)`, `_doEditFlags(MArgParser&)`,
/// `_doQueryFlags(MArgParser&, MPxContextCommand&)` and `kCommandSource`, the file its status reports name.
template <class Context>
class YmMavoToolContextCommand : public MPxContextCommand {
public:
    MPxContext* makeObj() override {
        m_context = new Context;
        return m_context;
    }
    MStatus appendSyntax() override {
        MStatus status;
        MSyntax s = syntax(&status);
        if (!status) status.pAPIerror(Context::kCommandSource, __LINE__);
        return Context::_appendSyntax(s);
    }
    MStatus doEditFlags() override {
        if (!m_context) return MS::kFailure;
        MArgParser p = parser();
        return m_context->_doEditFlags(p);
    }
    MStatus doQueryFlags() override {
        if (!m_context) return MS::kFailure;
        MArgParser p = parser();
        return m_context->_doQueryFlags(p, *this);
    }

private:
    Context* m_context = nullptr;
};
