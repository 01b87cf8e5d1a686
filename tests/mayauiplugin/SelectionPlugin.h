/*
 * Registers and deregisters the selection tool used by the tests.
 */
#pragma once
#include <maya/MFnPlugin.h>

MStatus registerPickContext(MFnPlugin& plugin);
MStatus deregisterPickContext(MFnPlugin& plugin);
