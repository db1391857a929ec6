// KvLmGroundShadow: a soft dark footprint of a model on the ground plane under it.
#include <LM_OrreryTools/KvLmGroundShadow.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <algorithm>
#include <cmath>

KvLmGroundShadow::~KvLmGroundShadow() {
    remove();
}

bool KvLmGroundShadow::isViewAllowGroundShadow(const KvLmGsViewId& view) {
    KvLmGsViewPtr v = view.openObject();
    if (v.isNull())
        return false;
    // With visual styles on (device option 12) the view's style decides: faces shaded (2).
    KvLmGsDevicePtr dev = v->getDevice().openObject();
    const KvLmVisualStyleId styleId = v->getVisualStyle();
    if (!dev.isNull() && dev->getOptionBool(kUseVisualStylesOption) && !styleId.isNull()) {
        if (KvLmVisualStylePtr style = styleId.openObject(); !style.isNull())
            return style->getOption(kFaceStyleOption) == 2.0;
    }
    return v->getRenderMode() >= 3 && v->getRenderMode() <= 6;
}

bool KvLmGroundShadow::add(const KvLmModelId& model, const KvLmGsViewId& view, int32_t axisPlane,
                           double darkness) {
    remove();
    KvLmModelPtr m = model.openObject();
    KvLmGsViewPtr v = view.openObject(1);
    KvGeExtents3d ext;
    if (m.isNull() || v.isNull() || !isViewAllowGroundShadow(view) || m->getExtents(ext) != 0 ||
        !ext.isValidExtents() || axisPlane < 0 || axisPlane > 2)
        return false;
    KvLmDatabasePtr db = m->getDatabaseId().openObject(1);
    if (db.isNull())
        return false;
    m_shadowModel = db->createModel(u"$GroundShadow", 0);
    KvLmModelPtr sm = m_shadowModel.openObject(1);
    if (sm.isNull())
        return false;
    sm->setSectionable(false);
    sm->setNeedSaveInFile(false);
    sm->setGroundShadow(true);
    // Axes: u and v span the ground, w points up from it.
    const int w = axisPlane == 0 ? 2 : axisPlane == 1 ? 0 : 1;
    const int u = (w + 1) % 3, vv = (w + 2) % 3;
    const KvGePoint3d& lo = ext.minPoint();
    const KvGePoint3d& hi = ext.maxPoint();
    const double height = hi[w] - lo[w];
    const double size = std::max(hi[u] - lo[u], hi[vv] - lo[vv]);
    const double level = lo[w] - std::max(height, size) * m_gapFactor;
    const double cu = (lo[u] + hi[u]) / 2, cv = (lo[vv] + hi[vv]) / 2;
    const double hu = (hi[u] - lo[u]) / 2 * m_sizeFactor, hv = (hi[vv] - lo[vv]) / 2 * m_sizeFactor;
    const double dark = std::isfinite(darkness) ? std::clamp(darkness, 0.0, 1.0) : 0.25;
    KvLmEntityPtr e = sm->appendEntity(u"$GroundShadow").openObject(1);
    if (e.isNull())
        return false;
    e->setColor(KvLmColorDef(0, 0, 0));
    e->setSectionable(false);
    // Drawn only where faces are shaded: a later switch to a wireframe mode hides it.
    e->setTargetDisplayMode(2);
    const int rings = 4;
    for (int r = 0; r < rings; ++r) {
        // Outer rings are larger and lighter; each adds to the ones inside.
        double grow = 1.0 + m_softness * double(rings - 1 - r) / (rings - 1);
        KvGePoint3d pts[4];
        const double du[4] = {-1, 1, 1, -1}, dv[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k) {
            KvGePoint3d p;
            p[u] = cu + du[k] * hu * grow;
            p[vv] = cv + dv[k] * hv * grow;
            p[w] = level + 1e-6 * size * r;
            pts[k] = p;
        }
        KvLmGeometryDataId g = e->appendPolygon(4, pts);
        KvLmGeometryDataPtr gp = g.openObject(nullptr);
        if (!gp.isNull()) {
            gp->setFilled(true);
            gp->setTransparency(KvLmTransparencyDef(1.0 - dark / rings));
        }
    }
    v->addModel(m_shadowModel);
    m_view = view;
    m_shown = true;
    return true;
}

void KvLmGroundShadow::remove() {
    if (!m_shadowModel.isNull()) {
        if (KvLmGsViewPtr v = m_view.openObject(1); !v.isNull())
            v->removeModel(m_shadowModel);
        if (KvLmDatabasePtr db = m_shadowModel.getDatabase().openObject(1); !db.isNull())
            db->removeModel(m_shadowModel);
    }
    m_shadowModel = KvLmModelId();
    m_view = KvLmGsViewId();
    m_shown = false;
}
