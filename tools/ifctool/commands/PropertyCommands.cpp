// ifctool props and setprop: one instance of a physical file listed and written through the
// runtime attribute properties, as a property browser sees them.
#include "IfcToolCommand.h"
#include "IfcToolSession.h"
#include "commands/InstanceArguments.h"
#include "commands/ParameterText.h"

#include <BK_Root/KvRxDynamicLinker.h>
#include <BK_Root/KvRxMember.h>
#include <Trestle/KvIfcGUID.h>
#include <Trestle/KvIfcHostModule.h>
#include <sdai/Aggr.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/KvDbStub.h>
#include <sdai/KvSpfFilers.h>
#include <sdai/Model.h>
#include <sdai/ValueTypes.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace IfcTool {

namespace {

using namespace KvDAI;

bool isUnsetText(const std::string& text) {
    return text == "\xFF";
}

void appendId(std::string& out, const KvDAIObjectId& id) {
    out += id.isNull() || !id.stub() ? std::string("$")
                                     : "#" + std::to_string(id.stub()->instanceNumber());
}

void appendText(std::string& out, const std::string& text) {
    if (isUnsetText(text))
        out += '$';
    else
        KvSpfText::appendString(out, text);
}

void appendOne(std::string& out, const KvDAIObjectId& v) {
    appendId(out, v);
}
void appendOne(std::string& out, double v) {
    if (std::isnan(v) || !KvSpfText::appendReal(out, v))
        out += '$';
}
void appendOne(std::string& out, int v) {
    out += v == INT_MAX ? std::string("$") : std::to_string(v);
}
void appendOne(std::string& out, const KvAnsiString& v) {
    appendText(out, std::string(v.c_str(), size_t(v.length())));
}

/// An aggregate in parameter form ("()" when empty: a property gives a nil aggregate as an empty
/// one too, which appendValue tells apart).
template <class T>
void appendArray(std::string& out, const KvArray<T>& values) {
    out += '(';
    for (int32_t i = 0; i < values.length(); ++i) {
        if (i)
            out += ',';
        if constexpr (requires(std::string & s, const T& v) { appendOne(s, v); })
            appendOne(out, values[i]);
        else
            appendArray(out, values[i]);
    }
    out += ')';
}

/// An aggregate of one of the forms `Forms` in parameter form, "$" for an empty one that `set`
/// says is unset; false for a value of none of them.
template <class... Forms>
bool appendAggregate(std::string& out, const KvRxValue& value, bool (*set)(const void*),
                     const void* context) {
    auto append = [&](const auto* v) {
        if (!v)
            return false;
        if (v->length() == 0 && !set(context))
            out += '$';
        else
            appendArray(out, *v);
        return true;
    };
    return (append(value.getPtr<Forms>()) || ...);
}

/// The attribute of the instance's entity behind a member, or null.
const Attribute* attributeOf(const ApplicationInstance& instance, const KvString& name) {
    const Entity* entity = instance.getInstanceType();
    return entity ? entity->findAttribute(KvAnsiString(name.toUtf8().c_str())) : nullptr;
}

/// A value read through a property in parameter form; false for a type without one here.
bool appendValue(std::string& out, const KvRxValue& value, const ApplicationInstance& instance,
                 const KvString& name) {
    if (const KvString* text = value.getPtr<KvString>()) {
        const KvAnsiString bytes(*text, CP_UTF8_45);
        if (isBinary(attributeOf(instance, name)) && !isUnsetText(bytes.str()))
            return appendBinary(out, bytes.c_str());
        appendText(out, std::string(bytes.c_str(), size_t(bytes.length())));
        return true;
    }
    if (const KvIfcGUID* guid = value.getPtr<KvIfcGUID>()) {
        appendText(out, guid->c_str());
        return true;
    }
    // An empty aggregate of an explicit attribute is "()" when the attribute holds a value (test
    // says set), else "$"; an inverse attribute without ids is "$".
    struct Member {
        const ApplicationInstance& instance;
        const KvString& name;
    } const member{instance, name};
    auto set = [](const void* context) {
        const auto& m = *static_cast<const Member*>(context);
        const Attribute* attribute = attributeOf(m.instance, m.name);
        if (!dynamic_cast<const ExplicitAttribute*>(attribute))
            return false;
        std::string key = attribute->name().str();
        for (char& c : key)
            c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        try {
            return m.instance.testAttr(key.c_str());
        } catch (const std::bad_alloc&) {
            throw; // told by the program as a whole
        } catch (const std::exception&) {
            return false;
        }
    };
    if (appendAggregate<KvArray<KvDAIObjectId>, KvArray<KvArray<KvDAIObjectId>>, KvArray<double>,
                        KvArray<int>, KvArray<KvAnsiString>, KvArray<KvArray<double>>,
                        KvArray<KvArray<int>>>(out, value, set, &member))
        return true;
    // Aggregates of selects: their members as get gives them, read late-bound by name.
    if (value.type().name().toUtf8().starts_with("KvArray<KvIfc4x2::")) {
        std::string key;
        return attributeNamed(instance, name.toUtf8(), key) &&
               appendParameter(out, instance.getAttr(key.c_str()));
    }
    // Numbers, truth values, references and enumerations as get gives them.
    return appendParameter(out, value);
}

/// Runtime properties are on when the host wants them and Quillon is loaded.
bool runtimePropertiesOn() {
    KvRxModulePtr host = kvrxDynamicLinker()->getModule(KvString(u"Trestle"));
    auto* hostModule = dynamic_cast<KvIfc::KvIfcHostModule*>(host.get());
    return hostModule && hostModule->runtimePropertiesRequested() &&
           kvrxDynamicLinker()->getModule(KvString(u"Quillon"));
}

/// The instance a command line of `count` words names, read for a command that works through the
/// runtime properties: the file is its first word, the instance number its word `number`.
/// kSuccess; kUsage (reported) for another count of words; kFailure (reported) when the
/// properties are off or the file has no such instance.
int propertyInstance(const std::vector<std::string>& arguments, size_t count, const char* usage,
                     size_t number, Session& session, KvSmartPtr<Model>& model,
                     ApplicationInstance*& instance) {
    if (arguments.size() != count) {
        Session::error(std::string("usage: ifctool ") + usage);
        return kUsage;
    }
    if (!runtimePropertiesOn()) {
        Session::error("runtime properties are off");
        return kFailure;
    }
    instance = readInstance(session, arguments[0], arguments[number], model);
    return instance ? kSuccess : kFailure;
}

/// The value of `text` (a parameter of a simple kind) as a value of `type`; false with a
/// message when it is none.
bool parsePropertyValue(const std::string& text, const KvRxValueType& type, const Model& model,
                        KvRxValue& value, std::string& message) {
    auto is = [&](const KvRxValueType& t) { return &type == &t; };
    if (is(KvRxValueType::Desc<KvString>::value()) || is(KvRxValueType::Desc<KvIfcGUID>::value())) {
        std::string decoded;
        if (!parseText(text, decoded, message))
            return false;
        if (is(KvRxValueType::Desc<KvIfcGUID>::value()))
            value = KvRxValue(KvIfcGUID(KvAnsiString(decoded.c_str(), decoded.size())));
        else
            value = KvRxValue(KvString(decoded.c_str(), decoded.size(), CP_UTF8_45));
        return true;
    }
    if (is(KvRxValueType::Desc<double>::value()))
        return parseReal(text, value, message);
    if (is(KvRxValueType::Desc<int32_t>::value())) {
        // A property's INTEGER is 32 bits, set through the attribute's setter: every value is
        // a value there, so "$" has no form (`unset` unsets the attribute).
        int32_t integer = 0;
        if (text == "$" || !parseId(text, integer)) {
            message = text == "$" ? "an INTEGER property takes a value; unset the attribute "
                                    "with: unset IN OUT N ATTR"
                                  : "not a 32-bit INTEGER: " + text;
            return false;
        }
        value = KvRxValue(integer);
        return true;
    }
    const bool logical = is(KvRxValueType::Desc<Logical>::value());
    if (logical || is(KvRxValueType::Desc<Boolean>::value()))
        return parseTruth(text, logical, value, message);
    if (is(KvRxValueType::Desc<KvDAIObjectId>::value()))
        return parseReference(text, model, value, message);
    message = "values of type " + type.name().toUtf8() + " cannot be given here";
    return false;
}

} // namespace

