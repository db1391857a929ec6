// The field transfer engine.
#include "KvIfc4x2SpfEngine.h"

#include <Trestle/KvIfcGUID.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/Boolean.h>
#include <sdai/Entity.h>
#include <sdai/KvDAIObjectId.h>
#include <sdai/KvSpfFilers.h>
#include <sdai/Select.h>

#include <string>

namespace KvIfc4x2::spf {

namespace {

thread_local std::vector<const char*>* t_trace = nullptr;

template <class T>
T& member(char* base, const Field& f) {
    return *reinterpret_cast<T*>(base + f.offset);
}

KvResult readBinaryList(KvDAI::KvSpfFilerBase* filer, KvDAI::Aggr& aggr, bool, bool notFirst) {
    KvDAI::KvSpfReadHelper* helper = KvDAI::spf_detail::beginAggregate(filer, aggr, notFirst);
    if (!helper)
        return eOk;
    auto* typed = KvDAI::orderedInstanceOf<KvAnsiString>(aggr);
    if (helper->skipUntilRet(')'))
        return eOk;
    bool more = false;
    do {
        if (!KvDAI::spf_detail::dollarMember(filer, helper, more)) {
            KvAnsiString value;
            filer->rdBinary(value, false, false);
            typed->m_array.append(value);
        }
        more = true;
    } while (!helper->skipUntilRet(')'));
    return eOk;
}

void writeBinaryList(KvDAI::KvSpfFilerBase* filer, const KvDAI::Aggr& aggr, bool, bool notFirst) {
    if (notFirst)
        filer->wrChar(',');
    if (aggr.isNil()) {
        filer->wrChar('$');
        return;
    }
    filer->wrChar('(');
    if (const auto* typed = aggr.tryInstance<KvAnsiString>()) {
        bool first = true;
        for (const KvAnsiString& value : typed->getArray()) {
            if (!KvDAI::KvSpfText::isBinaryText(value.view())) {
                filer->lost("aggregate member left out: a BINARY without a value");
                continue;
            }
            filer->wrBinary(value, false, !first);
            first = false;
        }
    }
    filer->wrChar(')');
}

// A plain entity reference to an instance of another entity than the attribute names, by the
// schema's supertypes (the dictionary's, so IfcCartesianPoint is an IfcPoint): kept, and reported
// with the attribute and both entities (unless the reader checks its records against the
// schema's rules, which report it).
void checkReference(KvDAI::KvSpfFilerBase* filer, const KvDAIObjectId& id, const Field& f) {
    const KvDAI::Entity* wanted = *f.entitySlot;
    const KvDAI::ApplicationInstance* target = id.stub() ? id.stub()->object() : nullptr;
    if (!wanted || !target)
        return;
    const KvDAI::Entity* entity = target->getInstanceType();
    if (entity == wanted || (entity && entity->isSubtypeOf(wanted)))
        return;
    const std::string message = std::string("attribute ") + f.name + " refers to #" +
                                std::to_string(id.stub()->instanceNumber()) + " of " +
                                (entity ? entity->name().str() : std::string("another schema")) +
                                ", not of " + f.entityName + " or a subtype";
    filer->valueProblem(message.c_str(), false);
}

} // namespace

const AggrOps kBinaryListOps{&readBinaryList, &writeBinaryList};

void setGuardTrace(std::vector<const char*>* trace) {
    t_trace = trace;
}

KvResult readFields(KvDAI::ApplicationInstance* self, char* base, const ClassRow& row,
                    KvDAI::KvSpfFilerBase* filer) {
    if (t_trace)
        t_trace->push_back(row.inLocation);
    self->assertWriteEnabled(row.inLocation);
    if (row.ancestor)
        readFields(self, base, *row.ancestor, filer);
    for (std::int32_t i = 0; i < row.count; ++i) {
        const Field& f = row.fields[i];
        switch (f.kind) {
        case kString:
            filer->rdKvAnsiString(member<KvAnsiString>(base, f), f.optional, f.notFirst);
            break;
        case kBinary:
            filer->rdBinary(member<KvAnsiString>(base, f), f.optional, f.notFirst);
            break;
        case kReal:
            filer->rdDouble(member<double>(base, f), f.optional, f.notFirst);
            break;
        case kInteger:
            filer->rdInteger(member<KvDAI::Integer>(base, f), f.optional, f.notFirst);
            break;
        case kBoolean:
            filer->rdBoolean(member<KvDAI::Boolean>(base, f), f.optional, f.notFirst);
            break;
        case kLogical:
            filer->rdLogical(member<KvDAI::Logical>(base, f), f.optional, f.notFirst);
            break;
        case kGlobalId:
            filer->rdLimitedString(static_cast<char*>(member<KvIfcGUID>(base, f)), 22, false,
                                   false);
            break;
        case kReference:
            filer->rdReference(member<KvDAIObjectId>(base, f), f.notFirst);
            if (f.entitySlot && !filer->checksRules())
                checkReference(filer, member<KvDAIObjectId>(base, f), f);
            break;
        case kEnumeration: {
            const KvAnsiString text = filer->rdEnumerationToStr(f.optional, f.notFirst);
            const std::int32_t value = f.enumOps->toValue(text.c_str());
            if (value < 0 && !text.isEmpty())
                filer->valueProblem(("unknown enumeration item ." + text.str() + ".").c_str(),
                                    true);
            f.enumOps->store(base + f.offset, value);
            break;
        }
        case kSelect:
            filer->rdSelect(member<KvDAI::Select>(base, f), f.optional, f.notFirst);
            break;
        case kAggregate:
            f.aggrOps->read(filer, member<KvDAI::Aggr>(base, f), f.optional, f.notFirst);
            break;
        case kDerived:
            filer->rdDerive(f.notFirst);
            break;
        }
    }
    return eOk;
}

KvResult writeFields(KvDAI::ApplicationInstance* self, char* base, const ClassRow& row,
                     KvDAI::KvSpfFilerBase* filer) {
    if (t_trace)
        t_trace->push_back(row.outLocation);
    self->assertReadEnabled(row.outLocation);
    if (row.ancestor)
        writeFields(self, base, *row.ancestor, filer);
    for (std::int32_t i = 0; i < row.count; ++i) {
        const Field& f = row.fields[i];
        switch (f.kind) {
        case kString:
            filer->wrKvAnsiString(member<KvAnsiString>(base, f), f.optional, f.notFirst);
            break;
        case kBinary:
            filer->wrBinary(member<KvAnsiString>(base, f), f.optional, f.notFirst);
            break;
        case kReal:
            filer->wrDouble(member<double>(base, f), f.optional, f.notFirst);
            break;
        case kInteger:
            filer->wrInteger(member<KvDAI::Integer>(base, f), f.optional, f.notFirst);
            break;
        case kBoolean:
            filer->wrBoolean(member<KvDAI::Boolean>(base, f), f.optional, f.notFirst);
            break;
        case kLogical:
            filer->wrLogical(member<KvDAI::Logical>(base, f), f.optional, f.notFirst);
            break;
        case kGlobalId:
            filer->wrLimitedString(static_cast<char*>(member<KvIfcGUID>(base, f)), 22, false,
                                   false);
            break;
        case kReference:
            filer->wrReference(member<KvDAIObjectId>(base, f), f.notFirst);
            break;
        case kEnumeration:
            filer->wrEnumerationStr(f.enumOps->toText(base + f.offset), f.optional, f.notFirst);
            break;
        case kSelect:
            filer->wrSelect(member<KvDAI::Select>(base, f), f.optional, f.notFirst);
            break;
        case kAggregate:
            f.aggrOps->write(filer, member<KvDAI::Aggr>(base, f), f.optional, f.notFirst);
            break;
        case kDerived:
            filer->wrDerive(f.notFirst);
            break;
        }
    }
    return eOk;
}

} // namespace KvIfc4x2::spf
