// Shared helpers of the Joinery tests: loading the module by name and finding classes.
#pragma once

#include <BK_Root/KvRxModule.h>
#include <BK_Root/KvSmartPtr.h>
#include <KvIfc4x2/KvIfc4x2InstanceFactory.h>
#include <KvIfc4x2/KvIfc4x2Module.h>

#include <gtest/gtest.h>

namespace JoineryTest {

/// Loads "Joinery" through the platform's loader (null when it fails).
KvRxModulePtr loadJoinery();
/// Undoes one load of "Joinery".
void unloadJoinery();
/// The loaded module object.
KvIfc4x2::KvIfc4x2Module* joineryModule();
/// The module's instance factory.
KvSmartPtr<KvIfc4x2InstanceFactory> factory();
/// Registration position (0-based) of an entity, or -1.
int entityIndex(const char* name);

/// A suite that runs with the module loaded.
class Loaded : public testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
};

} // namespace JoineryTest
