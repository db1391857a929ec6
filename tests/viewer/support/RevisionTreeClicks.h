// Clicks on the revision tree of a "Revisions" tab, as a person makes them.
#pragma once

#include <ViewerRevisions/KvqBranchTree.h>
#include <ViewerRevisions/KvqRevTab.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QTest>

/// A double-click on the row of `revision` (in its second column): a click, the events it
/// causes, then the second press.
inline void doubleClickRevision(KvqRevTab& tab, int revision) {
    QTreeWidgetItem* item = tab.itemForRevision(revision);
    ASSERT_NE(item, nullptr);
    KvqBranchTree* tree = tab.tree();
    tree->scrollToItem(item);
    const QPoint at(tree->header()->sectionViewportPosition(1) + 5,
                    tree->visualItemRect(item).center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}
