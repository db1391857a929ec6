// A named type added to a schema fill by hand, for the tests of ambiguous names.
#pragma once

#include <sdai/SchemaFiller.h>

#include <BK_Root/KvString.h>

/// Adds a named type `name` of underlying type "real" beside what the name already stands for,
/// so that a text naming it means two things.
inline void addClashingNamedType(KvDAI::SchemaFiller& filler, const char* name) {
    KvSmartPtr<KvDAI::DefinedType> clash = KvDAI::DefinedType::createObject(
        filler.m_schema.get(), KvAnsiString(name), KvSharedPtr<KvTypeCode>(), nullptr);
    KvAnsiString lower(name);
    lower.makeLower();
    filler.m_namedTypeDictionary->putAt(KvString(lower.c_str(), CP_UTF8_46), clash.get());
    filler.m_underlyingNames[clash.get()] = "real";
}
