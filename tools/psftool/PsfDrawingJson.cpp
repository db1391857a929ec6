#include "PsfDrawingJson.h"

#include <BK_Root/KvError.h>

#include <QJsonArray>

#include <map>

namespace {
[[noreturn]] void bad(const QString& where, const QString& what) {
    throw KvError(KvString::fromUtf8((where + QStringLiteral(": ") + what).toStdString()));
}

std::u16string text(const QJsonValue& v) {
    const QString s = v.toString();
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

QString qtext(const std::u16string& s) {
    return QString::fromUtf16(s.data(), int(s.size()));
}

KvDbHandle handleOf(const QJsonValue& v, const QString& where) {
    const std::string s = v.toString().toStdString();
    auto h = KvDbHandle::fromAscii(std::string_view(s));
    if (!v.isString() || !h || h->isNull())
        bad(where, QStringLiteral("\"handle\" must be a hexadecimal text"));
    return *h;
}

double number(const QJsonObject& o, const char* key, const QString& where) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        bad(where, QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
    return v.toDouble();
}

KvLmDbPoint point(const QJsonValue& v, const QString& where, const char* key) {
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() < 2 || a.size() > 3)
        bad(where, QStringLiteral("\"%1\" must be [x, y] or [x, y, z]").arg(QLatin1String(key)));
    for (const auto& c : a)
        if (!c.isDouble())
            bad(where, QStringLiteral("\"%1\" must hold numbers").arg(QLatin1String(key)));
    return {a[0].toDouble(), a[1].toDouble(), a.size() == 3 ? a[2].toDouble() : 0.0};
}

QJsonArray pointJson(const KvLmDbPoint& p) {
    return QJsonArray{p.x, p.y, p.z};
}

KvLmDbObjectData objectOf(const QJsonObject& o, const QString& modelName, int index) {
    const QString where = QStringLiteral("object %1").arg(index);
    KvLmDbObjectData d;
    d.handle = handleOf(o.value(QLatin1String("handle")), where);
    const QString kind = o.value(QLatin1String("kind")).toString();
    d.layout = o.contains(QLatin1String("layout")) ? text(o.value(QLatin1String("layout")))
                                                   : text(modelName);
    d.layer = o.contains(QLatin1String("layer")) ? text(o.value(QLatin1String("layer"))) : u"0";
    if (o.contains(QLatin1String("color"))) {
        const QJsonArray c = o.value(QLatin1String("color")).toArray();
        if (c.size() != 3)
            bad(where, QStringLiteral("\"color\" must be [r, g, b]"));
        int rgb[3];
        for (int i = 0; i < 3; ++i) {
            rgb[i] = c[i].toInt(-1);
            if (rgb[i] < 0 || rgb[i] > 255)
                bad(where, QStringLiteral("\"color\" values must be 0 to 255"));
        }
        d.red = uint8_t(rgb[0]);
        d.green = uint8_t(rgb[1]);
        d.blue = uint8_t(rgb[2]);
    }
    auto points = [&](const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isArray())
            bad(where, QStringLiteral("\"%1\" must be a list of points").arg(QLatin1String(key)));
        for (const auto& p : v.toArray())
            d.points.push_back(point(p, where, key));
    };
    if (kind == QLatin1String("line")) {
        d.kind = KvLmDbObjectKind::kLine;
        points("points");
    } else if (kind == QLatin1String("polyline")) {
        d.kind = KvLmDbObjectKind::kPolyline;
        points("points");
        d.closed = o.value(QLatin1String("closed")).toBool();
    } else if (kind == QLatin1String("circle") || kind == QLatin1String("arc")) {
        d.kind = kind == QLatin1String("arc") ? KvLmDbObjectKind::kArc : KvLmDbObjectKind::kCircle;
        d.center = point(o.value(QLatin1String("center")), where, "center");
        d.radius = number(o, "radius", where);
        // The drawing would show the magnitude: a sign is no radius.
        if (d.radius < 0)
            bad(where, QStringLiteral("\"radius\" must not be negative"));
        if (d.kind == KvLmDbObjectKind::kArc) {
            d.startAngle = number(o, "start", where);
            d.endAngle = number(o, "end", where);
        }
    } else if (kind == QLatin1String("text")) {
        d.kind = KvLmDbObjectKind::kText;
        d.center = point(o.value(QLatin1String("position")), where, "position");
        d.height = number(o, "height", where);
        d.text = text(o.value(QLatin1String("text")));
    } else if (kind == QLatin1String("mesh")) {
        d.kind = KvLmDbObjectKind::kMesh;
        points("vertices");
        for (const auto& f : o.value(QLatin1String("faces")).toArray()) {
            std::vector<int32_t> face;
            for (const auto& i : f.toArray())
                face.push_back(i.toInt(-1));
            d.faces.push_back(std::move(face));
        }
    } else {
        bad(where, QStringLiteral("unknown kind \"%1\"").arg(kind));
    }
    return d;
}

