// Value definitions of the scene toolkit: colours, layers, linetypes, visibility, materials and
// the other attributes that entities and geometry carry. Plain values with a type code (0 is
// always the default kind).
#pragma once

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_DbRoot/KvCmEntityColor.h>

#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePoint2d.h>
#include <BK_Ge/KvGeVector2d.h>

#include <cstdint>
#include <vector>

namespace KvLm {
/// Where an inherited attribute comes from.
enum InheritedAttribute : int32_t { kByLayer = 0, kByBlock = 1 };
/// Parts of an entity an attribute applies to; kAll addresses every part.
enum SubEntityKind : int32_t {
    // A bit of its own, not the union of the others: kAll & kFaces is 0, so code testing a mask
    // for one part has to test kAll as well.
    kAll = 1,
    kPolylines = 2,
    kEdges = 4,
    kFaces = 8,
    kVertices = 16,
    kText = 32
};
} // namespace KvLm

/// A colour: default, inherited (by block / by layer), RGB or an index.
class LM_ORRERY_EXPORT KvLmColorDef {
public:
    // The numbers go into the top byte of packed(), so renumbering them changes what stored words
    // mean. fromPacked() uses kIndexed as the highest valid type, so a kind added after it needs
    // that bound moved.
    enum Type : int32_t { kDefault = 0, kInherited = 1, kColor = 2, kIndexed = 3 };
    KvLmColorDef() = default;
    KvLmColorDef(uint8_t r, uint8_t g, uint8_t b) { setColor(r, g, b); }

    Type getType() const { return Type(m_type); }
    // The value is cleared along with the type because operator== compares both; a leftover value
    // would make two default colours unequal.
    void setDefault() { m_type = kDefault, m_value = 0; }
    void setInheritedColor(KvLm::InheritedAttribute from) { m_type = kInherited, m_value = from; }
    void setColor(uint8_t r, uint8_t g, uint8_t b) {
        // Red sits in the lowest byte: (255, 128, 0) is stored as 0x0080FF. The widening to 32
        // bits comes before the shifts, and getColor() takes the channels apart in the same order.
        m_type = kColor, m_value = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
    }
    /// Only the low 8 bits are kept.
    void setIndexedColor(int32_t index) { m_type = kIndexed, m_value = uint32_t(index) & 0xFF; }
    /// False (and r, g, b untouched) when the colour is not RGB.
    bool getColor(uint8_t& r, uint8_t& g, uint8_t& b) const {
        if (m_type != kColor)
            return false;
        r = uint8_t(m_value), g = uint8_t(m_value >> 8), b = uint8_t(m_value >> 16);
        return true;
    }
    bool isInheritedByBlock() const { return m_type == kInherited && m_value == KvLm::kByBlock; }
    bool isInheritedByLayer() const { return m_type == kInherited && m_value == KvLm::kByLayer; }
    // Returns the stored value without looking at the type, so it means something only for an
    // inherited colour. A default colour holds 0 and would read as kByLayer; ask getType() or the
    // isInherited methods first.
    KvLm::InheritedAttribute getInheritedAttribute() const {
        return KvLm::InheritedAttribute(m_value);
    }
    // -1 can't be mistaken for an index, since indexed values lie in 0 to 255 when set through
    // setIndexedColor().
    int32_t getIndex() const { return m_type == kIndexed ? int32_t(m_value) : -1; }
    /// The colour as one 32-bit word: type in bits 24-31, value below.
    uint32_t packed() const { return uint32_t(m_type) << 24 | (m_value & 0xFFFFFF); }
    static KvLmColorDef fromPacked(uint32_t v) {
        KvLmColorDef c;
        // A type byte above 3 becomes the default instead of an unknown kind: 0x0200FF00 gives RGB
        // green, while 0x07000012 gives a default colour.
        c.m_type = uint8_t(v >> 24) <= kIndexed ? uint8_t(v >> 24) : uint8_t(kDefault);
        // Value bits that came with a default type are dropped, so the result equals a freshly
        // constructed colour.
        c.m_value = c.m_type == kDefault ? 0 : v & 0xFFFFFF;
        return c;
    }
    friend bool operator==(const KvLmColorDef& a, const KvLmColorDef& b) {
        return a.m_type == b.m_type && a.m_value == b.m_value;
    }
    friend bool operator!=(const KvLmColorDef& a, const KvLmColorDef& b) { return !(a == b); }

private:
    uint8_t m_type = kDefault;
    uint32_t m_value = 0;
};

