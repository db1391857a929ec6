// ifctool dict: definitions of the schema dictionary by name, and the dictionary sizes.
#include "IfcToolCommand.h"
#include "IfcToolSession.h"

#include <sdai/Dictionary.h>
#include <sdai/Entity.h>
#include <sdai/Schema.h>

#include <cstdio>
#include <string>
#include <vector>

namespace IfcTool {

namespace {

using namespace KvDAI;

std::string lowered(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

const char* nameOf(const DictionaryInstance* definition) {
    return definition ? definition->name().c_str() : "-";
}

/// The domain text of a resolved domain: the lower-case name under which it is registered.
std::string domainText(const DictionaryInstance* domain) {
    return domain ? lowered(domain->name().c_str()) : "-";
}

void printEntity(const Entity& entity) {
    std::printf("entity %s %s %s\n", nameOf(&entity),
                entity.isInstantiable() ? "instantiable" : "abstract", nameOf(entity.supertype()));
    for (const auto& a : entity.explicitAttributes())
        std::printf("explicit %s %s %s\n", nameOf(a.get()),
                    a->isOptional() ? "optional" : "mandatory", domainText(a->domain()).c_str());
    for (const auto& a : entity.inverseAttributes())
        std::printf("inverse %s %d %d %s %s\n", nameOf(a.get()), a->minCount(), a->maxCount(),
                    nameOf(a->domainEntity()), nameOf(a->invertedAttribute()));
    for (const auto& a : entity.derivedAttributes())
        std::printf("derived %s %s %s\n", nameOf(a.get()), domainText(a->domain()).c_str(),
                    a->redeclaring() ? nameOf(a->redeclaring()->entity()) : "-");
}

std::string boundText(const KvSmartPtr<Bound>& bound) {
    if (!bound)
        return "?";
    if (bound->isKindOf(IntegerBound::desc()))
        return std::to_string(static_cast<const IntegerBound*>(bound.get())->value());
    return "population-dependent";
}

void printType(const DefinedType& type) {
    const char* name = nameOf(&type);
    if (const EnumerationType* enumeration = type.enumerationType()) {
        std::printf("type %s enumeration %d\n", name, int(enumeration->items().size()));
        for (const KvAnsiString& item : enumeration->items())
            std::printf("item %s\n", item.c_str());
    } else if (const SelectType* select = type.selectType()) {
        std::printf("type %s select %d\n", name, int(select->selections().size()));
        for (const DictionaryInstance* member : select->selections())
            std::printf("member %s\n", nameOf(member));
    } else if (const AggregationType* aggregation = type.aggregationType()) {
        static const char* const kKinds[] = {"ARRAY", "BAG", "LIST", "SET"};
        std::printf(
            "type %s aggregation %s %s %s %s\n", name, kKinds[aggregation->aggregationKind() & 3],
            boundText(aggregation->lowerBound()).c_str(),
            boundText(aggregation->upperBound()).c_str(), nameOf(aggregation->elementType()));
    } else if (const KvStringType* string = type.stringType()) {
        std::printf("type %s string %d %s\n", name, string->width(),
                    string->isFixed() ? "fixed" : "variable");
    } else {
        std::printf("type %s simple %s\n", name, nameOf(type.domain()));
    }
}

int dictUsage() {
    Session::error("usage: ifctool dict NAME... [--chain] | ifctool dict --summary");
    return kUsage;
}

} // namespace

int ifctoolDict(const std::vector<std::string>& arguments, Session& session) {
    bool chain = false, summary = false;
    std::vector<std::string> names;
    for (const std::string& a : arguments)
        if (a == "--chain")
            chain = true;
        else if (a == "--summary")
            summary = true;
        else if (a.rfind("--", 0) == 0)
            return dictUsage();
        else
            names.push_back(a);
    if (summary == !names.empty() || (summary && chain))
        return dictUsage();

    const Schema& schema = *session.schema();
    const KvRxDictionary* dictionaries[] = {schema.entityDictionary(), schema.namedTypeDictionary(),
                                            schema.anonymousTypeDictionary()};
    if (summary) {
        const char* const labels[] = {"entities", "named", "anonymous"};
        for (int i = 0; i < 3; ++i)
            std::printf("%s %u\n", labels[i], dictionaries[i] ? dictionaries[i]->numEntries() : 0u);
        return kSuccess;
    }
    int rc = kSuccess;
    for (const std::string& name : names) {
        const KvAnsiString key(lowered(name).c_str());
        if (const Entity* entity = schema.findEntity(key)) {
            std::vector<const Entity*> blocks;
            for (const Entity* e = entity; e; e = chain ? e->supertype() : nullptr)
                blocks.insert(blocks.begin(), e);
            for (const Entity* e : blocks)
                printEntity(*e);
        } else if (const DefinedType* type = schema.findType(key)) {
            printType(*type);
        } else {
            Session::error("no definition named " + name);
            rc = kFailure;
        }
    }
    return rc;
}

} // namespace IfcTool
