// KvLmUICollisionDetectionResults: the collision panel that takes the property tree's place:
// options, all-with-all and side-against-side runs, the results table and the pair display.
#pragma once

#include <ViewerCollisionPanel/KvLmUIPaletteFrame.h>
#include <ViewerCollisionPanel/ViewerCollisionPanelExport.h>

#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector3d.h>
#include <LM_Orrery/KvLmCollision.h>
#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmSelectionSet.h>

#include <QList>
#include <QTableWidgetItem>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class KvLmUIBaseView;
class KvLmUISelectionTree;
class KvLmEntity;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QSplitter;
class QTableWidget;
class QTreeWidgetItem;
class QVBoxLayout;

/// The four option controls of the panel, any of them absent. Settings keys
/// "settings/collision_dlg/type", "level", "tolerance" and "calcdist".
struct VIEWERCOLLISIONPANEL_EXPORT CollisionOptionControls {
    QComboBox* type = nullptr;
    QComboBox* level = nullptr;
    QLineEdit* tolerance = nullptr;
    QCheckBox* distance = nullptr;

    /// The stored options into the controls (tolerance in 'g' shortest form).
    void load() const;
    /// The controls into the settings (a tolerance text that does not parse as 0).
    void save() const;
    /// Saves, then the options the controls give: type 0 for index 0 else 1, level 0 for
    /// index 0 else 2, the tolerance text as a number (0 when it is none), the check box; at
    /// most kMaxPairs pairs.
    KvLmCollisionOptions toCollisionOptions() const;
    void deleteControls();
    /// The most pairs a run of the panel lists (a row each, built on the GUI thread).
    static constexpr uint32_t kMaxPairs = 10000;
};

/// One side of a side-against-side run: the objects of one model.
struct VIEWERCOLLISIONPANEL_EXPORT CollisionSideGroup {
    KvLmModelId model;
    /// Set when the model itself is marked.
    KvLmModelId wholeModel;
    KvLmSelectionSetPtr selection;
};

/// The result table's cells that sort as numbers: mode 0 "Collision N" by N, mode 1 distances
/// ("-" never less than another).
class VIEWERCOLLISIONPANEL_EXPORT KvLmUINumColumnTableWidgetItem : public QTableWidgetItem {
public:
    KvLmUINumColumnTableWidgetItem(const QString& text, int mode);
    bool operator<(const QTableWidgetItem& other) const override;
    int mode() const { return m_mode; }

private:
    int m_mode;
};

/// The collision panel ("Collisions"). Toolkit errors raised in its slots and runs are shown
/// through the prompt layer and leave the view as it was.
class VIEWERCOLLISIONPANEL_EXPORT KvLmUICollisionDetectionResults : public KvLmUIPaletteFrame {
    Q_OBJECT
public:
    KvLmUICollisionDetectionResults(KvLmUIBaseView* view, QWidget* parent);
    ~KvLmUICollisionDetectionResults() override;

    void buildUi() override;
    QString title() const override;

    /// Lists the pairs (a copy is kept) with the run's time in the results title.
    void showResults(const KvLmCollidedPairsArray& pairs, uint64_t elapsedMs);
    /// The same in steps, as a run hands its pairs on: the list emptied, a page of pairs listed
    /// (each a row, kept for its display), the run's time in the title and the table shown.
    void beginResults();
    void appendResults(const std::vector<KvLmCollidedPair>& page);
    void endResults(uint64_t elapsedMs);
    /// All with all in the model at a position of the model list, at a level index (0 or 1);
    /// true when pairs were shown.
    bool collideModel(int modelPosition, int levelIndex);
    /// A new set of the collidable entities of a model at the level combo's level.
    KvLmSelectionSetPtr modelSelectionSet(const KvLmModelId& model) const;
    /// The marked items of a tree as per-model groups, in order.
    std::vector<CollisionSideGroup> collectSideGroups(const KvLmUISelectionTree* tree) const;

    /// "Results", "Results (N msec)" up to 1000, else "Results (S sec)".
    static QString resultsTitle(uint64_t elapsedMs);
    /// The clock of the slow-click rename (milliseconds); tests replace it.
    static void setClock(std::function<qint64()> clock);

    // Controls and state, for the property panel and the tests.
    const CollisionOptionControls& options() const { return m_options; }
    QComboBox* modelCombo() const { return m_modelCombo; }
    QPushButton* collideSelectionButton() const { return m_collideSelectionButton; }
    KvLmUISelectionTree* treeA() const { return m_treeA; }
    KvLmUISelectionTree* treeB() const { return m_treeB; }
    QGroupBox* resultsGroup() const { return m_resultsGroup; }
    QTableWidget* resultsTable() const { return m_resultsTable; }
    QPushButton* returnButton() const { return m_returnButton; }
    QSlider* opacitySliderA() const { return m_opacitySliderA; }
    QSlider* opacitySliderB() const { return m_opacitySliderB; }
    const KvLmCollidedPairsArray& pairs() const { return m_pairs; }
    bool displayActive() const { return m_displayActive; }
    bool entityStylesCleared() const { return m_entityStylesCleared; }
    const KvLmModelId& modelId() const { return m_modelId; }
    KvLmVisualStyleId xrayStyleId() const { return m_xrayStyleId; }
    KvLmVisualStyleId sideAStyleId() const { return m_sideAStyleId; }
    KvLmVisualStyleId sideBStyleId() const { return m_sideBStyleId; }

