#include <mayasim/Evaluation.h>

#include "detail/Graph.h"

namespace mayasim {

void constructEvaluationGraph() {
    MayaInternal::Graph::instance().constructEvaluationGraph();
}

}  // namespace mayasim
