// Schema: the SDAI schema dictionary.
#pragma once

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/Dictionary.h>
#include <sdai/sdaiExport.h>

#include <cstdint>
#include <memory>

namespace KvDAI {

class Entity;
class DefinedType;

/// A schema: its name and the entity and defined-type definitions created in it, which it keeps
/// alive. Made through its runtime class (desc()->create()) or createObject.
class SDAI_EXPORT Schema : public DictionaryInstance {
    KV_RX_DECLARE_MEMBERS(Schema)
public:
    Schema();
    ~Schema() override;
    static KvSmartPtr<Schema> createObject();

    /// Entity by name, case ignored; null when none.
    const Entity* getEntity(const KvAnsiString& name) const;
    /// Defined type by name, case ignored; null when none.
    const DefinedType* getDefinedType(const KvAnsiString& name) const;
    int32_t numEntities() const;
    const Entity* entityAt(int32_t index) const;
    int32_t numDefinedTypes() const;
    const DefinedType* definedTypeAt(int32_t index) const;

    /// Called by the definitions' createObject: the schema keeps them.
    void addEntity(Entity* entity);
    void addDefinedType(DefinedType* type);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace KvDAI
