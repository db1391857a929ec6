// The view page of the scene-object panel, its hidden-layers dialog and the camera it saves.
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include "KvLmUIPageEdits.h"

#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/LM_Orrery.h>

#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

#include <climits>

namespace E = KvLmUIPageEdits;
namespace F = KvLmUIPropertyFactory;
using KvLmUIPageEdits::differs;
using KvLmUIPageEdits::fixedEditRow;
using KvLmUIPageEdits::fixedRow;
using KvLmUIPropertyRows::numberText;

// Fills the tree with the rows of one view. The editable rows are wired to the slots further down,
// which open the view again through m_viewId, so the pointer opened here is needed for reading
// alone. When the view can't be opened, no row is added.
void KvLmUIOrreryObjectProperties::fillViewProperties(QTreeWidget* tree, QTreeWidgetItem* parent) {
    KvLmGsViewPtr view = openAnnounced(m_viewId);
    if (!view)
        return;
    m_backgroundId = view->getBackground();
    const KvLmViewCamera cam = view->getCamera();
    QTreeWidgetItem* active = F::createTreeItem(this, tree, parent, tr("Active:"), false, true);
    KvLmUIPropertyRows::setRowWidget(tree, active, 1,
                                     F::createCheckBox(this, view->isActive(), true));
    F::addPoint3dRow(this, tree, parent, tr("Position:"), cam.m_position, true, true);
    F::addPoint3dRow(this, tree, parent, tr("Target:"), cam.m_target, true, true);
    F::addPoint3dRow(this, tree, parent, tr("Up vector:"),
                     KvGePoint3d(cam.m_up.x, cam.m_up.y, cam.m_up.z), true, true);
    fixedRow(this, tree, parent, tr("Field width:"), numberText(cam.m_fieldWidth));
    fixedRow(this, tree, parent, tr("Field height:"), numberText(cam.m_fieldHeight));
    addViewStyleRow(tree, parent, *view);
    // Nothing writes the flag: shown read-only.
    QTreeWidgetItem* save =
        F::createTreeItem(this, tree, parent, tr("Need save in file:"), false, true);
    KvLmUIPropertyRows::setRowWidget(tree, save, 1,
                                     F::createCheckBox(this, view->getNeedSaveInFile(), true));
    QTreeWidgetItem* persp =
        F::createTreeItem(this, tree, parent, tr("Is perspective:"), false, true);
    // A projection value of 1 counts as perspective here, in viewIsPersp and in saveCameraView;
    // the three places have to agree.
    QCheckBox* perspBox = F::createCheckBox(this, cam.m_projection == 1, false);
    KvLmUIPropertyRows::setRowWidget(tree, persp, 1, perspBox);
    // Connected after the box has received its initial tick, so building the page does not itself
    // run viewIsPersp and write to the view.
    connect(perspBox, &QCheckBox::stateChanged, this, &KvLmUIOrreryObjectProperties::viewIsPersp);
    // The row hands back its button as a plain QObject, which has no clicked member to point at,
    // hence the string form of connect. Qt resolves the slot name at run time: renaming
    // viewLensLenght without changing this string still compiles, but the button then does
    // nothing.
    if (QObject* b = F::addLineEditRow(this, tree, parent, tr("Lens length:"),
                                       numberText(cam.m_lensLength), false, false, false))
        connect(b, SIGNAL(clicked()), this, SLOT(viewLensLenght()));
    QComboBox* lwMode =
        F::addIndexComboBoxRow(this, tree, parent, tr("Lineweight mode:"), F::lineweightModes(),
                               view->getLineWeightMode(), false, false, 0);
    // textActivated comes from a choice made by the user, not from filling the combo box or
    // setting its current entry, so showing the page writes nothing.
    connect(lwMode, &QComboBox::textActivated, this,
            &KvLmUIOrreryObjectProperties::viewLineweightMode);
    if (QObject* b = F::addLineEditRow(this, tree, parent, tr("Lineweight scale:"),
                                       numberText(view->getLineWeightScale()), false, false, false))
        connect(b, SIGNAL(clicked()), this, SLOT(viewLineweightScale()));
    addViewViewportRows(tree, parent, *view);
    addViewModelRows(tree, parent, *view);
    fixedRow(this, tree, parent, tr("Owner (sibling):"),
             KvLmUIPageEdits::nameOf(view->getSiblingOwner()));
    // The toolkit keeps no viewport-object owner: the row shows none.
    fixedRow(this, tree, parent, tr("Owner (viewport object): "), QString());
    QComboBox* bg =
        F::addComboBoxRow(this, tree, parent, tr("Background:"), F::backgroundNames(this),
                          F::backgroundName(view->getBackground()), false, false, 0);
    connect(bg, &QComboBox::textActivated, this, &KvLmUIOrreryObjectProperties::viewBackground);
    // Both button rows below need a database with at least one layer. The camera row also needs an
    // active view with a model, because saveCameraView appends the new camera to that model.
    KvLmDatabasePtr db = m_databaseId.openObject(0);
    if (db && !db->getLayersIterator().done()) {
        QPushButton* hidden =
            F::addButtonRow(this, tree, parent, tr("Hidden layers"), QStringLiteral("..."),
                            view->getHiddenLayers().empty());
        connect(hidden, &QPushButton::clicked, this, &KvLmUIOrreryObjectProperties::showViewLayers);
        if (m_activeView && !m_activeView->modelId().isNull()) {
            QPushButton* camera = F::addButtonRow(this, tree, parent, tr("Save as camera:"),
                                                  QStringLiteral("..."), false);
            connect(camera, &QPushButton::clicked, this,
                    &KvLmUIOrreryObjectProperties::saveCameraView);
        }
    }
}

