/*
 * Turns drawing JSON into drawing records and back, and finds the line of a refused value in the
 * JSON text. Reading takes the layouts first, because the model layout's name is the default for
 * objects, then the objects, and validates the drawing at the end. A refused value ends the
 * reading with a KvError that starts with its place, such as "object 3: ". psfLineOf takes that
 * wording apart again, so the places and the quoted field names must stay in step with it. Writing
 * uses the keys that reading looks for.
 */
#include "PsfDrawingJson.h"

#include <BK_Root/KvError.h>

#include <QJsonArray>
#include <QLocale>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <map>

namespace {
// Builds messages such as: object 3: "radius" must be a number. Callers count on it not returning;
// handleOf, for one, reads its optional right after the check.
[[noreturn]] void bad(const QString& where, const QString& what) {
    throw KvError(KvString::fromUtf8((where + QStringLiteral(": ") + what).toStdString()));
}

// Coordinates and their reach (radius, size, height) stay within this bound, so that extents and
// their sizes (a difference of two) stay finite.
constexpr double kCoordinateLimit = DBL_MAX / 4;

// The shortest text that reads back as the same double, so 0.1 is shown as 0.1 and not with
// rounding digits.
QString shown(double v) {
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// A value at `at` reaching `reach` either way: KvError naming the field when its extents would
// pass the bound.
void checkReach(double at, double reach, const QString& where, const char* key) {
    // A value of 4e307 reaching 1e307 gives 5e307 and is refused, though each alone would pass.
    // Should the sum overflow, it becomes infinity, which is above the limit as well.
    if (std::fabs(at) + reach > kCoordinateLimit)
        bad(where, QStringLiteral("\"%1\" %2 (reaching %3) lies beyond ±%4, where the extents "
                                  "would overflow")
                       .arg(QLatin1String(key), shown(at), shown(reach), shown(kCoordinateLimit)));
}

// The reach is applied to z as well as to x and y.
void checkReach(const KvLmDbPoint& p, double reach, const QString& where, const char* key) {
    for (double c : {p.x, p.y, p.z})
        checkReach(c, reach, where, key);
}

// Returns the value so that a check can stand inside an assignment. The test is written as a
// negation so that NaN would fail it too.
double positive(const char* key, const QString& where, double value) {
    if (!(value > 0))
        bad(where, QStringLiteral("\"%1\" must be positive, not %2")
                       .arg(QLatin1String(key), shown(value)));
    return value;
}

// Optional texts and flags: absent gives the default, another type is refused.
QJsonValue typed(const QJsonObject& o, const char* key, const QString& where, bool flag) {
    // An absent key comes back as undefined, which toString() turns into an empty text and
    // toBool() into false. A JSON null is present and of another type, so it is refused.
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isUndefined() && (flag ? !v.isBool() : !v.isString()))
        bad(where, QStringLiteral("\"%1\" must be %2")
                       .arg(QLatin1String(key),
                            flag ? QStringLiteral("true or false") : QStringLiteral("a text")));
    return v;
}

// A whole number from `low` to `high`; anything else is refused, never rounded or wrapped.
int32_t wholeNumber(const QJsonValue& v, const QString& where, const QString& field, double low,
                    double high) {
    const double d = v.toDouble();
    if (!v.isDouble() || std::floor(d) != d || d < low || d > high)
        bad(where, QStringLiteral("%1 must be a whole number from %2 to %3, not %4")
                       .arg(field, shown(low), shown(high),
                            v.isDouble() ? shown(d) : QStringLiteral("a non-number")));
    return int32_t(d);
}

// The length is passed along in UTF-16 units, so a zero character inside the text does not end it.
// A value that is not a string gives an empty text.
std::u16string text(const QJsonValue& v) {
    const QString s = v.toString();
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

QString qtext(const std::u16string& s) {
    return QString::fromUtf16(s.data(), int(s.size()));
}

// The handle must be a JSON string: "2A" is read as hexadecimal, while the number 42 is refused.
// The null handle is refused too.
KvDbHandle handleOf(const QJsonValue& v, const QString& where) {
    const std::string s = v.toString().toStdString();
    auto h = KvDbHandle::fromAscii(std::string_view(s));
    if (!v.isString() || !h || h->isNull())
        bad(where, QStringLiteral("\"handle\" must be a hexadecimal text"));
    return *h;
}

// For required fields, unlike typed(): an absent key is undefined, not a number, and so is
// refused.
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

// Reads one object; index serves only the messages. The common fields come first, then kind
// decides which others are required. An absent kind is an empty text and ends as an unknown kind.
KvLmDbObjectData objectOf(const QJsonObject& o, const QString& modelName, int index) {
    const QString where = QStringLiteral("object %1").arg(index);
    KvLmDbObjectData d;
    d.handle = handleOf(o.value(QLatin1String("handle")), where);
    const QString kind = typed(o, "kind", where, false).toString();
    // The caller must know the model layout's name before it reads objects; until then modelName
    // is empty.
    d.layout = o.contains(QLatin1String("layout")) ? text(typed(o, "layout", where, false))
                                                   : text(modelName);
    d.layer = o.contains(QLatin1String("layer")) ? text(typed(o, "layer", where, false)) : u"0";
    // Without "color" the record keeps its own default. A value that is no array turns into an
    // empty one and fails the size test.
    if (o.contains(QLatin1String("color"))) {
        const QJsonArray c = o.value(QLatin1String("color")).toArray();
        if (c.size() != 3)
            bad(where, QStringLiteral("\"color\" must be [r, g, b]"));
        int rgb[3];
        for (int i = 0; i < 3; ++i) {
            // toInt(-1) gives -1 for a text and also for a fraction such as 12.5, so the range
            // test refuses both.
            rgb[i] = c[i].toInt(-1);
            if (rgb[i] < 0 || rgb[i] > 255)
                bad(where, QStringLiteral("\"color\" values must be 0 to 255"));
        }
        d.red = uint8_t(rgb[0]);
        d.green = uint8_t(rgb[1]);
        d.blue = uint8_t(rgb[2]);
    }
    // Appends to d.points for lines, polylines and mesh vertices alike. Each point is checked as
    // it is read, so an error stops at the first bad one. The number of points is not checked
    // here.
    auto points = [&](const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isArray())
            bad(where, QStringLiteral("\"%1\" must be a list of points").arg(QLatin1String(key)));
        for (const auto& p : v.toArray()) {
            d.points.push_back(point(p, where, key));
            checkReach(d.points.back(), 0, where, key);
        }
    };
    if (kind == QLatin1String("line")) {
        d.kind = KvLmDbObjectKind::kLine;
        points("points");
    } else if (kind == QLatin1String("polyline")) {
        d.kind = KvLmDbObjectKind::kPolyline;
        points("points");
        d.closed = typed(o, "closed", where, true).toBool();
    } else if (kind == QLatin1String("circle") || kind == QLatin1String("arc")) {
        d.kind = kind == QLatin1String("arc") ? KvLmDbObjectKind::kArc : KvLmDbObjectKind::kCircle;
        d.center = point(o.value(QLatin1String("center")), where, "center");
        d.radius = number(o, "radius", where);
        // The drawing would show the magnitude: a sign is no radius.
        if (d.radius < 0)
            bad(where, QStringLiteral("\"radius\" must not be negative"));
        // The radius is checked alone first, so that a radius of 5e307 is reported under its own
        // name. The second check then covers centers that only pass the bound together with their
        // radius.
        checkReach(d.radius, 0, where, "radius");
        checkReach(d.center, d.radius, where, "center");
        if (d.kind == KvLmDbObjectKind::kArc) {
            d.startAngle = number(o, "start", where);
            d.endAngle = number(o, "end", where);
        }
    } else if (kind == QLatin1String("text")) {
        // A text keeps its position in center, the field circles use; objectJson turns it back
        // into "position".
        d.kind = KvLmDbObjectKind::kText;
        d.center = point(o.value(QLatin1String("position")), where, "position");
        d.height = positive("height", where, number(o, "height", where));
        d.text = text(typed(o, "text", where, false));
        // The text's box reaches about its height per character.
        checkReach(d.height * double(std::max<size_t>(d.text.size(), 1)), 0, where, "height");
        // A height of 2.5 with the text "ABCD" reaches 2.5 * 4 = 10. An empty text counts as one
        // character, so its height still takes part. As with the radius, the reach was checked
        // alone before, to name "height" when that is the cause.
        checkReach(d.center, d.height * double(std::max<size_t>(d.text.size(), 1)), where,
                   "position");
    } else if (kind == QLatin1String("mesh")) {
        d.kind = KvLmDbObjectKind::kMesh;
        points("vertices");
        // Absent faces give a mesh without faces. An index is held to 0 up to INT32_MAX here,
        // without a look at the number of vertices.
        for (const auto& f : o.value(QLatin1String("faces")).toArray()) {
            std::vector<int32_t> face;
            for (const auto& i : f.toArray())
                face.push_back(wholeNumber(i, where, QStringLiteral("a \"faces\" index"), 0,
                                           double(INT32_MAX)));
            d.faces.push_back(std::move(face));
        }
    } else {
        // A viewport or layout given as an object ends here too: both are read from "layouts"
        // only.
        bad(where, QStringLiteral("unknown kind \"%1\"").arg(kind));
    }
    return d;
}

// The reverse of objectOf. Layout, layer and color are written even when they equal the defaults,
// so the output does not depend on which layout is the model.
QJsonObject objectJson(const KvLmDbObjectData& d) {
    QJsonObject o;
    o[QStringLiteral("handle")] = qtext(d.handle.ascii().str());
    o[QStringLiteral("layout")] = qtext(d.layout);
    o[QStringLiteral("layer")] = qtext(d.layer);
    o[QStringLiteral("color")] = QJsonArray{d.red, d.green, d.blue};
    // Collected before the switch because three kinds use the list, as "points" or as "vertices";
    // for the others it is left out.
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
        // Reading expects this key for texts, not "center".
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
    // psfDrawingToJson writes these two kinds under "layouts" and does not pass them to this
    // function.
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
    // Layouts without a handle are numbered from here: the first gets FFFF0000, the next FFFF0001.
    // A layout with its own handle does not use up a number.
    uint64_t nextLayoutHandle = 0xFFFF0000ull;
    int index = 0;
    std::map<int32_t, int> tabs; // tab order -> layout index
    for (const auto& lv : layouts) {
        const QJsonObject l = lv.toObject();
        // index is one ahead from here on, which is why the code below uses index - 1 for this
        // layout.
        const QString where = QStringLiteral("layout %1").arg(index++);
        KvLmDbObjectData layout;
        layout.kind = KvLmDbObjectKind::kLayout;
        layout.handle = l.contains(QLatin1String("handle"))
                            ? handleOf(l.value(QLatin1String("handle")), where)
                            : KvDbHandle(nextLayoutHandle++);
        layout.name = text(typed(l, "name", where, false));
        layout.model = typed(l, "model", where, true).toBool();
        const QJsonValue tab = l.value(QLatin1String("tab"));
        // An absent tab counts as 0, so of two layouts without "tab" the second is refused.
        layout.tabOrder = tab.isUndefined() ? 0
                                            : wholeNumber(tab, where, QStringLiteral("\"tab\""), 0,
                                                          double(INT32_MAX));
        // emplace leaves an existing entry alone, so other then points to the layout that took the
        // tab first and the message can name it.
        auto [other, fresh] = tabs.emplace(layout.tabOrder, index - 1);
        if (!fresh)
            bad(where, QStringLiteral("\"tab\" %1 is the tab of layout %2 too")
                           .arg(layout.tabOrder)
                           .arg(other->second));
        // Kept for the objects without a "layout" of their own, which are read after this loop.
        if (layout.model)
            modelName = l.value(QLatin1String("name")).toString();
        d.objects.push_back(layout);
        int viewport = 0;
        for (const auto& vv : l.value(QLatin1String("viewports")).toArray()) {
            const QJsonObject v = vv.toObject();
            // Hides the outer name on purpose of the message: errors below name the layout and the
            // viewport, in the form psfLineOf reads.
            const QString where =
                QStringLiteral("layout %1 viewport %2").arg(index - 1).arg(viewport++);
            KvLmDbObjectData vp;
            vp.kind = KvLmDbObjectKind::kViewport;
            vp.handle = handleOf(v.value(QLatin1String("handle")), where);
            // A viewport is tied to its layout by name, and psfDrawingToJson groups by that name
            // again.
            vp.layout = layout.name;
            vp.center = point(v.value(QLatin1String("center")), where, "center");
            vp.size = point(v.value(QLatin1String("size")), where, "size");
            vp.viewCenter = point(v.value(QLatin1String("viewCenter")), where, "viewCenter");
            vp.viewHeight = positive("viewHeight", where, number(v, "viewHeight", where));
            // One test covers both sides: [10, 0] has the minimum 0 and is refused. Only x and y
            // count, as a size of two numbers has z = 0.
            positive("size", where, std::min(vp.size.x, vp.size.y));
            checkReach(vp.size.x, 0, where, "size");
            checkReach(vp.size.y, 0, where, "size");
            // The larger side is taken as the reach in each direction, though the viewport extends
            // only half its size from the center; the bound is thus a little stricter than needed.
            checkReach(vp.center, std::max(vp.size.x, vp.size.y), where, "center");
            checkReach(vp.viewHeight, 0, where, "viewHeight");
            checkReach(vp.viewCenter, vp.viewHeight, where, "viewCenter");
            d.objects.push_back(vp);
        }
    }
    // Objects are counted from 0 in their own list, matching the array position that psfLineOf
    // looks up.
    index = 0;
    for (const auto& ov : json.value(QLatin1String("objects")).toArray())
        d.objects.push_back(objectOf(ov.toObject(), modelName, index++));
    // Runs last, when layouts, viewports and objects are all in the drawing.
    d.validate();
    return d;
}

// Takes two passes over the objects: the first gathers viewports by layout name, the second writes
// layouts and objects. A viewport may therefore stand before or after its layout in the list.
QJsonObject psfDrawingToJson(const KvLmDbDrawing& drawing) {
    QJsonArray layouts, objects;
    std::map<std::u16string, QJsonArray> viewports;
    for (const auto& o : drawing.objects)
        if (o.kind == KvLmDbObjectKind::kViewport) {
            QJsonObject v;
            v[QStringLiteral("handle")] = qtext(o.handle.ascii().str());
            // Viewport points are written without z; point() reads them back with z = 0.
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
            // A sheet without viewports gets an empty list, as the map lookup creates one; the
            // model layout gets no such key.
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

// Reads "delete" as a list of handles and "set" as full objects. The layouts passed in serve only
// to find the model layout's name for objects that give none. Either list may be absent and then
// counts as empty.
PsfChanges psfChangesFromJson(const QJsonObject& changes,
                              const std::vector<KvLmDbObjectData>& layouts) {
    QString modelName;
    for (const auto& o : layouts)
        if (o.kind == KvLmDbObjectKind::kLayout && o.model)
            modelName = qtext(o.name);
    PsfChanges out;
    for (const auto& h : changes.value(QLatin1String("delete")).toArray())
        out.removed.push_back(handleOf(h, QStringLiteral("delete")));
    // Maps a handle to its position in out.set.
    std::map<uint64_t, size_t> at;
    int index = 0;
    for (const auto& ov : changes.value(QLatin1String("set")).toArray()) {
        KvLmDbObjectData o = objectOf(ov.toObject(), modelName, index++);
        // For a handle set more than once the last object wins but keeps the first one's position:
        // 2A, 2B, 2A leaves the second 2A, then 2B. The size is read before the push, so it is the
        // index the new object will get.
        auto [it, added] = at.emplace(o.handle.value(), out.set.size());
        if (added)
            out.set.push_back(std::move(o));
        else
            out.set[it->second] = std::move(o);
    }
    return out;
}

namespace {
// The line of every value of a JSON text by its path ("objects/3/height"). The text was read
// by QJsonDocument already; the walk only stays within its bounds and depth.
class JsonLines {
public:
    // Walks the whole text at once, so lines is complete after construction. The outermost value
    // has the empty path. The text is held by reference and must outlive the walk.
    explicit JsonLines(const QByteArray& text)
        : m_text(text) {
        value(std::string(), 0);
    }
    std::map<std::string, int> lines;

private:
    bool more() const { return m_at < m_text.size(); }
    char at() const { return m_text[m_at]; }
    // The one place where lines are counted. That is enough because JSON strings hold no raw line
    // breaks and the scan of numbers and words stops before one.
    void space() {
        while (more() && (at() == ' ' || at() == '\t' || at() == '\r' || at() == '\n')) {
            m_line += at() == '\n' ? 1 : 0;
            ++m_at;
        }
    }
    std::string string() {
        std::string out;
        ++m_at; // the opening quote
        while (more() && at() != '"') {
            if (at() == '\\' && m_at + 1 < m_text.size())
                ++m_at;
            out.push_back(at());
            ++m_at;
        }
        ++m_at;
        return out;
    }
    void value(const std::string& path, int depth) {
        space();
        if (!more() || depth > 256)
            return;
        // Noted after the space is skipped, so it is the line where the value starts, even if its
        // key stands on an earlier one.
        lines.emplace(path, m_line);
        const char open = at();
        if (open == '{' || open == '[') {
            ++m_at;
            for (int index = 0; more();) {
                space();
                if (!more() || at() == '}' || at() == ']')
                    break;
                // Array elements are named by position; in an object the key read below takes its
                // place.
                std::string key = std::to_string(index++);
                if (open == '{') {
                    if (at() != '"')
                        return;
                    key = string();
                    space();
                    if (!more() || at() != ':')
                        return;
                    ++m_at;
                }
                // The root has no name, so its children get no leading slash: "objects", then
                // "objects/3", then "objects/3/height".
                value(path.empty() ? key : path + "/" + key, depth + 1);
                space();
                if (more() && at() == ',')
                    ++m_at;
            }
            ++m_at;
        } else if (open == '"') {
            // Called only to move past the string; the text itself is not needed.
            string();
        } else {
            while (more() && at() != ',' && at() != '}' && at() != ']' && at() != ' ' &&
                   at() != '\n' && at() != '\t' && at() != '\r')
                ++m_at;
        }
    }

    const QByteArray& m_text;
    int m_at = 0;
    int m_line = 1;
};
} // namespace

// Finds the line for a message made by bad(), or 0 if it does not begin with a known place. For
// "object 3: " followed by the quoted name radius, it looks up "objects/3/radius" and falls back
// to "objects/3".
int psfLineOf(const QByteArray& text, const std::string& message) {
    unsigned layout = 0, viewport = 0, object = 0;
    int used = 0;
    std::string path;
    // %n is not counted in the result and is set only when everything before it matched. For
    // "layout 1 viewport 2: " the shorter pattern also reads one number but stops at the missing
    // colon, so used stays 0 and tells the two apart. It is reset before each further try.
    if (std::sscanf(message.c_str(), "layout %u viewport %u: %n", &layout, &viewport, &used) == 2 &&
        used > 0)
        path = "layouts/" + std::to_string(layout) + "/viewports/" + std::to_string(viewport);
    else if (used = 0;
             std::sscanf(message.c_str(), "layout %u: %n", &layout, &used) == 1 && used > 0)
        path = "layouts/" + std::to_string(layout);
    else if (used = 0;
             std::sscanf(message.c_str(), "object %u: %n", &object, &used) == 1 && used > 0)
        path = "objects/" + std::to_string(object);
    else
        return 0;
    const JsonLines json(text);
    // The field: the quoted name the message begins with, or the one after "a".
    const std::string rest = message.substr(size_t(used));
    const size_t quote = rest.find('"');
    // The field name stands at position 0, as in "tab", or at 2 after the word a, as for "faces".
    // A later quote, as in the message about an unknown kind, holds a value and not a field.
    if (quote != std::string::npos && quote <= 2) {
        const size_t end = rest.find('"', quote + 1);
        auto it = json.lines.find(path + "/" + rest.substr(quote + 1, end - quote - 1));
        // A required field that is absent has no line of its own, so the search goes on to the
        // object or layout that lacks it.
        if (end != std::string::npos && it != json.lines.end())
            return it->second;
    }
    auto it = json.lines.find(path);
    return it == json.lines.end() ? 0 : it->second;
}

// The limits in this text repeat those in the code: 2147483647 is INT32_MAX and 4.49e307 is
// DBL_MAX / 4. A change to either check needs a change here.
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
  defaults to the model layout. A "tab" is a whole number from 0 to 2147483647, one per
  layout; a text height, a viewport's size and view height are positive; coordinates with
  their reach (radius, size, height) stay within +-4.49e307. Any other value is refused.
)";
}
