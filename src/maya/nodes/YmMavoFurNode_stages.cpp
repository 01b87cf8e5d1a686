// The stages of the staged update. Stages whose work is not built yet only record that the update
// reached them; they change nothing and claim nothing.
#include "YmMavoFurNode.h"

#define YM_FUR_STAGE_NOT_BUILT(stage)                               \
    MStatus YmMavoFurNode::stage(MDataBlock&) {                     \
        traceStage(#stage);                                         \
        return MStatus::kSuccess;                                   \
    }

YM_FUR_STAGE_NOT_BUILT(compute_update_groomLoad)
YM_FUR_STAGE_NOT_BUILT(compute_update_subdBuilding)
YM_FUR_STAGE_NOT_BUILT(compute_update_grow)
YM_FUR_STAGE_NOT_BUILT(compute_update_postExperimental)
YM_FUR_STAGE_NOT_BUILT(compute_update_play)
YM_FUR_STAGE_NOT_BUILT(compute_update_record)
YM_FUR_STAGE_NOT_BUILT(compute_update_boundingBox)
