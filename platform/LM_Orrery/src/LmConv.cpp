// Stored forms of point lists and of the records kept as bytes.
#include "LmConv.h"

namespace LmConv {

// A key that holds neither form gives an empty list. In the doubles form an incomplete last triple
// is dropped: 7 doubles give 2 points.
std::vector<KvGePoint3d> getPoints(const Node& n, uint16_t k) {
    std::vector<KvGePoint3d> out;
    if (auto f = n.get<LmStore::Float3>(k)) {
        out.resize(f->count());
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = f->at(i);
    } else if (auto d = n.get<std::vector<double>>(k)) {
        out.reserve(d->size() / 3);
        for (size_t i = 0; i + 2 < d->size(); i += 3)
            out.emplace_back((*d)[i], (*d)[i + 1], (*d)[i + 2]);
    }
    return out;
}

// The form already stored under the key decides: a Float3 list stays Float3 whatever the new
// count, and anything else, a missing key included, becomes doubles.
void setPoints(Node& n, uint16_t k, const KvGePoint3d* p, size_t count) {
    if (n.get<LmStore::Float3>(k)) {
        LmStore::Float3 f;
        f.assign(p, count);
        n.props.set(k, std::move(f));
        return;
    }
    std::vector<double> d(count * 3);
    for (size_t i = 0; i < count; ++i)
        d[3 * i] = p[i].x, d[3 * i + 1] = p[i].y, d[3 * i + 2] = p[i].z;
    n.props.set(k, std::move(d));
}

void encode(LmBytes::Writer& w, const KvLmMapperDef& v) {
    w.put<int32_t>(v.getType());
    w.put<int32_t>(v.autoTransform());
    w.put<int32_t>(v.projection());
    FieldsOut(w).matrix(v.transform());
}
// Every field is read before the type is tested, so the reader ends past the record in either
// case. Type 0 leaves a default-constructed mapper and drops the values read.
void decode(LmBytes::Reader& r, KvLmMapperDef& v) {
    const int32_t type = r.get<int32_t>();
    const int32_t at = r.get<int32_t>();
    const int32_t pr = r.get<int32_t>();
    KvGeMatrix3d m;
    FieldsIn(r).matrix(m);
    v = KvLmMapperDef();
    if (type != 0) {
        v.setAutoTransform(at);
        v.setProjection(pr);
        v.setTransform(m);
    }
}

void encode(LmBytes::Writer& w, const KvLmHatchPatternDef& v) {
    w.put(v.deviation());
    w.put<uint32_t>(uint32_t(v.patternLines().size()));
    for (const KvLmHatchPatternLineDef& l : v.patternLines()) {
        w.put(l.lineAngle()), w.put(l.basePoint().x), w.put(l.basePoint().y);
        w.put(l.patternOffset().x), w.put(l.patternOffset().y);
        w.put<uint32_t>(uint32_t(l.dashes().size()));
        for (double d : l.dashes())
            w.put(d);
    }
}
// On a short or bad record the lines read so far are still set, so the caller must look at
// r.failed(), as Conv::get does.
void decode(LmBytes::Reader& r, KvLmHatchPatternDef& v) {
    v.setDeviation(r.get<double>());
    const uint32_t n = r.get<uint32_t>();
    std::vector<KvLmHatchPatternLineDef> lines;
    for (uint32_t i = 0; i < n && !r.failed(); ++i) {
        KvLmHatchPatternLineDef l;
        l.setLineAngle(r.get<double>());
        const double bx = r.get<double>(), by = r.get<double>();
        l.setBasePoint({bx, by});
        const double ox = r.get<double>(), oy = r.get<double>();
        l.setPatternOffset({ox, oy});
        const uint32_t nd = r.get<uint32_t>();
        // The dash count is checked against the bytes left, 8 for each double, before memory is
        // taken for it: with 40 bytes left at most 5 dashes pass. Dividing also avoids the
        // overflow that nd * 8 could have.
        if (nd > r.remaining() / 8) {
            r.fail();
            break;
        }
        std::vector<double> d(nd);
        for (uint32_t k = 0; k < nd; ++k)
            d[k] = r.get<double>();
        l.setDashes(d);
        lines.push_back(l);
    }
    v.setPatternLines(lines);
}

void encode(LmBytes::Writer& w, const std::vector<KvLmLinetypeElement>& v) {
    w.put<uint32_t>(uint32_t(v.size()));
    FieldsOut out(w);
    for (const KvLmLinetypeElement& e : v)
        fields(out, e);
}
// The list is cleared first because Conv::get passes a copy of the default, to which the elements
// would otherwise be appended. The element during which the reader fails is still added, so the
// result counts only if the reader has not failed.
void decode(LmBytes::Reader& r, std::vector<KvLmLinetypeElement>& v) {
    const uint32_t n = r.get<uint32_t>();
    v.clear();
    FieldsIn in(r);
    for (uint32_t i = 0; i < n && !r.failed(); ++i) {
        KvLmLinetypeElement e;
        fields(in, e);
        v.push_back(e);
    }
}
} // namespace LmConv