/// A plain RGB colour that may be unset.
class LM_ORRERY_EXPORT KvLmRGBColorDef {
public:
    KvLmRGBColorDef() = default;
    KvLmRGBColorDef(uint8_t r, uint8_t g, uint8_t b) { setColor(r, g, b); }
    void setDefault() { m_set = false, m_r = m_g = m_b = 0; }
    bool isDefault() const { return !m_set; }
    void setColor(uint8_t r, uint8_t g, uint8_t b) { m_set = true, m_r = r, m_g = g, m_b = b; }
    /// False when unset.
    bool getColor(uint8_t& r, uint8_t& g, uint8_t& b) const {
        if (!m_set)
            return false;
        r = m_r, g = m_g, b = m_b;
        return true;
    }
    // Bit 24 marks the colour as set, which keeps black (0x01000000) apart from unset (0).
    uint32_t packed() const {
        return m_set ? 0x1000000u | m_r | uint32_t(m_g) << 8 | uint32_t(m_b) << 16 : 0;
    }
    static KvLmRGBColorDef fromPacked(uint32_t v) {
        KvLmRGBColorDef c;
        // Only bit 24 decides whether the colour is set; bits 25 to 31 are ignored, and without
        // bit 24 the channel bits are ignored too.
        if (v & 0x1000000u)
            c.setColor(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16));
        return c;
    }
    friend bool operator==(const KvLmRGBColorDef& a, const KvLmRGBColorDef& b) {
        // Comparing the packed words makes any two unset colours equal, since both pack to 0.
        return a.packed() == b.packed();
    }
    friend bool operator!=(const KvLmRGBColorDef& a, const KvLmRGBColorDef& b) { return !(a == b); }

private:
    bool m_set = false;
    uint8_t m_r = 0, m_g = 0, m_b = 0;
};

/// Common shape of the small definitions: a type code and one stored value.
template <class Derived>
class KvLmPackedDef {
public:
    int32_t getType() const { return m_type; }
    /// Type in bits 56-63, value below (for storage).
    uint64_t packed() const {
        // The cast to a byte and the 56-bit mask keep type and value from running into each other.
        // A type must therefore fit in 8 bits and a value in 56 to survive storage; higher bits
        // are cut off.
        return uint64_t(uint8_t(m_type)) << 56 | (m_value & ((1ull << 56) - 1));
    }
    // The inverse of packed(). Unlike the colour's version it checks neither type nor value, so an
    // unknown type code is kept as it is and a caller reading foreign data has to check getType().
    static Derived fromPacked(uint64_t v) {
        // The derived class needs a default constructor. Whatever that sets is overwritten by the
        // next two lines, so the result depends on the word alone.
        Derived d;
        d.m_type = int32_t(v >> 56);
        d.m_value = v & ((1ull << 56) - 1);
        return d;
    }
    // Takes the derived type, so two different kinds of definition don't compare with each other
    // through it. Both type and value count, which is why setters that change the kind should also
    // leave a matching value.
    friend bool operator==(const Derived& a, const Derived& b) {
        return a.m_type == b.m_type && a.m_value == b.m_value;
    }
    friend bool operator!=(const Derived& a, const Derived& b) { return !(a == b); }

protected:
    int32_t m_type = 0;
    uint64_t m_value = 0;
};

