// KvLmUISelectionOptions: the stored selection options of the select and collide draggers.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmSelectionSet.h>

#include <QDataStream>
#include <QMetaType>
#include <QString>

#include <cstdint>

/// Level, mode, pick box size and hover flag, kept in the settings store as one value of the
/// meta type "KvLmUISelectionOptions" (qint8, qint8, qint16, bool).
class VIEWERVIEWPORT_EXPORT KvLmUISelectionOptions {
public:
    KvLmUISelectionOptions() = default;
    KvLmUISelectionOptions(const KvLmUISelectionOptions&) = default;
    KvLmUISelectionOptions& operator=(const KvLmUISelectionOptions&) = default;
    virtual ~KvLmUISelectionOptions();

    /// The record defaults for every field that lies outside its range: level 0-3, mode 0, 1
    /// or 5, pick box size 1-100 (a stored record is a file the user can edit).
    KvLmUISelectionOptions sanitized() const;
    /// A fresh toolkit options object with level, mode and pick box size.
    KvLmSelectionOptions toSelectionOptions() const;
    /// Level, mode and pick box size of a toolkit options object, with the hover flag.
    static KvLmUISelectionOptions fromSelectionOptions(const KvLmSelectionOptions& options,
                                                       bool hoverHighlight);

    /// Registers the meta type and its stream operators (harmless when repeated); the type id.
    static int registerType();
    /// The record under `key`, sanitized; the defaults when there is none or it does not
    /// convert.
    static KvLmUISelectionOptions read(KvSetting key);
    /// Stores the record under `key`.
    static void write(KvSetting key, const KvLmUISelectionOptions& record);

    int8_t level = 0;
    int8_t mode = 5;
    int16_t pickBoxSize = 3;
    bool hoverHighlightFlag = false;
};

Q_DECLARE_METATYPE(KvLmUISelectionOptions)

VIEWERVIEWPORT_EXPORT QDataStream& operator<<(QDataStream& out, const KvLmUISelectionOptions& r);
VIEWERVIEWPORT_EXPORT QDataStream& operator>>(QDataStream& in, KvLmUISelectionOptions& r);