int ifctoolProps(const std::vector<std::string>& arguments, Session& session) {
    KvSmartPtr<Model> model;
    ApplicationInstance* instance = nullptr;
    if (const int code =
            propertyInstance(arguments, 2, "props FILE N", 1, session, model, instance);
        code != kSuccess)
        return code;
    model->setMode(kSdaiReadOnly);
    int code = kSuccess;
    for (const KvSmartPtr<KvRxMember>& member : kvrxMembers(instance->isA())) {
        std::string text;
        try {
            if (const auto* property = dynamic_cast<const KvRxProperty*>(member.get())) {
                KvRxValue value;
                if (property->getValue(instance, value) != eOk)
                    text = "not readable";
                else if (!appendValue(text, value, *instance, member->name()))
                    text = "?";
            } else if (const auto* collection =
                           dynamic_cast<const KvRxCollectionProperty*>(member.get())) {
                KvArray<KvDAIObjectId> ids;
                for (KvSmartPtr<KvRxValueIterator> it = collection->newValueIterator(instance);
                     it && !it->done(); it->next()) {
                    // current() gives a value: it is kept while its member is read.
                    const KvRxValue current = it->current();
                    if (const KvDAIObjectId* id = current.getPtr<KvDAIObjectId>())
                        ids.append(*id);
                }
                if (ids.length() == 0)
                    text = "$"; // an inverse attribute that no instance fills
                else
                    appendArray(text, ids);
            }
        } catch (const std::bad_alloc&) {
            throw; // told by the program as a whole
        } catch (const std::exception& e) {
            Session::error(member->name().toUtf8() + ": " + e.what());
            code = kFailure;
            continue;
        }
        std::printf("%s\t%s\t%s\n", member->name().toUtf8().c_str(),
                    member->type() ? member->type()->name().toUtf8().c_str() : "", text.c_str());
    }
    return code;
}

