// Runtime classes shared by the BK_Root tests.
#pragma once

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <BK_Root/KvSmartPtr.h>

/// A counted object that records its destruction.
class TestThing : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(TestThing)
public:
    static int s_destroyed;
    ~TestThing() override { ++s_destroyed; }
    int value = 0;
};

/// Derives from TestThing.
class TestThingChild : public TestThing {
    KV_RX_DECLARE_MEMBERS(TestThingChild)
};

/// Unrelated to TestThing.
class TestOther : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(TestOther)
};
