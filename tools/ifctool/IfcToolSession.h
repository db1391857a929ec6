// The schema module as ifctool's subcommands see it: loaded by name, its dictionary requested.
#pragma once

#include <BK_Root/KvRxModule.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/KvExpSchemaModule.h>
#include <sdai/Schema.h>

#include <string>

namespace IfcTool {

class Session {
public:
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Loads the module by name through the platform loader and requests its schema dictionary,
    /// as a host does before it reads files. False (with a message written) when either fails.
    bool open(const char16_t* moduleName);
    KvExpSchemaModule* module() const { return m_module; }
    const KvDAI::Schema* schema() const { return m_schema.get(); }

    /// Writes "ifctool: <text>" to standard error.
    static void error(const std::string& text);

private:
    KvRxModulePtr m_handle;
    KvExpSchemaModule* m_module = nullptr;
    KvSmartPtr<KvDAI::Schema> m_schema;
    std::u16string m_name;
};

} // namespace IfcTool
