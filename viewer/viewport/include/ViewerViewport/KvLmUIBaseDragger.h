// KvLmUIBaseDragger: the common base of the viewer's draggers.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <ViewerViewport/KvLmViewerDragger.h>

#include <LM_Orrery/KvLmValueDefs.h>

#include <QCursor>
#include <QPixmap>
#include <QString>

struct PerformanceParams;

/// Adds the cursor the view shows, the cursor to return to, a colour for temporary geometry
/// and the start that receives the view's current cursor.
class VIEWERVIEWPORT_EXPORT KvLmUIBaseDragger : public KvLmViewerDragger {
public:
    /// Marks a non-null draggers model not sectionable; a model that does not open raises the
    /// toolkit's null-interface error (12).
    KvLmUIBaseDragger(const KvLmGsDeviceId& device, const KvLmModelId& draggersModel);
    ~KvLmUIBaseDragger() override;

    DraggerResult processMouseRelease(int x, int y) override;
    DraggerResult processMouseMove(int x, int y) override;
    DraggerResult processTextInput(const KvString& text) override;
    /// Starts the dragger like start(); the cursor is not kept by the base.
    virtual DraggerResult startWithCursor(KvLmViewerDraggerPtr previous, const QCursor& cursor,
                                          KvLmExtendedView* view);

    const QCursor& cursor() const { return m_cursor; }
    const QCursor& savedCursor() const { return m_savedCursor; }
    void setPerformanceParams(PerformanceParams* params) { m_performanceParams = params; }

protected:
    QCursor m_cursor;
    QCursor m_savedCursor;
    KvLmColorDef m_color;
    PerformanceParams* m_performanceParams = nullptr;
    bool m_fixedFrameRateBegun = false;
};

/// The cursor picture at `path`, decoded once and served from QPixmapCache afterwards; a null
/// pixmap (uncached) when it cannot be read.
VIEWERVIEWPORT_EXPORT QPixmap loadCachedPixmap(const QString& path);
