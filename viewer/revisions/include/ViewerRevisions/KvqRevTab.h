// KvqRevTab: the revision tab of the dock panel: branches, revisions with their graph, switching
// and the table of one revision's or two revisions' object changes.
#pragma once

#include <ViewerRevisions/ViewerRevisionsExport.h>

// moc can't parse the platform's C++20 headers; it needs none of them.
#ifndef Q_MOC_RUN
#include <ViewerRevisions/RevisionRecord.h>

#include <BK_Root/KvArray.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>
#endif

#include <QBrush>
#include <QPointer>
#include <QWidget>

#include <functional>

class KvqBranchTree;
class KvRevisionController;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QTableWidget;
class QTreeWidgetItem;

class VIEWERREVISIONS_EXPORT KvqRevTab : public QWidget {
    Q_OBJECT
public:
    explicit KvqRevTab(QWidget* parent = nullptr);
    ~KvqRevTab() override;

    /// Builds the child widgets when they do not exist yet; hides the tab without a controller
    /// or without a checked-out database, else shows it and fills it from the controller (the
    /// revision the database shows becomes the active and the selected one). A listing error
    /// of the controller (KvError) passes to the caller.
    void setupUi();
    /// Stores the controller (not owned; null empties the tab) and calls setupUi.
    void setRevisionController(KvRevisionController* controller);
    KvRevisionController* revisionController() const { return m_controller; }
    /// Asked before the tab switches the storage to another revision or branch: false keeps
    /// the revision shown (the tab shows it again as the active one). None: always switch.
    void setSwitchGuard(std::function<bool()> guard) { m_switchGuard = std::move(guard); }

    /// The row of a revision index, or null.
    QTreeWidgetItem* itemForRevision(int revision) const;

    int activeRevision() const { return m_activeRevision; }
    int selectedRevision() const { return m_selectedRevision; }
    int propertiesRevision() const { return m_propertiesRevision; }
    bool compareMode() const { return m_compareMode; }
    const KvArray<KvString>& branches() const { return m_branches; }
    const KvArray<RevisionRecord>& revisions() const { return m_revisions; }

    QLabel* branchLabel() const;
    QComboBox* branchCombo() const;
    KvqBranchTree* tree() const;
    QGroupBox* propertiesBox() const;
    QPushButton* closeButton() const;
    QPushButton* viewDiffButton() const;
    QSlider* diffSlider() const;
    QCheckBox* diffOnlyBox() const;
    QLabel* descriptionLabel() const;
    QTableWidget* changesTable() const;

signals:
    /// The storage shows another revision.
    void revisionChanged();

public slots:
    void currentBranchIndexChanged(const QString& qsText);
    void currentTreeItemChanged(QTreeWidgetItem* pTreeItem);
    void currentTreeitemPressed(QTreeWidgetItem* pTreeItem, int column);
    void doubleClickedTreeItem(QTreeWidgetItem* pTreeItem, int column);
    void menuTriggered(QAction* pAction);
    void clickedBackButton();
    void diffOnlyChanged(bool checked);
    void diffSlidervalueChanged(int value);
    void clickedSwitchRevButton();
    void clickedPropertyButton();
    void clickedCommitButton();
    void clickedDiffButton();

private:
    void reloadRevisions(bool keepSelection);
    void fillRevisionTree();
    void showRevisionTable();
    void setGearIcon(int revision, bool on);
    /// The position of the revision the controller's database shows; 0 when it is not listed.
    int shownRevisionIndex() const;
    void setRowBrush(int revision, const QBrush& brush);
    /// Runs a slot's body; a controller error is shown as a warning and ends the slot.
    void guarded(const std::function<void()>& body);

    KvRevisionController* m_controller = nullptr;
    std::function<bool()> m_switchGuard;
    KvRxObjectPtr m_comparedDatabases[2];
    KvArray<KvString> m_branches;
    KvArray<RevisionRecord> m_revisions;
    QPointer<QLabel> m_branchLabel;
    QPointer<QComboBox> m_branchCombo;
    QPointer<KvqBranchTree> m_tree;
    QPointer<QGroupBox> m_propertiesBox;
    QPointer<QPushButton> m_closeButton;
    QPointer<QPushButton> m_viewDiffButton;
    QPointer<QSlider> m_diffSlider;
    QPointer<QCheckBox> m_diffOnlyBox;
    QPointer<QLabel> m_descriptionLabel;
    QPointer<QTableWidget> m_changesTable;
    int m_activeRevision = -1;
    int m_selectedRevision = -1;
    int m_propertiesRevision = -1;
    bool m_compareMode = false;
    QBrush m_defaultRowBackground;
    bool m_defaultRowBackgroundTaken = false;
};