/// A layer: 0 default, 1 a layer id.
class LM_ORRERY_EXPORT KvLmLayerDef : public KvLmPackedDef<KvLmLayerDef> {
public:
    enum Type : int32_t { kDefault = 0, kLayerId = 1 };
    KvLmLayerDef() = default;
    // Not explicit, so a layer id can be passed wherever a layer definition is expected.
    KvLmLayerDef(const KvLmLayerId& id) { setLayer(id); }
    void setDefault() { m_type = kDefault, m_value = 0; }
    void setLayer(const KvLmLayerId& id) {
        // A null id selects the default instead of a reference to nothing. The serial is stored
        // either way, so equality with a plain default rests on a null id having serial 0.
        m_type = id.isNull() ? kDefault : kLayerId, m_value = id.serial();
    }
    KvLmLayerId getLayer() const {
        // The stored value is used as a serial only when the type says it is one; otherwise the id
        // is built from serial 0.
        return KvLmLayerId::fromSerial(m_type == kLayerId ? m_value : 0);
    }
};

/// A linetype: 0 default, 1 a database linetype, 2 a predefined one (0-8), 3 inherited.
class LM_ORRERY_EXPORT KvLmLinetypeDef : public KvLmPackedDef<KvLmLinetypeDef> {
public:
    enum Type : int32_t { kDefault = 0, kId = 1, kPredefined = 2, kInherited = 3 };
    KvLmLinetypeDef() = default;
    KvLmLinetypeDef(const KvLmLinetypeId& id) { setLinetype(id); }
    static KvLmLinetypeDef predefined(int32_t index) {
        KvLmLinetypeDef d;
        // The index is clamped, not rejected: -3 becomes 0 and 12 becomes 8.
        d.m_type = kPredefined, d.m_value = uint64_t(index < 0 ? 0 : index > 8 ? 8 : index);
        return d;
    }
    static KvLmLinetypeDef inherited(KvLm::InheritedAttribute from) {
        KvLmLinetypeDef d;
        d.m_type = kInherited, d.m_value = uint64_t(from);
        return d;
    }
    void setDefault() { m_type = kDefault, m_value = 0; }
    void setLinetype(const KvLmLinetypeId& id) {
        m_type = id.isNull() ? kDefault : kId, m_value = id.serial();
    }
    KvLmLinetypeId getLinetype() const {
        // A predefined index or an inheritance code shares the same field, so without the type
        // check it would be taken for a linetype's serial.
        return KvLmLinetypeId::fromSerial(m_type == kId ? m_value : 0);
    }
    int32_t getPredefined() const { return m_type == kPredefined ? int32_t(m_value) : -1; }
    // Doesn't check the type: for a predefined linetype this would be its index, so test for
    // kInherited first.
    KvLm::InheritedAttribute getInherited() const { return KvLm::InheritedAttribute(m_value); }
};

/// Visibility: 1 visible, 2 the default (shown), 0 invisible.
class LM_ORRERY_EXPORT KvLmVisibilityDef : public KvLmPackedDef<KvLmVisibilityDef> {
public:
    // Here 0 is a real state and the default is 2, unlike the neighbouring definitions. A packed
    // word of 0 therefore reads back as invisible, not as the default.
    enum Type : int32_t { kInvisible = 0, kVisible = 1, kDefault = 2 };
    // Needed because the base class starts the type at 0, which would make a fresh value
    // invisible.
    KvLmVisibilityDef() { m_type = kDefault; }
    KvLmVisibilityDef(bool visible) { m_type = visible ? kVisible : kInvisible; }
    void setDefault() { m_type = kDefault; }
    // The default counts as visible; use getType() to tell it from an explicit kVisible.
    bool isVisible() const { return m_type != kInvisible; }
};

/// A material: 0 default, 1 a material id, 2 inherited (1 by block, otherwise by layer).
class LM_ORRERY_EXPORT KvLmMaterialDef : public KvLmPackedDef<KvLmMaterialDef> {
public:
    enum Type : int32_t { kDefault = 0, kId = 1, kInherited = 2 };
    KvLmMaterialDef() = default;
    KvLmMaterialDef(const KvLmMaterialId& id) {
        m_type = id.isNull() ? kDefault : kId, m_value = id.serial();
    }
    static KvLmMaterialDef inherited(int32_t from) {
        KvLmMaterialDef d;
        // Any source other than 1 is stored as 0, by layer, so an argument of 2 also means by
        // layer.
        d.m_type = kInherited, d.m_value = uint64_t(from == 1 ? 1 : 0);
        return d;
    }
    void setDefault() { m_type = kDefault, m_value = 0; }
    KvLmMaterialId getMaterial() const {
        return KvLmMaterialId::fromSerial(m_type == kId ? m_value : 0);
    }
    // Also 0 for a default material, and the serial's low 32 bits for one with an id; valid only
    // when the type is kInherited.
    int32_t getInheritedMaterial() const { return int32_t(m_value); }
};

