// What the attribute subcommands share about values: attributes found by name in any letter
// case, and values in the parameter form of ISO 10303-21 (BINARY as "0A1").
#pragma once

#include "IfcToolSession.h"

#include <sdai/Aggr.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/Dictionary.h>
#include <sdai/Entity.h>
#include <sdai/KvDbStub.h>
#include <sdai/KvSpfFilers.h>
#include <sdai/Select.h>
#include <sdai/ValueTypes.h>

#include <climits>
#include <cmath>
#include <string>

namespace IfcTool {

/// The attribute of the instance's entity (own or inherited, of any kind) named `name` in any
/// letter case, with the key the module's lookups by name take (its lower-case name) in `key`;
/// null with a message naming the entity and the name when there is none.
inline const KvDAI::Attribute* attributeNamed(const KvDAI::ApplicationInstance& instance,
                                              const std::string& name, std::string& key) {
    const KvDAI::Entity* entity = instance.getInstanceType();
    const KvDAI::Attribute* attribute =
        entity ? entity->findAttribute(KvAnsiString(name.c_str())) : nullptr;
    if (!attribute) {
        Session::error((entity ? entity->name().str() : std::string("the instance")) +
                       " has no attribute " + name);
        return nullptr;
    }
    key = attribute->name().str();
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return attribute;
}

/// True for a BINARY attribute or an aggregate of BINARY (IfcBinary), by the name of its type
/// ("ifcbinary", "list [1:?] of ifcbinary").
inline bool isBinary(const KvDAI::Attribute* attribute) {
    const KvDAI::DictionaryInstance* domain = attribute ? attribute->domain() : nullptr;
    if (!domain)
        return false;
    std::string name = domain->name().str();
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return name == "ifcbinary" || name.ends_with(" of ifcbinary");
}

/// A BINARY text as the file writes it, "0A1"; false for a text that is none.
inline bool appendBinary(std::string& out, const char* text) {
    const std::string s = text ? text : "";
    if (!KvDAI::KvSpfText::isBinaryText(s))
        return false;
    out += '"' + s + '"';
    return true;
}

namespace detail {
inline bool isUnsetText(const char* text) {
    return text && text[0] == '\xFF' && text[1] == '\0';
}
// A text value: "$" when unset, else a quoted string, or a binary when `binary`.
inline bool appendText(std::string& out, const char* text, bool binary) {
    if (!text || isUnsetText(text)) {
        out += '$';
        return true;
    }
    if (binary)
        return appendBinary(out, text);
    KvDAI::KvSpfText::appendString(out, text);
    return true;
}
} // namespace detail

/// The parameter form of a value as the writer gives it (texts as BINARY when `binary`); false
/// for a value without one.
inline bool appendParameter(std::string& out, const KvRxValue& value, bool binary = false) {
    using namespace KvDAI;
    if (const char* const* text = value.getPtr<const char*>())
        return detail::appendText(out, *text, binary);
    if (const KvAnsiString* text = value.getPtr<KvAnsiString>())
        return detail::appendText(out, text->c_str(), binary);
    if (const double* real = value.getPtr<double>()) {
        if (std::isnan(*real))
            out += '$';
        else if (!KvSpfText::appendReal(out, *real))
            return false;
        return true;
    }
    // An INTEGER attribute's read gives 2147483647 when unset, a set 2147483647 as 64 bits.
    if (const int32_t* integer = value.getPtr<int32_t>()) {
        out += *integer == INT_MAX ? std::string("$") : std::to_string(*integer);
        return true;
    }
    if (const int64_t* integer = value.getPtr<int64_t>()) {
        out += std::to_string(*integer);
        return true;
    }
    static const char* const kTruth[] = {".F.", ".T.", ".U."};
    if (const Boolean* b = value.getPtr<Boolean>()) {
        out += b->value() >= 0 && b->value() < 2 ? kTruth[b->value()] : "$";
        return true;
    }
    if (const Logical* l = value.getPtr<Logical>()) {
        out += l->value() >= 0 && l->value() < 3 ? kTruth[l->value()] : "$";
        return true;
    }
    if (const KvDAIObjectId* id = value.getPtr<KvDAIObjectId>()) {
        out += id->isNull() ? std::string("$") : "#" + std::to_string(id->stub()->instanceNumber());
        return true;
    }
    if (value.type().enumeration()) {
        KvRxValue text;
        const KvAnsiString* item = nullptr;
        if (value.convertTo(KvRxValueType::Desc<KvAnsiString>::value(), text))
            item = text.getPtr<KvAnsiString>();
        out += item && !item->isEmpty() ? "." + std::string(item->c_str()) + "." : "$";
        return true;
    }
    // A select (by pointer, as the reads give it, or a select member of an aggregate).
    KvRxValue block;
    if (value.convertTo(KvRxValueType::Desc<AttributeDataBlock>::value(), block)) {
        const Select* select = block.getPtr<AttributeDataBlock>()->select;
        KvSpfWriteFiler filer(out);
        filer.wrSelect(*select, true, false);
        return true;
    }
    if (Select* const* select = value.getPtr<Select*>()) {
        KvSpfWriteFiler filer(out);
        filer.wrSelect(**select, true, false);
        return true;
    }
    // Aggregates: every form is a pointer to an Aggr (an Aggr* for the rows of a nested list).
    const std::string name = value.type().name().toUtf8();
    if (name.starts_with("KvDAI::") && value.type().size() == sizeof(void*)) {
        const Aggr* aggr = *static_cast<const Aggr* const*>(value.valuePtr());
        if (!aggr || aggr->isNil()) {
            out += '$';
            return true;
        }
        out += '(';
        for (int32_t i = 0; i < aggr->getMemberCount(); ++i) {
            if (i)
                out += ',';
            if (!appendParameter(out, aggr->aggrInstance()->memberValue(i), binary))
                return false;
        }
        out += ')';
        return true;
    }
    return false;
}

} // namespace IfcTool
