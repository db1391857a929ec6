// The nine import properties of the point-cloud filer, reached by name or index.
#pragma once

#include "KvRxDispatchImpl.h"

#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Root/KvArray.h>
#include <BK_Root/KvRxDictionary.h>
#include <BK_Root/KvString.h>

#include <cstdint>

namespace PointCloud2Orrery {

/// The property dictionary of one filer. Values travel as KvRxVariant objects: DefaultColor,
/// AppendTransform, Separator, XYZIndexes and RGBIndexes as the 64-bit address of the value
/// (get hands out the address of the field, which lives as long as the filer; set copies from
/// the address; a null address sets AppendTransform to the identity and Separator to one
/// space, and leaves the other three as they are), the others by value. Index order:
/// DefaultColor, PointSize, AppendTransform, ImportAsRcsPointCloud, UseSpatialTreeForSelection,
/// Separator, XYZIndexes, RGBIndexes, SkipLinesCount.
class KvLmOrreryPointCloudFilerProperties
    : public KvRxDispatchImpl<KvLmOrreryPointCloudFilerProperties> {
public:
    KvLmOrreryPointCloudFilerProperties();

    /// Red, green, blue and a fourth byte that travels with them.
    uint8_t m_defaultColor[4] = {191, 191, 191, 0};
    uint8_t m_pointSize = 1;
    bool m_importAsRcsPointCloud = true;
    bool m_useSpatialTreeForSelection = false;
    KvGeMatrix3d m_appendTransform;
    KvString m_separator;
    KvArray<int32_t> m_xyzIndexes;
    KvArray<int32_t> m_rgbIndexes;
    uint32_t m_skipLinesCount = 0;

    /// DefaultColor as one little-endian word: red bits 0-7, green 8-15, blue 16-23.
    uint32_t defaultColorWord() const;

    /// The descriptors of the nine properties, made once per process.
    static const KvRxDictionaryPtr& descriptorTable();
    /// Puts one new descriptor of each property into `table`, in index order.
    static void registerDescriptors(KvRxDictionary* table);

    /// A new dictionary with the default values (count 1).
    static KvRxDictionaryPtr createObject();
};

} // namespace PointCloud2Orrery
