// Extensions: what initializeExtension declares is kept until the session decides to register it.
#include "Detail.h"

#include <filesystem>

CExtension::CExtension(const MString& file) : m_impl(new CExtensionImpl) {
    m_impl->file = file.asChar();
    m_impl->name = std::filesystem::path(m_impl->file).stem().string();
}

CExtension::~CExtension() { delete m_impl; }

void CExtension::Requires(const MString& plugin) {
    if (plugin.length() != 0) m_impl->required.push_back(plugin.asChar());
}

MStringArray CExtension::Required() {
    MStringArray out;
    for (const std::string& r : m_impl->required) out.append(MString(r.c_str()));
    return out;
}

MString CExtension::GetExtensionName() const { return MString(m_impl->name.c_str()); }
MString CExtension::GetExtensionFile() const { return MString(m_impl->file.c_str()); }
unsigned int CExtension::TranslatorCount() const { return static_cast<unsigned int>(m_impl->translators.size()); }
bool CExtension::IsRegistered() const { return m_impl->registered; }
bool CExtension::IsDeferred() const { return m_impl->deferred; }

MStatus CExtension::RegisterTranslator(const MString& mayaTypeName, const MString& translatorName,
                                       TCreatorFunction creatorFunction, TNodeInitFunction nodeInitFunction) {
    if (mayaTypeName.length() == 0 || creatorFunction == nullptr) return MStatus(MStatus::kInvalidParameter);
    // An empty translator name takes the extension's name.
    const std::string name = translatorName.length() != 0 ? translatorName.asChar() : m_impl->name;
    for (const CExtensionImpl::Translator& t : m_impl->translators)
        if (t.mayaType == mayaTypeName.asChar() && t.name == name) return MStatus(MStatus::kFailure);
    m_impl->translators.push_back({mayaTypeName.asChar(), name, creatorFunction, nodeInitFunction});
    return MStatus(MStatus::kSuccess);
}