int ifctoolSetProp(const std::vector<std::string>& arguments, Session& session) {
    KvSmartPtr<Model> model;
    ApplicationInstance* instance = nullptr;
    if (const int code = propertyInstance(arguments, 5, "setprop IN OUT N NAME VALUE", 2, session,
                                          model, instance);
        code != kSuccess)
        return code;
    const std::string& name = arguments[3];
    const KvString wanted(name.c_str(), CP_UTF8_46);
    const KvRxProperty* property = nullptr;
    for (const KvSmartPtr<KvRxMember>& member : kvrxMembers(instance->isA()))
        if (member->name() == wanted)
            property = dynamic_cast<const KvRxProperty*>(member.get());
    if (!property) {
        Session::error("no writable member " + name + " in instance " + arguments[2]);
        return kFailure;
    }
    KvRxValue value;
    std::string message;
    if (!parsePropertyValue(arguments[4], *property->type(), *model, value, message)) {
        Session::error(name + ": " + message);
        return kFailure;
    }
    try {
        if (property->setValue(instance, value) != eOk) {
            Session::error(name + ": the property does not write this value");
            return kFailure;
        }
    } catch (const std::bad_alloc&) {
        throw; // told by the program as a whole
    } catch (const std::exception& e) {
        Session::error(name + ": " + e.what());
        return kFailure;
    }
    return writeModel(session, *model, arguments[1]);
}

} // namespace IfcTool
