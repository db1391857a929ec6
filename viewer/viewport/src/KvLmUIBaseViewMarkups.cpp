// KvLmUIBaseView: markups drawn over a view, saved as named markup views with their camera and
// brought back later.
#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUIMarkupDialogs.h>
#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_Orrery/KvLmUserData.h>
#include <LM_OrreryTools/KvLmExtendedView.h>
#include <LM_OrreryTools/KvLmMarkupDragger.h>
#include <LM_OrreryTools/KvLmSaveViewParams.h>

#include <BK_Root/KvMemoryStream.h>

#include <algorithm>
#include <vector>

using namespace KvLmDraggerResult;

namespace {

// An entity with this name is a markup that has not been saved yet. The name alone carries that
// state: saveMarkupEntity ends it by renaming the entity, clearMarkups deletes the entities that
// still have it, and firstMarkupToLose reports them even when they are invisible.
const char16_t* const kTempName = u"$MarkupTempEntity";

bool isTemp(const KvLmEntityPtr& e) {
    return e->getName() == KvString(kTempName);
}

bool isInvisible(const KvLmEntityPtr& e) {
    return e->getVisibility().getType() == KvLmVisibilityDef::kInvisible;
}

/// Calls f(sub-entity, geometry id) for every geometry inside each sub-entity of the entity.
template <class F>
void forEachStrokeGeometry(const KvLmEntityPtr& entity, F f) {
    // The ids are copied out before any callback runs, here and in the inner loop, because f may
    // remove the geometry it is given, as clearMarkups does. No iterator is then live over a list
    // that is changing.
    std::vector<KvLmGeometryDataId> strokes;
    for (KvLmGeometryIterator it = entity->getGeometriesIterator(); !it.done(); it.step())
        strokes.push_back(it.current());
    for (const KvLmGeometryDataId& stroke : strokes) {
        KvLmEntityPtr sub = stroke.openAsSubEntity(1);
        // A geometry placed directly in the entity, not as a sub-entity, is skipped, so f never
        // sees it.
        if (!sub)
            continue;
        std::vector<KvLmGeometryDataId> inner;
        for (KvLmGeometryIterator it = sub->getGeometriesIterator(); !it.done(); it.step())
            inner.push_back(it.current());
        for (const KvLmGeometryDataId& g : inner)
            f(sub, g, stroke);
    }
}

} // namespace

// Types 0 to 4 build a drawing tool and start it at the end. Types 5 and 6 save and load a markup
// view and return early, so they leave the cursor alone and start no dragger.
void KvLmUIBaseView::startMarkupDragger(int type) {
    stopRotation();
    // The markups model is made on first use and its id is kept in the view, so later calls draw
    // into the same model. The other methods take a null id to mean that nothing has been drawn or
    // stored yet.
    if (m_markupsModelId.isNull()) {
        KvLmDatabasePtr db = m_databaseId.isNull() ? KvLmDatabasePtr() : m_databaseId.openObject(1);
        m_markupsModelId = db.checked()->createModel(u"$KESTREL_LMVIEWER_MARKUPS", 1, true);
    }
    KvLmModelPtr markups = m_markupsModelId.openObject(1);
    markups.checked()->setSectionable(false);
    const uint32_t c = m_appearanceParams.markupColor;
    // The colour is packed with its first component in the lowest byte: 0x00FF8040 is passed on as
    // 0x40, 0x80, 0xFF. The top byte is ignored.
    const KvLmColorDef color(uint8_t(c & 0xff), uint8_t((c >> 8) & 0xff),
                             uint8_t((c >> 16) & 0xff));
    // Only the low byte of the weight is used, so values must stay within 0 to 255; 0x105 would
    // come out as 5.
    const uint8_t weight = uint8_t(m_appearanceParams.markupWeight & 0xff);
    KvLmDraggerPtr dragger;
    switch (type) {
    case 0:
        dragger = KvLmDraggerPtr(new KvLmRectangleMarkupDragger(m_deviceId, m_markupsModelId,
                                                                m_appRegAppId, color, weight));
        break;
    case 1:
        dragger = KvLmDraggerPtr(new KvLmCircleMarkupDragger(m_deviceId, m_markupsModelId,
                                                             m_appRegAppId, color, weight));
        break;
    case 2:
        dragger = KvLmDraggerPtr(new KvLmHandleMarkupDragger(m_deviceId, m_markupsModelId,
                                                             m_appRegAppId, color, weight));
        break;
    case 3:
        dragger = KvLmDraggerPtr(
            new KvLmCloudMarkupDragger(m_deviceId, m_markupsModelId, m_appRegAppId, color, weight));
        break;
    case 4:
        // The text tool is created only when there is an active view. Without one the dragger
        // stays null and the check at the end starts nothing.
        if (openActiveView())
            dragger = KvLmDraggerPtr(new KvLmTextMarkupDragger(m_deviceId, m_markupsModelId,
                                                               m_appRegAppId, color, weight));
        break;
    case 5:
        saveMarkupView();
        return;
    case 6:
        loadMarkupView();
        return;
    default:
        break;
    }
    setCursor(Qt::CrossCursor);
    if (dragger)
        startDragger(dragger, false);
}

