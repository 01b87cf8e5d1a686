#pragma once
// The start every message of the guide-curve deformer shares.

#include <string>

#include "YMavoMsg.h"

namespace YMavoGuideCurveInternal {

/// Starts a message of `level`: "YMavoGuideCurveDeformer::<operation>() -- [<name>] -- ".
inline YMavoMsgStream& says(const YMavoMsg& level, const char* operation, const std::string& name) {
    yMavoMsg << level << "YMavoGuideCurveDeformer::" << operation << "() -- [" << name << "] -- ";
    return yMavoMsg;
}

}  // namespace YMavoGuideCurveInternal
