#include "DbTestObjects.h"

#include <LM_DbCore/KvLmDbDatabase.h>
#include <LM_DbCore/KvLmDbHostAppServices.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvMemoryStream.h>

#include <gtest/gtest.h>

namespace {
KvLmDbDrawing drawing(bool withSheet) {
    KvLmDbDrawing d;
    d.objects.push_back(LmDbTest::layout(1, u"Model", true, 0));
    d.objects.push_back(LmDbTest::modelLine(0x2A, {1, 1, 0}));
    if (withSheet) {
        d.objects.push_back(LmDbTest::layout(2, u"Sheet1", false, 1));
        KvLmDbObjectData vp;
        vp.handle = KvDbHandle(0x1F0);
        vp.kind = KvLmDbObjectKind::kViewport;
        vp.layout = u"Sheet1";
        d.objects.push_back(vp);
    }
    return d;
}
} // namespace

TEST(KvLmDbDatabaseTest, ObjectsOpenByHandleWithTheirClasses) {
    KvLmDbDatabasePtr db = KvLmDbDatabase::createObject();
    db->showDrawing(drawing(true));
    struct Case {
        uint64_t handle;
        const char16_t* cls;
    } cases[] = {{1, u"KvLmDbLayout"},
                 {2, u"KvLmDbLayout"},
                 {0x2A, u"KvLmDbLine"},
                 {0x1F0, u"KvLmDbViewport"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        KvLmDbObjectId id = db->getKvLmDbObjectId(KvDbHandle(c.handle), false, 0);
        ASSERT_FALSE(id.isNull());
        EXPECT_EQ(id.safeOpenObject()->isA()->name(), KvString(c.cls));
    }
    EXPECT_TRUE(db->getKvLmDbObjectId(KvDbHandle(0x99)).isNull());
    EXPECT_THROW(KvLmDbObjectId(db.get(), KvDbHandle(0x99)).safeOpenObject(), KvError);

    auto dict = KvSmartPtr<KvLmDbDictionary>(db->getLayoutDictionaryId(true).safeOpenObject());
    EXPECT_EQ(dict->numEntries(), 2);
    auto it = dict->newIterator();
    ASSERT_FALSE(it->done());
    EXPECT_EQ(it->name(), KvString(u"Model"));
    auto model = KvSmartPtr<KvLmDbLayout>(it->objectId().safeOpenObject());
    auto block =
        KvSmartPtr<KvLmDbBlockTableRecord>(model->getBlockTableRecordId().safeOpenObject());
    EXPECT_EQ(block->getLayoutId(), model->objectId());
    EXPECT_EQ(db->getModelSpaceId(), model->getBlockTableRecordId());
    ASSERT_EQ(block->entityIds().size(), 1u);
    EXPECT_EQ(block->entityIds()[0].getHandle(), KvDbHandle(0x2A));
    // A layout dictionary entry is not a block: asking for one is a class error.
    EXPECT_THROW(KvSmartPtr<KvLmDbBlockTableRecord>(it->objectId().safeOpenObject()), KvError);
}

TEST(KvLmDbDatabaseTest, ShowingAnotherDrawingKeepsTheDatabaseAndRefusesBadOnes) {
    KvLmDbDatabasePtr db = KvLmDbDatabase::createObject();
    db->showDrawing(drawing(true));
    KvLmDbDrawing bad = drawing(false);
    bad.objects[0].model = false;
    EXPECT_THROW(db->showDrawing(bad), KvError);
    EXPECT_EQ(db->drawing().objects.size(), 4u) << "content kept after a refusal";
    db->showDrawing(drawing(false));
    EXPECT_EQ(db->drawing().objects, drawing(false).objects);
    EXPECT_TRUE(db->getKvLmDbObjectId(KvDbHandle(0x1F0)).isNull());
}

TEST(KvLmDbDatabaseTest, DrawingStreamsReadBackAndDamageNamesTheFile) {
    KvLmDbHostAppServices services;
    auto stream = KvMemoryStream::createNew();
    kvLmDbWriteDrawing(drawing(true), stream.get());
    KvLmDbDatabasePtr db = services.readFile(stream.get());
    EXPECT_EQ(db->drawing().objects.size(), 4u);
    EXPECT_EQ(services.requestModelerGeometry(db.get(), 0), KvLmDbHostAppServices::kServiceMissing);

    auto cut = KvMemoryStream::createNew();
    kvLmDbWriteDrawing(drawing(true), cut.get());
    const int64_t n = cut->totalLength();
    std::string bytes(size_t(n), '\0');
    cut->rewind();
    cut->getBytes(bytes.data(), uint64_t(n));
    auto shorter = KvFlatMemStream::createNew(bytes.data(), uint64_t(n - 3), 0);
    EXPECT_THROW(services.readFile(shorter.get()), KvError);
}

TEST(KvLmDbDatabaseTest, ChangesInPlaceKeepTheObjectsNotNamed) {
    KvLmDbDatabasePtr db = KvLmDbDatabase::createObject();
    db->showDrawing(drawing(true));
    const KvLmDbObjectPtr layout = db->objectAt(KvDbHandle(1));
    KvLmDbObjectData added = db->drawing().objects[2]; // the line 0x2A
    added.handle = KvDbHandle(0x2B);
    KvLmDbObjectData moved = db->drawing().objects[2];
    moved.points[1].x = 9;
    db->applyChanges({}, {added, moved});
    EXPECT_EQ(db->objectAt(KvDbHandle(1)).get(), layout.get()) << "untouched objects stay";
    auto block = KvSmartPtr<KvLmDbBlockTableRecord>(db->getModelSpaceId().safeOpenObject());
    ASSERT_EQ(block->entityIds().size(), 2u);
    EXPECT_EQ(block->entityIds()[1].getHandle(), KvDbHandle(0x2B));
    EXPECT_EQ(KvSmartPtr<KvLmDbEntity>(db->objectAt(KvDbHandle(0x2A)))->data().points[1].x, 9);

    db->applyChanges({KvDbHandle(0x2A)}, {});
    ASSERT_EQ(block->entityIds().size(), 1u);
    EXPECT_TRUE(db->getKvLmDbObjectId(KvDbHandle(0x2A)).isNull());

    // A removed viewport, and an object of a layout that does not exist: handled as a whole
    // drawing, which refuses the second and keeps the content.
    db->applyChanges({KvDbHandle(0x1F0)}, {});
    EXPECT_TRUE(db->getKvLmDbObjectId(KvDbHandle(0x1F0)).isNull());
    KvLmDbObjectData stray = added;
    stray.handle = KvDbHandle(0x2C);
    stray.layout = u"Nowhere";
    EXPECT_THROW(db->applyChanges({}, {stray}), KvError);
    EXPECT_FALSE(db->getKvLmDbObjectId(KvDbHandle(0x2B)).isNull());
}

TEST(KvLmDbDatabaseTest, TheChangesSinceASerialAreKnownUntilAWholeReplacement) {
    KvLmDbDatabasePtr db = KvLmDbDatabase::createObject();
    db->showDrawing(drawing(true));
    const uint64_t shown = db->contentSerial();
    std::vector<KvDbHandle> handles;
    ASSERT_TRUE(db->changedSince(shown, handles));
    EXPECT_TRUE(handles.empty());

    KvLmDbObjectData added = db->drawing().objects[2]; // the line 0x2A
    added.handle = KvDbHandle(0x30);
    KvLmDbObjectData moved = db->drawing().objects[2];
    moved.points[1].x = 9;
    db->applyChanges({}, {added, moved});
    const uint64_t first = db->contentSerial();
    EXPECT_GT(first, shown);
    db->applyChanges({KvDbHandle(0x2A)}, {});
    ASSERT_TRUE(db->changedSince(shown, handles));
    EXPECT_EQ(handles, (std::vector<KvDbHandle>{KvDbHandle(0x2A), KvDbHandle(0x30)}))
        << "each handle once, ascending";
    ASSERT_TRUE(db->changedSince(first, handles));
    EXPECT_EQ(handles, std::vector<KvDbHandle>{KvDbHandle(0x2A)});

    // A viewport change replaces the whole content: the earlier serials can't be answered.
    db->applyChanges({KvDbHandle(0x1F0)}, {});
    EXPECT_FALSE(db->changedSince(first, handles));
    ASSERT_TRUE(db->changedSince(db->contentSerial(), handles));
    EXPECT_TRUE(handles.empty());
    EXPECT_FALSE(db->changedSince(db->contentSerial() + 1, handles)) << "a serial not yet given";
}
