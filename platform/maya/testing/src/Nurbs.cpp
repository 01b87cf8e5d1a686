#include "detail/Nurbs.h"

#include <mayasim/Nurbs.h>

namespace mayasim {

unsigned long long nurbsLengthEstimates() {
    return MayaInternal::nurbs::lengthEstimates();
}

}  // namespace mayasim