// Ends a stroke that is under way so that its geometry can be counted or saved. It does nothing
// unless a dragger is active and in state 1. How the stroke is ended depends on the tool:
// rectangle and circle get a last point and a mouse release, the cloud gets Enter, and the rest
// are finished outright.
void KvLmUIBaseView::completeMarkupDragger() {
    if (!m_activeDragger || m_activeDragger->state() != 1)
        return;
    KvLmDragger* d = m_activeDragger.get();
    if (dynamic_cast<KvLmRectangleMarkupDragger*>(d) || dynamic_cast<KvLmCircleMarkupDragger*>(d)) {
        // The extra reference keeps the dragger alive for the second call, even if applying the
        // first result makes the view let go of it.
        const KvLmDraggerPtr keep = m_activeDragger;
        applyDraggerResult(keep->nextpoint(0, 0));
        applyDraggerResult(keep->processMouseRelease(0, 0));
    } else if (dynamic_cast<KvLmCloudMarkupDragger*>(d)) {
        const KvLmDraggerPtr keep = m_activeDragger;
        applyDraggerResult(keep->processEnter());
    } else {
        finishActiveDragger();
    }
}

void KvLmUIBaseView::showMarkupWarning(bool modelEmpty) {
    showViewWarning(this, tr("Error"),
                    modelEmpty ? tr("Markup model is empty! \n(Need to create markup)")
                               : tr("No one markups in active view! \nPlease create markup."));
}

// Common entry check for saving and loading. It returns the model only when it holds at least one
// entity; otherwise it shows the warning that fits the operation and returns null, so callers just
// return without a message of their own.
KvLmModelPtr KvLmUIBaseView::openStoredMarkups(bool loading) {
    if (m_markupsModelId.isNull()) {
        showMarkupWarning(loading);
        return KvLmModelPtr();
    }
    // This comes before the count, since the first stroke ever drawn may only reach the model once
    // it is finished.
    completeMarkupDragger();
    KvLmModelPtr markups = m_markupsModelId.openObject(1);
    if (!markups || markups->numEntities() == 0) {
        showMarkupWarning(loading);
        return KvLmModelPtr();
    }
    return markups;
}

