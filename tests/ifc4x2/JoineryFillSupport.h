// Restarting the module and failing its dictionary fill: what the tests of a failed schema
// request share.
#pragma once

#include "JoineryTestSupport.h"
#include "KvIfc4x2SchemaFiller.h"

#include <BK_Root/KvError.h>

#include <gtest/gtest.h>

#include <string>

namespace JoineryTest {

/// Restarts the module, so no schema is cached and every class static is null.
inline void restartModule() {
    joineryModule()->uninitApp();
    joineryModule()->initApp();
}

/// Restarts the module and has its first schema request fail in the last step of the dictionary
/// fill (out of memory); the request must throw.
inline void failTheLastFillStep() {
    restartModule();
    KvIfc4x2::SchemaFillerTest::setStepObserver([](const char* step) {
        if (std::string(step) == "fillAggregationTypes")
            throw KvError(eOutOfMemory);
    });
    EXPECT_THROW(joineryModule()->getSchemaDef(), KvError);
    KvIfc4x2::SchemaFillerTest::setStepObserver(nullptr);
}

} // namespace JoineryTest
