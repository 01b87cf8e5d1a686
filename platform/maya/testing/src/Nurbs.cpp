#include <mayasim/Nurbs.h>

#include "detail/Nurbs.h"

namespace mayasim {

unsigned long long nurbsLengthEstimates() {
    return MayaInternal::nurbs::lengthEstimates();
}

}  // namespace mayasim
