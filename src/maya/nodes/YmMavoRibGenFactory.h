#pragma once
// The RIB generator factory that fur nodes publish through their hidden "ribGenFunc" attribute
// (with "ribGenCheck" beside it), so that a RIB export finds the generator inside the plug-in
// that made the node. The plug-in sets it before it registers the fur node type: the attribute
// takes the address when the type is initialised.

#include <maya/MApiNamespace.h>
class ymsRibGen;

using YmMavoRibGenFactory = ymsRibGen* (*)(const MDagPath& furShape);

void ymMavoSetRibGenFactory(YmMavoRibGenFactory factory);
YmMavoRibGenFactory ymMavoRibGenFactory();
