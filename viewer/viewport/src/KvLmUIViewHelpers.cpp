// View helpers.
#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <LM_Orrery/KvLmGs.h>

KvGePoint3d screenToWorld(int x, int y, const KvLmGsViewId& viewId) {
    KvGePoint3d p(double(x), double(y), 0.0);
    KvLmGsViewPtr view = viewId.openObject(0);
    view.checked();
    if (view->isPerspective())
        p.z = view->projectionMatrix()(2, 3);
    p.transformBy((view->screenMatrix() * view->projectionMatrix()).inverse());
    p.z = 0.0;
    p.transformBy(view->eyeToWorldMatrix());
    return p;
}

const KvLmColorDef* orbitGuideColors() {
    static const KvLmColorDef s_colors[2] = {KvLmColorDef(0, 200, 0), KvLmColorDef(100, 255, 100)};
    return s_colors;
}

const KvLmColorDef& orbitGuideRed() {
    static const KvLmColorDef s_red(200, 0, 0);
    return s_red;
}