// Adds one of two rows, depending on a device option: a render mode list wired to viewMode, or a
// visual style list wired to visualStyle. A view whose device can't be opened raises an error
// instead of showing a half-filled page.
void KvLmUIOrreryObjectProperties::addViewStyleRow(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                   KvLmGsView& view) {
    KvLmGsDevicePtr dev = view.getDevice().openObject(0);
    if (!dev)
        KvLmBaseIObjectPtr::kvLmThrow();
    int32_t result = 0;
    const bool styles = dev->getOptionBool(12, &result);
    // When the option can't be read there is no telling which of the two rows applies, so neither
    // is added.
    if (result != 0)
        return;
    if (!styles) {
        QComboBox* combo = F::addIndexComboBoxRow(this, tree, parent, tr("Mode:"), F::renderModes(),
                                                  view.getRenderMode(), false, false, 0);
        connect(combo, &QComboBox::textActivated, this, &KvLmUIOrreryObjectProperties::viewMode);
        return;
    }
    QString current;
    const KvLmVisualStyleId vs = view.getVisualStyle();
    // `current` stays empty both for a view without a style and for a style that can't be opened;
    // the two cases are then handled alike below.
    if (!vs.isNull())
        if (KvLmVisualStylePtr s = vs.openObject(0))
            current = toQString(s->getName());
    QStringList names = F::visualStyleNames(this);
    // A view without a style draws by its render mode: its entry (the first, "no style") names
    // that mode.
    const QStringList modes = F::renderModes();
    const int mode = view.getRenderMode();
    // The range checks protect both list accesses. With mode 2 and no style, names[0] becomes
    // modes[2] and is also the selected text; with a mode outside the list the names stay as they
    // came and `current` remains empty.
    if (current.isEmpty() && !names.isEmpty() && mode >= 0 && mode < modes.size())
        current = names[0] = modes[mode];
    QComboBox* combo =
        F::addComboBoxRow(this, tree, parent, tr("Visual style:"), names, current, false, false, 0);
    connect(combo, &QComboBox::textActivated, this, &KvLmUIOrreryObjectProperties::visualStyle);
}