QJsonObject objectJson(const KvLmDbObjectData& d) {
    QJsonObject o;
    o[QStringLiteral("handle")] = qtext(d.handle.ascii().str());
    o[QStringLiteral("layout")] = qtext(d.layout);
    o[QStringLiteral("layer")] = qtext(d.layer);
    o[QStringLiteral("color")] = QJsonArray{d.red, d.green, d.blue};
    QJsonArray pts;
    for (const auto& p : d.points)
        pts.append(pointJson(p));
    switch (d.kind) {
    case KvLmDbObjectKind::kLine:
        o[QStringLiteral("kind")] = QStringLiteral("line");
        o[QStringLiteral("points")] = pts;
        break;
    case KvLmDbObjectKind::kPolyline:
        o[QStringLiteral("kind")] = QStringLiteral("polyline");
        o[QStringLiteral("points")] = pts;
        o[QStringLiteral("closed")] = d.closed;
        break;
    case KvLmDbObjectKind::kCircle:
    case KvLmDbObjectKind::kArc:
        o[QStringLiteral("kind")] =
            d.kind == KvLmDbObjectKind::kArc ? QStringLiteral("arc") : QStringLiteral("circle");
        o[QStringLiteral("center")] = pointJson(d.center);
        o[QStringLiteral("radius")] = d.radius;
        if (d.kind == KvLmDbObjectKind::kArc) {
            o[QStringLiteral("start")] = d.startAngle;
            o[QStringLiteral("end")] = d.endAngle;
        }
        break;
    case KvLmDbObjectKind::kText:
        o[QStringLiteral("kind")] = QStringLiteral("text");
        o[QStringLiteral("position")] = pointJson(d.center);
        o[QStringLiteral("height")] = d.height;
        o[QStringLiteral("text")] = qtext(d.text);
        break;
    case KvLmDbObjectKind::kMesh: {
        o[QStringLiteral("kind")] = QStringLiteral("mesh");
        o[QStringLiteral("vertices")] = pts;
        QJsonArray faces;
        for (const auto& f : d.faces) {
            QJsonArray face;
            for (int32_t i : f)
                face.append(i);
            faces.append(face);
        }
        o[QStringLiteral("faces")] = faces;
        break;
    }
    case KvLmDbObjectKind::kViewport:
    case KvLmDbObjectKind::kLayout:
        break;
    }
    return o;
}
} // namespace

KvLmDbDrawing psfDrawingFromJson(const QJsonObject& json) {
    KvLmDbDrawing d;
    const QJsonArray layouts = json.value(QLatin1String("layouts")).toArray();
    QString modelName;
    uint64_t nextLayoutHandle = 0xFFFF0000ull;
    int index = 0;
    for (const auto& lv : layouts) {
        const QJsonObject l = lv.toObject();
        const QString where = QStringLiteral("layout %1").arg(index++);
        KvLmDbObjectData layout;
        layout.kind = KvLmDbObjectKind::kLayout;
        layout.handle = l.contains(QLatin1String("handle"))
                            ? handleOf(l.value(QLatin1String("handle")), where)
                            : KvDbHandle(nextLayoutHandle++);
        layout.name = text(l.value(QLatin1String("name")));
        layout.model = l.value(QLatin1String("model")).toBool();
        const QJsonValue tab = l.value(QLatin1String("tab"));
        if (!tab.isUndefined() && !tab.isDouble())
            bad(where, QStringLiteral("\"tab\" must be a number"));
        layout.tabOrder = tab.toInt(0);
        if (layout.model)
            modelName = l.value(QLatin1String("name")).toString();
        d.objects.push_back(layout);
        for (const auto& vv : l.value(QLatin1String("viewports")).toArray()) {
            const QJsonObject v = vv.toObject();
            KvLmDbObjectData vp;
            vp.kind = KvLmDbObjectKind::kViewport;
            vp.handle = handleOf(v.value(QLatin1String("handle")), where);
            vp.layout = layout.name;
            vp.center = point(v.value(QLatin1String("center")), where, "center");
            vp.size = point(v.value(QLatin1String("size")), where, "size");
            vp.viewCenter = point(v.value(QLatin1String("viewCenter")), where, "viewCenter");
            vp.viewHeight = number(v, "viewHeight", where);
            d.objects.push_back(vp);
        }
    }
    index = 0;
    for (const auto& ov : json.value(QLatin1String("objects")).toArray())
        d.objects.push_back(objectOf(ov.toObject(), modelName, index++));
    d.validate();
    return d;
}

