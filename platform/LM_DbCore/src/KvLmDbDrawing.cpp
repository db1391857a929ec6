#include <LM_DbCore/KvLmDbDrawing.h>

#include <BK_Root/KvError.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace {
constexpr uint8_t kRecordVersion = 1;
// Bounds that keep a damaged record from asking for huge allocations.
constexpr uint32_t kMaxItems = 1u << 24;

class Writer {
public:
    void u8(uint8_t v) { m_out.push_back(char(v)); }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            u8(uint8_t(v >> (8 * i)));
    }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i)
            u8(uint8_t(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        u64(bits);
    }
    void point(const KvLmDbPoint& p) {
        f64(p.x);
        f64(p.y);
        f64(p.z);
    }
    void points(const std::vector<KvLmDbPoint>& list) {
        u32(uint32_t(list.size()));
        for (const auto& p : list)
            point(p);
    }
    void text(const std::u16string& s) {
        u32(uint32_t(s.size()));
        for (char16_t c : s) {
            u8(uint8_t(c));
            u8(uint8_t(c >> 8));
        }
    }
    std::string take() { return std::move(m_out); }

private:
    std::string m_out;
};

class Reader {
public:
    explicit Reader(std::string_view in)
        : m_in(in) {}
    [[noreturn]] void fail(const char16_t* what) const {
        throw KvError(KvString(u"object record damaged at byte ") +
                      KvString::fromUtf8(std::to_string(m_pos)) + u": " + what);
    }
    uint8_t u8() {
        if (m_pos >= m_in.size())
            fail(u"the record ends early");
        return uint8_t(m_in[m_pos++]);
    }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(u8()) << (8 * i);
        return v;
    }
    uint64_t u64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= uint64_t(u8()) << (8 * i);
        return v;
    }
    int32_t i32() { return int32_t(u32()); }
    bool flag() {
        const uint8_t v = u8();
        if (v > 1)
            fail(u"a flag is neither 0 nor 1");
        return v == 1;
    }
    double f64() {
        uint64_t bits = u64();
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    KvLmDbPoint point() {
        KvLmDbPoint p;
        p.x = f64();
        p.y = f64();
        p.z = f64();
        return p;
    }
    uint32_t count(size_t minBytesEach) {
        uint32_t n = u32();
        if (n > kMaxItems || uint64_t(n) * minBytesEach > m_in.size() - m_pos)
            fail(u"a count runs past the record");
        return n;
    }
    std::vector<KvLmDbPoint> points() {
        std::vector<KvLmDbPoint> list(count(24));
        for (auto& p : list)
            p = point();
        return list;
    }
    std::u16string text() {
        uint32_t n = count(2);
        std::u16string s(n, u'\0');
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t lo = u8();
            s[i] = char16_t(lo | (uint16_t(u8()) << 8));
        }
        return s;
    }
    bool atEnd() const { return m_pos == m_in.size(); }

private:
    std::string_view m_in;
    size_t m_pos = 0;
};

[[noreturn]] void invalid(const KvDbHandle& h, const char16_t* what) {
    throw KvError(KvString(u"drawing object ") + h.ascii() + u": " + what);
}

bool finite(const KvLmDbPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
} // namespace

std::string kvLmDbEncodeObject(const KvLmDbObjectData& o) {
    Writer w;
    w.u8(kRecordVersion);
    w.u8(uint8_t(o.kind));
    w.u64(o.handle.value());
    if (o.kind == KvLmDbObjectKind::kLayout) {
        w.text(o.name);
        w.u8(o.model ? 1 : 0);
        w.i32(o.tabOrder);
        return w.take();
    }
    w.text(o.layout);
    w.text(o.layer);
    w.u8(o.red);
    w.u8(o.green);
    w.u8(o.blue);
    switch (o.kind) {
    case KvLmDbObjectKind::kLine:
    case KvLmDbObjectKind::kPolyline:
        w.points(o.points);
        w.u8(o.closed ? 1 : 0);
        break;
    case KvLmDbObjectKind::kCircle:
    case KvLmDbObjectKind::kArc:
        w.point(o.center);
        w.f64(o.radius);
        w.f64(o.startAngle);
        w.f64(o.endAngle);
        break;
    case KvLmDbObjectKind::kText:
        w.point(o.center);
        w.f64(o.height);
        w.text(o.text);
        break;
    case KvLmDbObjectKind::kMesh:
        w.points(o.points);
        w.u32(uint32_t(o.faces.size()));
        for (const auto& f : o.faces) {
            w.u32(uint32_t(f.size()));
            for (int32_t i : f)
                w.i32(i);
        }
        break;
    case KvLmDbObjectKind::kViewport:
        w.point(o.center);
        w.point(o.size);
        w.point(o.viewCenter);
        w.f64(o.viewHeight);
        break;
    case KvLmDbObjectKind::kLayout:
        break;
    }
    return w.take();
}