void KvLmUIOrreryObjectProperties::addViewViewportRows(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                       KvLmGsView& view) {
    KvLmGsRect px;
    // The rectangle starts inside out, with each minimum at the largest int and each maximum at
    // the smallest, so values that were not filled in can't pass for a real viewport.
    // viewSetViewport starts from the same values before it compares.
    px.m_left = INT32_MAX, px.m_right = INT32_MIN, px.m_bottom = INT32_MAX, px.m_top = INT32_MIN;
    view.getPixelViewport(px);
    QTreeWidgetItem* pixel =
        F::createTreeItem(this, tree, parent, tr("Viewport(Pixel)"), false, false);
    fixedRow(this, tree, pixel, tr("xMin:"), QString::number(px.m_left));
    fixedRow(this, tree, pixel, tr("xMax:"), QString::number(px.m_right));
    fixedRow(this, tree, pixel, tr("yMin:"), QString::number(px.m_bottom));
    fixedRow(this, tree, pixel, tr("yMax:"), QString::number(px.m_top));
    // The relative viewport is held as two corners. The lower left one supplies xMin and yMin, the
    // upper right one xMax and yMax; viewSetViewportRelative puts them together again in the same
    // way.
    KvGePoint2d ll(0, 0), ur(0, 0);
    view.getViewport(ll, ur);
    QTreeWidgetItem* rel =
        F::createTreeItem(this, tree, parent, tr("Viewport(Relative)"), false, false);
    fixedRow(this, tree, rel, tr("xMin:"), numberText(ll.x));
    fixedRow(this, tree, rel, tr("xMax:"), numberText(ur.x));
    fixedRow(this, tree, rel, tr("yMin:"), numberText(ll.y));
    fixedRow(this, tree, rel, tr("yMax:"), numberText(ur.y));
}

// Lists the models of the view, leaving out those whose name starts with '$'. A single model gets
// a row directly below the parent; any other count, zero included, gets a "Models" node with the
// rows inside it.
void KvLmUIOrreryObjectProperties::addViewModelRows(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                    KvLmGsView& view) {
    const int32_t models = view.numModels();
    if (models == 1) {
        KvLmModelPtr m = view.modelAt(0).openObject(0);
        if (!m)
            KvLmBaseIObjectPtr::kvLmThrow();
        const QString name = toQString(m->getName());
        // A lone model with a '$' name produces no row at all, because the method returns right
        // after this test.
        if (!name.startsWith(QLatin1Char('$')))
            fixedEditRow(this, tree, parent, tr("Model:"), name)->setToolTip(name);
        return;
    }
    QTreeWidgetItem* list = F::createTreeItem(this, tree, parent, tr("Models"), false, false);
    for (int32_t i = 0; i < models; ++i) {
        KvLmModelPtr m = view.modelAt(i).openObject(0);
        if (!m)
            KvLmBaseIObjectPtr::kvLmThrow();
        const QString name = toQString(m->getName());
        if (name.startsWith(QLatin1Char('$')))
            continue;
        // The number is the position in the view, not a running count of the rows. Models "A",
        // "$tmp" and "B" appear as Model_0 and Model_2.
        fixedEditRow(this, tree, list, QStringLiteral("Model_%1").arg(i), name)->setToolTip(name);
    }
}

namespace {
// Sets `field` to `value`; true when that changed it.
template <class T, class V>
bool assignChanged(T& field, const V& value) {
    // This is the type's own ==, without a tolerance added here: a double that went from 5.0 to
    // 5.0001 counts as changed.
    if (field == value)
        return false;
    field = value;
    return true;
}

// The view's default lighting written when `change` answers that it changed it.
template <class Change>
void writeLighting(KvLmUIOrreryObjectProperties& panel, const KvLmGsViewId& id, Change change,
                   bool regen = false) {
    // `change` edits the lighting record and its answer decides whether the record goes back
    // through the setter. `regen` is passed on; the two colour slots set it, the other lighting
    // slots leave it false.
    E::editRecord(panel, id, &KvLmGsView::getDefaultLighting, &KvLmGsView::setDefaultLighting,
                  change, regen);
}
} // namespace

