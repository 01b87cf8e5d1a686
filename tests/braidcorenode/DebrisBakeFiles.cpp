#include "DebrisBakeFiles.h"

#include <Ybake/Scene.h>
#include <Ybake/StreamFile.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

void WriteChipsBakeFile(const std::string& path, unsigned chips) {
    using namespace Ybake;
    Scene s("debrisScene");
    s.beginDataDescription();
    struct Chip {
        TypedDataAttr<int>* counts;
        TypedDataAttr<int>* vertices;
        TypedDataAttr<Yvec3<float>>* points;
    };
    std::vector<Chip> made;
    for (unsigned k = 0; k < chips; ++k) {
        const std::string name = k == 0 ? "chip" : "chip" + std::to_string(k);
        Node* chip = new Node(s, nullptr, "mesh", name.c_str(), 0, nullptr);
        MeshAttr* m = MeshAttr::create(chip, "outMesh", "o", 0, nullptr);
        made.push_back({TypedDataAttr<int>::create(m, "nvertices", "nvertices", 1, 0, nullptr),
                        TypedDataAttr<int>::create(m, "vertices", "vertices", 3, 0, nullptr),
                        TypedDataAttr<Yvec3<float>>::create(m, "P", "P", 3, 0, nullptr)});
    }
    s.endDataDescription();
    Take::createStaticTake(s);
    Frame f;
    f.beginWrite(&s, AccessStatic);
    for (unsigned k = 0; k < chips; ++k) {
        made[k].counts->set(f, 0, 3);
        for (int i = 0; i < 3; ++i) made[k].vertices->set(f, std::uint32_t(i), i);
        made[k].points->set(f, 0, Yvec3<float>(0, 0, 0));
        made[k].points->set(f, 1, Yvec3<float>(0.2f * float(k + 1), 0, 0));
        made[k].points->set(f, 2, Yvec3<float>(0, 0.1f, 0));
    }
    f.endWrite();
    StreamFile sf;
    ASSERT_TRUE(sf.writeBegin(path, &s, &f));
    ASSERT_TRUE(sf.writeEnd());
}
