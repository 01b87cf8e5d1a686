// A geometry parameter's values are its value property's sample type; the parameter declares no typedef of
// its own for them.
#include <Alembic/AbcGeom/All.h>

#include <vector>

namespace AbcGeom = Alembic::AbcGeom;

template <class PARAM>
typename PARAM::Sample sampleOf(
    const std::vector<typename PARAM::prop_type::sample_type::value_type>& values) {
    return typename PARAM::Sample(typename PARAM::prop_type::sample_type(values), AbcGeom::kVertexScope);
}

template <class PARAM>
std::size_t count(const typename PARAM::Sample& sample) {
    return sample.getVals() ? sample.getVals()->size() : 0;
}

std::size_t use(const std::vector<Alembic::Abc::V2f>& uvs) {
    const AbcGeom::OV2fGeomParam::Sample s = sampleOf<AbcGeom::OV2fGeomParam>(uvs);
    return s.getVals().size() + count<AbcGeom::IV2fGeomParam>(AbcGeom::IV2fGeomParam::Sample());
}

#ifdef MAVO_EXPECT_REJECT
std::size_t viaTypedef(const std::vector<Alembic::Abc::V2f>& uvs) {
    AbcGeom::OV2fGeomParam::array_sample_type vals(uvs);
    return vals.size();
}
#endif
