// Loading the schema module and requesting its dictionary.
#include "IfcToolSession.h"

#include "IfcToolCommand.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxDynamicLinker.h>

#include <cstdio>
#include <exception>
#include <vector>

namespace IfcTool {

// Ties a loaded schema module to the reading and writing of physical files. open must succeed
// first, since readFile builds its model and reader from the schema and factory obtained there.
// readFile leaves a count of losses in the session, and writeFile adds its own to it, so the exit
// code covers the whole way from input to output. On destruction the factory, schema and module
// references are dropped before the module is unloaded, because they come from it.
Session::~Session() {
    m_factory = nullptr;
    m_schema = nullptr;
    m_module = nullptr;
    if (m_handle) {
        m_handle = nullptr;
        kvrxDynamicLinker()->unloadModule(KvString(m_name.c_str()));
    }
}

void Session::error(const std::string& text) {
    std::fprintf(stderr, "ifctool: %s\n", text.c_str());
}

bool Session::open(const char16_t* moduleName) {
    m_name = moduleName;
    const KvString name(moduleName);
    try {
        // Once set, the handle makes the destructor unload the module, even when a later step here
        // fails.
        m_handle = kvrxDynamicLinker()->loadModule(name);
        if (!m_handle) {
            error("cannot load " + name.toUtf8() + ": " +
                  kvrxDynamicLinker()->lastError().toUtf8());
            return false;
        }
        // A borrowed view of the object that the handle keeps alive.
        m_module = dynamic_cast<KvExpSchemaModule*>(m_handle.get());
        if (!m_module) {
            error(name.toUtf8() + " is no schema module");
            return false;
        }
        KvRxObjectPtr schema = m_module->getSchemaDef();
        m_schema = KvDAI::Schema::cast(schema.get());
        KvRxObjectPtr factory = m_module->getInstanceFactory();
        if (factory) {
            // queryX hands over a reference of its own, so attach takes it without counting
            // another.
            if (KvRxObject* f = factory->queryX(KvDAI::InstanceFactory::desc()))
                m_factory.attach(static_cast<KvDAI::InstanceFactory*>(f));
        }
    } catch (const KvError& e) {
        error("cannot start " + name.toUtf8() + ": " + e.description().toUtf8());
        return false;
    } catch (const std::bad_alloc&) {
        // Must stand before the std::exception handler, which would otherwise catch it as its base
        // class.
        throw; // told by the program as a whole
    } catch (const std::exception& e) {
        error("cannot start " + name.toUtf8() + ": " + e.what());
        return false;
    }
    if (!m_schema) {
        error(name.toUtf8() + " gave no schema dictionary");
        return false;
    }
    if (!m_factory) {
        error(name.toUtf8() + " gave no instance factory");
        return false;
    }
    return true;
}

bool Session::readFile(const std::string& path, KvSmartPtr<KvDAI::Model>& model,
                       KvDAI::KvSpfReadResult& result, bool check) {
    // The caller's pointer is set before reading, so it holds the instances that were read even
    // when false is returned.
    model = KvDAI::Model::createObject(m_schema, KvDAI::kSdaiReadWrite);
    KvDAI::KvSpfReader::Options options;
    options.checkValues = check;
    if (check)
        options.unique = {{"IfcRoot", "GlobalId"}};
    const KvDAI::KvSpfReader reader(m_factory.get(), options);
    const bool ok = reader.readFile(path, *model, result);
    // Starts afresh on each read; a problem counts once, even if it is both an error and a loss.
    m_readLosses = 0;
    for (const KvDAI::KvSpfProblem& p : result.problems)
        m_readLosses += p.error || p.lost ? 1 : 0;
    return ok;
}

int Session::writeFile(const KvDAI::Model& model, const std::string& out) const {
    std::vector<KvDAI::KvSpfProblem> problems;
    const bool complete = KvDAI::KvSpfWriter().writeFile(model, out, problems);
    // An error outside the records: nothing was written (an instance that failed is left out of
    // a file that is written).
    bool written = true;
    // Starts from the last read's losses: 2 there and 1 while writing are reported as 3, with
    // kLosses.
    int64_t lost = m_readLosses;
    for (const KvDAI::KvSpfProblem& p : problems) {
        error(writeProblemText(p));
        // Record 0 marks an error outside the records; once one is seen, the flag stays false.
        written = written && !(p.error && p.record == 0);
        lost += p.error || p.lost ? 1 : 0;
    }
    if (!written) {
        error(out + " not written");
        return kFailure;
    }
    // An incomplete write without a counted problem still counts as one loss, so it can't be
    // reported as "nothing lost".
    if (!complete && lost == 0)
        lost = 1;
    const std::string instances = std::to_string(model.numEntityInstances()) + " instances";
    if (lost == 0) {
        error("wrote " + out + ": " + instances + ", nothing lost");
        return kSuccess;
    }
    error("wrote " + out + " with losses: " + instances + ", " + std::to_string(lost) +
          (lost == 1 ? " value or record" : " values or records") +
          " of the input left out or changed (reported above)");
    return kLosses;
}

std::string Session::problemText(const KvDAI::KvSpfProblem& p) {
    if (p.record == 0 && p.line == 0) // the file as a whole: no place in it to name
        return std::string(p.error ? "error" : "warning") + ": " + p.message;
    return std::string(p.error ? "error" : "warning") + " #" + std::to_string(p.record) + " line " +
           std::to_string(p.line) + " col " + std::to_string(p.column) + " attr " +
           std::to_string(p.attribute) + ": " + p.message;
}

std::string Session::writeProblemText(const KvDAI::KvSpfProblem& p) {
    std::string text = p.error ? "error" : "warning";
    if (p.record != 0) {
        text += " #" + std::to_string(p.record);
        if (!p.entity.empty())
            text += " " + p.entity;
        // Attribute numbers are shown from 1 up; 0 or less adds nothing.
        if (p.attribute > 0)
            text += " attr " + std::to_string(p.attribute);
    }
    return text + ": " + p.message;
}

} // namespace IfcTool