KvLmDbObjectData kvLmDbDecodeObject(std::string_view record) {
    Reader r(record);
    if (r.u8() != kRecordVersion)
        r.fail(u"unknown record version");
    KvLmDbObjectData o;
    uint8_t kind = r.u8();
    if (kind < 1 || kind > 8)
        r.fail(u"unknown object kind");
    o.kind = KvLmDbObjectKind(kind);
    o.handle = KvDbHandle(r.u64());
    if (o.kind == KvLmDbObjectKind::kLayout) {
        o.name = r.text();
        o.model = r.flag();
        o.tabOrder = r.i32();
    } else {
        o.layout = r.text();
        o.layer = r.text();
        o.red = r.u8();
        o.green = r.u8();
        o.blue = r.u8();
        switch (o.kind) {
        case KvLmDbObjectKind::kLine:
        case KvLmDbObjectKind::kPolyline:
            o.points = r.points();
            o.closed = r.flag();
            break;
        case KvLmDbObjectKind::kCircle:
        case KvLmDbObjectKind::kArc:
            o.center = r.point();
            o.radius = r.f64();
            o.startAngle = r.f64();
            o.endAngle = r.f64();
            break;
        case KvLmDbObjectKind::kText:
            o.center = r.point();
            o.height = r.f64();
            o.text = r.text();
            break;
        case KvLmDbObjectKind::kMesh: {
            o.points = r.points();
            uint32_t nf = r.count(4);
            o.faces.resize(nf);
            for (auto& f : o.faces) {
                uint32_t nv = r.count(4);
                f.resize(nv);
                for (auto& i : f)
                    i = r.i32();
            }
            break;
        }
        case KvLmDbObjectKind::kViewport:
            o.center = r.point();
            o.size = r.point();
            o.viewCenter = r.point();
            o.viewHeight = r.f64();
            break;
        case KvLmDbObjectKind::kLayout:
            break;
        }
    }
    if (!r.atEnd())
        r.fail(u"bytes after the end of the record");
    return o;
}

void KvLmDbDrawing::validate() const {
    std::set<uint64_t> handles;
    std::map<std::u16string, bool> layouts;
    int models = 0;
    for (const auto& o : objects) {
        if (o.handle.isNull())
            invalid(o.handle, u"the handle is null");
        if (o.handle.value() >= kKvLmDbReservedHandles)
            invalid(o.handle, u"the handle is reserved");
        if (!handles.insert(o.handle.value()).second)
            invalid(o.handle, u"the handle is used twice");
        if (o.kind == KvLmDbObjectKind::kLayout) {
            if (o.name.empty())
                invalid(o.handle, u"the layout has no name");
            if (o.tabOrder < 0)
                invalid(o.handle, u"the layout has a negative tab order");
            if (!layouts.emplace(o.name, o.model).second)
                invalid(o.handle, u"two layouts have this name");
            models += o.model ? 1 : 0;
        }
    }
    if (models != 1)
        throw KvError(u"a drawing needs exactly one model layout");
    for (const auto& o : objects) {
        if (o.kind == KvLmDbObjectKind::kLayout)
            continue;
        auto it = layouts.find(o.layout);
        if (it == layouts.end())
            invalid(o.handle, u"the object's layout does not exist");
        if (o.kind == KvLmDbObjectKind::kViewport && it->second)
            invalid(o.handle, u"a viewport belongs in a paper layout");
        for (const auto& p : o.points)
            if (!finite(p))
                invalid(o.handle, u"a point is not finite");
        if (!std::isfinite(o.startAngle))
            invalid(o.handle, u"the start angle is not finite");
        if (!std::isfinite(o.endAngle))
            invalid(o.handle, u"the end angle is not finite");
        if (!finite(o.center) || !finite(o.size) || !finite(o.viewCenter) ||
            !std::isfinite(o.radius) || !std::isfinite(o.height) || !std::isfinite(o.viewHeight))
            invalid(o.handle, u"a value is not finite");
        if (o.kind == KvLmDbObjectKind::kLine && o.points.size() != 2)
            invalid(o.handle, u"a line needs two points");
        if (o.kind == KvLmDbObjectKind::kPolyline && o.points.size() < 2)
            invalid(o.handle, u"a polyline needs at least two points");
        if (o.kind == KvLmDbObjectKind::kMesh)
            for (const auto& f : o.faces) {
                if (f.size() < 3)
                    invalid(o.handle, u"a mesh face needs three vertices");
                for (int32_t i : f)
                    if (i < 0 || size_t(i) >= o.points.size())
                        invalid(o.handle, u"a mesh face names a missing vertex");
            }
    }
}

void KvLmDbDrawing::sortByHandle() {
    std::sort(
        objects.begin(), objects.end(),
        [](const KvLmDbObjectData& a, const KvLmDbObjectData& b) { return a.handle < b.handle; });
}
