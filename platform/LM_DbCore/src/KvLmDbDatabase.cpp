/*
 * Keeps a drawing as live objects in a map by handle, with layouts, blocks and entities linked by
 * id. A drawing arrives whole through showDrawing, which builds a new map and swaps it in, or as
 * edits through applyChanges, which works in place where it can and otherwise merges the edits and
 * calls showDrawing. Both raise m_serial, and in-place edits are journalled under it, so
 * changedSince can tell a caller which handles to refresh. drawing() turns the objects back into
 * plain data.
 */
#include <LM_DbCore/KvLmDbDatabase.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxObjectImpl.h>

#include <algorithm>

KV_RX_DEFINE_MEMBERS(KvLmDbDatabase, KvLmDbObject, u"KvLmDbDatabase")

namespace {
// Handles from kKvLmDbReservedHandles up are for objects the database makes itself.
// KvLmDbDrawing::validate refuses them in a drawing, so the two kinds can't collide.
constexpr uint64_t kDictionaryHandle = kKvLmDbReservedHandles + 1;
constexpr uint64_t kFirstBlockHandle = kKvLmDbReservedHandles + 0x1000;
// Past this many in-place changes the record of them is dropped (a refresh compares all).
constexpr size_t kMaxJournal = size_t(1) << 20;

template <class T>
KvLmDbObjectPtr makeEntity(KvLmDbDatabase* db, const KvLmDbObjectData& data) {
    return KvLmDbObjectPtr(KvRxObjectImpl<T>::createObject(db, data));
}

// Gives a null pointer for a layout. Callers use the result without testing it, so they must
// filter layouts out first.
KvLmDbObjectPtr makeDrawable(KvLmDbDatabase* db, const KvLmDbObjectData& data) {
    switch (data.kind) {
    case KvLmDbObjectKind::kLine:
        return makeEntity<KvLmDbLine>(db, data);
    case KvLmDbObjectKind::kPolyline:
        return makeEntity<KvLmDbPolyline>(db, data);
    case KvLmDbObjectKind::kCircle:
        return makeEntity<KvLmDbCircle>(db, data);
    case KvLmDbObjectKind::kArc:
        return makeEntity<KvLmDbArc>(db, data);
    case KvLmDbObjectKind::kText:
        return makeEntity<KvLmDbText>(db, data);
    case KvLmDbObjectKind::kMesh:
        return makeEntity<KvLmDbFaceMesh>(db, data);
    case KvLmDbObjectKind::kViewport:
        return makeEntity<KvLmDbViewport>(db, data);
    case KvLmDbObjectKind::kLayout:
        break;
    }
    return KvLmDbObjectPtr();
}
} // namespace

// The database has the null handle, which objectAt relies on. Showing an empty drawing gives it a
// layout dictionary before any layout exists.
KvLmDbDatabase::KvLmDbDatabase(KvLmDbHostAppServices* services)
    : KvLmDbObject(this, KvDbHandle())
    , m_services(services) {
    showDrawing(KvLmDbDrawing());
}

KvLmDbDatabase::~KvLmDbDatabase() = default;

KvSmartPtr<KvLmDbDatabase> KvLmDbDatabase::createObject(KvLmDbHostAppServices* services) {
    return KvRxObjectImpl<KvLmDbDatabase>::newObject(services);
}

