// There is one renderer, reached through theRenderer(); it cannot be copied, and the registry is never an object.
#include <maya/MDrawRegistry.h>
#include <maya/MViewport2Renderer.h>

MHWRender::DrawAPI api() {
    MHWRender::MRenderer* renderer = MHWRender::MRenderer::theRenderer();
    return renderer ? renderer->drawAPI() : MHWRender::kNone;
}

#ifdef MAVO_EXPECT_REJECT
MHWRender::DrawAPI copied() {
    MHWRender::MRenderer copy = *MHWRender::MRenderer::theRenderer();
    MHWRender::MDrawRegistry registry;
    return copy.drawAPI();
}
#endif
