// KvLmUILoadMarkupDlg and KvLmUISaveMarkupDlg: choosing a saved markup view and naming one.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <LM_Orrery/KvLmIds.h>

#include <BK_Root/KvString.h>

#include <QDialog>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

/// The saved markups of a markups model (never "$MarkupTempEntity"), with Load, Delete and
/// Exit. Each item keeps a heap copy of its entity id (owned by the dialog) in Qt::UserRole.
class VIEWERVIEWPORT_EXPORT KvLmUILoadMarkupDlg : public QDialog {
    Q_OBJECT
public:
    KvLmUILoadMarkupDlg(const KvLmModelId& markupsModel, QWidget* parent);
    ~KvLmUILoadMarkupDlg() override;

    const KvLmEntityId& chosenEntity() const { return m_chosenEntity; }
    QListWidget* markupList() const { return m_markupList; }
    QListWidgetItem* currentMarkupEntity() const { return m_currentMarkupEntity; }

public slots:
    void removeMarkupEntity();
    void loadMarkupEntity();
    void setCurrentMarkupEntity(QListWidgetItem* item);

private:
    static KvLmEntityId* idOf(QListWidgetItem* item);

    KvLmModelId m_markupsModelId;
    QListWidgetItem* m_currentMarkupEntity = nullptr;
    KvLmEntityId m_chosenEntity;
    QListWidget* m_markupList = nullptr;
};

/// A name for the markup being saved: "" and "$MarkupTempEntity" are refused with an error box.
class VIEWERVIEWPORT_EXPORT KvLmUISaveMarkupDlg : public QDialog {
    Q_OBJECT
public:
    KvLmUISaveMarkupDlg(const KvLmModelId& markupsModel, const KvLmEntityId& entity,
                        QWidget* parent);
    ~KvLmUISaveMarkupDlg() override;

    /// The accepted name (empty until accepted).
    const KvString& name() const { return m_name; }
    const KvString& currentName() const { return m_currentName; }
    QLineEdit* nameEdit() const { return m_nameEdit; }

public slots:
    void onOk();

private:
    KvLmModelId m_markupsModelId;
    KvLmEntityId m_entityId;
    KvString m_name;
    KvString m_currentName;
    QLineEdit* m_nameEdit = nullptr;
};