// Builds the new set in local variables and replaces the members at the end, so a drawing that
// validate refuses leaves the previous one in place. Layouts are made before entities, which look
// theirs up by name.
void KvLmDbDatabase::showDrawing(const KvLmDbDrawing& drawing) {
    // An empty drawing is the state of a new database; anything else must be whole.
    if (!drawing.objects.empty())
        drawing.validate();
    std::map<uint64_t, KvLmDbObjectPtr> objects;
    auto dictionary =
        KvRxObjectImpl<KvLmDbDictionary>::newObject(this, KvDbHandle(kDictionaryHandle));
    objects[kDictionaryHandle] = KvLmDbObjectPtr(dictionary);

    std::map<std::u16string, KvLmDbLayout*> layouts;
    uint64_t nextBlock = kFirstBlockHandle;
    KvLmDbObjectId modelSpace;
    for (const auto& o : drawing.objects) {
        if (o.kind != KvLmDbObjectKind::kLayout)
            continue;
        auto layout = KvRxObjectImpl<KvLmDbLayout>::newObject(this, o);
        auto block =
            KvRxObjectImpl<KvLmDbBlockTableRecord>::newObject(this, KvDbHandle(nextBlock++));
        block->m_layout = layout->objectId();
        layout->m_block = block->objectId();
        if (o.model)
            modelSpace = block->objectId();
        layouts[o.name] = layout.get();
        dictionary->entries().emplace_back(KvString(o.name), layout->objectId());
        objects[o.handle.value()] = KvLmDbObjectPtr(layout);
        objects[block->handle().value()] = KvLmDbObjectPtr(block);
    }
    // Entities in handle order, so each block lists them that way.
    std::map<uint64_t, const KvLmDbObjectData*> drawables;
    for (const auto& o : drawing.objects)
        if (o.kind != KvLmDbObjectKind::kLayout)
            drawables[o.handle.value()] = &o;
    for (const auto& [handle, data] : drawables) {
        KvLmDbObjectPtr obj = makeDrawable(this, *data);
        auto* entity = static_cast<KvLmDbEntity*>(obj.get());
        KvLmDbLayout* layout = layouts.at(data->layout);
        entity->m_owner = layout->m_block;
        // Viewports are listed on the layout and not among the block's entities. The in-place path
        // of applyChanges edits just the block lists, so it can't handle them.
        if (data->kind == KvLmDbObjectKind::kViewport) {
            layout->m_viewports.push_back(obj->objectId());
        } else {
            auto block =
                KvSmartPtr<KvLmDbBlockTableRecord>(objects.at(layout->m_block.getHandle().value()));
            block->m_entities.push_back(obj->objectId());
        }
        objects[handle] = obj;
    }
    auto& entries = dictionary->entries();
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first.str() < b.first.str(); });
    m_objects.swap(objects);
    m_dictionary = KvLmDbObjectId(this, KvDbHandle(kDictionaryHandle));
    m_modelSpace = modelSpace;
    // A rebuild journals no single changes. Raising m_wholeSerial makes changedSince answer false
    // to callers whose serial is older than this.
    m_wholeSerial = ++m_serial;
    m_journal.clear();
}

// Lists the handles touched after since, sorted, without repeats and with removed ones included.
// False means the journal can't answer and the caller must compare everything. With m_wholeSerial
// 1, m_serial 3 and journal entries (2, A), (3, A), (3, B), since 1 gives A and B, since 3 gives
// true with an empty list, and since 0 or 4 gives false.
bool KvLmDbDatabase::changedSince(uint64_t since, std::vector<KvDbHandle>& handles) const {
    handles.clear();
    if (since < m_wholeSerial || since > m_serial)
        return false;
    auto from = std::upper_bound(m_journal.begin(), m_journal.end(), since,
                                 [](uint64_t s, const auto& entry) { return s < entry.first; });
    std::vector<uint64_t> changed;
    for (auto it = from; it != m_journal.end(); ++it)
        changed.push_back(it->second);
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    handles.reserve(changed.size());
    for (uint64_t h : changed)
        handles.emplace_back(h);
    return true;
}

// The map is walked in handle order, so the result is sorted by handle whatever order the drawing
// came in.
KvLmDbDrawing KvLmDbDatabase::drawing() const {
    KvLmDbDrawing d;
    for (const auto& [handle, obj] : m_objects) {
        if (handle >= kKvLmDbReservedHandles)
            continue;
        if (auto* layout = dynamic_cast<KvLmDbLayout*>(obj.get())) {
            KvLmDbObjectData data;
            data.handle = layout->handle();
            data.kind = KvLmDbObjectKind::kLayout;
            data.name = layout->m_name;
            data.model = layout->m_model;
            data.tabOrder = layout->m_tabOrder;
            d.objects.push_back(std::move(data));
        } else if (auto* entity = dynamic_cast<KvLmDbEntity*>(obj.get())) {
            d.objects.push_back(entity->data());
        }
    }
    return d;
}

