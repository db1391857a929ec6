/*
 * Turns drawing objects into byte records and back, and checks that a set of objects forms a
 * usable drawing. A record is a version byte, a kind byte, a 64-bit handle and then the fields of
 * that kind, which recordFields lists once for both the Writer and the Reader. Decoding checks
 * just the form of one record; validate checks values and the links between objects, so decoded
 * objects still need it.
 */
#include <LM_DbCore/KvLmDbDrawing.h>

#include <BK_Root/KvError.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace {
// Decoding refuses other values. A change to the fields or their order in recordFields needs a new
// number, or old records would be misread.
constexpr uint8_t kRecordVersion = 1;
// Bounds that keep a damaged record from asking for huge allocations.
constexpr uint32_t kMaxItems = 1u << 24;

// Appends numbers lowest byte first by shifting, so records don't depend on the machine's byte
// order: 0x01020304 becomes 04 03 02 01.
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
    // Each face carries its own count, so faces may differ in size. One triangle takes 20 bytes: 4
    // for the list count, 4 for the face count and 12 for three indices.
    void faces(const std::vector<std::vector<int32_t>>& list) {
        u32(uint32_t(list.size()));
        for (const auto& f : list) {
            u32(uint32_t(f.size()));
            for (int32_t i : f)
                i32(i);
        }
    }
    void flag(bool v) { u8(v ? 1 : 0); }
    // The count is in UTF-16 units, not bytes: "AB" is stored as 02 00 00 00 41 00 42 00.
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

// Reads what Writer writes. Bytes are taken through u8(), which throws at the end of the input, so
// m_pos never passes the size. It holds just a view, so the record must outlive it.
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
    // Reads a list length and checks it before the caller allocates. minBytesEach is the least an
    // item can take: 24 for a point, 4 for a face, since even an empty one has its count. A count
    // of 10 points with 100 bytes left fails, as 240 are needed.
    uint32_t count(size_t minBytesEach) {
        uint32_t n = u32();
        if (n > kMaxItems || uint64_t(n) * minBytesEach > m_in.size() - m_pos)
            fail(u"a count runs past the record");
        return n;
    }
    void points(std::vector<KvLmDbPoint>& list) {
        list.resize(count(24));
        for (auto& p : list)
            p = point();
    }
    void faces(std::vector<std::vector<int32_t>>& list) {
        list.resize(count(4));
        for (auto& f : list) {
            f.resize(count(4));
            for (auto& i : f)
                i = i32();
        }
    }
    // The fields of a record, read into their places.
    void u8(uint8_t& v) { v = u8(); }
    void i32(int32_t& v) { v = i32(); }
    void f64(double& v) { v = f64(); }
    void flag(bool& v) { v = flag(); }
    void point(KvLmDbPoint& p) { p = point(); }
    void text(std::u16string& s) { s = text(); }
    std::u16string text() {
        uint32_t n = count(2);
        std::u16string s(n, u'\0');
        for (uint32_t i = 0; i < n; ++i) {
            // The low byte is read in a statement of its own, because C++ doesn't fix the order of
            // two u8() calls within one expression.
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

namespace {
// The fields of a record after its kind and handle, in their order: a Writer writes them from
// a const object, a Reader reads them into one.
template <class Io, class Object>
void recordFields(Io& io, Object& o) {
    // The order of these calls is the record format. Reader has overloads that fill a reference,
    // so the same calls serve both directions. The kind must be set before the call, since it
    // selects the fields.
    if (o.kind == KvLmDbObjectKind::kLayout) {
        io.text(o.name);
        io.flag(o.model);
        io.i32(o.tabOrder);
        return;
    }
    io.text(o.layout);
    io.text(o.layer);
    io.u8(o.red);
    io.u8(o.green);
    io.u8(o.blue);
    // Fields that a kind doesn't list are not stored and come back with their default values.
    switch (o.kind) {
    case KvLmDbObjectKind::kLine:
    case KvLmDbObjectKind::kPolyline:
        io.points(o.points);
        io.flag(o.closed);
        break;
    case KvLmDbObjectKind::kCircle:
    case KvLmDbObjectKind::kArc:
        io.point(o.center);
        io.f64(o.radius);
        io.f64(o.startAngle);
        io.f64(o.endAngle);
        break;
    case KvLmDbObjectKind::kText:
        io.point(o.center);
        io.f64(o.height);
        io.text(o.text);
        break;
    case KvLmDbObjectKind::kMesh:
        io.points(o.points);
        io.faces(o.faces);
        break;
    case KvLmDbObjectKind::kViewport:
        io.point(o.center);
        io.point(o.size);
        io.point(o.viewCenter);
        io.f64(o.viewHeight);
        break;
    case KvLmDbObjectKind::kLayout:
        break;
    }
}
} // namespace

// The kind goes ahead of the fields because decoding needs it to choose them. A layout named "A"
// takes 21 bytes: 10 for version, kind and handle, 6 for the name, 1 for the flag and 4 for the
// tab order.
std::string kvLmDbEncodeObject(const KvLmDbObjectData& o) {
    Writer w;
    w.u8(kRecordVersion);
    w.u8(uint8_t(o.kind));
    w.u64(o.handle.value());
    recordFields(w, o);
    return w.take();
}

KvLmDbObjectData kvLmDbDecodeObject(std::string_view record) {
    Reader r(record);
    if (r.u8() != kRecordVersion)
        r.fail(u"unknown record version");
    KvLmDbObjectData o;
    uint8_t kind = r.u8();
    // The raw byte is checked before the cast, because recordFields would read no geometry for a
    // kind outside its switch.
    if (kind < 1 || kind > 8)
        r.fail(u"unknown object kind");
    o.kind = KvLmDbObjectKind(kind);
    o.handle = KvDbHandle(r.u64());
    recordFields(r, o);
    // Leftover bytes mean that the record doesn't match the field list, so it is refused and not
    // cut short.
    if (!r.atEnd())
        r.fail(u"bytes after the end of the record");
    return o;
}

// Throws at the first broken rule. Layouts are gathered in a first pass, so an object may stand
// before its layout in the list. An empty drawing fails, as it has no model layout.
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
        // Numbers are checked whatever the kind, so even a line with a radius that is not finite
        // is refused.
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
                // Indices count from 0, so a mesh with 4 points allows 0 to 3.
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
