// Stored forms of point lists and of the records kept as bytes.
#include "LmConv.h"

namespace LmConv {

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

namespace {
void putMatrix(LmBytes::Writer& w, const KvGeMatrix3d& m) {
    for (int i = 0; i < 16; ++i)
        w.put(m.entry[i / 4][i % 4]);
}
void getMatrix(LmBytes::Reader& r, KvGeMatrix3d& m) {
    for (int i = 0; i < 16; ++i)
        m.entry[i / 4][i % 4] = r.get<double>();
}
} // namespace

void encode(LmBytes::Writer& w, const KvLmMapperDef& v) {
    w.put<int32_t>(v.getType());
    w.put<int32_t>(v.autoTransform());
    w.put<int32_t>(v.projection());
    putMatrix(w, v.transform());
}
void decode(LmBytes::Reader& r, KvLmMapperDef& v) {
    const int32_t type = r.get<int32_t>();
    const int32_t at = r.get<int32_t>();
    const int32_t pr = r.get<int32_t>();
    KvGeMatrix3d m;
    getMatrix(r, m);
    v = KvLmMapperDef();
    if (type != 0) {
        v.setAutoTransform(at);
        v.setProjection(pr);
        v.setTransform(m);
    }
}

void encode(LmBytes::Writer& w, const KvLmTextFont& v) {
    w.putString(v.m_typeface);
    w.put<uint8_t>(v.m_bold), w.put<uint8_t>(v.m_italic);
    w.put<int32_t>(v.m_charset), w.put<int32_t>(v.m_pitchAndFamily);
}
void decode(LmBytes::Reader& r, KvLmTextFont& v) {
    v.m_typeface = KvString(r.getString());
    v.m_bold = r.get<uint8_t>(), v.m_italic = r.get<uint8_t>();
    v.m_charset = r.get<int32_t>(), v.m_pitchAndFamily = r.get<int32_t>();
}

void encode(LmBytes::Writer& w, const KvLmMaterialColor& v) {
    w.put<int32_t>(v.m_method), w.put<double>(v.m_factor), w.put<uint32_t>(v.m_color.packed());
}
void decode(LmBytes::Reader& r, KvLmMaterialColor& v) {
    v.m_method = r.get<int32_t>(), v.m_factor = r.get<double>();
    v.m_color = KvLmColorDef::fromPacked(r.get<uint32_t>());
}

void encode(LmBytes::Writer& w, const KvLmMaterialMap& v) {
    w.put<int32_t>(v.m_sourceType);
    w.putString(v.m_sourceFileName);
    w.put<uint64_t>(v.m_rasterImageSerial);
    w.put<double>(v.m_blendFactor);
    w.put<int32_t>(v.m_mapper.m_uTiling), w.put<int32_t>(v.m_mapper.m_vTiling);
    putMatrix(w, v.m_mapper.m_transform);
}
void decode(LmBytes::Reader& r, KvLmMaterialMap& v) {
    v.m_sourceType = r.get<int32_t>();
    v.m_sourceFileName = KvString(r.getString());
    v.m_rasterImageSerial = r.get<uint64_t>();
    v.m_blendFactor = r.get<double>();
    v.m_mapper.m_uTiling = r.get<int32_t>(), v.m_mapper.m_vTiling = r.get<int32_t>();
    getMatrix(r, v.m_mapper.m_transform);
}

void encode(LmBytes::Writer& w, const KvLmLightAttenuation& v) {
    w.put<int32_t>(v.m_type), w.put<uint8_t>(v.m_useLimits);
    w.put<double>(v.m_startLimit), w.put<double>(v.m_endLimit);
}
void decode(LmBytes::Reader& r, KvLmLightAttenuation& v) {
    v.m_type = r.get<int32_t>(), v.m_useLimits = r.get<uint8_t>();
    v.m_startLimit = r.get<double>(), v.m_endLimit = r.get<double>();
}

void encode(LmBytes::Writer& w, const KvLmShadowParameters& v) {
    w.put<uint8_t>(v.m_shadowsOn), w.put<uint16_t>(v.m_mapSize), w.put<uint8_t>(v.m_softness);
}
void decode(LmBytes::Reader& r, KvLmShadowParameters& v) {
    v.m_shadowsOn = r.get<uint8_t>(), v.m_mapSize = r.get<uint16_t>();
    v.m_softness = r.get<uint8_t>();
}

void encode(LmBytes::Writer& w, const KvLmDefaultLighting& v) {
    w.put<uint8_t>(v.m_on), w.put<int32_t>(v.m_type);
    w.put(v.m_direction.x), w.put(v.m_direction.y), w.put(v.m_direction.z);
    w.put(v.m_intensity), w.put<uint32_t>(v.m_color.packed()),
        w.put<uint32_t>(v.m_ambient.packed());
}
void decode(LmBytes::Reader& r, KvLmDefaultLighting& v) {
    v.m_on = r.get<uint8_t>(), v.m_type = r.get<int32_t>();
    v.m_direction.x = r.get<double>(), v.m_direction.y = r.get<double>();
    v.m_direction.z = r.get<double>();
    v.m_intensity = r.get<double>();
    v.m_color = KvLmColorDef::fromPacked(r.get<uint32_t>());
    v.m_ambient = KvLmColorDef::fromPacked(r.get<uint32_t>());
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
    for (const KvLmLinetypeElement& e : v) {
        w.put<int32_t>(e.m_type), w.put(e.m_size), w.put<int32_t>(e.m_shapeNumber);
        w.put(e.m_offset.x), w.put(e.m_offset.y), w.put(e.m_rotation), w.put(e.m_scale);
        w.putString(e.m_text), w.put<uint64_t>(e.m_styleSerial);
        w.put<uint8_t>(e.m_ucsOriented), w.put<uint8_t>(e.m_upright);
    }
}
void decode(LmBytes::Reader& r, std::vector<KvLmLinetypeElement>& v) {
    const uint32_t n = r.get<uint32_t>();
    v.clear();
    for (uint32_t i = 0; i < n && !r.failed(); ++i) {
        KvLmLinetypeElement e;
        e.m_type = r.get<int32_t>(), e.m_size = r.get<double>(), e.m_shapeNumber = r.get<int32_t>();
        e.m_offset.x = r.get<double>(), e.m_offset.y = r.get<double>();
        e.m_rotation = r.get<double>(), e.m_scale = r.get<double>();
        e.m_text = KvString(r.getString()), e.m_styleSerial = r.get<uint64_t>();
        e.m_ucsOriented = r.get<uint8_t>(), e.m_upright = r.get<uint8_t>();
        v.push_back(e);
    }
}

} // namespace LmConv
