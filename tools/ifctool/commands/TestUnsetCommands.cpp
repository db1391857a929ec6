// ifctool test and unset: whether attributes of one instance of a physical file hold a value,
// and returning them to unset, late-bound by attribute name or by KvIfcAttribute id.
#include "IfcToolCommand.h"
#include "IfcToolSession.h"
#include "commands/InstanceArguments.h"
#include "commands/ParameterText.h"

#include <Trestle/KvIfcEntity.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace IfcTool {

namespace {

using namespace KvDAI;

// The instance of `file` (read into `model`) that `a.words[first - 1]` numbers, and the attributes
// from `first` on: their ids when given by id, else the module's keys of their names (any letter
// case); null (reported) for a word that is no id, a missing instance or an unknown name.
KvIfc::KvIfcEntity* attributesOf(Session& session, const Arguments& a, const std::string& file,
                                 size_t first, KvSmartPtr<Model>& model, std::vector<int32_t>& ids,
                                 std::vector<std::string>& keys) {
    ids.assign(a.words.size(), 0);
    for (size_t i = first; a.byId && i < a.words.size(); ++i)
        if (!parseId(a.words[i], ids[i])) {
            Session::error("not an attribute id: " + a.words[i]);
            return nullptr;
        }
    auto* instance =
        dynamic_cast<KvIfc::KvIfcEntity*>(readInstance(session, file, a.words[first - 1], model));
    keys = a.words;
    for (size_t i = first; instance && !a.byId && i < a.words.size(); ++i)
        if (!attributeNamed(*instance, a.words[i], keys[i]))
            return nullptr;
    return instance;
}

} // namespace

int ifctoolTest(const std::vector<std::string>& arguments, Session& session) {
    Arguments a;
    if (!split(arguments, 3, kAnyNumber, "test FILE N ATTR... [--id]", a))
        return kUsage;
    KvSmartPtr<Model> model;
    std::vector<int32_t> ids;
    std::vector<std::string> keys;
    KvIfc::KvIfcEntity* instance = attributesOf(session, a, a.words[0], 2, model, ids, keys);
    if (!instance)
        return kFailure;
    model->setMode(kSdaiReadOnly);
    try {
        for (size_t i = 2; i < a.words.size(); ++i) {
            const bool set = a.byId ? instance->testAttr(KvIfc::KvIfcAttribute(ids[i]))
                                    : instance->testAttr(keys[i].c_str());
            std::printf("%s %s\n", a.words[i].c_str(), set ? "set" : "unset");
        }
    } catch (const std::bad_alloc&) {
        throw; // told by the program as a whole
    } catch (const std::exception& e) {
        Session::error(e.what());
        return kFailure;
    }
    return kSuccess;
}

int ifctoolUnset(const std::vector<std::string>& arguments, Session& session) {
    Arguments a;
    if (!split(arguments, 4, kAnyNumber, "unset IN OUT N ATTR... [--id]", a))
        return kUsage;
    const std::string &in = a.words[0], &out = a.words[1];
    KvSmartPtr<Model> model;
    std::vector<int32_t> ids;
    std::vector<std::string> keys;
    KvIfc::KvIfcEntity* instance = attributesOf(session, a, in, 3, model, ids, keys);
    if (!instance)
        return kFailure;
    try {
        for (size_t i = 3; i < a.words.size(); ++i)
            if (a.byId)
                instance->unsetAttr(KvIfc::KvIfcAttribute(ids[i]));
            else
                instance->unsetAttr(keys[i].c_str());
    } catch (const std::bad_alloc&) {
        throw; // told by the program as a whole
    } catch (const std::exception& e) {
        Session::error(std::string(e.what()) + "; " + out + " not written");
        return kFailure;
    }
    return writeModel(session, *model, out);
}

} // namespace IfcTool
