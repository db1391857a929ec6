// The dictionary fill: entity definitions from the generated class and index tables.
#include "KvIfc4x2SchemaFiller.h"

#include "KvIfc4x2ClassTable.h"
#include "KvIfc4x2SchemaIndex.h"

#include <sdai/Entity.h>

namespace KvIfc4x2 {

void KvIfc4x2SchemaFiller::fillSchema() {
    m_schemaName = KvAnsiString("IFC4X2");
    for (int i = 0; i < kEntityClassCount; ++i) {
        const SchemaIndex::EntityRow& row = SchemaIndex::kEntityRows[i];
        const KvDAI::Entity* supertype =
            row.supertype >= 0 ? *kEntityClasses[row.supertype].definitionSlot : nullptr;
        KvDAI::Entity::createObject(m_schema.get(), row.name, !row.abstract,
                                    *kEntityClasses[i].definitionSlot, supertype);
    }
}

void clearSchemaStatics() {
    for (const EntityClassRow& row : kEntityClasses)
        *row.definitionSlot = nullptr;
    for (const KvDAI::NamedType** slot : kSelectTypeSlots)
        *slot = nullptr;
}

} // namespace KvIfc4x2
