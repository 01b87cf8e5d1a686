// The stages of the staged update. Stages whose work is not built yet only record that the update
// reached them; they change nothing and claim nothing.
#include "YmMavoFurNode.h"

#define YM_FUR_STAGE_NOT_BUILT(stage)                               \
    MStatus YmMavoFurNode::stage(MDataBlock&) {                     \
        traceStage(#stage);                                         \
        return MStatus::kSuccess;                                   \
    }

YM_FUR_STAGE_NOT_BUILT(compute_update_masking)
YM_FUR_STAGE_NOT_BUILT(compute_update_debris)
YM_FUR_STAGE_NOT_BUILT(compute_update_tools)
YM_FUR_STAGE_NOT_BUILT(compute_update_colours)
YM_FUR_STAGE_NOT_BUILT(compute_update_shotSculpt)
YM_FUR_STAGE_NOT_BUILT(compute_update_skinMeshMaps)
YM_FUR_STAGE_NOT_BUILT(compute_update_deformers)
YM_FUR_STAGE_NOT_BUILT(compute_update_skinning)
YM_FUR_STAGE_NOT_BUILT(compute_update_volumeSelection)
YM_FUR_STAGE_NOT_BUILT(compute_update_intersectors)