// Picks the entity to save, then leaves the dialog and the writing to saveMarkupEntity, which
// mayClearMarkups also uses.
void KvLmUIBaseView::saveMarkupView() {
    KvLmModelPtr markups = openStoredMarkups(false);
    if (!markups)
        return;
    KvLmEntityId candidate;
    for (KvLmEntityIterator it = markups->getEntitiesIterator(); !it.done(); it.step()) {
        KvLmEntityPtr e = it.current().openObject(0);
        // The first match in model order wins. With a hidden saved markup, then the unsaved one,
        // then a visible saved one, the unsaved one is taken. The unsaved one counts even if it is
        // invisible.
        if (e && (isTemp(e) || !isInvisible(e))) {
            candidate = it.current();
            break;
        }
    }
    KvLmEntityPtr entity = candidate.isNull() ? KvLmEntityPtr() : candidate.openObject(1);
    if (!entity || entity->numGeometries(true, true) == 0) {
        showMarkupWarning(false);
        return;
    }
    saveMarkupEntity(candidate);
}

// Asks for a name, then turns the candidate into a saved markup: renamed, its strokes cleared of
// their marks, and the current camera attached. Returns false, with nothing changed here, when the
// dialog is not accepted or the entity cannot be opened; mayClearMarkups relies on that to stop.
bool KvLmUIBaseView::saveMarkupEntity(const KvLmEntityId& candidate) {
    KvLmUISaveMarkupDlg dialog(m_markupsModelId, candidate, this);
    if (KvLmUIPrompts::dialog(dialog) != QDialog::Accepted)
        return false;
    // Opened only after the dialog has closed, because the dialog works on the same model and the
    // entity has to be looked up as it stands now.
    KvLmEntityPtr entity = candidate.openObject(1);
    if (!entity)
        return false;
    entity->setName(dialog.name());
    forEachStrokeGeometry(entity, [&](const KvLmEntityPtr&, const KvLmGeometryDataId& g,
                                      const KvLmGeometryDataId& stroke) {
        // The marks go from the stroke as well as from the geometry inside it. After this
        // drawnSinceSave is false for them, so clearMarkups keeps them and markupsState no longer
        // adds a star.
        if (KvLmGeometryDataPtr s = stroke.openObject(nullptr))
            s->removeUserData(m_appRegAppId);
        if (KvLmGeometryDataPtr geo = g.openObject(nullptr))
            geo->removeUserData(m_appRegAppId);
    });
    // The camera is optional. Without an active view, or when the parameters cannot be filled, the
    // markup is still saved and the result is still true, but it gets no new camera record.
    if (!activeViewId().isNull()) {
        KvLmSaveViewParams params;
        if (params.fillParams(activeExtendedView(), activeViewId())) {
            KvLmModelPtr main = m_modelId.isNull() ? KvLmModelPtr() : m_modelId.openObject(0);
            // The identity of the main model is stored with the camera so that loadMarkupView can
            // tell whether the record belongs to the model now open.
            params.m_model = main ? int64_t(main->getIdentityValue()) : 0;
            KvSmartPtr<KvMemoryStream> stream = KvMemoryStream::createNew(2048);
            params.write(stream.get());
            // Writing leaves the position at the end of the stream, so it has to go back to the
            // start before the bytes are read out.
            stream->rewind();
            std::vector<uint8_t> bytes(size_t(stream->totalLength()));
            if (!bytes.empty())
                stream->getBytes(bytes.data(), bytes.size());
            // The old record is dropped first, so saving a markup again replaces its camera. The
            // strokes' marks use the same application id but sit on the geometries, not on the
            // entity, and the two do not collide.
            entity->removeUserData(m_appRegAppId);
            entity->appendUserData(KvLmByteUserData(bytes.data(), uint32_t(bytes.size()),
                                                    KvLmByteUserData::kCopyOwnership, true),
                                   m_appRegAppId);
        }
    }
    return true;
}

