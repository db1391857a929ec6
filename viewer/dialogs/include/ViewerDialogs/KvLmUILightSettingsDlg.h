// KvLmUILightSettingsDlg: the default lighting dialog of one scene view: on or off, the type,
// the direction of a user-defined light, the intensity, the light and ambient colours.
#pragma once

#include <ViewerDialogs/ViewerDialogsExport.h>

#include <LM_Orrery/KvLmIds.h>

#include <QDialog>

class KvLmUIColorComboBox;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

/// "Default lighting parameters" with a two-column tree of rows, Ok and Cancel. The values live
/// in the scene view; Ok writes only what differs from it. A null view id is refused (KvError):
/// there is no lighting to show.
class VIEWERDIALOGS_EXPORT KvLmUILightSettingsDlg : public QDialog {
    Q_OBJECT
public:
    KvLmUILightSettingsDlg(const KvLmGsViewId& view, QWidget* parent);
    ~KvLmUILightSettingsDlg() override;
    const KvLmGsViewId& viewId() const { return m_view; }

    QTreeWidget* tree() const { return m_tree; }
    QTreeWidgetItem* directionItem() const { return m_directionItem; }
    QCheckBox* enableBox() const { return m_enable; }
    QComboBox* typeCombo() const { return m_type; }
    QLineEdit* xEdit() const { return m_x; }
    QLineEdit* yEdit() const { return m_y; }
    QLineEdit* zEdit() const { return m_z; }
    QLineEdit* intensityEdit() const { return m_intensity; }
    KvLmUIColorComboBox* lightColorCombo() const { return m_lightColor; }
    KvLmUIColorComboBox* ambientColorCombo() const { return m_ambientColor; }
    /// How many times the dialogs of the process called a scene view's lighting setter (one
    /// per role: on/off with type, direction, intensity, light colour, ambient colour).
    static int setterCalls();

public slots:
    void onOk();
    void enableDefLightChanged(int state);
    void defLightTypeChanges(const QString& text);

private:
    void loadValues();

    KvLmGsViewId m_view;
    QTreeWidget* m_tree = nullptr;
    QTreeWidgetItem* m_directionItem = nullptr;
    QCheckBox* m_enable = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_x = nullptr;
    QLineEdit* m_y = nullptr;
    QLineEdit* m_z = nullptr;
    QLineEdit* m_intensity = nullptr;
    KvLmUIColorComboBox* m_lightColor = nullptr;
    KvLmUIColorComboBox* m_ambientColor = nullptr;
};
