// The properties panel of the viewer's page benchmarks.
#pragma once

#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <LM_Orrery/KvLmDatabase.h>

#include <memory>

/// A new properties panel on `db`: read-only as the viewer builds it, or `editable`.
inline std::unique_ptr<KvLmUIOrreryObjectProperties> benchPropertiesPanel(const KvLmDatabaseId& db,
                                                                          bool editable = false) {
    auto panel = std::make_unique<KvLmUIOrreryObjectProperties>();
    if (editable)
        panel->setReadOnlyForTest(false);
    panel->onDatabaseChanged(db, KvString());
    return panel;
}
