#pragma once
// The tags of the groom and update files: one object per name, shared by every format that
// writes or expects it.

#include "YMavoTag.h"

namespace YMavoFilesInternal {

inline const YMavoTag kAttrData("ATTRDATA");
inline const YMavoTag kAttrFlags("ATTRFLGS");
inline const YMavoTag kAttrName("ATTRNAME");
inline const YMavoTag kAttrType("ATTRTYPE");
inline const YMavoTag kDateTime("DATETIME");
inline const YMavoTag kFrstBbox("FRSTBBOX");
inline const YMavoTag kFrstDst("FRSTDST");
inline const YMavoTag kFrstGshb("FRSTGSHB");
inline const YMavoTag kFrstId("FRSTID");
inline const YMavoTag kFrstNst("FRSTNST");
inline const YMavoTag kFrstNvst("FRSTNVST");
inline const YMavoTag kFrstPntd("FRSTPNTD");
inline const YMavoTag kFrstRdst("FRSTRDST");
inline const YMavoTag kFrstSeed("FRSTSEED");
inline const YMavoTag kFrstTpsc("FRSTTPSC");
inline const YMavoTag kFrstVrts("FRSTVRTS");
inline const YMavoTag kFrstWdth("FRSTWDTH");
inline const YMavoTag kNumAttrs("NUMATTRS");
inline const YMavoTag kSubdDesc("SUBDDESC");
inline const YMavoTag kSubdGshb("SUBDGSHB");
inline const YMavoTag kSubdId("SUBDID");
inline const YMavoTag kSubdMat("SUBDMAT");
inline const YMavoTag kSubdNFur("SUBDNFUR");
inline const YMavoTag kSubdUDim("SUBDUDIM");
inline const YMavoTag kVersion("VERSION");
inline const YMavoTag kVrtxData("VRTXDATA");

}  // namespace YMavoFilesInternal
