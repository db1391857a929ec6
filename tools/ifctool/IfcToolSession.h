// The schema module as ifctool's subcommands see it: loaded by name, its dictionary requested.
#pragma once

#include <BK_Root/KvRxModule.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/InstanceFactory.h>
#include <sdai/KvExpSchemaModule.h>
#include <sdai/KvSpfReader.h>
#include <sdai/Model.h>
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

    /// A new read-write model over the module's schema with the physical file read into it.
    /// False when the read reported an error (the model keeps the instances that read).
    /// `check`: also the values a checker looks at (string widths, GlobalIds used twice).
    bool readFile(const std::string& path, KvSmartPtr<KvDAI::Model>& model,
                  KvDAI::KvSpfReadResult& result, bool check = false);
    /// What the last read left out or changed: its errors (records not read) and the warnings
    /// about values it lost.
    int64_t readLosses() const { return m_readLosses; }

    /// Writes a model read by readFile to `out` (its problems reported) and ends with a line
    /// saying so: "wrote OUT: N instances, nothing lost" (kSuccess) or, when the read or the
    /// write left out or changed values or records, "wrote OUT with losses: ..." with their
    /// count (kLosses); kFailure when OUT was not written.
    int writeFile(const KvDAI::Model& model, const std::string& out) const;
    /// A read's problem: "error #n line l col c attr k: message" (or "warning ...").
    static std::string problemText(const KvDAI::KvSpfProblem& problem);
    /// A write's problem, which has no line and column: "warning #n ENTITY attr k: message",
    /// the entity and the parameter where known, or "error: message" outside the records.
    static std::string writeProblemText(const KvDAI::KvSpfProblem& problem);

    /// Writes "ifctool: <text>" to standard error.
    static void error(const std::string& text);

private:
    KvRxModulePtr m_handle;
    KvExpSchemaModule* m_module = nullptr;
    KvSmartPtr<KvDAI::Schema> m_schema;
    KvSmartPtr<KvDAI::InstanceFactory> m_factory;
    std::u16string m_name;
    int64_t m_readLosses = 0;
};

} // namespace IfcTool
