// Point sources read by the point-cloud appends: implemented by import modules.
#pragma once

#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Root/KvSharedPtr.h>

#include <cstdint>

/// One point handed out by a source iterator. Fields a read does not write keep their value.
struct KvSourcePoint {
    double x = 0.0, y = 0.0, z = 0.0;
    /// Red bits 0-7, green 8-15, blue 16-23, 255 in bits 24-31 once a colour was written.
    uint32_t color = 0;
    float intensity = 0.0f;
};

/// Reads the points of a source one by one.
class LM_ORRERY_EXPORT KvSourcePointIterator {
public:
    virtual ~KvSourcePointIterator();
    /// Back to the first point.
    virtual void rewindPoints() = 0;
    /// True when no point is left.
    virtual bool isExhausted() const = 0;
    /// Reads the next point into `point`; false when the read gave no point (the caller skips
    /// it). May throw the platform's errors, which end the append.
    virtual bool readNextPoint(KvSourcePoint& point) = 0;
};

using KvSourcePointIteratorPtr = KvSharedPtr<KvSourcePointIterator>;

/// A source of points: how many there are (exact or estimated) and iterators over them.
class LM_ORRERY_EXPORT KvPointCloudDataSource {
public:
    virtual ~KvPointCloudDataSource();
    /// Number of points, exact or an estimate (the append grows past it when needed).
    virtual uint64_t pointCount() const = 0;
    /// The value the source was constructed with (kept for the module's own use).
    virtual int32_t constructionValue() const = 0;
    /// A new iterator positioned at the first point.
    virtual KvSourcePointIteratorPtr createPointIterator() = 0;
};

using KvPointCloudDataSourcePtr = KvSharedPtr<KvPointCloudDataSource>;
