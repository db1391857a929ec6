// A device's one view, active, looking down the z axis at a model.
#pragma once

#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

namespace LmTest {

/// Creates the view "View_1" of `dev`, adds it and makes it active; it shows `model` from
/// (0, 0, 10) towards the origin with y up, `width` x `height` wide, in render mode 4.
inline KvLmGsViewId addTopView(const KvLmGsDevicePtr& dev, const KvLmModelId& model, double width,
                               double height) {
    KvLmGsViewId view = dev->createView(u"View_1");
    dev->addView(view);
    dev->setActiveView(view);
    KvLmGsViewPtr v = view.openObject(1);
    v->addModel(model);
    v->setView(KvGePoint3d(0, 0, 10), KvGePoint3d(0, 0, 0), KvGeVector3d(0, 1, 0), width, height,
               0);
    v->setRenderMode(4);
    return view;
}

} // namespace LmTest