/// Transparency 0..1: 0 default.
class LM_ORRERY_EXPORT KvLmTransparencyDef : public KvLmPackedDef<KvLmTransparencyDef> {
public:
    enum Type : int32_t { kDefault = 0, kValue = 1 };
    KvLmTransparencyDef() = default;
    KvLmTransparencyDef(double value);
    void setDefault() { m_type = kDefault, m_value = 0; }
    double getValue() const;
};

/// Line weight as a byte: 0 default.
class LM_ORRERY_EXPORT KvLmLineWeightDef : public KvLmPackedDef<KvLmLineWeightDef> {
public:
    enum Type : int32_t { kDefault = 0, kValue = 1 };
    KvLmLineWeightDef() = default;
    // An explicit weight of 0 still has type kValue, so it differs from the default although
    // getValue() returns 0 for both.
    KvLmLineWeightDef(uint8_t value) { m_type = kValue, m_value = value; }
    void setDefault() { m_type = kDefault, m_value = 0; }
    uint8_t getValue() const { return uint8_t(m_value); }
};

/// A text style: 0 default, 1 an id.
class LM_ORRERY_EXPORT KvLmTextStyleDef : public KvLmPackedDef<KvLmTextStyleDef> {
public:
    enum Type : int32_t { kDefault = 0, kId = 1 };
    KvLmTextStyleDef() = default;
    KvLmTextStyleDef(const KvLmTextStyleId& id) {
        m_type = id.isNull() ? kDefault : kId, m_value = id.serial();
    }
    void setDefault() { m_type = kDefault, m_value = 0; }
    KvLmTextStyleId getTextStyle() const {
        // Gives the id of serial 0 unless the type is kId, as the layer and material definitions
        // do.
        return KvLmTextStyleId::fromSerial(m_type == kId ? m_value : 0);
    }
};

/// Selectability per level; a fresh value is the default (everything selectable as configured).
class LM_ORRERY_EXPORT KvLmSelectabilityDef {
public:
    // kSet is separate from the four levels so that "everything switched off" (0x80) differs from
    // the default (0).
    enum Bits : uint8_t { kGeometries = 1, kFaces = 2, kEdges = 4, kVertices = 8, kSet = 0x80 };
    bool getDefault() const { return !(m_bits & kSet); }
    void setDefault() { m_bits = 0; }
    // This and the other three level getters read the raw bit, so they return false on a default
    // value. Check getDefault() first, or a default will look like nothing being selectable.
    bool getGeometries() const { return m_bits & kGeometries; }
    bool getFaces() const { return m_bits & kFaces; }
    bool getEdges() const { return m_bits & kEdges; }
    bool getVertices() const { return m_bits & kVertices; }
    void setGeometries(bool on) { set(kGeometries, on); }
    void setFaces(bool on) { set(kFaces, on); }
    void setEdges(bool on) { set(kEdges, on); }
    void setVertices(bool on) { set(kVertices, on); }
    uint8_t packed() const { return m_bits; }
    static KvLmSelectabilityDef fromPacked(uint8_t v) {
        KvLmSelectabilityDef d;
        // The byte is taken unchanged: without kSet it reads as default even if level bits are on,
        // and stray bits 4 to 6 still count in comparisons.
        d.m_bits = v;
        return d;
    }
    friend bool operator==(const KvLmSelectabilityDef& a, const KvLmSelectabilityDef& b) {
        return a.m_bits == b.m_bits;
    }
    friend bool operator!=(const KvLmSelectabilityDef& a, const KvLmSelectabilityDef& b) {
        return !(a == b);
    }

private:
    // Setting any level, on or off, ends the default state, and levels not yet set then read as
    // off. From a fresh value, setFaces(true) gives 0x82 and a following setFaces(false) gives
    // 0x80, not 0.
    void set(Bits b, bool on) { m_bits = uint8_t(on ? (m_bits | b) : (m_bits & ~b)) | kSet; }
    uint8_t m_bits = 0;
};

