// View helpers.
#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <ViewerShellBase/KvLmUIPrompts.h>

#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_Orrery/KvLmSelectionSet.h>

#include <QSize>
#include <QWidget>

#include <cmath>

// Gathers helpers for views: pixel sizes, the way from screen to world, scene extents, guide
// colours, walks over entities and the hover mark. The screen conversion copies the view's
// matrices once and then works without the view. The walks hand what they find to a callback and
// pass over blocks, models or entities that do not open. Nothing is remembered between calls
// except constant colours; the currently marked entity belongs to the caller, who passes it in to
// be updated.
KvLmGsRect devicePixelRect(const QWidget& widget, const QSize& size) {
    const qreal ratio = widget.devicePixelRatioF();
    KvLmGsRect r;
    r.m_right = int32_t(std::lround(size.width() * ratio));
    r.m_bottom = int32_t(std::lround(size.height() * ratio));
    return r;
}

// Opens the view and inverts a matrix on every call. For many points keep one KvLmUIScreenToWorld,
// but build it anew after the view changes, as it holds copies of the matrices.
KvGePoint3d screenToWorld(int x, int y, const KvLmGsViewId& viewId) {
    return KvLmUIScreenToWorld(viewId)(x, y);
}

KvLmUIScreenToWorld::KvLmUIScreenToWorld(const KvLmGsViewId& viewId) {
    KvLmGsViewPtr view = viewId.openObject(0);
    view.checked();
    const KvGeMatrix3d projection = view->projectionMatrix();
    if (view->isPerspective())
        m_depth = projection(2, 3);
    const KvGeMatrix3d screen = view->screenMatrix();
    // Projection applies first and the screen matrix second, so inverting their product takes a
    // device point straight back to eye space.
    m_deviceToEye = (screen * projection).inverse();
    m_eyeToWorld = view->eyeToWorldMatrix();
    m_worldToDevice = screen * projection * view->worldToEyeMatrix();
}

KvGePoint3d KvLmUIScreenToWorld::operator()(int x, int y) const {
    KvGePoint3d p(double(x), double(y), m_depth);
    p.transformBy(m_deviceToEye);
    // Flattening z in eye space puts every result on the plane z = 0 of the eye system, before the
    // turn into world space.
    p.z = 0.0;
    p.transformBy(m_eyeToWorld);
    return p;
}

bool sceneExtentsOf(const KvLmGsViewPtr& view, KvGeExtents3d& extents) {
    // Cleared first, so a false return never leaves the caller with extents from an earlier call.
    extents = KvGeExtents3d();
    if (!view)
        return false;
    for (int32_t i = 0; i < view->numModels(); ++i) {
        KvLmModelPtr model = view->modelAt(i).openObject(0);
        if (!model)
            continue;
        const KvString name = model->getName();
        // Models whose name starts with '$' do not count towards the scene; the empty test must
        // come first because it guards name[0].
        if (!name.isEmpty() && name[0] == u'$')
            continue;
        KvGeExtents3d e;
        if (model->getExtents(e) == 0 && e.isValidExtents())
            extents.addExt(e);
    }
    return extents.isValidExtents();
}

// Points to exactly two colours, so only indexes 0 and 1 are valid. The static array keeps the
// pointer good after the call.
const KvLmColorDef* orbitGuideColors() {
    static const KvLmColorDef s_colors[2] = {KvLmColorDef(0, 200, 0), KvLmColorDef(100, 255, 100)};
    return s_colors;
}

const KvLmColorDef& orbitGuideRed() {
    static const KvLmColorDef s_red(200, 0, 0);
    return s_red;
}

// Descends through nested inserts and visits only plain entities; the insert itself is not
// reported. A block inserted twice has its entities visited twice. insertMode applies to opening
// inserts, while blocks open with 0.
void forEachBlockEntity(const KvLmEntityId& entity, int32_t insertMode,
                        const std::function<void(const KvLmEntityId&)>& visit) {
    const int32_t kind = entity.getType();
    if (kind == KvLmEntityId::kEntity) {
        visit(entity);
    } else if (kind == KvLmEntityId::kInsert) {
        KvLmInsertPtr insert = entity.openObjectAsInsert(insertMode);
        KvLmBlockPtr block = insert ? insert->getBlock().openObject(0) : KvLmBlockPtr();
        if (block)
            for (KvLmEntityIterator it = block->getEntitiesIterator(); !it.done(); it.step())
                forEachBlockEntity(it.current(), insertMode, visit);
    }
}

// For an insert the change lands on the entities of its block, so it affects other inserts of that
// block too.
void clearEntityVisualStyle(const KvLmEntityId& entity) {
    forEachBlockEntity(
        entity, 1,
        [](const KvLmEntityId& id) {
            if (KvLmEntityPtr e = id.openObject(1))
                e->setVisualStyle(KvLmVisualStyleId());
        });
}

void showViewWarning(QWidget* parent, const QString& title, const QString& text) {
    kvPromptWarning(parent, title, text);
}

// Returns true when the mark changed. Only a pick of exactly one item counts as a hit; none or
// several clear the mark. The callback must accept a null id, since the first hit unmarks whatever
// was marked before, even nothing.
bool moveHoverMark(KvLmEntityId& marked, const KvLmSelectionSet* picked,
                   const std::function<void(const KvLmEntityId&, bool)>& mark) {
    if (picked && picked->numItems() == 1) {
        const KvLmEntityId hit = picked->items().front().m_entity;
        if (hit == marked)
            return false;
        mark(marked, false);
        mark(hit, true);
        marked = hit;
        return true;
    }
    if (marked.isNull())
        return false;
    mark(marked, false);
    marked = KvLmEntityId();
    return true;
}

// False means the model was null or did not open. Entities that fail to open are skipped without
// affecting the result.
bool forEachOpenEntity(
    const KvLmModelId& model, int32_t mode,
    const std::function<void(const KvLmEntityId&, const KvLmEntityPtr&)>& visit) {
    KvLmModelPtr opened = model.isNull() ? KvLmModelPtr() : model.openObject(mode);
    if (!opened)
        return false;
    for (KvLmEntityIterator it = opened->getEntitiesIterator(); !it.done(); it.step())
        if (KvLmEntityPtr e = it.current().openObject(mode))
            visit(it.current(), e);
    return true;
}