// Removals go before upserts, so a handle in both lists ends up present with its new data. Checks
// are finished before the first change, so an edit that validate refuses leaves the database as it
// was. Unknown handles in removed are skipped.
void KvLmDbDatabase::applyChanges(const std::vector<KvDbHandle>& removed,
                                  const std::vector<KvLmDbObjectData>& upserts) {
    std::map<std::u16string, KvLmDbLayout*> layouts;
    for (const auto& [handle, obj] : m_objects)
        if (auto* layout = dynamic_cast<KvLmDbLayout*>(obj.get()))
            layouts[layout->m_name] = layout;
    bool whole = false;
    for (const KvDbHandle& h : removed) {
        auto it = m_objects.find(h.value());
        if (it != m_objects.end() && !dynamic_cast<KvLmDbEntity*>(it->second.get()))
            whole = true;
        if (it != m_objects.end())
            if (auto* e = dynamic_cast<KvLmDbEntity*>(it->second.get()))
                whole = whole || e->data().kind == KvLmDbObjectKind::kViewport;
    }
    for (const auto& o : upserts) {
        auto it = m_objects.find(o.handle.value());
        const bool replacesOther =
            it != m_objects.end() && !dynamic_cast<KvLmDbEntity*>(it->second.get());
        // An unknown layout name may belong to a layout arriving in the same edit, so the merged
        // drawing has to decide. There validate also throws for null and reserved handles.
        if (o.kind == KvLmDbObjectKind::kLayout || o.kind == KvLmDbObjectKind::kViewport ||
            replacesOther || !layouts.count(o.layout) || o.handle.isNull() ||
            o.handle.value() >= kKvLmDbReservedHandles)
            whole = true;
        else if (it != m_objects.end())
            whole = whole || static_cast<KvLmDbEntity*>(it->second.get())->data().kind ==
                                 KvLmDbObjectKind::kViewport;
    }
    if (!whole) {
        // Each object on its own must be valid: checked in a drawing of its layout alone.
        for (const auto& o : upserts) {
            // validate wants a drawing with exactly one model layout, so the object is paired with
            // a temporary one of the right name. Viewports, which a model layout may not hold,
            // have already been sent to the rebuild.
            KvLmDbDrawing one;
            KvLmDbObjectData layout;
            layout.handle = KvDbHandle(kKvLmDbReservedHandles - 1);
            layout.kind = KvLmDbObjectKind::kLayout;
            layout.name = o.layout;
            layout.model = true;
            one.objects = {layout, o};
            one.validate();
        }
    }
    if (whole) {
        KvLmDbDrawing next = drawing();
        std::map<uint64_t, size_t> at;
        std::vector<bool> gone(next.objects.size(), false);
        for (size_t i = 0; i < next.objects.size(); ++i)
            at[next.objects[i].handle.value()] = i;
        for (const KvDbHandle& h : removed) {
            auto it = at.find(h.value());
            if (it != at.end())
                gone[it->second] = true;
        }
        KvLmDbDrawing merged;
        for (size_t i = 0; i < next.objects.size(); ++i)
            if (!gone[i] && !std::any_of(upserts.begin(), upserts.end(), [&](const auto& u) {
                    return u.handle == next.objects[i].handle;
                }))
                merged.objects.push_back(std::move(next.objects[i]));
        merged.objects.insert(merged.objects.end(), upserts.begin(), upserts.end());
        showDrawing(merged);
        return;
    }
    auto blockOf = [&](const std::u16string& layout) {
        return static_cast<KvLmDbBlockTableRecord*>(
            m_objects.at(layouts.at(layout)->m_block.getHandle().value()).get());
    };
    // Goes by the recorded owner and not the layout in the new data, so an object that changes
    // layout leaves its old block. The binary search needs the list in handle order, which
    // showDrawing and the insert below both keep.
    auto eraseFromBlock = [&](KvLmDbEntity* e) {
        auto* block = static_cast<KvLmDbBlockTableRecord*>(
            m_objects.at(e->m_owner.getHandle().value()).get());
        auto& ids = block->m_entities;
        auto it = std::lower_bound(
            ids.begin(), ids.end(), e->handle(),
            [](const KvLmDbObjectId& id, KvDbHandle h) { return id.getHandle() < h; });
        if (it != ids.end() && it->getHandle() == e->handle())
            ids.erase(it);
    };
    for (const KvDbHandle& h : removed) {
        auto it = m_objects.find(h.value());
        if (it == m_objects.end())
            continue;
        // The list entry goes first, because erasing from the map may release the entity that
        // eraseFromBlock reads.
        eraseFromBlock(static_cast<KvLmDbEntity*>(it->second.get()));
        m_objects.erase(it);
    }
    for (const auto& o : upserts) {
        auto it = m_objects.find(o.handle.value());
        if (it != m_objects.end()) {
            eraseFromBlock(static_cast<KvLmDbEntity*>(it->second.get()));
            m_objects.erase(it);
        }
        KvLmDbObjectPtr obj = makeDrawable(this, o);
        auto* entity = static_cast<KvLmDbEntity*>(obj.get());
        KvLmDbBlockTableRecord* block = blockOf(o.layout);
        entity->m_owner = block->objectId();
        auto& ids = block->m_entities;
        auto pos = std::lower_bound(
            ids.begin(), ids.end(), o.handle,
            [](const KvLmDbObjectId& id, KvDbHandle h) { return id.getHandle() < h; });
        ids.insert(pos, obj->objectId());
        m_objects[o.handle.value()] = obj;
    }
    ++m_serial;
    // The history is dropped with this call's entries included. Raising m_wholeSerial as well
    // keeps changedSince from giving older callers an incomplete list.
    if (m_journal.size() + removed.size() + upserts.size() > kMaxJournal) {
        m_journal.clear();
        m_wholeSerial = m_serial;
        return;
    }
    for (const KvDbHandle& h : removed)
        m_journal.emplace_back(m_serial, h.value());
    for (const auto& o : upserts)
        m_journal.emplace_back(m_serial, o.handle.value());
}