// Declares `name` as the view opened for writing. The returns leave whatever function or lambda
// the macro stands in, so inside a guarded lambda they end the lambda and not the slot around it.
// The macro is undefined again at the end of the file.
#define KV_VIEW_FOR_WRITE(name)                                                                    \
    if (m_viewId.isNull())                                                                         \
        return;                                                                                    \
    KvLmGsViewPtr name = m_viewId.openObject(1);                                                   \
    if (!name)                                                                                     \
        return;

// The combo box was filled from F::renderModes(), so the position of the text in that list is the
// mode number: the third entry is mode 2. A text that is not in the list gives -1 and is ignored.
void KvLmUIOrreryObjectProperties::viewMode(const QString& text) {
    const int mode = F::renderModes().indexOf(text);
    if (mode >= 0)
        E::writeChanged(*this, m_viewId, mode, &KvLmGsView::getRenderMode,
                        &KvLmGsView::setRenderMode);
}

// The combo box carries names, so the style has to be looked up in the database first. A name
// without a style gives a null id and leaves the view as it is.
void KvLmUIOrreryObjectProperties::visualStyle(const QString& text) {
    guarded([&] {
        if (m_viewId.isNull())
            return;
        const std::optional<KvLmVisualStyleId> style = E::readObject(
            m_databaseId, [&](KvLmDatabase* db) { return db->findVisualStyle(toKvString(text)); });
        if (style && !style->isNull())
            E::writeChanged(*this, m_viewId, *style, &KvLmGsView::getVisualStyle,
                            &KvLmGsView::setVisualStyle);
    });
}

// The view takes its projection together with the rest of the camera, so the current position,
// target, up vector and field size are read and handed back unchanged. Leaving one out would move
// or zoom the view when the box is ticked.
void KvLmUIOrreryObjectProperties::viewIsPersp(int state) {
    E::editObject(
        *this, m_viewId,
        [&](KvLmGsView* view) -> E::Written {
            const KvLmViewCamera c = view->getCamera();
            view->setView(c.m_position, c.m_target, c.m_up, c.m_fieldWidth, c.m_fieldHeight,
                          state == Qt::Checked ? 1 : 0);
            return KvLmResult::kOk;
        });
}

void KvLmUIOrreryObjectProperties::viewLensLenght() {
    E::editRecord(
        *this, m_viewId, &KvLmGsView::getCamera, &KvLmGsView::setCamera,
        [&](KvLmViewCamera& c) {
            // sender() is the button of the row, so this slot works when reached through its
            // signal; on a direct call there is no sender. An empty result means there is no
            // number to apply, and answering false leaves the camera unwritten.
            const std::optional<double> v = E::appliedNumber(sender(), 0, c.m_lensLength);
            return v && assignChanged(c.m_lensLength, *v);
        });
}

// As in viewMode, the position in the list is the value. The list must be the one
// fillViewProperties fills the combo box with, or the wrong mode would be written.
void KvLmUIOrreryObjectProperties::viewLineweightMode(const QString& text) {
    const int mode = F::lineweightModes().indexOf(text);
    if (mode >= 0)
        E::writeChanged(*this, m_viewId, mode, &KvLmGsView::getLineWeightMode,
                        &KvLmGsView::setLineWeightMode);
}

void KvLmUIOrreryObjectProperties::viewLineweightScale() {
    E::editObject(
        *this, m_viewId,
        [&](KvLmGsView* view) -> E::Written {
            const double cur = view->getLineWeightScale();
            const std::optional<double> v = E::appliedNumber(sender(), 0, cur);
            // std::nullopt tells editObject that there was nothing to write, as opposed to a
            // result code from the setter. Both a missing number and one that matches the current
            // scale end here.
            if (!v || !differs(*v, cur))
                return std::nullopt;
            return view->setLineWeightScale(*v);
        });
}

