#pragma once

// The fixed identity of every tool of the strand tool set: the names Maya knows its context command and
// tool command by, its title, help line and icon, and the class name that prefixes its preference
// variables. Registration, the contexts and the tool-settings scripts all use these strings.

#include <cstddef>

struct YmMavoToolIdentity {
    const char* contextCommand;  ///< also the context's class name (getClassName) and the "Values" stem
    const char* toolCommand;     ///< the command string its strokes are recorded under
    const char* title;
    const char* help;
    const char* icon;
    const char* preferencePrefix;  ///< null for a tool without options
};

namespace YmMavoToolIdentities {

enum Tool : std::size_t {
    Bend,
    Brush,
    Bug,
    CloneStamp,
    Colour,
    Comb,
    Debris,
    Eccentricity,
    Length,
    ShotSculpt,
    Smooth,
    StrandSelect,
    Trim,
    Count
};

inline constexpr YmMavoToolIdentity kTools[Count] = {
    {"ymMavoBendingContext", "ymMavoBendingToolCommand", "Mavo Bend Tool", "Tool for bending strands",
     "ymMavoBend.svg", "YmMavoBendingContext"},
    {"ymMavoBrushContext", "ymMavoBrushToolCommand", "Mavo Brush Tool",
     "Tool for reshaping strands in a brushing direction", "ymMavoBrushTool.svg", "YmMavoBrushContext"},
    {"ymMavoBugContext", "ymMavoBugToolCommand", "Mavo Bug Tool",
     "Tool for inspecting strands - often used for debugging", "ymMavoBug.xpm", "YmMavoBugContext"},
    {"ymMavoCloneStampContext", "ymMavoCloneStampToolCommand", "Mavo Clone-Stamp Tool",
     "Tool for clone-stamping strand shapes", "ymMavoClon.svg", "YmMavoCloneStampContext"},
    {"ymMavoColorContext", "ymMavoColorToolCommand", "Mavo Colour Tool", "Tool for colouring strands",
     "ymMavoColor.xpm", "YmMavoColorContext"},
    {"ymMavoCombContext", "ymMavoCombToolCommand", "Mavo Comb Tool", "Tool for combing strands and/or curves",
     "ymMavoComb.svg", "YmMavoCombContext"},
    {"ymMavoDebrisContext", "ymMavoDebris", "Mavo Debris Tool",
     "Tool for painting debris meshes into the fur strands", "ymMavoDebris.xpm", "YmMavoDebrisContext"},
    {"ymMavoEccentricityContext", "ymMavoEccentricityToolCommand", "Mavo Eccentricity Tool",
     "Tool for applying eccentric shapes to strands", "ymMavoEccentricity.svg", "YmMavoEccentricityContext"},
    {"ymMavoLengthContext", "ymMavoLengthToolCommand", "Mavo Length Tool", "Tool for altering strand lengths",
     "ymMavoLength.svg", "YmMavoLengthContext"},
    {"ymMavoShotSculptContext", "ymMavoShotSculpt", "Mavo ShotSculpt Tool",
     "Tool for applying certain 'shot-scupt' (post modelling) opertaions", "ymMavoShotSculpt.xpm",
     "YmMavoShotSculptContext"},
    {"ymMavoSmoothContext", "ymMavoSmoothToolCommand", "Mavo Smooth Tool", "Tool for smoothing strands",
     "ymMavoSmooth.svg", "YmMavoSmoothContext"},
    {"ymMavoStrandSelectContext", "ymMavoStrandSelectToolCommand", "Mavo Strand Select Tool",
     "Tool for selecting strands", "ymMavoStrandSelect.svg", nullptr},
    {"ymMavoTrimContext", "ymMavoTrimToolCommand", "Mavo Trim Tool", "Tool for trimming strands", "ymMavoTrim.svg",
     "YmMavoTrimContext"},
};

}  // namespace YmMavoToolIdentities
