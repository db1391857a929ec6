// KvLmUIBaseObjectProperties: the base of the property panels: the selection interface, the
// update cycle, the place in the dock's tab widget and the swap for collision results.
#pragma once

#include <ViewerProperties/ViewerPropertiesExport.h>

#include <ViewerProperties/BrowserItemType.h>

#include <LM_Orrery/KvLmCollision.h>
#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmSelectionSet.h>
#include <RxModelHub/KvRxModelTreeBaseNode.h>

#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Root/KvString.h>

#include <ViewerViewport/KvLmUIBaseView.h>

#include <QFrame>
#include <QMap>
#include <QPointer>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

class KvLmGeometryData;
class KvLmUIBaseView;
class KvLmUICollisionDetectionResults;
class QLayout;
class QLineEdit;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class VIEWERPROPERTIES_EXPORT KvLmUIBaseObjectProperties : public QFrame {
    Q_OBJECT
public:
    explicit KvLmUIBaseObjectProperties(QWidget* parent = nullptr);
    ~KvLmUIBaseObjectProperties() override;

    /// Sets up a property tree: 2 columns, no header, no selection, no focus.
    virtual void initTreeWidget(QTreeWidget* tree);
    /// Stores the view; the tab widget's bar is visible exactly while a view is set.
    virtual void setActiveView(KvLmUIBaseView* view);
    virtual KvLmUIBaseView* getActiveView() const { return m_activeView; }
    virtual void setTabWidget(int index, QTabWidget* tabs);
    /// True without a tab widget or when the panel's tab is current.
    virtual bool isCurrentTab() const;

    virtual void setKvLmObject(KvLmDatabaseId id, BrowserItemType type);
    virtual void setKvLmObject(KvLmModelId id, BrowserItemType type);
    virtual void setKvLmObject(KvLmLinetypeId id, BrowserItemType type);
    virtual void setKvLmObject(KvLmTextStyleId id, BrowserItemType type);
    virtual void setKvLmObject(KvLmRasterImageId id, BrowserItemType type);
    virtual void setKvLmObject(KvLmBlockId id, BrowserItemType type);
    virtual void setKvLmObject(KvLmLayerId id, BrowserItemType type);
    virtual void setKvLmObject(KvLmEntityId id, BrowserItemType type);
    virtual void setKvLmObject(KvLmGeometryDataId id, BrowserItemType type);
    virtual void setKvLmObject(KvLmGeometryDataId id, BrowserItemType type, uint32_t index);
    virtual void setKvLmObject(KvLmGsDeviceId id, BrowserItemType type);
    virtual void setKvLmObject(KvLmGsViewId id, BrowserItemType type);
    virtual void setKvLmObject(KvLmMaterialId id, BrowserItemType type);
    virtual void setKvLmObject(KvLmGsViewBackgroundId id, BrowserItemType type);
    virtual void setKvLmObject(int count, BrowserItemType type);
    /// The base fills the selection statistics.
    virtual void setKvLmObject(KvLmSelectionSetPtr set, BrowserItemType type);
    virtual void setKvLmObject(KvRxModelTreeBaseNodePtr node, BrowserItemType type);
    virtual void setKvLmObject(KvLmGeometryDataId id);
    virtual void onDatabaseChanged(KvLmDatabaseId id, const KvString& fileName);

    /// Starts a rebuild; false: nothing is to be built. The base leaves the size untouched.
    virtual bool beginUpdate(QSize& size);
    virtual void endUpdate(const QSize& size);
    /// Resizes the panel to the size and shows it.
    virtual void restoreSize(const QSize& size);
    /// Deletes the embedded results widget (subclasses rebuild their page as well).
    virtual void rebuildProperties();
    bool isPropertiesShown() const { return m_resultsWidget == nullptr; }

