#pragma once
// Test control of the maya-usd layer: where its stand-in plug-in lives and what its registries
// hold. Only test targets see this header.
#include <mayaUsd/fileio/jobs/jobArgs.h>

#include <pxr/base/gf/interval.h>

#include <string>
#include <vector>

namespace mayausdsim {

// The folder holding the stand-in plug-in "mayaUsdPlugin" (mayaUSDExport, mayaUSDImport); add it
// to the Maya plug-in path to load the plug-in by name.
std::string pluginDirectory();

// Subscribes to all four registries, as maya-usd does on its first export or import, so that the
// registry functions recorded so far run and later ones run as their libraries load.
void subscribeToRegistries();

// What the registries hold (subscribing first, as every look-up does): Maya types with a writer,
// schema type names with a reader, the export and the import chasers.
std::vector<std::string> writerTypes();
std::vector<std::string> readerTypes();
std::vector<std::string> exportChasers();
std::vector<std::string> importChasers();

// The arguments of an import job over `interval` with no chasers, for driving a prim reader
// directly (maya-usd makes them only inside its jobs).
PXR_NS::UsdMayaJobImportArgs importArgs(const PXR_NS::GfInterval& interval);

}  // namespace mayausdsim
