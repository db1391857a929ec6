// KvLmUICollisionDetectionResults: the list of collided pairs the collide tool reported.
#pragma once

#include <ViewerDialogs/ViewerDialogsExport.h>

#include <LM_Orrery/KvLmSelectionSet.h>

#include <QStringList>
#include <QWidget>

#include <vector>

class QTreeWidget;

/// Two items that met and their distance (0 for a collision).
struct KvLmCollidedPair {
    KvLmSelectionItem who;
    KvLmSelectionItem withWhom;
    double distance = 0.0;
};

/// One row per pair: the names of the who item's objects, then those of the with-whom item's.
class VIEWERDIALOGS_EXPORT KvLmUICollisionDetectionResults : public QWidget {
    Q_OBJECT
public:
    explicit KvLmUICollisionDetectionResults(QWidget* parent = nullptr);

    void setPairs(const std::vector<KvLmCollidedPair>& pairs);
    /// Empties the list.
    void clearPairs();
    int numPairs() const;
    /// The texts of row i: who names, with-whom names.
    QStringList rowTexts(int row) const;
    /// The names along an item: its path's entities (the entity itself without them), then a
    /// sub-entity's name, joined by " / ".
    static QString namesOf(const KvLmSelectionItem& item);

signals:
    /// The user asked to close the results.
    void closeRequestSg();

private:
    QTreeWidget* m_list;
};
