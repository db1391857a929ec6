// KvLmSaveViewParams: a view's camera as a small record that can be stored and read back.
#include <LM_OrreryTools/KvLmSaveViewParams.h>

#include <LM_Orrery/KvLmGs.h>

#include <cmath>
#include <cstring>

namespace {
constexpr uint8_t kTag[4] = {'K', 'S', 'V', 'P'};
constexpr uint32_t kVersion = 1;

void put(std::vector<uint8_t>& out, const void* p, size_t n) {
    // The platform is little-endian; values are copied as they lie in memory.
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}
} // namespace

bool KvLmSaveViewParams::fillParams(const KvLmGsViewId& view) {
    KvLmGsViewPtr v = view.openObject();
    if (v.isNull())
        return false;
    KvLmViewCamera c = v->getCamera();
    m_position = c.m_position;
    m_target = c.m_target;
    m_up = c.m_up;
    m_perspective = c.m_projection;
    m_fieldWidth = c.m_fieldWidth;
    m_fieldHeight = c.m_fieldHeight;
    m_model = v->numModels() > 0 ? int64_t(v->modelAt(0).serial()) : 0;
    return true;
}

bool KvLmSaveViewParams::applyTo(const KvLmGsViewId& view) const {
    KvLmGsViewPtr v = view.openObject(1);
    if (v.isNull())
        return false;
    v->setView(m_position, m_target, m_up, m_fieldWidth, m_fieldHeight, m_perspective ? 1 : 0);
    return true;
}

std::vector<uint8_t> KvLmSaveViewParams::toBytes() const {
    std::vector<uint8_t> out;
    out.reserve(kSize);
    put(out, kTag, 4);
    put(out, &kVersion, 4);
    const double d[9] = {m_position.x, m_position.y, m_position.z, m_target.x, m_target.y,
                         m_target.z,   m_up.x,       m_up.y,       m_up.z};
    put(out, d, sizeof d);
    put(out, &m_perspective, 4);
    put(out, &m_fieldWidth, 8);
    put(out, &m_fieldHeight, 8);
    put(out, &m_model, 8);
    return out;
}

bool KvLmSaveViewParams::fromBytes(const uint8_t* data, size_t length) {
    if (!data || length != kSize || std::memcmp(data, kTag, 4) != 0)
        return false;
    uint32_t version;
    std::memcpy(&version, data + 4, 4);
    if (version != kVersion)
        return false;
    double d[9];
    std::memcpy(d, data + 8, sizeof d);
    int32_t perspective;
    double fw, fh;
    int64_t model;
    std::memcpy(&perspective, data + 80, 4);
    std::memcpy(&fw, data + 84, 8);
    std::memcpy(&fh, data + 92, 8);
    std::memcpy(&model, data + 100, 8);
    for (double v : d)
        if (!std::isfinite(v))
            return false;
    KvGeVector3d up(d[6], d[7], d[8]);
    KvGePoint3d pos(d[0], d[1], d[2]), target(d[3], d[4], d[5]);
    if (!(fw > 0) || !(fh > 0) || !std::isfinite(fw) || !std::isfinite(fh) ||
        (perspective != 0 && perspective != 1) || up.isZeroLength() || pos == target)
        return false;
    m_position = pos;
    m_target = target;
    m_up = up;
    m_perspective = perspective;
    m_fieldWidth = fw;
    m_fieldHeight = fh;
    m_model = model;
    return true;
}

void KvLmSaveViewParams::write(KvStreamBuf* stream) const {
    if (!stream)
        return;
    std::vector<uint8_t> b = toBytes();
    stream->putBytes(b.data(), b.size());
}

bool KvLmSaveViewParams::read(KvStreamBuf* stream) {
    if (!stream)
        return false;
    const int64_t at = stream->currentPosition();
    const int64_t total = stream->totalLength();
    if (at < 0 || total - at < int64_t(kSize))
        return false;
    std::vector<uint8_t> b(kSize);
    stream->getBytes(b.data(), kSize);
    if (!fromBytes(b.data(), b.size())) {
        stream->moveFilePointer(at);
        return false;
    }
    return true;
}
