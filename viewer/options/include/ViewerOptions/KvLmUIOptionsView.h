// KvLmUIOptionsView: what the Options dialog asks of the active view.
#pragma once

#include <ViewerOptions/ViewerOptionsExport.h>

#include <LM_Orrery/KvLmIds.h>

/// The view operations the Appearance page calls (the view widget implements them).
class VIEWEROPTIONS_EXPORT KvLmUIOptionsView {
public:
    virtual ~KvLmUIOptionsView();
    /// The scene database the view shows.
    virtual const KvLmDatabaseId& databaseId() const = 0;
    /// The device's highlight style; null without a device.
    virtual KvLmHighlightStyleId activeHighlightStyle() const = 0;
    /// Makes the style the device's and stores its parameters; nothing without a device or
    /// with a null id.
    virtual void setHighlightStyle(const KvLmHighlightStyleId& style) = 0;
    /// Runs the highlight styles editor on `style`; when accepted, stores the chosen style in
    /// `chosen` (when given), applies it when `apply` is set, and returns true.
    virtual bool showHighlightStylesDialog(const KvLmHighlightStyleId& style, bool apply,
                                           KvLmHighlightStyleId* chosen) = 0;
    /// Schedules a repaint of the view.
    virtual void scheduleRepaint() = 0;
};
