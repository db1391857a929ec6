// lmtool collide: the toolkit's all-within-model collision of every model of a file.
#include "LmToolCommands.h"

#include <LM_Orrery/LM_Orrery.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

namespace LmTool {

namespace {

// The entity's name, or "#" and its handle when it has none.
std::string entityName(const KvLmEntityId& id) {
    KvLmEntityPtr e = id.openObject();
    if (e.isNull())
        return "#0";
    const std::string name = e->getName().toUtf8();
    return name.empty() ? "#" + std::to_string(e->getHandle()) : name;
}

// The position of a geometry among its owner's (an entity, or a sub-entity geometry).
int geometryIndex(const KvLmEntityPtr& owner, const KvLmGeometryDataId& geometry) {
    int i = 0;
    if (!owner.isNull())
        for (KvLmGeometryIterator it = owner->getGeometriesIterator(); !it.done(); it.step(), ++i)
            if (it.current() == geometry)
                return i;
    return -1;
}

// An object of a pair: its innermost entity by name, then at the geometry level the index of
// each geometry of its path within the one before (the first within the entity).
std::string objectText(const KvLmSubItemPath& path) {
    if (path.entities().empty())
        return "#0";
    const KvLmEntityId entity = path.entities().back();
    std::string text = entityName(entity);
    KvLmEntityPtr owner = entity.openObject();
    for (const KvLmGeometryDataId& g : path.geometries()) {
        text += "/" + std::to_string(geometryIndex(owner, g));
        owner = g.openAsSubEntity();
    }
    return text;
}

bool parseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == 0 && value >= 0 && value <= 1e300;
}

// A view of the database that shows every model: the active view of its first device, with
// the models it lacks added, or a new device's view.
KvLmGsViewId viewOfAllModels(const KvLmDatabasePtr& db) {
    KvLmGsViewId view;
    KvLmGsDeviceIterator devices = db->getDevicesIterator();
    if (!devices.done())
        if (KvLmGsDevicePtr dev = devices.current().openObject())
            view = dev->getActiveView().isNull() && dev->numViews() > 0 ? dev->viewAt(0)
                                                                        : dev->getActiveView();
    if (view.isNull()) {
        const KvLmGsDeviceId device = db->createDevice(u"Collide");
        KvLmGsDevicePtr dev = device.openObject(1);
        view = dev->createView(u"Collide");
        dev->addView(view);
    }
    KvLmGsViewPtr v = view.openObject(1);
    for (KvLmModelIterator m = db->getModelsIterator(); !m.done(); m.step())
        if (!v->hasModel(m.current()))
            v->addModel(m.current());
    return view;
}

} // namespace

int collideCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    KvLmCollisionOptions options;
    std::string file;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--type" && hasValue &&
            (args[i + 1] == "intersection" || args[i + 1] == "clearance")) {
            options.setType(args[++i] == "clearance" ? 1 : 0);
        } else if (a == "--level" && hasValue &&
                   (args[i + 1] == "entity" || args[i + 1] == "geometry")) {
            options.setLevel(args[++i] == "geometry" ? 2 : 0);
        } else if (a == "--tolerance" && hasValue) {
            double t = 0;
            if (!parseNumber(args[++i], t)) {
                std::fprintf(err, "lmtool: bad tolerance %s\n", args[i].c_str());
                return 2;
            }
            options.setTolerance(t);
        } else if (a == "--distance") {
            options.setCalculateDistance(true);
        } else if (a == "--max-pairs" && hasValue) {
            char* end = nullptr;
            const unsigned long long n = std::strtoull(args[++i].c_str(), &end, 10);
            if (args[i].empty() || *end || args[i][0] == '-' || n > UINT32_MAX) {
                std::fprintf(err, "lmtool: bad pair bound %s\n", args[i].c_str());
                return 2;
            }
            options.setMaxPairs(uint32_t(n));
        } else if (file.empty() && !a.empty() && a[0] != '-') {
            file = a;
        } else {
            return 2;
        }
    }
    if (file.empty())
        return 2;
    const KvLmDatabaseId id = openScene(file, err);
    if (id.isNull())
        return 1;
    int rc = 0;
    {
        KvLmDatabasePtr db = id.openObject(1);
        const KvLmGsViewId view = viewOfAllModels(db);
        KvLmCollisionCut cut;
        const auto start = std::chrono::steady_clock::now();
        std::vector<KvLmModelId> models;
        for (KvLmModelIterator m = db->getModelsIterator(); !m.done(); m.step())
            models.push_back(m.current());
        // Each page of pairs is printed as it comes: the list is never held whole. The text of
        // each object is made once (there are as many as the input's objects).
        uint64_t listed = 0;
        std::unordered_map<KvLmSubItemPath, std::string, KvLmSubItemPathHash> texts;
        auto textOf = [&](const KvLmSubItemPath& path) -> const std::string& {
            auto it = texts.find(path);
            if (it == texts.end())
                it = texts.emplace(path, objectText(path)).first;
            return it->second;
        };
        std::string line;
        const KvLmCollidedPairsConsumer print = [&](const std::vector<KvLmCollidedPair>& page) {
            for (const KvLmCollidedPair& p : page) {
                char distance[32];
                std::snprintf(distance, sizeof distance, "%.9g", p.m_distance);
                line.assign("pair\t").append(textOf(p.m_first)).append("\t");
                line.append(textOf(p.m_second)).append("\t").append(distance).append("\n");
                std::fputs(line.c_str(), out);
            }
            listed += page.size();
            return true;
        };
        for (size_t m = 0; m < models.size() && rc == 0 && !cut.cut; ++m) {
            const int32_t r =
                KvLmCollisionDetector::collide(view, models[m], print, options, &cut,
                                               uint32_t(std::min<uint64_t>(listed, UINT32_MAX)));
            if (r != 0) {
                std::fprintf(err, "lmtool: %s: %s (result %d)\n", file.c_str(),
                             kvLmGetResultCodeDescription(r).toUtf8().c_str(), r);
                rc = 1;
            } else if (cut.cut) {
                // The bound says what is left out (after the pairs printed so far).
                std::fflush(out);
                std::fprintf(
                    err,
                    "lmtool: %s: warning: collide: the list stops at %u pairs, the "
                    "bound (--max-pairs N): the later pairs of %s and those of the %llu "
                    "objects after it (of %llu) were left out%s\n",
                    file.c_str(), options.getMaxPairs(), objectText(cut.at).c_str(),
                    (unsigned long long)(cut.objects - cut.compared - 1),
                    (unsigned long long)cut.objects,
                    m + 1 == models.size() ? "" : ", as were those of the models after its model");
            }
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (rc == 0)
            std::fprintf(out, "time\t%.3f\n", ms);
    }
    kvLmGetFactory().removeDatabase(id);
    return rc;
}

} // namespace LmTool
