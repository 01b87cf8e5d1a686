/*
 * Registers and deregisters the marker, gauge and surface gauge tools together.
 */
#pragma once
#include <maya/MFnPlugin.h>

MStatus registerMarkerManip(MFnPlugin& plugin);
MStatus deregisterMarkerManip(MFnPlugin& plugin);
