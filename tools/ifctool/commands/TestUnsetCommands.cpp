// ifctool test and unset: whether attributes of one instance of a physical file hold a value,
// and returning them to unset, late-bound by attribute name or by KvIfcAttribute id.
#include "IfcToolCommand.h"
#include "IfcToolSession.h"
#include "commands/InstanceArguments.h"
#include "commands/ParameterText.h"

#include <Trestle/KvIfcEntity.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace IfcTool {

namespace {

using namespace KvDAI;

// The ids of `words` from `first` on, when they are given by id; false with a message for a word
// that is no id.
bool idsOf(const Arguments& a, size_t first, std::vector<int32_t>& ids) {
    ids.assign(a.words.size(), 0);
    for (size_t i = first; a.byId && i < a.words.size(); ++i)
        if (!parseId(a.words[i], ids[i])) {
            Session::error("not an attribute id: " + a.words[i]);
            return false;
        }
    return true;
}

// The module's keys of the names from `first` on (any letter case; ids stay as they are);
// false (reported) when the instance's entity lacks one.
bool keysOf(const KvDAI::ApplicationInstance& instance, const Arguments& a, size_t first,
            std::vector<std::string>& keys) {
    keys = a.words;
    for (size_t i = first; !a.byId && i < a.words.size(); ++i)
        if (!attributeNamed(instance, a.words[i], keys[i]))
            return false;
    return true;
}

} // namespace

int ifctoolTest(const std::vector<std::string>& arguments, Session& session) {
    bool unknown = false;
    const Arguments a = split(arguments, unknown);
    if (unknown || a.words.size() < 3) {
        Session::error("usage: ifctool test FILE N ATTR... [--id]");
        return kUsage;
    }
    std::vector<int32_t> ids;
    if (!idsOf(a, 2, ids))
        return kFailure;
    KvSmartPtr<Model> model;
    auto* instance =
        dynamic_cast<KvIfc::KvIfcEntity*>(readInstance(session, a.words[0], a.words[1], model));
    std::vector<std::string> keys;
    if (!instance || !keysOf(*instance, a, 2, keys))
        return kFailure;
    model->setMode(kSdaiReadOnly);
    try {
        for (size_t i = 2; i < a.words.size(); ++i) {
            const bool set = a.byId ? instance->testAttr(KvIfc::KvIfcAttribute(ids[i]))
                                    : instance->testAttr(keys[i].c_str());
            std::printf("%s %s\n", a.words[i].c_str(), set ? "set" : "unset");
        }
    } catch (const std::exception& e) {
        Session::error(e.what());
        return kFailure;
    }
    return kSuccess;
}

int ifctoolUnset(const std::vector<std::string>& arguments, Session& session) {
    bool unknown = false;
    const Arguments a = split(arguments, unknown);
    if (unknown || a.words.size() < 4) {
        Session::error("usage: ifctool unset IN OUT N ATTR... [--id]");
        return kUsage;
    }
    const std::string &in = a.words[0], &out = a.words[1];
    std::vector<int32_t> ids;
    if (!idsOf(a, 3, ids))
        return kFailure;
    KvSmartPtr<Model> model;
    auto* instance =
        dynamic_cast<KvIfc::KvIfcEntity*>(readInstance(session, in, a.words[2], model));
    std::vector<std::string> keys;
    if (!instance || !keysOf(*instance, a, 3, keys))
        return kFailure;
    try {
        for (size_t i = 3; i < a.words.size(); ++i)
            if (a.byId)
                instance->unsetAttr(KvIfc::KvIfcAttribute(ids[i]));
            else
                instance->unsetAttr(keys[i].c_str());
    } catch (const std::exception& e) {
        Session::error(std::string(e.what()) + "; " + out + " not written");
        return kFailure;
    }
    return writeModel(*model, out);
}

} // namespace IfcTool