// Takes the four edits of the row in the order xMin, xMax, yMin, yMax and writes them as one
// rectangle. The edits "0", "800", "0", "600" give left 0, right 800, bottom 0 and top 600.
void KvLmUIOrreryObjectProperties::viewSetViewport() {
    E::editObject(
        *this, m_viewId,
        [&](KvLmGsView* view) -> E::Written {
            int v[4] = {};
            for (int i = 0; i < 4; ++i) {
                bool ok = false;
                v[i] = F::lineEditText(sender(), i).trimmed().toInt(&ok);
                // One edit that is not a whole number, such as "12.5" or an empty text, drops the
                // entire change, so a rectangle is never written from a mix of new values and
                // zeros.
                if (!ok)
                    return std::nullopt;
            }
            KvLmGsRect cur;
            cur.m_left = INT32_MAX, cur.m_right = INT32_MIN, cur.m_bottom = INT32_MAX,
            cur.m_top = INT32_MIN;
            view->getPixelViewport(cur);
            KvLmGsRect next;
            next.m_left = v[0], next.m_right = v[1], next.m_bottom = v[2], next.m_top = v[3];
            // The whole rectangle is compared at once: one changed side is enough to write all
            // four.
            if (next == cur)
                return std::nullopt;
            return view->setPixelViewport(next);
        });
}

void KvLmUIOrreryObjectProperties::viewSetViewportRelative() {
    E::editObject(
        *this, m_viewId,
        [&](KvLmGsView* view) -> E::Written {
            double v[4] = {};
            for (int i = 0; i < 4; ++i) {
                const std::optional<double> x = F::rowValue(sender(), i);
                if (!x)
                    return std::nullopt;
                v[i] = *x;
            }
            KvGePoint2d ll, ur;
            view->getViewport(ll, ur);
            // The edits come as xMin, xMax, yMin, yMax while the view holds corners, so index 1 is
            // compared with ur.x and index 2 with ll.y.
            if (!differs(v[0], ll.x) && !differs(v[1], ur.x) && !differs(v[2], ll.y) &&
                !differs(v[3], ur.y))
                return std::nullopt;
            // The values are regrouped into corners. The edits 0, 0.5, 0.25, 1 become the lower
            // left corner (0, 0.25) and the upper right corner (0.5, 1).
            return view->setViewport(KvGePoint2d(v[0], v[2]), KvGePoint2d(v[1], v[3]));
        });
}

void KvLmUIOrreryObjectProperties::viewDefaultLight(int state) {
    writeLighting(
        *this, m_viewId,
        [&](KvLmDefaultLighting& l) {
            // Anything but a full tick, a partial one included, switches the lighting off.
            l.m_on = state == Qt::Checked;
            // No comparison is needed, since a check box reports its state when it changes; the
            // record is written each time.
            return true;
        });
}

// The position in F::lightTypes() is the stored type number, and a text that is not in the list is
// dropped before the view is touched.
void KvLmUIOrreryObjectProperties::viewDefLightType(const QString& text) {
    const int type = F::lightTypes().indexOf(text);
    if (type < 0)
        return;
    writeLighting(*this, m_viewId,
                  [&](KvLmDefaultLighting& l) { return assignChanged(l.m_type, type); });
}

void KvLmUIOrreryObjectProperties::viewAmbLightColor(KvLmColorDef color) {
    writeLighting(
        *this, m_viewId, [&](KvLmDefaultLighting& l) { return assignChanged(l.m_ambient, color); },
        true);
}

void KvLmUIOrreryObjectProperties::userDefLightDirection() {
    writeLighting(
        *this, m_viewId,
        [&](KvLmDefaultLighting& l) {
            // The three rows hold X, Y and Z. All of them must give a number; otherwise the
            // direction stays as it was, with no component replaced on its own.
            const std::optional<double> x = F::rowValue(sender(), 0), y = F::rowValue(sender(), 1),
                                        z = F::rowValue(sender(), 2);
            if (!x || !y || !z)
                return false;
            const KvGeVector3d d(*x, *y, *z);
            if (!(l.m_direction != d))
                return false;
            // The vector is stored as typed and is not scaled to unit length here.
            l.m_direction = d;
            return true;
        });
}

void KvLmUIOrreryObjectProperties::defLightInt() {
    writeLighting(
        *this, m_viewId,
        [&](KvLmDefaultLighting& l) {
            const std::optional<double> v = F::rowValue(sender(), 0);
            return v && assignChanged(l.m_intensity, *v);
        });
}

