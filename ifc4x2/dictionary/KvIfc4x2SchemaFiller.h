// KvIfc4x2SchemaFiller: fills the schema dictionary of IFC4X2.
#pragma once

#include <Joinery/JoineryExport.h>
#include <sdai/SchemaFiller.h>

namespace KvIfc4x2 {

/// Defines every type and entity of IFC4X2 in the schema it was built over, in six steps, and
/// records every reference between definitions by lower-case name for the base's run() to
/// resolve. Each step walks one generated table (KvIfc4x2DictionaryTables.h) row by row.
class JOINERY_EXPORT KvIfc4x2SchemaFiller : public KvDAI::SchemaFiller {
public:
    using KvDAI::SchemaFiller::SchemaFiller;
    /// Names the schema "IFC4X2" and runs the six steps in this order.
    void fillSchema() override;

    /// The constrained string types STRING(22)FIXED and STRING(255) (anonymous-type dictionary).
    void fillStringTypes();
    /// The 125 simple defined types, each recording its underlying type's name.
    void fillSimpleTypes();
    /// The 217 enumerations with their items.
    void fillEnumerationTypes();
    /// A new entity dictionary with the 816 entities in definition order, each with its derived,
    /// explicit and inverse attributes; sets every class's g_pExpEntityDef.
    void fillEntities();
    /// The 60 selects with their member names; sets every select class's sType.
    void fillSelectTypes();
    /// The 5 named and 248 anonymous aggregation types with their bounds and element names.
    void fillAggregationTypes();
};

/// Clears every class static that a fill sets (entity definitions, select types).
JOINERY_EXPORT void clearSchemaStatics();

namespace SchemaFillerTest {
/// Called with the step's name ("fillStringTypes", ...) as each step starts; an observer may throw
/// to make the fill fail there. Null stops observing.
JOINERY_EXPORT void setStepObserver(void (*observer)(const char* step));
} // namespace SchemaFillerTest

} // namespace KvIfc4x2