QJsonObject psfDrawingToJson(const KvLmDbDrawing& drawing) {
    QJsonArray layouts, objects;
    std::map<std::u16string, QJsonArray> viewports;
    for (const auto& o : drawing.objects)
        if (o.kind == KvLmDbObjectKind::kViewport) {
            QJsonObject v;
            v[QStringLiteral("handle")] = qtext(o.handle.ascii().str());
            v[QStringLiteral("center")] = QJsonArray{o.center.x, o.center.y};
            v[QStringLiteral("size")] = QJsonArray{o.size.x, o.size.y};
            v[QStringLiteral("viewCenter")] = QJsonArray{o.viewCenter.x, o.viewCenter.y};
            v[QStringLiteral("viewHeight")] = o.viewHeight;
            viewports[o.layout].append(v);
        }
    for (const auto& o : drawing.objects) {
        if (o.kind == KvLmDbObjectKind::kLayout) {
            QJsonObject l;
            l[QStringLiteral("handle")] = qtext(o.handle.ascii().str());
            l[QStringLiteral("name")] = qtext(o.name);
            l[QStringLiteral("model")] = o.model;
            l[QStringLiteral("tab")] = o.tabOrder;
            if (!o.model)
                l[QStringLiteral("viewports")] = viewports[o.name];
            layouts.append(l);
        } else if (o.kind != KvLmDbObjectKind::kViewport) {
            objects.append(objectJson(o));
        }
    }
    QJsonObject json;
    json[QStringLiteral("layouts")] = layouts;
    json[QStringLiteral("objects")] = objects;
    return json;
}

PsfChanges psfChangesFromJson(const QJsonObject& changes,
                              const std::vector<KvLmDbObjectData>& layouts) {
    QString modelName;
    for (const auto& o : layouts)
        if (o.kind == KvLmDbObjectKind::kLayout && o.model)
            modelName = qtext(o.name);
    PsfChanges out;
    for (const auto& h : changes.value(QLatin1String("delete")).toArray())
        out.removed.push_back(handleOf(h, QStringLiteral("delete")));
    std::map<uint64_t, size_t> at;
    int index = 0;
    for (const auto& ov : changes.value(QLatin1String("set")).toArray()) {
        KvLmDbObjectData o = objectOf(ov.toObject(), modelName, index++);
        auto [it, added] = at.emplace(o.handle.value(), out.set.size());
        if (added)
            out.set.push_back(std::move(o));
        else
            out.set[it->second] = std::move(o);
    }
    return out;
}

const char* psfDrawingFormatHelp() {
    return R"(Drawing JSON: {"layouts": [...], "objects": [...]}
  layout:  {"name": "Model", "model": true, "tab": 0}
           {"name": "Sheet1", "model": false, "tab": 1, "viewports": [{"handle": "1F0",
            "center": [x, y], "size": [w, h], "viewCenter": [x, y], "viewHeight": h}]}
           exactly one model layout
  object:  {"handle": "2A", "kind": K, "layout": "Model", "layer": "0", "color": [r, g, b], ...}
           line: points (two [x, y, z]); polyline: points, closed; circle: center, radius;
           arc: center, radius, start, end (degrees); text: position, height, text;
           mesh: vertices, faces (lists of vertex indices)
  Handles are hexadecimal texts, unique within a drawing (viewports included); "layout"
  defaults to the model layout.
)";
}
