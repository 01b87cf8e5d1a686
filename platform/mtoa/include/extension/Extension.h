#pragma once
// An MtoA extension as its entry points see it: initializeExtension(CExtension&) names the Maya
// plug-ins the extension needs and registers translators for Maya node types.
#include "platform/Platform.h"
#include "translators/NodeTranslator.h"

#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

// callback functions to create new translators
typedef void* (*TCreatorFunction)();
typedef void (*TNodeInitFunction)(CAbTranslator);

class CExtensionImpl;

class DLLEXPORT CExtension {
public:
    CExtension(const MString& file);
    virtual ~CExtension();
    void Requires(const MString& plugin);
    MStringArray Required();
    MString GetExtensionName() const;
    MString GetExtensionFile() const;
    unsigned int TranslatorCount() const;
    bool IsRegistered() const;
    bool IsDeferred() const;

    MStatus RegisterTranslator(const MString& mayaTypeName, const MString& translatorName,
                               TCreatorFunction creatorFunction, TNodeInitFunction nodeInitFunction = NULL);

protected:
    CExtensionImpl* m_impl;

private:
    CExtension(const CExtension&) = delete;
    CExtension& operator=(const CExtension&) = delete;
};
