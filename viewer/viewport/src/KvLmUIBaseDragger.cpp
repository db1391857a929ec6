// KvLmUIBaseDragger: cursors, temporary-geometry colour and the start with a cursor.
#include <ViewerViewport/KvLmUIBaseDragger.h>

#include <LM_Orrery/KvLmModel.h>

#include <QImage>
#include <QPixmapCache>

KvLmUIBaseDragger::KvLmUIBaseDragger(const KvLmGsDeviceId& device, const KvLmModelId& draggersModel)
    : KvLmViewerDragger(device, draggersModel) {
    if (!draggersModel.isNull()) {
        KvLmModelPtr model = draggersModel.openObject(1);
        model.checked()->setSectionable(false);
    }
}

KvLmUIBaseDragger::~KvLmUIBaseDragger() = default;

DraggerResult KvLmUIBaseDragger::processMouseRelease(int, int) {
    // The fixed-frame-rate mode of views is not offered by the scene toolkit yet; with it off
    // the rule does nothing.
    m_fixedFrameRateBegun = false;
    return KvLmDraggerResult::kNothing;
}

DraggerResult KvLmUIBaseDragger::processMouseMove(int, int) {
    return KvLmDraggerResult::kNothing;
}

DraggerResult KvLmUIBaseDragger::processTextInput(const KvString&) {
    return KvLmDraggerResult::kNothing;
}

DraggerResult KvLmUIBaseDragger::startWithCursor(KvLmViewerDraggerPtr previous, const QCursor&,
                                                 KvLmExtendedView* view) {
    return start(std::move(previous), view);
}

QPixmap loadCachedPixmap(const QString& path) {
    QPixmap pixmap;
    if (QPixmapCache::find(path, &pixmap))
        return pixmap;
    QImage image(path);
    pixmap = QPixmap::fromImage(std::move(image), Qt::OrderedDither | Qt::OrderedAlphaDither);
    if (!pixmap.isNull())
        QPixmapCache::insert(path, pixmap);
    return pixmap;
}
