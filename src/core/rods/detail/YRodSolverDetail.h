#pragma once
// The equilibrium iteration's and the property fit's inner rules, reached by their tests: a record
// of every trial step of FindEquilibrium, a way to stand in for the energies of its trials, and the
// stiffness limits of FindProperties' damped step. The public operations run these with no trace
// and no stand-in, and behave exactly as documented in YElasticRods.h.
#include <functional>
#include <vector>

#include "YElasticRods.h"

namespace YElasticRods {
namespace detail {

/// Where a trial left the rod.
enum class TrialEnd { Rejected, HalfStep, FullStep };

/// One trial step of FindEquilibrium: the damped step δ = (H + λ·diag B)⁻¹ g, tried at δ/2 and δ.
struct EquilibriumTrial {
    int iteration = 0;      ///< 0-based iteration of the call
    double lambda = 0;      ///< the damping factor the trial's step was solved with
    double energy0 = 0;     ///< the energy at the start of the iteration
    double energyHalf = 0;  ///< the energy at the half step (as the stand-in gave it, if any)
    double energyFull = 0;  ///< the energy at the full step (as the stand-in gave it, if any)
    TrialEnd end = TrialEnd::Rejected;
};

/// Stands in for the energy of a trial: it receives the number of the trial within the call
/// (0-based, rejected trials counted), whether it is the full step, and the energy the rod
/// really has there; it returns the energy the solver is to see.
using TrialEnergy = std::function<double(int trial, bool full, double energy)>;

struct EquilibriumHooks {
    std::vector<EquilibriumTrial>* trace = nullptr;  ///< appended to for every trial when set
    TrialEnergy trialEnergy;                         ///< used for the two trial energies when set
};

/// FindEquilibrium with the hooks; FindEquilibrium(state, properties, n) is this with none.
bool FindEquilibrium(RodStateVars& state, const RodProperties& properties, int maxIterations,
                     const EquilibriumHooks& hooks);

/// FindProperties' damped step under its stiffness limits. M and c: the damped 6×6 system over
/// (B11', B12', B22', k', ν1, ν2), changed as variables are fixed; saved: the properties before
/// the step; h: the segment length. Solves by LDLᵀ without pivoting; a variable whose change
/// would lower its stiffness by more than the stiffness's size (2h·Δ for bending, h·Δ for
/// twisting) is fixed so that the stiffness is lowered by exactly 90 % (bending) or 50 %
/// (twisting) of its size, its column
/// times the fixed value moved to the right-hand side, and the rest solved again. A variable
/// once fixed is not tested again. Returns false when a pivot vanishes.
bool LimitedPropertyStep(double (&M)[6][6], double (&c)[6], const RodProperties& saved, double h,
                         double (&dx)[6]);

}  // namespace detail
}  // namespace YElasticRods
