// ifctool type and inverse: the type identity of instances of a physical file and the inverse
// attributes the read filled.
#include "IfcToolCommand.h"
#include "IfcToolSession.h"

#include <BK_Root/KvRxClass.h>
#include <Trestle/KvIfcEntity.h>
#include <sdai/Aggr.h>
#include <sdai/Entity.h>
#include <sdai/KvDbStub.h>
#include <sdai/KvSpfReader.h>
#include <sdai/Model.h>
#include <sdai/ValueTypes.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace IfcTool {

namespace {

using namespace KvDAI;

constexpr int32_t kLastKind = 1078;

// Reads `path` into a read-only model; problems go to standard error.
KvSmartPtr<Model> readOnly(Session& session, const std::string& path) {
    KvSmartPtr<Model> model;
    KvSpfReadResult result;
    session.readFile(path, model, result);
    for (const KvSpfProblem& p : result.problems)
        Session::error(Session::problemText(p));
    model->setMode(kSdaiReadOnly);
    return model;
}

// The entity instance numbered `text` ("42" or "#42"), or null.
KvIfc::KvIfcEntity* entityNumbered(const Model& model, std::string text) {
    if (!text.empty() && text[0] == '#')
        text.erase(0, 1);
    int32_t number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || number <= 0)
        return nullptr;
    const KvDAIObjectId id = model.getEntityInstance(number);
    return id.isNull() ? nullptr : dynamic_cast<KvIfc::KvIfcEntity*>(id.stub()->object());
}

std::string className(const KvIfc::KvIfcEntity& entity) {
    std::string name = entity.isA()->name().toUtf8();
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// " #a #b" for the ids an inverse attribute holds in stored order (empty when none); false when
// the instance has no inverse attribute of that name.
bool heldIds(const KvIfc::KvIfcEntity& entity, const char* name, std::string& out) {
    const KvRxValue value = entity.ApplicationInstance::getAttr(name);
    auto add = [&out](const KvDAIObjectId& id) {
        if (!id.isNull() && id.stub())
            out += " #" + std::to_string(id.stub()->instanceNumber());
    };
    if (const KvDAIObjectId* id = value.getPtr<KvDAIObjectId>()) {
        add(*id);
        return true;
    }
    if (Set<KvDAIObjectId>* const* set = value.getPtr<Set<KvDAIObjectId>*>()) {
        if (*set && !(*set)->isNil())
            for (const KvDAIObjectId& id : (*set)->instance<KvDAIObjectId>()->getArray())
                add(id);
        return true;
    }
    return false;
}

} // namespace

int ifctoolType(const std::vector<std::string>& arguments, Session& session) {
    if (arguments.size() < 2) {
        Session::error("usage: ifctool type FILE N...");
        return kUsage;
    }
    KvSmartPtr<Model> model = readOnly(session, arguments[0]);
    int code = kSuccess;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const KvIfc::KvIfcEntity* entity = entityNumbered(*model, arguments[i]);
        if (!entity) {
            Session::error("no instance " + arguments[i] + " in " + arguments[0]);
            code = kFailure;
            continue;
        }
        const Entity* definition = entity->getInstanceType();
        std::string line =
            "#" + std::to_string(entity->ownObjectId().stub()->instanceNumber()) + " " +
            className(*entity) + " type " + std::to_string(int32_t(entity->type())) + " def " +
            (definition ? std::string(definition->name().c_str()) : std::string("-")) + " kinds";
        for (int32_t kind = 0; kind <= kLastKind; ++kind)
            if (entity->isKindOf(KvIfc::KvIfcEntityType(kind)))
                line += " " + std::to_string(kind);
        std::printf("%s\n", line.c_str());
    }
    return code;
}

int ifctoolInverse(const std::vector<std::string>& arguments, Session& session) {
    if (arguments.size() != 2 && arguments.size() != 3) {
        Session::error("usage: ifctool inverse FILE N [ATTR]");
        return kUsage;
    }
    KvSmartPtr<Model> model = readOnly(session, arguments[0]);
    const KvIfc::KvIfcEntity* entity = entityNumbered(*model, arguments[1]);
    if (!entity) {
        Session::error("no instance " + arguments[1] + " in " + arguments[0]);
        return kFailure;
    }
    try {
        if (arguments.size() == 3) {
            std::string ids;
            if (!heldIds(*entity, arguments[2].c_str(), ids)) {
                Session::error(arguments[2] + ": no inverse attribute of that name on #" +
                               arguments[1]);
                return kFailure;
            }
            for (size_t at = ids.find('#'); at != std::string::npos; at = ids.find('#', at + 1))
                std::printf("%s\n", ids.substr(at, ids.find(' ', at) - at).c_str());
            return kSuccess;
        }
        std::vector<const Entity*> chain;
        for (const Entity* e = entity->getInstanceType(); e; e = e->supertype())
            chain.insert(chain.begin(), e);
        for (const Entity* e : chain) {
            for (const auto& inverse : e->inverseAttributes()) {
                KvAnsiString name = inverse->name();
                name.makeLower();
                std::string ids;
                heldIds(*entity, name.c_str(), ids);
                std::printf("%s%s\n", name.c_str(), ids.c_str());
            }
        }
    } catch (const std::bad_alloc&) {
        throw; // told by the program as a whole
    } catch (const std::exception& e) {
        Session::error(e.what());
        return kFailure;
    }
    return kSuccess;
}

} // namespace IfcTool