// Visits entities in handle order, viewports included. fn runs while the map is being walked, so
// it must not call applyChanges or showDrawing on this database.
void KvLmDbDatabase::forEachEntity(const std::function<void(const KvLmDbEntity&)>& fn) const {
    for (const auto& [handle, obj] : m_objects)
        if (handle < kKvLmDbReservedHandles)
            if (auto* e = dynamic_cast<const KvLmDbEntity*>(obj.get()))
                fn(*e);
}

// Gives a null id for a handle not in the map. The two unnamed arguments have no effect.
KvLmDbObjectId KvLmDbDatabase::getKvLmDbObjectId(KvDbHandle handle, bool, int) {
    if (m_objects.find(handle.value()) == m_objects.end())
        return KvLmDbObjectId();
    return KvLmDbObjectId(this, handle);
}

KvLmDbObjectId KvLmDbDatabase::getLayoutDictionaryId(bool) {
    return m_dictionary;
}

KvLmDbObjectId KvLmDbDatabase::getModelSpaceId() {
    return m_modelSpace;
}

KvLmDbObjectId KvLmDbDatabase::getActiveLayoutBTRId() {
    return m_modelSpace;
}

// The null handle means the database itself, which is not in m_objects. An unknown handle gives a
// null pointer.
KvLmDbObjectPtr KvLmDbDatabase::objectAt(KvDbHandle handle) const {
    if (handle.isNull())
        return KvLmDbObjectPtr(const_cast<KvLmDbDatabase*>(this));
    auto it = m_objects.find(handle.value());
    return it == m_objects.end() ? KvLmDbObjectPtr() : it->second;
}