void KvLmUIBaseView::loadMarkupView() {
    KvLmModelPtr markups = openStoredMarkups(true);
    if (!markups)
        return;
    KvLmEntityId chosen;
    {
        // The dialog's return code is not looked at: a null chosen entity is what means that
        // nothing was picked. The id is copied out before the dialog is destroyed at the end of
        // this block.
        KvLmUILoadMarkupDlg dialog(m_markupsModelId, this);
        KvLmUIPrompts::dialog(dialog);
        chosen = dialog.chosenEntity();
    }
    if (chosen.isNull())
        return;
    // Run on the entities of the markups model: each one that was not chosen is hidden, and the
    // chosen one is shown only after its camera has been restored.
    const auto show = [&](const KvLmEntityId& id, const KvLmEntityPtr& e) {
        if (!(id == chosen)) {
            e->setVisibility(KvLmVisibilityDef(false));
            return;
        }
        // The camera bytes come from files: a record that does not check out is no camera.
        const KvLmUserDataPtr data = e->getUserData(m_appRegAppId);
        const KvLmByteUserData* bytes = KvLmByteUserData::cast(data.get());
        if (!bytes || bytes->length() == 0)
            return;
        KvSmartPtr<KvMemoryStream> stream = KvMemoryStream::createNew(2048);
        stream->putBytes(bytes->data(), bytes->length());
        stream->rewind();
        KvLmSaveViewParams params;
        if (!params.read(stream.get()))
            return;
        KvLmExtendedView* ev = activeViewId().isNull() ? nullptr : activeExtendedView();
        KvLmModelPtr main = m_modelId.isNull() ? KvLmModelPtr() : m_modelId.openObject(0);
        // The camera is applied only over the model it was saved with. A record stored for
        // identity 42 is ignored while the main model has identity 57, and the chosen entity's
        // visibility is then left as it was.
        if (!ev || !main || int64_t(main->getIdentityValue()) != params.m_model)
            return;
        ev->setCamera(params.m_position, params.m_target, params.m_up, params.m_fieldWidth,
                      params.m_fieldHeight, params.m_perspective != 0);
        startAnimation(ev->getAnimation());
        e->setVisibility(KvLmVisibilityDef(true));
    };
    if (!forEachOpenEntity(m_markupsModelId, 1, show))
        return;
    KvLmMarkupDragger::showMarkupsOver(activeViewId(), m_markupsModelId);
    update();
}

// Removes what has not been saved and hides the rest. Saved markups that are already hidden are
// passed over, marks included. firstMarkupToLose has to follow the same rules, because it decides
// whether the user is asked beforehand.
void KvLmUIBaseView::clearMarkups() {
    if (m_markupsModelId.isNull())
        return;
    KvLmModelPtr markups = m_markupsModelId.openObject(1);
    if (!markups)
        return;
    if (markups->numEntities() > 0)
        finishActiveDragger();
    // Opened again because finishing the dragger can change the model.
    markups = m_markupsModelId.openObject(1);
    if (!markups)
        return;
    // Unsaved entities are only collected here and are removed after the loop, so the iterator
    // never walks a list that is losing entries.
    std::vector<KvLmEntityId> unsaved;
    for (KvLmEntityIterator it = markups->getEntitiesIterator(); !it.done(); it.step()) {
        KvLmEntityPtr e = it.current().openObject(1);
        if (!e)
            continue;
        if (isTemp(e)) {
            unsaved.push_back(it.current());
            continue;
        }
        if (isInvisible(e))
            continue;
        // Strokes drawn since the last save go; the saved ones stay.
        std::vector<KvLmGeometryDataId> emptied;
        forEachStrokeGeometry(e, [&](const KvLmEntityPtr& sub, const KvLmGeometryDataId& g,
                                     const KvLmGeometryDataId& stroke) {
            if (drawnSinceSave(g)) {
                sub->removeGeometry(g);
                // A stroke is noted when its last geometry goes. With two marked geometries, the
                // first removal leaves one and the second leaves none, so the stroke is listed
                // once. One that keeps an older geometry stays.
                if (sub->numGeometries() == 0)
                    emptied.push_back(stroke);
            }
        });
        for (const KvLmGeometryDataId& stroke : emptied)
            e->removeGeometry(stroke);
        e->setVisibility(KvLmVisibilityDef(false));
    }
    for (const KvLmEntityId& id : unsaved)
        markups->removeEntity(id);
    update();
}

