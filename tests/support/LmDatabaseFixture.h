// A test fixture of the scene toolkit: initialised for each test, with one new database.
#pragma once

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/LM_Orrery.h>

#include <gtest/gtest.h>

/// The toolkit initialised and a new database `m_db` that `fill` fills; both undone after.
class LmDatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        kvLmInitialize();
        m_db = kvLmGetFactory().createDatabase();
        fill(m_db.openObject(1));
    }
    void TearDown() override {
        kvLmGetFactory().removeDatabase(m_db);
        kvLmUninitialize();
    }
    /// Adds the fixture's objects to the database, open for writing.
    virtual void fill(const KvLmDatabasePtr& db) = 0;

    KvLmDatabaseId m_db;
};
