// Walks over inserts stop at a depth: a cycle a caller builds in memory (the stream reader
// refuses cyclic files) cannot overflow the stack of the extents, drawing, picking or PDF walk,
// and a block inserted many times over is measured once.
#include "GsFixture.h"

#include <LM_Orrery/KvLmGsSelector.h>
#include <LM_Orrery/KvLmPdfExporter.h>

#include <QTemporaryDir>

#include <functional>
#include <string>

namespace {

class KvLmInsertCycleTest : public GsFixture {
protected:
    KvLmBlockId block(const char16_t* name) {
        KvLmBlockId b = db.openObject(1)->createBlock(name);
        // Something to draw, so that the walk goes on below each level.
        KvLmEntityPtr e = b.openObject(1)->appendEntity(u"box").openObject(1);
        e->appendBox({0, 0, 0}, 1, 1, 1, {0, 0, 1}, {1, 0, 0});
        e->setColor(KvLmColorDef(255, 0, 0));
        return b;
    }
};

TEST_F(KvLmInsertCycleTest, EveryWalkEndsOnACycleBuiltInMemory) {
    struct Case {
        const char* name;
        std::function<void()> build;
    };
    const Case cases[] = {
        {"a block inserting itself",
         [this] {
             KvLmBlockId a = block(u"A");
             a.openObject(1)->appendInsert(u"self", a);
             model.openObject(1)->appendInsert(u"a", a);
         }},
        {"two blocks inserting each other",
         [this] {
             KvLmBlockId a = block(u"A"), b = block(u"B");
             a.openObject(1)->appendInsert(u"b", b);
             b.openObject(1)->appendInsert(u"a", a);
             model.openObject(1)->appendInsert(u"a", a);
         }},
        {"an insert geometry naming its own block",
         [this] {
             KvLmBlockId a = block(u"A");
             a.openObject(1)->appendEntity(u"e").openObject(1)->appendInsertGeometry(a);
             model.openObject(1)->appendEntity(u"m").openObject(1)->appendInsertGeometry(a);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.build();
        KvGeExtents3d ext;
        EXPECT_EQ(model.openObject()->getExtents(ext), 0);
        EXPECT_TRUE(ext.isValidExtents());
        EXPECT_GT(count(render(), isRed), 0);
        KvLmSelectionOptions o;
        o.setMode(5);
        o.setLevel(0);
        o.setPickBoxSize(3);
        const KvGePoint2d at[] = {{50, 50}};
        EXPECT_FALSE(KvLmGsSelector::select(view, 1, at, o)->items().empty());
        QTemporaryDir dir;
        KvLmPdfExportParams p;
        p.setFilePath(toKv(dir.filePath(QStringLiteral("cycle.pdf"))));
        p.deviceNames().append(u"Window_1");
        p.paperSizes().append(100.0);
        p.paperSizes().append(100.0);
        EXPECT_EQ(KvLmPdfExporter::exportDatabase(db, p), 0);
    }
}

TEST_F(KvLmInsertCycleTest, ABlockInsertedManyTimesOverIsMeasuredOnce) {
    // Each block inserts the next twice, shifted: 2^30 lines at the bottom, measured in 30 steps.
    const int levels = 30;
    KvLmBlockId next = db.openObject(1)->createBlock(u"L30");
    const KvGePoint3d line[] = {{0, 0, 0}, {0, 1, 0}};
    next.openObject(1)->appendEntity(u"line").openObject(1)->appendPolyline(2, line);
    for (int i = levels - 1; i >= 0; --i) {
        KvLmBlockId b = db.openObject(1)->createBlock(KvString::fromUtf8("L" + std::to_string(i)));
        KvLmBlockPtr bp = b.openObject(1);
        bp->appendInsert(u"left", next);
        bp->appendInsert(u"right", next).openObjectAsInsert(1)->setPosition({1, 0, 0});
        next = b;
    }
    model.openObject(1)->appendInsert(u"top", next);
    KvGeExtents3d ext;
    ASSERT_EQ(model.openObject()->getExtents(ext), 0);
    // The line at the origin, and its copies shifted by one up to 30 times.
    EXPECT_DOUBLE_EQ(ext.minPoint().x, 0);
    EXPECT_DOUBLE_EQ(ext.maxPoint().x, levels);
    EXPECT_DOUBLE_EQ(ext.maxPoint().y, 1);
}

} // namespace
