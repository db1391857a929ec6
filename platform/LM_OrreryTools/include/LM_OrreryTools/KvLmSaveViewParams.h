// KvLmSaveViewParams: a view's camera as a small record that can be stored and read back.
#pragma once

#include <LM_OrreryTools/LM_OrreryToolsExport.h>

#include <LM_Orrery/KvLmIds.h>

#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector3d.h>
#include <BK_Root/KvStreamBuf.h>

#include <cstdint>
#include <vector>

class KvLmExtendedView;

/// The record: position, target, up (three doubles each), perspective (int32), field width and
/// height (doubles) and a 64-bit model value, written little-endian in this order after a
/// 4-byte tag "KSVP" and a 4-byte version (1): kSize bytes in all.
class LM_ORRERYTOOLS_EXPORT KvLmSaveViewParams {
public:
    static constexpr uint32_t kSize = 4 + 4 + 9 * 8 + 4 + 2 * 8 + 8;

    /// Takes the view's camera; false when the view is gone.
    bool fillParams(const KvLmGsViewId& view);
    bool fillParams(const KvLmExtendedView* extendedView, const KvLmGsViewId& view) {
        (void)extendedView;
        return fillParams(view);
    }
    /// Sets the view's camera from the record; false when the view is gone.
    bool applyTo(const KvLmGsViewId& view) const;

    std::vector<uint8_t> toBytes() const;
    /// Reads a record; false (fields untouched) unless the bytes are exactly one record with
    /// the tag and version and finite, usable values.
    bool fromBytes(const uint8_t* data, size_t length);
    /// Writes the record at the stream's position.
    void write(KvStreamBuf* stream) const;
    /// Reads a record from the stream's position; false (fields untouched, the position
    /// restored) when fewer than kSize bytes remain or the record is not valid.
    bool read(KvStreamBuf* stream);

    KvGePoint3d m_position{0, 0, 1};
    KvGePoint3d m_target{0, 0, 0};
    KvGeVector3d m_up{0, 1, 0};
    int32_t m_perspective = 0;
    double m_fieldWidth = 1.0;
    double m_fieldHeight = 1.0;
    int64_t m_model = 0;
};
