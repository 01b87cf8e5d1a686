/*
 * Describes a node that has been found but not parsed, as a plain record of public fields.
 * Discovery plug-ins return a vector of these, and a parser plug-in receives one at a time to
 * build the node from.
 */
#ifndef PXR_USD_NDR_NODE_DISCOVERY_RESULT_H
#define PXR_USD_NDR_NODE_DISCOVERY_RESULT_H

#include "pxr/pxr.h"
#include "pxr/usd/ndr/declare.h"

PXR_NAMESPACE_OPEN_SCOPE

/// What a discovery plug-in found of one node, before any parser has read it.
struct NdrNodeDiscoveryResult {
    // There is no default constructor, so the first eight arguments are required. Neighbouring
    // parameters share types (three tokens, then two strings), so swapped arguments still compile.
    // In the initializers the outer name is the member and the inner one the parameter.
    NdrNodeDiscoveryResult(const NdrIdentifier &identifier, const NdrVersion &version, const std::string &name,
                           const TfToken &family, const TfToken &discoveryType, const TfToken &sourceType,
                           const std::string &uri, const std::string &resolvedUri,
                           const std::string &sourceCode = std::string(), const NdrTokenMap &metadata = NdrTokenMap(),
                           const std::string &blindData = std::string(), const TfToken &subIdentifier = TfToken())
        : identifier(identifier), version(version), name(name), family(family), discoveryType(discoveryType),
          sourceType(sourceType), uri(uri), resolvedUri(resolvedUri), sourceCode(sourceCode), metadata(metadata),
          blindData(blindData), subIdentifier(subIdentifier) {}

    NdrIdentifier identifier;
    NdrVersion version;
    std::string name;
    TfToken family;
    /// Picks the parser plug-in (one that lists it in GetDiscoveryTypes).
    TfToken discoveryType;
    // The source type the node is to have, as opposed to the discovery type, which selects the
    // parser.
    TfToken sourceType;
    std::string uri;
    std::string resolvedUri;
    std::string sourceCode;
    NdrTokenMap metadata;
    std::string blindData;
    TfToken subIdentifier;
};

typedef std::vector<NdrNodeDiscoveryResult> NdrNodeDiscoveryResultVec;

PXR_NAMESPACE_CLOSE_SCOPE

#endif