// The text is only compared with an earlier result, never parsed. Entity 7 named Plan, with stroke
// 15 holding marked geometry 16, gives "7 Plan", a newline, "15 16 *" and a newline. A missing
// model and one without entities both give an empty state, so merely creating the model is not a
// change.
QByteArray KvLmUIBaseView::markupsState() const {
    // Serial numbers and names: a stroke drawn, a markup named or deleted changes the state;
    // showing or hiding one does not. A markup's strokes drawn since its last save carry the
    // first byte 0, which saving strips.
    QByteArray state;
    KvLmModelPtr markups =
        m_markupsModelId.isNull() ? KvLmModelPtr() : m_markupsModelId.openObject(0);
    if (!markups)
        return state;
    auto number = [&](uint64_t n) { state.append(QByteArray::number(qulonglong(n))).append(' '); };
    for (KvLmEntityIterator it = markups->getEntitiesIterator(); !it.done(); it.step()) {
        KvLmEntityPtr e = it.current().openObject(0);
        if (!e)
            continue;
        number(it.current().serial());
        state.append(toQString(e->getName()).toUtf8()).append('\n');
        for (KvLmGeometryIterator g = e->getGeometriesIterator(); !g.done(); g.step()) {
            number(g.current().serial());
            KvLmEntityPtr sub = g.current().openAsSubEntity(0);
            if (!sub)
                continue;
            for (KvLmGeometryIterator s = sub->getGeometriesIterator(); !s.done(); s.step()) {
                number(s.current().serial());
                if (drawnSinceSave(s.current()))
                    state.append('*');
            }
        }
        state.append('\n');
    }
    return state;
}

// True only for a geometry that opens and carries byte data whose first byte is 0. No data, empty
// data or another first byte all count as saved.
bool KvLmUIBaseView::drawnSinceSave(const KvLmGeometryDataId& g) const {
    KvLmGeometryDataPtr geometry = g.openObject(nullptr);
    // Held in a local because bytes is a plain pointer into this object.
    const KvLmUserDataPtr data =
        geometry ? geometry->getUserData(m_appRegAppId) : KvLmUserDataPtr();
    const KvLmByteUserData* bytes = KvLmByteUserData::cast(data.get());
    return bytes && bytes->length() >= 1 && bytes->data()[0] == 0;
}

KvLmEntityId KvLmUIBaseView::firstMarkupToLose() const {
    // What clearMarkups drops: the unsaved markup whole, and in a shown saved markup the
    // strokes drawn since its last save.
    KvLmModelPtr markups =
        m_markupsModelId.isNull() ? KvLmModelPtr() : m_markupsModelId.openObject(0);
    if (!markups)
        return KvLmEntityId();
    for (KvLmEntityIterator it = markups->getEntitiesIterator(); !it.done(); it.step()) {
        KvLmEntityPtr e = it.current().openObject(0);
        // A hidden saved markup is skipped even if it has marked strokes, since clearMarkups does
        // not touch it.
        if (!e || (!isTemp(e) && isInvisible(e)))
            continue;
        const bool temp = isTemp(e);
        // An unsaved entity with nothing drawn in it is not reported. clearMarkups will still
        // remove it, but there is nothing in it worth a question.
        for (KvLmGeometryIterator g = e->getGeometriesIterator(); !g.done(); g.step()) {
            KvLmEntityPtr sub = g.current().openAsSubEntity(0);
            if (!sub) {
                if (temp)
                    return it.current();
                continue;
            }
            for (KvLmGeometryIterator s = sub->getGeometriesIterator(); !s.done(); s.step())
                if (temp || drawnSinceSave(s.current()))
                    return it.current();
        }
    }
    return KvLmEntityId();
}

