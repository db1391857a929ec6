// KvLmUIBaseDragger: the common base of the viewer's draggers.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <LM_OrreryTools/KvLmDragger.h>

#include <LM_Orrery/KvLmValueDefs.h>

#include <QCursor>
#include <QPixmap>
#include <QString>

#include <vector>

struct PerformanceParams;

/// Adds the cursor the view shows, the cursor to return to, a colour for temporary geometry
/// and the start that receives the view's current cursor.
class VIEWERVIEWPORT_EXPORT KvLmUIBaseDragger : public KvLmDragger {
public:
    /// Marks a non-null draggers model not sectionable; a model that does not open raises the
    /// toolkit's null-interface error (12).
    KvLmUIBaseDragger(const KvLmGsDeviceId& device, const KvLmModelId& draggersModel);
    /// Erases the entities the dragger made in the draggers model.
    ~KvLmUIBaseDragger() override;

    /// Ends the view's fixed-frame-rate mode that the drag began and redraws the device once.
    /// A release after the mode was ended elsewhere clears the begun mark all the same, so the
    /// next drag begins the mode again.
    DraggerResult processMouseRelease(int x, int y) override;
    /// The first move of a drag begins the view's fixed-frame-rate mode when the performance
    /// record asks for it (a rate of 0.0 does not).
    DraggerResult processMouseMove(int x, int y) override;
    DraggerResult processTextInput(const KvString& text) override;
    /// The pointer left the view without a button held: what it hovered is no longer under it
    /// (nothing by default).
    virtual DraggerResult processPointerLeft() { return KvLmDraggerResult::kNothing; }
    /// Erases the entities the dragger made (a restart makes them again), then ends it.
    KvLmDraggerPtr finish(DraggerResult& result) override;
    /// Starts the dragger like start(); the cursor is not kept by the base.
    virtual DraggerResult startWithCursor(KvLmDraggerPtr previous, const QCursor& cursor,
                                          KvLmExtendedView* view);

    const QCursor& cursor() const { return m_cursor; }
    const QCursor& savedCursor() const { return m_savedCursor; }
    void setPerformanceParams(PerformanceParams* params) { m_performanceParams = params; }
    bool fixedFrameRateBegun() const { return m_fixedFrameRateBegun; }
    /// The entities of the draggers model this dragger holds now.
    const std::vector<KvLmEntityId>& draggerEntities() const { return m_draggerEntities; }

protected:
    /// A new unnamed entity of the given colour in the draggers model, erased again when the
    /// dragger finishes or goes; null without a draggers model.
    KvLmEntityId appendDraggerEntity(const KvLmColorDef& color);
    /// Erases every entity appendDraggerEntity made.
    void eraseDraggerEntities();

    QCursor m_cursor;
    QCursor m_savedCursor;
    KvLmColorDef m_color;
    PerformanceParams* m_performanceParams = nullptr;
    bool m_fixedFrameRateBegun = false;

private:
    std::vector<KvLmEntityId> m_draggerEntities;
};

/// The cursor picture at `path`, decoded once and served from QPixmapCache afterwards; a null
/// pixmap (uncached) when it cannot be read.
VIEWERVIEWPORT_EXPORT QPixmap loadCachedPixmap(const QString& path);
/// A tool cursor from the picture at `path`, hot spot in its middle; the arrow when the picture
/// cannot be read.
VIEWERVIEWPORT_EXPORT QCursor toolCursor(const QString& path);
