// KvLmUILightSettingsDlg: the default lighting dialog of one scene view.
#pragma once

#include <ViewerDialogs/ViewerDialogsExport.h>

#include <LM_Orrery/KvLmIds.h>

#include <QDialog>

/// "Default lighting parameters" with OK and Cancel; the lighting rows themselves are not
/// built yet, so accepting changes nothing in the view (the caller then invalidates the
/// device).
class VIEWERDIALOGS_EXPORT KvLmUILightSettingsDlg : public QDialog {
    Q_OBJECT
public:
    KvLmUILightSettingsDlg(const KvLmGsViewId& view, QWidget* parent);
    ~KvLmUILightSettingsDlg() override;
    const KvLmGsViewId& viewId() const { return m_view; }

private:
    KvLmGsViewId m_view;
};