bool KvLmUIBaseView::hasMarkupsToLose() const {
    return !firstMarkupToLose().isNull();
}

// Returns true when the markups may go: there is nothing to lose, everything at risk was saved, or
// the user chose Discard. Cancel, or a save that was not completed, returns false. It clears
// nothing itself; that is left to the caller.
bool KvLmUIBaseView::mayClearMarkups() {
    // One question per markup at risk: a Save keeps one, and what is left is asked about again.
    for (KvLmEntityId entity = firstMarkupToLose(); !entity.isNull();
         entity = firstMarkupToLose()) {
        KvLmUIPrompts::Message m;
        m.icon = QMessageBox::Warning;
        m.parent = this;
        m.title = toQString(m_appName);
        m.text = tr("Markups drawn in this view are not saved as a markup view.");
        m.informativeText = tr("Changing the camera removes them. Do you want to save them as a "
                               "markup view first?");
        m.buttons = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
        m.defaultButton = QMessageBox::Save;
        const QMessageBox::StandardButton answer = KvLmUIPrompts::message(m);
        if (answer == QMessageBox::Discard)
            return true;
        if (answer != QMessageBox::Save)
            return false;
        // A stroke under way ends first, as a save from the menu ends it.
        completeMarkupDragger();
        // Looked up again because ending the stroke may have changed which markup comes first. If
        // nothing is at risk any more, the save is skipped and the loop ends.
        entity = firstMarkupToLose();
        if (!entity.isNull() && !saveMarkupEntity(entity))
            return false;
    }
    return true;
}

// Describes per model which entities are isolated and which are hidden, for comparison only. Model
// 5 with entities 9 and 12 hidden gives the line "5 h 9 12". Empty lists add nothing, so hiding an
// entity and showing it again brings back the earlier state.
QByteArray KvLmUIBaseView::visibilityState() const {
    QByteArray state;
    KvLmDatabasePtr db = m_databaseId.isNull() ? KvLmDatabasePtr() : m_databaseId.openObject(0);
    if (!db)
        return state;
    for (KvLmModelIterator it = db->getModelsIterator(); !it.done(); it.step()) {
        KvLmModelPtr model = it.current().openObject(0);
        if (!model)
            continue;
        for (bool isolated : {true, false}) {
            std::vector<KvLmEntityId> list = model->visibilityList(isolated, false);
            if (list.empty())
                continue;
            // The order entities were hidden in is no difference of what is shown.
            std::sort(list.begin(), list.end());
            state.append(QByteArray::number(qulonglong(it.current().serial())))
                .append(isolated ? " i" : " h");
            for (const KvLmEntityId& e : list)
                state.append(' ').append(QByteArray::number(qulonglong(e.serial())));
            state.append('\n');
        }
    }
    return state;
}

// Compares the present state with the one recorded at the last save, so undoing a change by hand
// counts as saved again. The edited flag is tested first, which avoids building both states when
// it is already set.
bool KvLmUIBaseView::hasUnsavedWork() const {
    return m_sceneEdited || markupsState() != m_savedMarkupsState ||
           visibilityState() != m_savedVisibilityState;
}

// The new baselines and the flag must be in place before noteUnsavedWork, which compares against
// them.
void KvLmUIBaseView::markSceneSaved() {
    m_savedMarkupsState = markupsState();
    m_savedVisibilityState = visibilityState();
    m_sceneEdited = false;
    noteUnsavedWork();
}

// Emits only when the answer flips: two strokes drawn one after the other after a save give one
// signal.
void KvLmUIBaseView::noteUnsavedWork() {
    const bool unsaved = hasUnsavedWork();
    if (unsaved == m_unsavedTold)
        return;
    // Stored before the signal goes out, so a slot that leads back here finds the new value and
    // does not emit it twice.
    m_unsavedTold = unsaved;
    emit unsavedWorkChangedSg(unsaved);
}