/// A texture mapping: type 0 default; auto transform 1 None / 2 Object / 4 Model; projection 0
/// Planar / 1 Box / 2 Cylinder / 3 Sphere; a transform.
class LM_ORRERY_EXPORT KvLmMapperDef {
public:
    enum Projection : int32_t { kPlanar = 0, kBox = 1, kCylinder = 2, kSphere = 3 };
    enum AutoTransform : int32_t { kNone = 1, kObject = 2, kModel = 4 };
    int32_t getType() const { return m_type; }
    void setDefault() { *this = KvLmMapperDef(); }
    int32_t autoTransform() const { return m_autoTransform; }
    // Each of the three setters turns the type to 1, even when the value equals the initial one,
    // and stores its argument without a range check.
    void setAutoTransform(int32_t v) { m_autoTransform = v, m_type = 1; }
    int32_t projection() const { return m_projection; }
    void setProjection(int32_t v) { m_projection = v, m_type = 1; }
    const KvGeMatrix3d& transform() const { return m_transform; }
    void setTransform(const KvGeMatrix3d& m) { m_transform = m, m_type = 1; }
    friend bool operator==(const KvLmMapperDef& a, const KvLmMapperDef& b) {
        // The type takes part, so a mapper explicitly set to its initial values is not equal to an
        // untouched one.
        return a.m_type == b.m_type && a.m_autoTransform == b.m_autoTransform &&
               a.m_projection == b.m_projection && a.m_transform == b.m_transform;
    }
    friend bool operator!=(const KvLmMapperDef& a, const KvLmMapperDef& b) { return !(a == b); }

private:
    int32_t m_type = 0;
    int32_t m_autoTransform = kNone;
    int32_t m_projection = kPlanar;
    KvGeMatrix3d m_transform;
};

/// One line of a hatch pattern.
class LM_ORRERY_EXPORT KvLmHatchPatternLineDef {
public:
    double lineAngle() const { return m_angle; }
    void setLineAngle(double a) { m_angle = a; }
    const KvGePoint2d& basePoint() const { return m_base; }
    void setBasePoint(const KvGePoint2d& p) { m_base = p; }
    const KvGeVector2d& patternOffset() const { return m_offset; }
    void setPatternOffset(const KvGeVector2d& v) { m_offset = v; }
    // Refers to the line's own vector: setDashes() changes what the caller sees and can invalidate
    // its iterators. Copy it to keep it.
    const std::vector<double>& dashes() const { return m_dashes; }
    void setDashes(const std::vector<double>& d) { m_dashes = d; }

private:
    double m_angle = 0.0;
    KvGePoint2d m_base;
    KvGeVector2d m_offset;
    std::vector<double> m_dashes;
};

/// A hatch pattern: deviation and lines; empty when no pattern is set.
class LM_ORRERY_EXPORT KvLmHatchPatternDef {
public:
    double deviation() const { return m_deviation; }
    void setDeviation(double d) { m_deviation = d; }
    const std::vector<KvLmHatchPatternLineDef>& patternLines() const { return m_lines; }
    // Replaces the whole list with a copy, so changing a single line means copying patternLines(),
    // editing the copy and setting it again.
    void setPatternLines(const std::vector<KvLmHatchPatternLineDef>& lines) { m_lines = lines; }

private:
    double m_deviation = 0.0;
    std::vector<KvLmHatchPatternLineDef> m_lines;
};

/// A device rectangle: x min, x max, y min, y max.
struct KvLmDCRect {
    // The order matters for brace initialisation: both x bounds come before the y bounds, so a 640
    // by 480 area from the origin is {0, 640, 0, 480}, not {0, 0, 640, 480}.
    int32_t m_min_x = 0;
    int32_t m_max_x = 0;
    int32_t m_min_y = 0;
    int32_t m_max_y = 0;
    // Compares all four bounds, and != follows from it by the C++20 rules. A member added later
    // joins the comparison by itself.
    friend bool operator==(const KvLmDCRect&, const KvLmDCRect&) = default;
};