void KvLmUIOrreryObjectProperties::defLightColor(KvLmColorDef color) {
    writeLighting(
        *this, m_viewId, [&](KvLmDefaultLighting& l) { return assignChanged(l.m_color, color); },
        true);
}

// Sets the background whose name was chosen, or takes it away when the text is empty. Names are
// matched in the order of the database's iterator, and the first match is used.
void KvLmUIOrreryObjectProperties::viewBackground(const QString& text) {
    guarded([&] {
        if (m_viewId.isNull() || !m_viewId.openObject(0))
            return;
        // `previous` has to be read before the setter runs. Read afterwards it would already be
        // the new name, and the test that decides on the repaint would find no difference.
        KV_VIEW_FOR_WRITE(view)
        const QString previous = F::backgroundName(view->getBackground());
        int32_t result = KvLmResult::kOk;
        if (text.isEmpty()) {
            result = view->setBackground(KvLmGsViewBackgroundId());
        } else if (KvLmDatabasePtr db = m_databaseId.openObject(0)) {
            for (KvLmGsViewBackgroundIterator it = db->getBackgroundsIterator(); !it.done();
                 it.step())
                if (F::backgroundName(it.current()) == text) {
                    result = view->setBackground(it.current());
                    break;
                }
        }
        if (KvLmUIPageEdits::accepted(*this, result) && text != previous)
            emit updateViewer();
    });
}

// Appends a camera to the model of the active view and copies position, field and clipping from
// the view. The view is opened for reading; the model and the camera are opened for writing.
void KvLmUIOrreryObjectProperties::saveCameraView() {
    guarded([&] {
        if (m_viewId.isNull() || !m_activeView || m_activeView->modelId().isNull())
            return;
        KvLmGsViewPtr view = m_viewId.openObject(0);
        KvLmModelPtr model = m_activeView->modelId().openObject(1);
        if (!view || !model)
            return;
        const KvLmEntityId id = model->appendCamera(KvString());
        KvLmCameraPtr cam = id.openObjectAsCamera(1);
        if (!cam)
            return;
        const KvLmViewCamera c = view->getCamera();
        // From here on each setter runs while `result` is still kOk, so the first refusal skips
        // the later setters and is the one that gets reported.
        int32_t result = cam->setView(c.m_position, c.m_target, c.m_up);
        if (result == KvLmResult::kOk)
            result = cam->setField(c.m_fieldWidth, c.m_fieldHeight, c.m_projection == 1);
        bool on = false;
        double d = 0.0;
        view->getFrontClip(on, d);
        if (result == KvLmResult::kOk)
            result = cam->setFrontClip(on, d);
        // `on` and `d` are used again for the back clip. The front clip must already have been
        // handed to the camera, because this call overwrites both.
        view->getBackClip(on, d);
        if (result == KvLmResult::kOk)
            result = cam->setBackClip(on, d);
        // The camera is in the model either way: repaint, and say what it did not take.
        KvLmUIPageEdits::accepted(*this, result);
        emit updateViewer();
    });
}

