// ifctool stats, check and copy: physical files through the schema module.
#include "IfcToolCommand.h"
#include "IfcToolSession.h"

#include <sdai/ApplicationInstance.h>
#include <sdai/Entity.h>
#include <sdai/KvDbStub.h>
#include <sdai/KvSpfReader.h>
#include <sdai/Model.h>

#include <BK_Root/KvRxSystemServices.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace IfcTool {

namespace {

using namespace KvDAI;

// The instances of each definition (null for an instance without one), counted in slices on
// a few threads: a large model's instances lie all over memory. Each slice counts into a small
// open table by the definition's address (a model has some hundred definitions at most in use;
// should a table fill, its slice goes on in a map).
std::unordered_map<const Entity*, int> countByEntity(const Model& model) {
    const KvArray<KvDAIObjectId> ids = model.entityInstances();
    const size_t count = size_t(ids.size());
    const size_t slices = std::clamp<size_t>(count / 65536, 1, kvUsableCpuCount());
    struct Slot {
        const Entity* entity = nullptr;
        int count = 0;
    };
    constexpr size_t kSlots = 4096;
    std::vector<std::vector<Slot>> tables(slices);
    std::vector<std::unordered_map<const Entity*, int>> counts(slices);
    // The stub and the instance some ids ahead are asked for early: the walk waits on memory.
    constexpr size_t kStubsAhead = 16;
    constexpr size_t kInstancesAhead = 8;
    const KvDAIObjectId* all = ids.getPtr();
    auto countSlice = [&](size_t slice) {
        std::vector<Slot>& table = tables[slice];
        table.resize(kSlots);
        size_t used = 0;
        const size_t end = count * (slice + 1) / slices;
        for (size_t i = count * slice / slices; i < end; ++i) {
            if (i + kStubsAhead < end)
                __builtin_prefetch(all[i + kStubsAhead].stub());
            if (i + kInstancesAhead < end)
                __builtin_prefetch(all[i + kInstancesAhead].stub()->object());
            const ApplicationInstance* instance = all[i].stub()->object();
            const Entity* entity = instance ? instance->getInstanceType() : nullptr;
            if (!entity) {
                ++counts[slice][nullptr];
                continue;
            }
            size_t at = size_t((uintptr_t(entity) * 0x9E3779B97F4A7C15ull) >> 52);
            while (table[at].entity && table[at].entity != entity)
                at = (at + 1) % kSlots;
            if (!table[at].entity) {
                if (used == kSlots / 2) {
                    ++counts[slice][entity];
                    continue;
                }
                table[at].entity = entity;
                ++used;
            }
            ++table[at].count;
        }
        for (const Slot& slot : table)
            if (slot.entity)
                counts[slice][slot.entity] += slot.count;
    };
    std::vector<std::thread> threads;
    size_t counted = 1; // the slices from 1 on have a thread, or are counted here
    try {
        for (; counted < slices; ++counted)
            threads.emplace_back(countSlice, counted);
    } catch (const std::system_error&) {
        for (size_t slice = counted; slice < slices; ++slice)
            countSlice(slice);
    }
    countSlice(0);
    for (std::thread& t : threads)
        t.join();
    for (size_t slice = 1; slice < slices; ++slice)
        for (const auto& [entity, n] : counts[slice])
            counts[0][entity] += n;
    return std::move(counts[0]);
}

void printCounts(const KvSpfReadResult& result, const Model& model) {
    std::printf("instances %d\nerrors %d\nwarnings %d\n", result.instances, result.errors,
                result.warnings);
    // Counted by definition, then by name in byte order (a name a definition, not an instance).
    std::map<std::string, int> counts;
    for (const auto& [entity, count] : countByEntity(model))
        counts[entity ? entity->name().str() : std::string("?")] += count;
    for (const auto& [name, count] : counts)
        std::printf("entity %s %d\n", name.c_str(), count);
}

// A read model of a large file takes as long to free as a part of its read; the process ends
// here instead, with its output flushed, and the system takes the memory back.
[[noreturn]] void finish(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

// Reads the one file a command line of `command` names; false (the usage reported) for any
// other command line.
bool readOneFile(const std::vector<std::string>& arguments, const char* command, Session& session,
                 KvSmartPtr<Model>& model, KvSpfReadResult& result, bool check = false) {
    if (arguments.size() != 1 || arguments[0].empty() || arguments[0][0] == '-') {
        Session::error(std::string("usage: ifctool ") + command + " FILE");
        return false;
    }
    session.readFile(arguments[0], model, result, check);
    return true;
}

} // namespace

int ifctoolStats(const std::vector<std::string>& arguments, Session& session) {
    KvSmartPtr<Model> model;
    KvSpfReadResult result;
    if (!readOneFile(arguments, "stats", session, model, result))
        return kUsage;
    printCounts(result, *model);
    for (const KvSpfProblem& p : result.problems) {
        if (p.error) { // the first error tells why; check lists them all
            Session::error(Session::problemText(p));
            break;
        }
    }
    finish(result.errors == 0 ? kSuccess : kFailure);
}

int ifctoolCheck(const std::vector<std::string>& arguments, Session& session) {
    KvSmartPtr<Model> model;
    KvSpfReadResult result;
    if (!readOneFile(arguments, "check", session, model, result, true))
        return kUsage;
    for (const KvSpfProblem& p : result.problems)
        std::printf("%s\n", Session::problemText(p).c_str());
    printCounts(result, *model);
    finish(result.errors == 0 ? kSuccess : kFailure);
}

int ifctoolCopy(const std::vector<std::string>& arguments, Session& session) {
    std::vector<std::string> files;
    bool partial = false;
    for (const std::string& a : arguments)
        if (a == "--partial")
            partial = true;
        else if (!a.empty() && a[0] == '-')
            files.clear(), files.resize(3); // an unknown option: wrong command line
        else
            files.push_back(a);
    if (files.size() != 2) {
        Session::error("usage: ifctool copy IN OUT [--partial]");
        return kUsage;
    }
    KvSmartPtr<Model> model;
    KvSpfReadResult result;
    session.readFile(files[0], model, result);
    for (const KvSpfProblem& p : result.problems)
        Session::error(Session::problemText(p));
    if (result.errors && !partial) {
        Session::error(std::to_string(result.errors) + " errors in " + files[0] + ": " + files[1] +
                       " not written");
        return kFailure;
    }
    finish(session.writeFile(*model, files[1]));
}

} // namespace IfcTool
