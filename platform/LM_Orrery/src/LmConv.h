// Conversions between interface value types and stored property values.
#pragma once

#include "LmBytes.h"
#include "LmStore.h"

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmValueDefs.h>

#include <BK_Ge/KvGePoint2d.h>
#include <BK_Ge/KvGeScale3d.h>
#include <BK_Ge/KvGeVector2d.h>

#include <concepts>
#include <type_traits>
#include <utility>
#include <vector>

namespace LmConv {

using LmStore::Node;

// Declared without a body, so using a type that has no stored form fails to compile. The second
// parameter gives the specializations below a place for their conditions; a type that meets two of
// them equally well is ambiguous.
template <class T, class = void>
struct Conv;

// Integers and bool all travel as int64_t. A uint64_t above the signed range turns negative on the
// way in and comes back unchanged: its largest value is passed on as -1.
template <class T>
struct Conv<T, std::enable_if_t<std::is_integral_v<T>>> {
    static T get(const Node& n, uint16_t k, const T& def) { return T(n.getInt(k, int64_t(def))); }
    static void set(Node& n, uint16_t k, const T& v) { n.setInt(k, int64_t(v)); }
};
template <>
struct Conv<double> {
    static double get(const Node& n, uint16_t k, double def) { return n.getDouble(k, def); }
    static void set(Node& n, uint16_t k, double v) { n.setDouble(k, v); }
};
template <>
struct Conv<KvString> {
    static KvString get(const Node& n, uint16_t k, const KvString& def) {
        // The key is looked up first because getString is given no default here.
        return n.props.find(k) ? n.getString(k) : def;
    }
    static void set(Node& n, uint16_t k, const KvString& v) { n.setString(k, v); }
};
template <>
struct Conv<KvGePoint3d> {
    static KvGePoint3d get(const Node& n, uint16_t k, const KvGePoint3d& d) {
        return n.getPoint(k, d);
    }
    static void set(Node& n, uint16_t k, const KvGePoint3d& v) { n.setPoint(k, v); }
};
template <>
struct Conv<KvGeVector3d> {
    static KvGeVector3d get(const Node& n, uint16_t k, const KvGeVector3d& d) {
        return n.getVector(k, d);
    }
    static void set(Node& n, uint16_t k, const KvGeVector3d& v) { n.setVector(k, v); }
};
template <>
struct Conv<KvGeScale3d> {
    static KvGeScale3d get(const Node& n, uint16_t k, const KvGeScale3d& d) {
        // A key that is missing or holds another kind of value gives the default.
        auto v = n.get<LmStore::Vec3>(k);
        if (!v)
            return d;
        KvGeScale3d s;
        s.sx = v->v[0], s.sy = v->v[1], s.sz = v->v[2];
        return s;
    }
    static void set(Node& n, uint16_t k, const KvGeScale3d& v) {
        n.props.set(k, LmStore::Vec3{{v.sx, v.sy, v.sz}});
    }
};
template <>
struct Conv<KvGeVector2d> {
    static KvGeVector2d get(const Node& n, uint16_t k, const KvGeVector2d& d) {
        auto v = n.get<LmStore::Vec3>(k);
        return v ? KvGeVector2d(v->v[0], v->v[1]) : d;
    }
    // Uses the same three-number form as the scale, with 0 in the third place, which get ignores.
    static void set(Node& n, uint16_t k, const KvGeVector2d& v) {
        n.props.set(k, LmStore::Vec3{{v.x, v.y, 0.0}});
    }
};
template <>
struct Conv<KvGeMatrix3d> {
    // The default is ignored: what a missing key gives is up to getMatrix.
    static KvGeMatrix3d get(const Node& n, uint16_t k, const KvGeMatrix3d&) {
        return n.getMatrix(k);
    }
    static void set(Node& n, uint16_t k, const KvGeMatrix3d& v) { n.setMatrix(k, v); }
};
/// Values kept as their packed bits: colours, selectability and the packed definitions
/// (layer, linetype, visibility, material, transparency, ...).
template <class T>
concept Packed = requires(const T& v) {
    { T::fromPacked(v.packed()) } -> std::same_as<T>;
};
template <class T>
struct Conv<T, std::enable_if_t<Packed<T>>> {
    using Bits = decltype(std::declval<const T&>().packed());
    static T get(const Node& n, uint16_t k, const T& d) {
        // The cast to Bits undoes the widening to int64_t in set. With unsigned 32-bit bits,
        // 0xFF000000 is passed on as 4278190080 and cut back to the same pattern.
        return n.props.find(k) ? T::fromPacked(Bits(n.getInt(k))) : d;
    }
    static void set(Node& n, uint16_t k, const T& v) { n.setInt(k, int64_t(v.packed())); }
};
/// Ids are stored as references.
template <class T>
struct Conv<T, std::enable_if_t<std::is_base_of_v<KvLmLinkId, T>>> {
    static T get(const Node& n, uint16_t k, const T& d) {
        return n.props.find(k) ? T::fromSerial(n.getRef(k)) : d;
    }
    static void set(Node& n, uint16_t k, const T& v) { n.setRef(k, v.serial()); }
};
template <class T>
struct Conv<std::vector<T>, std::enable_if_t<std::is_base_of_v<KvLmLinkId, T>>> {
    // The order of the ids is kept. The default is ignored, as in the other list forms below, so a
    // caller can't use it to tell a missing list from an empty one.
    static std::vector<T> get(const Node& n, uint16_t k, const std::vector<T>&) {
        std::vector<T> out;
        for (uint64_t s : n.getRefs(k))
            out.push_back(T::fromSerial(s));
        return out;
    }
    static void set(Node& n, uint16_t k, const std::vector<T>& v) {
        std::vector<uint64_t> s;
        for (const T& id : v)
            s.push_back(id.serial());
        n.setRefs(k, std::move(s));
    }
};
/// Lists stored as they are.
template <class T>
struct Conv<std::vector<T>,
            std::enable_if_t<std::is_same_v<T, double> || std::is_same_v<T, uint8_t>>> {
    // Returns a copy, and an empty list when the key is missing or holds a list of another element
    // type.
    static std::vector<T> get(const Node& n, uint16_t k, const std::vector<T>&) {
        auto v = n.get<std::vector<T>>(k);
        return v ? *v : std::vector<T>();
    }
    static void set(Node& n, uint16_t k, const std::vector<T>& v) { n.props.set(k, v); }
};
/// Point lists: small ones as doubles, large ones (Float3) read the same way.
std::vector<KvGePoint3d> getPoints(const Node& n, uint16_t k);
// Replaces the whole list, keeping the form the key already has.
void setPoints(Node& n, uint16_t k, const KvGePoint3d* p, size_t count);
template <>
struct Conv<std::vector<KvGePoint3d>> {
    static std::vector<KvGePoint3d> get(const Node& n, uint16_t k,
                                        const std::vector<KvGePoint3d>&) {
        return getPoints(n, k);
    }
    static void set(Node& n, uint16_t k, const std::vector<KvGePoint3d>& v) {
        setPoints(n, k, v.data(), v.size());
    }
};
template <>
struct Conv<std::vector<KvGePoint2d>> {
    // Coordinates lie flat as x, y pairs. An odd one at the end is dropped: 5 doubles give 2
    // points.
    static std::vector<KvGePoint2d> get(const Node& n, uint16_t k,
                                        const std::vector<KvGePoint2d>&) {
        std::vector<KvGePoint2d> out;
        if (auto v = n.get<std::vector<double>>(k))
            for (size_t i = 0; i + 1 < v->size(); i += 2)
                out.emplace_back((*v)[i], (*v)[i + 1]);
        return out;
    }
    static void set(Node& n, uint16_t k, const std::vector<KvGePoint2d>& v) {
        std::vector<double> d;
        for (const KvGePoint2d& p : v)
            d.push_back(p.x), d.push_back(p.y);
        n.props.set(k, std::move(d));
    }
};
/// Lists of values kept as their packed bits: one signed scalar of the bits' width each.
template <Packed T>
struct Conv<std::vector<T>> {
    using S = std::make_signed_t<typename Conv<T>::Bits>;
    // The element type must match exactly: a list stored with another width is not found and reads
    // as empty. The signed form keeps the bits, so 32-bit 0xFFFFFFFF is stored as -1 and cast back
    // to 0xFFFFFFFF.
    static std::vector<T> get(const Node& n, uint16_t k, const std::vector<T>&) {
        std::vector<T> out;
        if (auto v = n.get<std::vector<S>>(k))
            for (S bits : *v)
                out.push_back(T::fromPacked(typename Conv<T>::Bits(bits)));
        return out;
    }
    static void set(Node& n, uint16_t k, const std::vector<T>& v) {
        std::vector<S> d;
        for (const T& item : v)
            d.push_back(S(item.packed()));
        n.props.set(k, std::move(d));
    }
};

/// Writes a record's fields; FieldsIn reads them back. A record's `fields` walk names each
/// field once, in its stored order, with its stored width.
class FieldsOut {
public:
    // Keeps only a reference, so the writer must outlive this object.
    explicit FieldsOut(LmBytes::Writer& w)
        : m_w(w) {}
    void u8(uint8_t v) { m_w.put(v); }
    void u16(uint16_t v) { m_w.put(v); }
    void i32(int32_t v) { m_w.put(v); }
    void u64(uint64_t v) { m_w.put(v); }
    void f64(double v) { m_w.put(v); }
    void color(const KvLmColorDef& c) { m_w.put<uint32_t>(c.packed()); }
    void text(const KvString& s) { m_w.putString(s); }
    // Goes row by row, entry 6 being row 1, column 2. FieldsIn::matrix must walk in the same
    // order, or matrices come back transposed or scrambled.
    void matrix(const KvGeMatrix3d& m) {
        for (int i = 0; i < 16; ++i)
            m_w.put(m.entry[i / 4][i % 4]);
    }

private:
    LmBytes::Writer& m_w;
};

/// Reads the fields FieldsOut wrote (zeros past the end of the bytes: the reader fails).
class FieldsIn {
public:
    explicit FieldsIn(LmBytes::Reader& r)
        : m_r(r) {}
    // A template because the fields walked as u8 need not be uint8_t: a bool, for one, can't bind
    // to a uint8_t reference. The other integer readers take their exact type, so a field of a
    // different type does not compile there.
    template <class T>
    void u8(T& v) {
        v = T(m_r.get<uint8_t>());
    }
    void u16(uint16_t& v) { v = m_r.get<uint16_t>(); }
    void i32(int32_t& v) { v = m_r.get<int32_t>(); }
    void u64(uint64_t& v) { v = m_r.get<uint64_t>(); }
    void f64(double& v) { v = m_r.get<double>(); }
    void color(KvLmColorDef& c) { c = KvLmColorDef::fromPacked(m_r.get<uint32_t>()); }
    void text(KvString& s) { s = KvString(m_r.getString()); }
    void matrix(KvGeMatrix3d& m) {
        for (int i = 0; i < 16; ++i)
            m.entry[i / 4][i % 4] = m_r.get<double>();
    }

private:
    LmBytes::Reader& m_r;
};

/// V is the record R, const when it is written.
template <class V, class R>
concept RecordOf = std::same_as<std::remove_const_t<V>, R>;

// One walk serves both directions, so writing and reading can't drift apart. Its order and widths
// are the stored format: swapping two fields or changing a width makes bytes stored earlier read
// wrongly. RecordOf ties each overload to one record; a bare `auto&` would accept every type and
// make the calls ambiguous.
template <class Io>
void fields(Io& io, RecordOf<KvLmTextFont> auto& v) {
    io.text(v.m_typeface), io.u8(v.m_bold), io.u8(v.m_italic);
    io.i32(v.m_charset), io.i32(v.m_pitchAndFamily);
}
template <class Io>
void fields(Io& io, RecordOf<KvLmMaterialColor> auto& v) {
    io.i32(v.m_method), io.f64(v.m_factor), io.color(v.m_color);
}
// The mapper's tilings and transform are walked here directly, as part of the map's own bytes.
template <class Io>
void fields(Io& io, RecordOf<KvLmMaterialMap> auto& v) {
    io.i32(v.m_sourceType), io.text(v.m_sourceFileName), io.u64(v.m_rasterImageSerial);
    io.f64(v.m_blendFactor);
    io.i32(v.m_mapper.m_uTiling), io.i32(v.m_mapper.m_vTiling), io.matrix(v.m_mapper.m_transform);
}
template <class Io>
void fields(Io& io, RecordOf<KvLmLightAttenuation> auto& v) {
    io.i32(v.m_type), io.u8(v.m_useLimits), io.f64(v.m_startLimit), io.f64(v.m_endLimit);
}
template <class Io>
void fields(Io& io, RecordOf<KvLmShadowParameters> auto& v) {
    io.u8(v.m_shadowsOn), io.u16(v.m_mapSize), io.u8(v.m_softness);
}
template <class Io>
void fields(Io& io, RecordOf<KvLmDefaultLighting> auto& v) {
    io.u8(v.m_on), io.i32(v.m_type);
    io.f64(v.m_direction.x), io.f64(v.m_direction.y), io.f64(v.m_direction.z);
    io.f64(v.m_intensity), io.color(v.m_color), io.color(v.m_ambient);
}
// Also called for each element by the list's encode and decode, which put a count in front, so a
// change here changes stored lists as well.
template <class Io>
void fields(Io& io, RecordOf<KvLmLinetypeElement> auto& v) {
    io.i32(v.m_type), io.f64(v.m_size), io.i32(v.m_shapeNumber);
    io.f64(v.m_offset.x), io.f64(v.m_offset.y), io.f64(v.m_rotation), io.f64(v.m_scale);
    io.text(v.m_text), io.u64(v.m_styleSerial), io.u8(v.m_ucsOriented), io.u8(v.m_upright);
}

/// Records stored as bytes: the records with a field walk, and those below with codes of
/// their own.
template <class T>
requires requires(FieldsOut& out, const T& v) {
    fields(out, v);
}
// Chosen for a type when a `fields` overload accepts it as const, which is why RecordOf strips
// const before comparing.
void encode(LmBytes::Writer& w, const T& v) {
    FieldsOut out(w);
    fields(out, v);
}
template <class T>
requires requires(FieldsIn& in, T& v) {
    fields(in, v);
}
// Fills the record in place and reports nothing itself; a short input shows only in r.failed().
void decode(LmBytes::Reader& r, T& v) {
    FieldsIn in(r);
    fields(in, v);
}
void encode(LmBytes::Writer& w, const KvLmMapperDef& v);
void decode(LmBytes::Reader& r, KvLmMapperDef& v);
void encode(LmBytes::Writer& w, const KvLmHatchPatternDef& v);
void decode(LmBytes::Reader& r, KvLmHatchPatternDef& v);
void encode(LmBytes::Writer& w, const std::vector<KvLmLinetypeElement>& v);
void decode(LmBytes::Reader& r, std::vector<KvLmLinetypeElement>& v);

// An encode or decode for a new type must be declared above this concept. Neither the reader, the
// writer nor a global record type leads argument lookup into LmConv, so a later overload would not
// be found and the type would not count as Encodable.
template <class T>
concept Encodable = requires(LmBytes::Writer& w, LmBytes::Reader& r, T& v) {
    encode(w, v);
    decode(r, v);
};

// A type taken by another form above, such as a Packed one, must not gain an encode and decode
// pair as well, or the choice between the two specializations becomes ambiguous.
template <class T>
struct Conv<T, std::enable_if_t<Encodable<T>>> {
    // All or nothing: if the reader fails midway the default is returned whole, never a
    // half-filled record. So a field added to a walk makes shorter bytes stored earlier read as
    // the default. Bytes left over after decoding are not looked at.
    static T get(const Node& n, uint16_t k, const T& def) {
        auto b = n.get<std::vector<uint8_t>>(k);
        if (!b)
            return def;
        LmBytes::Reader r(*b);
        T v = def;
        decode(r, v);
        return r.failed() ? def : v;
    }
    // Encodes into a fresh buffer and then replaces the property in one step, so the old bytes are
    // never partly overwritten.
    static void set(Node& n, uint16_t k, const T& v) {
        std::vector<uint8_t> out;
        LmBytes::Writer w(out);
        encode(w, v);
        n.props.set(k, std::move(out));
    }
};

} // namespace LmConv
