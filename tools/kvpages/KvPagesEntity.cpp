// kvpages' entity and geometry kinds.
#include "KvPagesEntity.h"

#include <ViewerProperties/BrowserItemType.h>
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>
#include <ViewerProperties/KvLmUIPageText.h>

#include <ViewerShellBase/KvLmUIHelpers.h>

#include <LM_Orrery/LM_Orrery.h>

#include <algorithm>
#include <charconv>

namespace KvPagesEntity {

const std::vector<std::string>& kinds() {
    static const std::vector<std::string> k = {"entity", "geometry", "face", "edge", "vertex"};
    return k;
}

bool isKind(const std::string& kind) {
    return std::find(kinds().begin(), kinds().end(), kind) != kinds().end();
}

namespace {

template <class T>
bool number(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end;
}

std::string utf8Of(const QString& s) {
    return s.toUtf8().toStdString();
}

} // namespace

KvLmEntityId findEntity(const KvLmDatabaseId& dbId, const std::string& selector) {
    KvLmDatabasePtr db = dbId.openObject(0);
    if (!db)
        return KvLmEntityId();
    KvLmModelIterator models = db->getModelsIterator();
    if (selector.empty() || selector[0] == '@') {
        long long n = 1;
        if (!selector.empty() && (!number(selector.substr(1), n) || n < 1))
            return KvLmEntityId();
        if (models.done())
            return KvLmEntityId();
        KvLmModelPtr model = models.current().openObject(0);
        if (!model)
            return KvLmEntityId();
        for (KvLmEntityIterator it = model->getEntitiesIterator(); !it.done(); it.step())
            if (--n == 0)
                return it.current();
        return KvLmEntityId();
    }
    uint64_t handle = 0;
    const bool byHandle = selector[0] == '#';
    if (byHandle && !number(selector.substr(1), handle))
        return KvLmEntityId();
    const QString name = QString::fromUtf8(selector.c_str());
    auto matches = [&](const KvLmEntityId& id) {
        KvLmEntityPtr e = id.openObject(0);
        return e && (byHandle ? e->getHandle() == handle : toQString(e->getName()) == name);
    };
    // The first match among the entities of the owners (models, then blocks) an iterator walks.
    auto firstIn = [&](auto owners) {
        for (; !owners.done(); owners.step()) {
            auto owner = owners.current().openObject(0);
            if (!owner)
                continue;
            for (KvLmEntityIterator it = owner->getEntitiesIterator(); !it.done(); it.step())
                if (matches(it.current()))
                    return it.current();
        }
        return KvLmEntityId();
    };
    const KvLmEntityId inModels = firstIn(models);
    return inModels.isNull() ? firstIn(db->getBlocksIterator()) : inModels;
}

KvLmGeometryDataId nthGeometry(const KvLmEntityId& entity, int n) {
    KvLmEntityPtr e = entity.openObject(0);
    if (!e)
        return KvLmGeometryDataId();
    for (KvLmGeometryIterator it = e->getGeometriesIterator(); !it.done(); it.step())
        if (--n <= 0)
            return it.current();
    return KvLmGeometryDataId();
}

int takeOption(const std::vector<std::string>& args, size_t i, Options& options, std::FILE* err) {
    const std::string& a = args[i];
    const bool known = a == "--entity" || a == "--geometry" || a == "--index" || a == "--repeat";
    if (!known)
        return 0;
    if (i + 1 >= args.size()) {
        std::fprintf(err, "kvpages: %s needs a value\n", a.c_str());
        return -1;
    }
    const std::string& v = args[i + 1];
    bool ok = true;
    if (a == "--entity")
        options.entity = v;
    else if (a == "--geometry")
        ok = number(v, options.geometry) && options.geometry >= 1;
    else if (a == "--index")
        ok = number(v, options.index) && options.index >= 0 && options.index <= 0xFFFFFFFFll;
    else
        ok = number(v, options.repeat) && options.repeat >= 1;
    if (!ok) {
        std::fprintf(err, "kvpages: bad value for %s: %s\n", a.c_str(), v.c_str());
        return -1;
    }
    return 2;
}

KvLmEntityId selectedEntity(const KvLmDatabaseId& db, const std::string& selector, QString& name,
                            std::FILE* err) {
    const KvLmEntityId entity = findEntity(db, selector);
    if (entity.isNull()) {
        std::fprintf(err, "kvpages: no entity %s\n",
                     selector.empty() ? "in the first model" : selector.c_str());
        return entity;
    }
    if (KvLmEntityPtr e = entity.openObject(0))
        name = toQString(e->getName());
    return entity;
}

int print(KvLmUIOrreryObjectProperties& panel, const KvLmDatabaseId& db, const std::string& kind,
          const Options& options, std::FILE* out, std::FILE* err) {
    using namespace KvBrowserItem;
    QString name;
    const KvLmEntityId entity = selectedEntity(db, options.entity, name, err);
    if (entity.isNull())
        return 1;
    if (kind == "entity") {
        panel.setKvLmObject(entity, kEntity);
    } else {
        const int n = std::max(1, options.geometry);
        const KvLmGeometryDataId geometry = nthGeometry(entity, n);
        if (geometry.isNull()) {
            std::fprintf(err, "kvpages: entity %s has no geometry item %d\n", utf8Of(name).c_str(),
                         n);
            return 1;
        }
        name += QStringLiteral(":%1").arg(n);
        if (kind == "geometry") {
            panel.setKvLmObject(geometry, kGeometry);
        } else {
            const BrowserItemType type = kind == "face" ? kFace : kind == "edge" ? kEdge : kVertex;
            panel.setKvLmObject(geometry, type, uint32_t(options.index));
            name += QStringLiteral(":%1").arg(options.index);
        }
    }
    for (int k = 0; k < options.repeat; ++k) {
        if (k > 0)
            panel.rebuildProperties();
        std::fprintf(out, "page\t%s\t%s\n", kind.c_str(), utf8Of(name).c_str());
        for (const QString& row : KvLmUIPageText::pageRows(&panel))
            std::fprintf(out, "%s\n", utf8Of(row).c_str());
    }
    return 0;
}

} // namespace KvPagesEntity