// Runs in two steps. While the dialog is open, ticks are merely noted by viewHideShowLayer; once
// it is accepted, the view is opened for writing and the noted rows are applied. Cancelling
// therefore leaves the view untouched.
void KvLmUIOrreryObjectProperties::showViewLayers() {
    try {
        if (m_viewId.isNull())
            return;
        KvLmGsViewPtr view = m_viewId.openObject(0);
        KvLmDatabasePtr db = m_databaseId.openObject(0);
        if (!view || !db)
            return;
        QTreeWidget* tree = nullptr;
        QDialog* dialog =
            F::createTreeDialog(this, QStringLiteral("Hidden layers"), 260, 180, tree);
        tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        // The member is shared with the point, normal and colour dialogs. Entries left in it would
        // be taken for rows of this dialog, so it is emptied before the first box can add to it.
        m_subGeometryIndices.clear();
        // Each row keeps its layer id: equal names stay apart.
        std::vector<KvLmLayerId> layers;
        std::vector<QCheckBox*> boxes;
        for (KvLmLayerIterator it = db->getLayersIterator(); !it.done(); it.step()) {
            KvLmLayerPtr layer = it.current().openObject(0);
            if (!layer)
                KvLmBaseIObjectPtr::kvLmThrow();
            auto* item = new QTreeWidgetItem(tree);
            item->setText(0, toQString(layer->getName()));
            item->setExpanded(true);
            const bool hidden = view->isLayerHidden(it.current());
            QCheckBox* box = F::createCheckBox(this, hidden, false);
            KvLmUIPropertyRows::setRowWidget(tree, item, 1, box);
            box->setToolTip(hidden ? QStringLiteral("Unhide") : QStringLiteral("Hide"));
            // The layer is appended further down, so the size at this moment is the index it will
            // get: the first row is 0, the second 1. The property and the initial tick are both
            // set before the connect, which keeps them from being noted as an edit.
            box->setProperty("LayerInd", int(layers.size()));
            connect(box, &QCheckBox::stateChanged, this,
                    &KvLmUIOrreryObjectProperties::viewHideShowLayer);
            layers.push_back(it.current());
            boxes.push_back(box);
        }
        // The read pointers are given up before the dialog blocks, so the view is not still held
        // open when it is opened for writing afterwards.
        view.release();
        db.release();
        const int result = KvLmUIPrompts::dialog(*dialog);
        // The boxes belong to the dialog and go with it, so their states are copied before it is
        // deleted.
        std::vector<bool> ticked;
        for (QCheckBox* box : boxes)
            ticked.push_back(box->checkState() == Qt::Checked);
        delete dialog;
        // Copied and cleared before the result is looked at, so a cancelled dialog leaves no row
        // numbers behind either.
        const std::vector<uint32_t> touched = m_subGeometryIndices;
        m_subGeometryIndices.clear();
        if (result != QDialog::Accepted || touched.empty())
            return;
        KvLmGsViewPtr target = m_viewId.openObject(1);
        if (!target)
            return;
        bool written = false;
        for (uint32_t r : touched) {
            if (r >= layers.size() || !layers[r].isValid())
                continue; // a layer that went is skipped
            // The final tick is compared with the view as it is now, not with the number of
            // clicks. A box ticked and unticked again is noted twice and changes nothing; one
            // clicked three times is noted three times, written on the first pass and skipped on
            // the other two.
            const bool hidden = target->isLayerHidden(layers[r]);
            const bool hide = ticked[r] && !hidden, show = !ticked[r] && hidden;
            if (!hide && !show)
                continue;
            // The first refusal ends the loop. Layers already switched stay switched, and
            // `written` makes sure they are repainted.
            if (!KvLmUIPageEdits::accepted(*this, hide ? target->hideLayer(layers[r])
                                                       : target->showLayer(layers[r])))
                break;
            written = true;
        }
        if (written)
            emit updateViewer();
    } catch (const KvLmError& e) {
        // The row numbers must go on this path too, or the next dialog that uses the member would
        // start with them. That is why this slot has its own handler instead of using guarded().
        m_subGeometryIndices.clear();
        reportProblem(toQString(e.description()));
    }
}

// Notes which row was clicked and turns the tooltip round; the view is not touched until
// showViewLayers applies the notes. The same row may be noted more than once.
void KvLmUIOrreryObjectProperties::viewHideShowLayer(int state) {
    auto* box = qobject_cast<QCheckBox*>(sender());
    if (!box)
        return;
    bool ok = false;
    const int index = box->property("LayerInd").toInt(&ok);
    // The property has to read as a number and must not be negative, because the cast to unsigned
    // would turn -1 into a huge index.
    if (ok && index >= 0)
        m_subGeometryIndices.push_back(uint32_t(index));
    box->setToolTip(state == Qt::Checked ? QStringLiteral("Unhide") : QStringLiteral("Hide"));
}
#undef KV_VIEW_FOR_WRITE