    /// Puts a new collision results widget in place of the tree; the tab states are saved only
    /// when no results are shown yet, so a second showing restores the first states.
    void showCollisionResults(bool buildControls = true);
    KvLmUICollisionDetectionResults* resultsWidget() const { return m_resultsWidget; }
    const std::vector<bool>& savedTabStates() const { return m_savedTabStates; }
    int tabIndex() const { return m_tabIndex; }
    QTabWidget* tabWidget() const { return m_tabWidget; }
    QTreeWidget* propertyTree() const { return m_propertyTree; }

    /// "Misc" with the numbers of entities, geometries, faces and edges of a selection set.
    void fillSelectionStatistics(const KvLmSelectionSetPtr& set, QTreeWidget* tree,
                                 QTreeWidgetItem* parent);
    /// "Orrery properties" (the attributes that are set) and "General" (the rows of the
    /// geometry's kind) of one geometry, between beginUpdate and endUpdate.
    void fillGeometryOrreryProperties(const KvLmGeometryDataId& id);
    /// A row whose column 1 is a read-only text.
    QLineEdit* addReadOnlyTextRow(QTreeWidget* tree, QTreeWidgetItem* parent,
                                  const QString& caption, const QString& text);
    QTreeWidgetItem* addTreeItem(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& text,
                                 bool expanded);
    /// Column 1 of the item: "Identity" for the identity, and a "..." button whose "matrix"
    /// property holds the matrix and whose click reaches the receiver's showMatrix().
    void addMatrixRow(QObject* receiver, QTreeWidget* tree, QTreeWidgetItem* item,
                      const KvGeMatrix3d& matrix);
    /// The modal "Matrix" dialog of the sending button's "matrix" property (deleted after its
    /// run).
    static void showMatrixDialog(QWidget* parent, QObject* sender);

signals:
    void externalFrameChangeSg(QString str);
    void restorePaletteStateSg();

public slots:
    virtual void setActive();
    virtual void setTabEnabled(bool bEnabled);
    virtual void onClearCollisionResultsSl();
    /// Shows the collide tool's collisions in this panel: the n-th items of both results as
    /// the n-th pair (distance 0).
    virtual void onDraggerCollideSl(const KvLmCollidedResultPtr& pWho,
                                    const KvLmCollidedResultPtr& pWithWhom);
    virtual void onSetEmpty();

protected:
    /// The first step of a subclass's rebuild: false while collision results are shown (nothing
    /// is rebuilt then); otherwise the base's rebuildProperties runs and the result is true.
    bool startRebuild();
    /// Replaces the panel's layout by one holding only `content`, without margins.
    void setPanelContent(QWidget* content);
    /// The view's load times changed (its first frame's time came in after the panel was
    /// filled): the "Vectorization" and "Total" rows of a shown "File" or "Source" group take
    /// the new times.
    void refreshLoadTimes();
    /// The control in column 1 of a row.
    virtual QWidget* rowWidget(QTreeWidgetItem* row) const;
    /// The "Orrery properties" rows of a geometry summary.
    void addOrreryAttributeRows(QTreeWidget* tree, KvLmGeometryData& geometry);
    /// Runs endUpdate when it goes, so a toolkit error inside a rebuild never leaves the panel
    /// hidden.
    class UpdateScope {
    public:
        explicit UpdateScope(KvLmUIBaseObjectProperties* panel);
        ~UpdateScope();
        UpdateScope(const UpdateScope&) = delete;
        UpdateScope& operator=(const UpdateScope&) = delete;
        bool started() const { return m_started; }

    private:
        KvLmUIBaseObjectProperties* m_panel;
        QSize m_size;
        bool m_started;
    };

    QPointer<KvLmUIBaseView> m_activeView;
    KvLmUICollisionDetectionResults* m_resultsWidget = nullptr;
    QTreeWidget* m_propertyTree = nullptr;
    QLayout* m_panelLayout = nullptr;
    int m_tabIndex = -1;
    QTabWidget* m_tabWidget = nullptr;
    std::vector<bool> m_savedTabStates;
    int m_savedCurrentTab = -1; // the tab that was current before the results came
    QList<QWidget*> m_propertyControls;
    QMap<QString, QTreeWidgetItem*> m_categoryItems;

private:
    QMetaObject::Connection m_infoChanged;
};