    /// An entity's name (a block reference's for kind 2; "NoName" when empty).
    static QString entityName(const KvLmEntityId& id);
    static QString geometryTypeName(const KvLmGeometryDataId& id);

signals:
    void killMeSg();
    void onLevelChangeSg();

private slots:
    void onItemDoubleClicked(QTableWidgetItem* item);
    void onItemClicked(QTableWidgetItem* item);
    void itemSelectionChangedSl();
    void unisolateAllSl();
    void closeCollisionResultsSl();
    void collideAllSg();
    void collideSelected();
    void collisionLevelChanged(int state);
    void clearCollisionResults();
    void removeSelectedCollisionsSl();
    void onOpacityChanged(int val);

private:
    QGroupBox* buildGeneralGroup();
    QGroupBox* buildAllWithAllGroup(const std::vector<KvLmModelId>& models);
    QGroupBox* buildSelectionGroup();
    void buildResultsGroup();
    void fitResultColumns();
    struct SavedCamera {
        KvGePoint3d position{0, 0, 1};
        KvGePoint3d target{0, 0, 0};
        KvGeVector3d up{0, 1, 0};
        double fieldWidth = 1.0;
        double fieldHeight = 1.0;
        bool saved = false;
    };

    void createStyles();
    /// The level code of the level combo's index: 0, 2 for index 1, 1 for any other.
    int levelCode() const;
    std::vector<KvLmModelId> viewModels() const;
    void restoreView();
    void showPair(QTableWidgetItem* item);
    /// While a pair is shown its entities are not highlighted in the view (a selection's
    /// highlight would tint the side colours): takes the highlight of each off and keeps
    /// the entities that had one (off) or gives it back to them (on).
    void unlightShownPair(bool off, const std::vector<KvLmEntityId>& pair = {});
    void recordEntityVisualStyles(const KvLmDatabaseId& db);
    void recordEntityVisualStyle(const KvLmEntityId& id);
    void giveBackEntityStyles();
    static void applyEntityVisualStyle(const KvLmEntityId& id, const KvLmVisualStyleId& style);
    static bool entityExtents(const KvLmEntityId& id, KvGePoint3d& minPoint, KvGePoint3d& maxPoint);
    QTableWidgetItem* createResultItem(int cell, const QString& text, int index, bool highlight,
                                       const QString& tooltip) const;
    static bool hasCollidableGeometry(const KvLmSmartPtr<KvLmEntity>& object);
    static void appendCollidableEntities(const KvLmEntityId& id, const KvLmSelectionSetPtr& set);
    static KvLmModelId itemModelId(const QTreeWidgetItem* item);
    static void appendGeometryItem(const KvLmSelectionSetPtr& set, const QTreeWidgetItem* item);
    /// Runs `body`; a toolkit error (or another) is shown through the prompts.
    void guarded(const std::function<void()>& body);
    /// Tells through the prompts what a run that met the bound on pairs left out.
    void tellCut(const KvLmCollisionCut& cut, uint32_t bound);

    QSplitter* m_splitter = nullptr;
    bool m_displayActive = false;
    QVBoxLayout* m_mainLayout = nullptr;
    QComboBox* m_modelCombo = nullptr;
    CollisionOptionControls m_options;
    QPushButton* m_collideSelectionButton = nullptr;
    KvLmUISelectionTree* m_treeA = nullptr;
    KvLmUISelectionTree* m_treeB = nullptr;
    QGroupBox* m_resultsGroup = nullptr;
    QTableWidget* m_resultsTable = nullptr;
    QPushButton* m_returnButton = nullptr;
    QSlider* m_opacitySliderA = nullptr;
    QSlider* m_opacitySliderB = nullptr;
    KvLmUIBaseView* m_view;
    KvLmModelId m_modelId;
    KvLmCollidedPairsArray m_pairs;
    /// The number the next listed row is named by ("Collision N").
    int m_rowNumber = 1;
    SavedCamera m_savedCamera;
    int m_savedRenderMode = 4;
    /// The view's own visual style before the first display (a render mode does not end it).
    KvLmVisualStyleId m_savedViewStyle;
    KvLmEntityId m_shownEntityA, m_shownEntityB;
    /// The shown pair's entities whose highlight was taken off for the display.
    std::vector<KvLmEntityId> m_unlitEntities;
    KvGePoint3d m_savedExtentsCenter;
    bool m_entityStylesRecorded = false;
    bool m_entityStylesCleared = false;
    std::map<KvLmEntityId, KvLmVisualStyleId> m_entityVisualStyles;
    KvLmVisualStyleId m_xrayStyleId, m_sideAStyleId, m_sideBStyleId;
};
