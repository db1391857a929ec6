// KvIfc4x2SchemaFiller: fills the schema dictionary of IFC4X2.
#pragma once

#include <sdai/SchemaFiller.h>

namespace KvIfc4x2 {

/// Names the schema "IFC4X2" and defines its entities in registration order, each with its
/// instantiable flag and supertype, leaving every definition in its class's g_pExpEntityDef.
class KvIfc4x2SchemaFiller : public KvDAI::SchemaFiller {
public:
    using KvDAI::SchemaFiller::SchemaFiller;
    void fillSchema() override;
};

/// Clears every class static that a fill sets (entity definitions, select types).
void clearSchemaStatics();

} // namespace KvIfc4x2
