// A database with a model of two boxes, a 200 x 100 device and one parallel view from above.
#pragma once

#include "../LM_Orrery/LmTopView.h"

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <gtest/gtest.h>

class ToolsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory comes first because the database is created through it; TearDown goes the
        // other way and removes the database before uninitializing.
        factory = kvLmInitialize();
        db = factory.createDatabase();
        KvLmDatabasePtr d = db.openObject(1);
        model = d->createModel(u"Model");
        // A second, empty model, kept apart from the one that holds the boxes and is shown in the
        // view.
        draggers = d->createModel(u"$Draggers");
        KvLmEntityPtr e = model.openObject(1)->appendEntity(u"Box").openObject(1);
        e->appendBox(KvGePoint3d(0, 0, 0), 2, 2, 2, KvGeVector3d(0, 0, 1), KvGeVector3d(1, 0, 0));
        KvLmEntityPtr f = model.openObject(1)->appendEntity(u"Box2").openObject(1);
        f->appendBox(KvGePoint3d(4, 0, 0), 2, 2, 2, KvGeVector3d(0, 0, 1), KvGeVector3d(1, 0, 0));
        device = d->createDevice(u"Window_1");
        KvLmGsDevicePtr dev = device.openObject(1);
        // The rectangle spans 200 by 100 pixels, the same 2 to 1 shape as the view's 4 by 2 field,
        // so one unit covers 50 pixels both ways.
        dev->setupWindow(0, KvLmGsRect{0, 200, 100, 0}, 0);
        view = LmTest::addTopView(dev, model, 4, 2);
    }
    void TearDown() override {
        factory.removeDatabase(db);
        kvLmUninitialize();
    }
    KvLmFactoryId factory;
    KvLmDatabaseId db;
    KvLmModelId model, draggers;
    KvLmGsDeviceId device;
    KvLmGsViewId view;
};
