// A painted view of two models of boxes for the collision panel's tests: "Walls" with three
// boxes (the first two overlap), a door block placed twice, and "Pipes" with two boxes, one
// through the first wall box.
#pragma once

#include "../../viewport/ViewportFixture.h"

#include <ViewerCollisionPanel/KvLmUICollisionDetectionResults.h>
#include <ViewerCollisionPanel/KvLmUISelectionTree.h>

#include <QTest>

#include <ostream>

/// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

class CollisionFixture : public ShadedSceneFixture {
protected:
    void buildScene(const KvLmDatabasePtr& db, const KvLmModelPtr& walls) override {
        walls->setName(u"Walls");
        m_wall0 = box(walls, u"Wall0", 0, 0, 0);
        m_wall1 = box(walls, u"Wall1", 0.5, 0, 0);
        m_wall2 = box(walls, u"Wall2", 10, 0, 0);
        m_door = db->createBlock(u"Door");
        m_leaf = box(m_door.openObject(1), u"Leaf", 0, 0, 0);
        m_insert = walls->appendInsert(u"Door", m_door);
        m_insert.openObjectAsInsert(1)->setPosition(KvGePoint3d(10.5, 0, 0));
        m_pipes = db->createModel(u"Pipes", 0);
        KvLmModelPtr pipes = m_pipes.openObject(1);
        m_pipe0 = box(pipes, u"Pipe0", 0.2, 0.2, 0.5);
        m_pipe1 = box(pipes, u"Pipe1", 30, 0, 0);
    }
    void TearDown() override {
        m_panel.reset();
        KvLmUICollisionDetectionResults::setClock(nullptr);
        ViewDatabaseFixture::TearDown();
    }
    /// An entity holding a closed unit cube shell centred on (cx, cy, cz).
    template <class Container>
    static KvLmEntityId box(const Container& in, const char16_t* name, double cx, double cy,
                            double cz) {
        KvLmEntityId e = in->appendEntity(name);
        appendBoxShell(e.openObject(1), KvGePoint3d(cx - 0.5, cy - 0.5, cz - 0.5),
                       KvGePoint3d(cx + 0.5, cy + 0.5, cz + 0.5));
        return e;
    }
    /// A painted view of both models and a panel on it with its controls built.
    KvLmUICollisionDetectionResults& makePanel() {
        KvLmUIDatabaseInfo info;
        info.setFileName(KvString(u"/models/walls.lsf"));
        paintView(info, KvLmGsDeviceId(), 400, 300);
        m_view->openActiveView()->addModel(m_pipes);
        m_panel = std::make_unique<KvLmUICollisionDetectionResults>(m_view.get(), nullptr);
        m_panel->buildUi();
        return *m_panel;
    }
    /// Paints the view until its camera animation (a zoom to extents) has run out.
    void pumpFrames(int limit = 200) {
        for (int i = 0; m_view->currentAnimation() && i < limit; ++i)
            m_view->repaintNow();
        m_view->repaintNow();
    }
    /// The texts of the results table's rows, cells joined by "|".
    QStringList rows() const {
        QStringList out;
        QTableWidget* t = m_panel->resultsTable();
        for (int r = 0; r < t->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c)
                cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    /// The top-level item of a tree with that text (null when none).
    static QTreeWidgetItem* topItem(QTreeWidget* tree, const QString& text) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == text)
                return tree->topLevelItem(i);
        return nullptr;
    }
    static QTreeWidgetItem* child(QTreeWidgetItem* item, const QString& text) {
        for (int i = 0; item && i < item->childCount(); ++i)
            if (item->child(i)->text(0) == text)
                return item->child(i);
        return nullptr;
    }
    /// A click on a tree row as the user makes it (with modifiers).
    static void click(QTreeWidget* tree, QTreeWidgetItem* item,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers,
                          tree->visualItemRect(item).center());
    }

    KvLmEntityId m_wall0, m_wall1, m_wall2, m_leaf, m_insert, m_pipe0, m_pipe1;
    KvLmBlockId m_door;
    KvLmModelId m_pipes;
    std::unique_ptr<KvLmUICollisionDetectionResults> m_panel;
};
