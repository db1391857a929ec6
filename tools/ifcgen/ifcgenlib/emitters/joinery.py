"""Family joinery-model: the class declarations and tables of the schema module Joinery.

Writes the three public headers (enumeration, select and entity classes of namespace KvIfc4x2),
the per-class one-line definitions that call the hand-written templates and functions of
ifc4x2/model and ifc4x2/runtime, and the module tables they walk (class rows in registration
order, the unregistration order, the factory names by length, the select leaf tables).

Entity definitions are split into ENTITY_PARTS translation units by ranges of the registration
order balanced by member count, so the module compiles in parallel; every unit includes the same
light headers and instantiates only the small holder template of its own classes.
"""

import os

from ..accessors import declarations as accessor_declarations
from ..facts import ATTRIBUTE_TABLE, ENTITY_TYPE_TABLE, HOST_BASE_TABLE, SELECT_LEAF_AGGREGATE_TABLE
from .templates import banner, c_string, header_file, split_ranges

FAMILY = "joinery-model"
ENTITY_PARTS = 8
ENUM_HEADER = "KvIfc4x2/KvIfc4x2Enums.h"
SELECT_HEADER = "KvIfc4x2/KvIfc4x2Selects.h"
ENTITY_HEADER = "KvIfc4x2/KvIfc4x2Entities.h"
ENUM_SOURCE = "KvIfc4x2Enums.cpp"
SELECT_SOURCE = "KvIfc4x2Selects.cpp"
TABLE_SOURCE = "KvIfc4x2ClassTable.cpp"
# The value types of the enumerations (family joinery-valuetypes), which fromRxValue recognises.
VALUE_TYPE_HEADER = "KvIfc4x2/KvIfc4x2ValueTypes.h"


def entity_source(i):
    return f"KvIfc4x2Entities{i}.cpp"


OUTPUTS = (ENUM_HEADER, SELECT_HEADER, ENTITY_HEADER, ENUM_SOURCE, SELECT_SOURCE, TABLE_SOURCE) + tuple(
    entity_source(i) for i in range(ENTITY_PARTS))

# Constructor initialiser of a member kind; None: default construction gives the unset value.
_INIT = {"string": "kUnsetText", "binary": "kUnsetText",
         "real": "kUnsetReal", "number": "kUnsetReal", "boolean": "2", "logical": "3"}
_AGGR_ELEMENT_CODE = {"int": 1, "double": 2, "KvDAIObjectId": 3}


def source_inputs(schema):
    """The model and fact-table file names the family is generated from (the banner's inputs)."""
    return [os.path.basename(schema.model_path), ENTITY_TYPE_TABLE, ATTRIBUTE_TABLE,
            SELECT_LEAF_AGGREGATE_TABLE, HOST_BASE_TABLE]


# -- enumerations --------------------------------------------------------------------------------
def _enum_header(schema):
    out = ["class KvRxValue;\n\nnamespace KvIfc4x2 {\n\n"]
    for en in sorted(schema.enumerations, key=lambda e: e.name):
        n = en.name
        items = "".join(f"    k{n}_{item} = {i},\n" for i, item in enumerate(en.items))
        out.append(f"""enum {n}_ : std::int32_t {{
{items}}};
constexpr std::int32_t kvEnumUpperBound({n}_) noexcept {{
    return {en.count};
}}
class JOINERY_EXPORT {n} : public KvDAI::KvEnum<{n}_> {{
public:
    {n}() = default;
    {n}({n}_ value);
    {n}& operator=({n}_ value);
    KvAnsiString toString() const;
    static const char* toString({n}_ value);
    static {n}_ toValue(const char* text);
    static bool fromRxValue(const KvRxValue& value, {n}& target);

private:
    static void initConverterLogic();
}};

""")
    out.append("} // namespace KvIfc4x2\n")
    return "".join(out)


def _enum_source(schema):
    out = [banner(FAMILY, source_inputs(schema)),
           f"#include <{ENUM_HEADER}>\n#include <{VALUE_TYPE_HEADER}>\n\n#include \"KvIfc4x2EnumSupport.h\"\n\nnamespace KvIfc4x2 {{\n\n",
           "namespace {\n"]
    enums = sorted(schema.enumerations, key=lambda e: e.name)
    for en in enums:
        texts = ", ".join(c_string(t) for t in en.items)
        out.append(f"const char* const kTexts{en.name}[] = {{{texts}, \"\"}};\n")
    out.append("} // namespace\n\n")
    out.append("// Item counts, fixed in the module's data.\n")
    for en in enums:
        out.append(f"extern const std::int32_t kCount{en.name} = {en.count};\n")
    out.append("\n")
    for en in enums:
        n, t, c = en.name, f"kTexts{en.name}", f"kCount{en.name}"
        out.append(f"""void {n}::initConverterLogic() {{ initConverterStrings({t}); }}
{n}::{n}({n}_ value) : KvEnum({n}_(enumClamp(value, {c}))) {{ if (!IsConverterStringsValid()) initConverterLogic(); }}
{n}& {n}::operator=({n}_ value) {{ m_value = enumClamp(value, {c}); return *this; }}
KvAnsiString {n}::toString() const {{ return enumText(m_enumTextValues, {t}, {c}, m_value); }}
const char* {n}::toString({n}_ value) {{ return enumTextPointer(m_enumTextValues, {t}, {c}, value); }}
{n}_ {n}::toValue(const char* text) {{ return {n}_(enumValueOf(m_enumTextValues, {t}, {c}, text)); }}
bool {n}::fromRxValue(const KvRxValue& value, {n}& target) {{ return enumFromRxValue(value, m_enumTextValues, {t}, {c}, &KvRxValueType::Desc<{n}>::value, target.m_value); }}

""")
    out.append("} // namespace KvIfc4x2\n")
    return "".join(out)


# -- selects -------------------------------------------------------------------------------------
def _leaf_constant(schema, leaf):
    kind = schema.leaf_kind(leaf).kind
    return ("sHandle" if kind == "entity" else "s") + leaf


def _select_header(schema):
    entity_leaves = sorted({leaf for s in schema.selects for leaf in s.leaves
                            if schema.leaf_kind(leaf).kind == "entity"})
    out = ["namespace KvDAI {\nclass KvSpfFilerBase;\nclass NamedType;\n} // namespace KvDAI\n\n",
           "namespace KvIfc4x2 {\n\n"]
    out.extend(f"class {e};\n" for e in entity_leaves)
    out.append("struct SelectAccess;\n\n")
    for s in sorted(schema.selects, key=lambda x: x.name):
        n, N = s.name, s.count
        all_entities = s.entity_leaves == N
        consts = "".join(f"    static const KvAnsiString {_leaf_constant(schema, leaf)};\n" for leaf in s.leaves)
        enumerators = "".join(f"        k{leaf} = {i},\n" for i, leaf in enumerate(s.leaves))
        typed = []
        for leaf in s.leaves:
            typed.append(f"    bool is{leaf}();\n")
            arg = schema.select_leaf_argument(leaf)
            arg = arg.replace("KvIfc4x2::", "")
            typed.append(f"    void set{leaf}({arg} value);\n")
        move = ""
        if all_entities:
            move = f"    {n}({n}&& other);\n    {n}& operator=({n}&& other);\n"
        fields = ""
        if schema.select_has_typed_fields(s):
            fields = ("    KvResult readTypedField(const KvAnsiString& name, KvDAI::KvSpfFilerBase* filer) override;\n"
                      "    KvResult writeTypedField(KvDAI::KvSpfFilerBase* filer) const override;\n")
        set_type = ""
        if not all_entities:
            set_type = f"    KvResult setUnderlyingType(e{n} index);\n"
        out.append(f"""class JOINERY_EXPORT {n} : public KvDAI::Select {{
public:
    enum e{n} : std::int32_t {{
{enumerators}        kUnset{n} = {N},
        kPending{n} = {N + 1},
    }};
{consts}    static const KvDAI::NamedType* sType;

    {n}();
    {n}(const {n}& other);
    {n}& operator=(const {n}& other);
{move}    ~{n}() override;

    std::int32_t _d() const override;
    void _d(e{n} value);
    bool underlyingTypeName(KvAnsiString name) override;
    const KvAnsiString& underlyingTypeName() const override;
    const KvDAI::NamedType* type() const override;
{fields}    virtual e{n} underlyingTypeByName(const KvAnsiString& name);
{''.join(typed)}    static const char* daiTypeName() {{ return "class KvIfc4x2::{n}"; }}

protected:
    bool setHandleD(const KvDAIObjectId& id) override;
    void setHandleOnLoad(const KvDAIObjectId& id) override;
    void refreshSelectHandle() override;
    void unset() override;
{set_type}
private:
    friend struct SelectAccess;
    e{n} m_d;
}};

""")
    out.append("} // namespace KvIfc4x2\n")
    return "".join(out)


def name_word(name):
    """The nameWord of KvIfc4x2ClassTable.h: the last eight bytes of the name (all of a shorter
    one) as a big-endian number."""
    return int.from_bytes(name.encode()[-8:], "big")


def _select_names(s):
    """The alternatives of a select by the length of their names (in numbering order within a
    length), each with the nameWord of its name, and where each length starts among them."""
    n = s.name
    order = sorted(range(len(s.leaves)), key=lambda k: (len(s.leaves[k]), k))
    names = "".join(f"    {{nameWord({c_string(s.leaves[k].lower())}), {k}}},\n" for k in order)
    longest = max(len(leaf) for leaf in s.leaves)
    starts = [sum(1 for leaf in s.leaves if len(leaf) < length) for length in range(longest + 2)]
    return (f"const SelectName kNames{n}[] = {{\n{names}}};\n"
            f"const std::int16_t kNameStarts{n}[] = {{{', '.join(str(x) for x in starts)}}};\n")


def _select_source(schema):
    out = [banner(FAMILY, source_inputs(schema)),
           f"#include <{SELECT_HEADER}>\n#include <{ENTITY_HEADER}>\n\n",
           "#include \"KvIfc4x2SelectSupport.h\"\n\nnamespace KvIfc4x2 {\n\n"]
    selects = sorted(schema.selects, key=lambda x: x.name)
    for s in selects:
        n = s.name
        for leaf in s.leaves:
            c = _leaf_constant(schema, leaf)
            out.append(f"const KvAnsiString {n}::{c}({c_string(leaf.lower())});\n")
        out.append(f"const KvDAI::NamedType* {n}::sType = nullptr;\n")
    out.append("\nnamespace {\n\n")
    for s in selects:
        n = s.name
        rows = []
        for leaf in s.leaves:
            r = schema.leaf_kind(leaf)
            vk = schema.select_leaf_value_kind(leaf)
            etype = schema.entity[leaf].type_id if r.kind == "entity" else 0
            nil, elem = "nullptr", 0
            if r.kind == "aggregate":
                aggr, element = schema.facts.select_leaf_aggregates[leaf]
                nil = f"&{aggr}::defaultInstance"
                elem = _AGGR_ELEMENT_CODE[element]
            enum_fns = "nullptr, nullptr, 0"
            if r.kind == "enumeration":
                enum_fns = (f"[](const char* t) {{ return std::int32_t({leaf}::toValue(t)); }}, "
                            f"[](std::int32_t v) {{ return {leaf}::toString({leaf}_(v)); }}, "
                            f"{schema.enumeration[leaf].count}")
            rows.append(f"    {{&{n}::{_leaf_constant(schema, leaf)}, {vk}, {etype}, {nil}, {elem}, {enum_fns}}},\n")
        out.append(f"const SelectLeaf kLeaves{n}[] = {{\n{''.join(rows)}}};\n")
        out.append(_select_names(s))
        out.append(f"const SelectInfo kInfo{n} = {{{s.count}, {s.entity_leaves}, kLeaves{n}, kNames{n}, "
                   f"kNameStarts{n}, {max(len(leaf) for leaf in s.leaves)}}};\n\n")
    out.append("} // namespace\n\n")
    for s in selects:
        n, info, N = s.name, f"kInfo{s.name}", s.count
        all_entities = s.entity_leaves == N
        out.append(f"""{n}::{n}() : m_d(e{n}({N})) {{}}
{n}::{n}(const {n}& other) : KvDAI::Select(other), m_d(other.m_d) {{}}
{n}& {n}::operator=(const {n}& other) {{ KvDAI::Select::operator=(other); m_d = other.m_d; return *this; }}
""")
        if all_entities:
            out.append(f"""{n}::{n}({n}&& other) : KvDAI::Select(other), m_d(other.m_d) {{}}
{n}& {n}::operator=({n}&& other) {{ KvDAI::Select::operator=(other); m_d = other.m_d; return *this; }}
""")
        out.append(f"""{n}::~{n}() = default;
std::int32_t {n}::_d() const {{ return m_d; }}
void {n}::_d(e{n} value) {{ m_d = value; }}
bool {n}::underlyingTypeName(KvAnsiString name) {{ return SelectAccess::setName(*this, {info}, name); }}
const KvAnsiString& {n}::underlyingTypeName() const {{ return SelectAccess::getName(*this, {info}); }}
const KvDAI::NamedType* {n}::type() const {{ return sType; }}
{n}::e{n} {n}::underlyingTypeByName(const KvAnsiString& name) {{ return e{n}(SelectAccess::byName({info}, name)); }}
bool {n}::setHandleD(const KvDAIObjectId& id) {{ return SelectAccess::setHandleD(*this, {info}, id); }}
void {n}::setHandleOnLoad(const KvDAIObjectId& id) {{ SelectAccess::setHandleOnLoad(*this, {info}, id); }}
void {n}::refreshSelectHandle() {{ SelectAccess::refreshSelectHandle(*this, {info}); }}
void {n}::unset() {{ m_d = e{n}({N}); }}
""")
        if not all_entities:
            out.append(f"KvResult {n}::setUnderlyingType(e{n} index) {{ return SelectAccess::setUnderlyingType(*this, {info}, index); }}\n")
        if schema.select_has_typed_fields(s):
            out.append(f"KvResult {n}::readTypedField(const KvAnsiString& name, KvDAI::KvSpfFilerBase* filer) {{ return SelectAccess::readTypedField(*this, {info}, name, filer); }}\n")
            out.append(f"KvResult {n}::writeTypedField(KvDAI::KvSpfFilerBase* filer) const {{ return SelectAccess::writeTypedField(*this, {info}, filer); }}\n")
        for k, leaf in enumerate(s.leaves):
            r = schema.leaf_kind(leaf)
            arg = schema.select_leaf_argument(leaf).replace("KvIfc4x2::", "")
            out.append(f"bool {n}::is{leaf}() {{ return m_d == {k}; }}\n")
            if r.kind == "entity":
                body = "SelectAccess::setEntity(*this, value);"
            elif r.kind == "aggregate":
                body = f"SelectAccess::setArray(*this, {info}, {k}, value);"
            elif r.kind == "enumeration":
                body = f"SelectAccess::setEnum(*this, {k}, value.value(), {schema.enumeration[leaf].count});"
            else:
                body = f"SelectAccess::setSimple(*this, {k}, {schema.select_leaf_value_kind(leaf)}, value);"
            out.append(f"void {n}::set{leaf}({arg} value) {{ {body} }}\n")
        out.append("\n")
    out.append("} // namespace KvIfc4x2\n")
    return "".join(out)


# -- entities ------------------------------------------------------------------------------------
def reference_attributes(e):
    """Explicit single-entity attributes of `e` that get a reference accessor."""
    return [a for a in e.explicit if a.kind == "entity" and a.resolved.target != e.name]


def select_aggregate_attributes(e):
    """Explicit one-level LIST or SET of a select: the attributes with select-aggregate accessors."""
    return [a for a in e.explicit if a.kind == "aggregate" and a.resolved.aggregate in ("LIST", "SET")
            and a.resolved.element.kind == "select"]


def _select_aggregate_type(a):
    kind = "Set" if a.resolved.aggregate == "SET" else "List"
    return f"KvDAI::{kind}<{a.resolved.element.target}>"


def _entity_header(schema):
    out = ["namespace KvDAI {\nclass Entity;\nclass KvSpfFilerBase;\nclass Model;\n} // namespace KvDAI\n\n",
           "namespace KvIfc4x2 {\n\n"]
    out.extend(f"class {e.name};\n" for e in schema.registration_order)
    out.append("\n")
    from . import joinery_inverse, joinery_latebound  # they import this module

    for e in schema.registration_order:
        n = e.name
        base = e.class_parent.name if e.class_parent else "KvIfc::KvIfcEntity"
        create = ""
        if e.instantiable:
            create = (f"    static KvSmartPtr<{n}> createObject();\n"
                      f"    static KvSmartPtr<{n}> createObject(KvDAI::Model* model);\n")
        accessors = "".join(f"    KvSmartPtr<{a.resolved.target}> {a.name}() const;\n"
                            for a in reference_attributes(e))
        for a in select_aggregate_attributes(e):
            t = _select_aggregate_type(a)
            accessors += f"    {t}& {a.name}();\n    const {t}& {a.name}() const;\n"
        accessors += accessor_declarations(schema, e)
        if e.has_own_access or e.redeclaring:
            # Field transfer (family joinery-spf).
            accessors += ("    KvResult inFields(KvDAI::KvSpfFilerBase* filer) override;\n"
                          "    KvResult outFields(KvDAI::KvSpfFilerBase* filer) override;\n")
        accessors += joinery_latebound.declarations(e)
        accessors += joinery_inverse.declarations(schema, e)
        if e.explicit or e.inverse:
            # Runtime properties of the own attributes (family joinery-properties).
            accessors += "    static void makeMembers(KvRxMemberCollectionBuilder& builder, void* data);\n"
        members = "".join(f"    {a.member_type.replace('KvIfc4x2::', '')} m_{a.name};\n" for a in e.explicit)
        out.append(f"""class JOINERY_EXPORT {n} : public {base} {{
public:
    using KvIfc::KvIfcEntity::isKindOf;

    {n}();
    ~{n}() override;

    static KvRxClass* desc();
    KvRxClass* isA() const override;
    KvRxObject* queryX(const KvRxClass* pClass) const override;
    static void rxInit();
    static void rxInit(ClassRegistrationCallback callback);
    static void rxUninit();
    static KvRxObjectPtr pseudoConstructor();
    static KvSmartPtr<{n}> cast(const KvRxObject* pObject);
{create}
    KvDAI::Entity* getInstanceType() const override;
    bool isKindOf(KvIfc::KvIfcEntityType entityType) const override;
    KvIfc::KvIfcEntityType type() const override;
{accessors}
    static KvRxClass* g_pDesc;
    static KvDAI::Entity* g_pExpEntityDef;

{members}}};

""")
    out.append("} // namespace KvIfc4x2\n")
    return "".join(out)


def _entity_ranges(schema):
    return split_ranges(schema.registration_order, ENTITY_PARTS, weight=lambda e: len(e.explicit) + 4)


def _entity_source(schema, entities):
    out = [banner(FAMILY, source_inputs(schema)), f"#include <{ENTITY_HEADER}>\n\n",
           "#include \"KvIfc4x2EntitySupport.h\"\n\nnamespace KvIfc4x2 {\n\n"]
    for e in entities:
        n = e.name
        base = e.class_parent.name if e.class_parent else "KvIfc::KvIfcEntity"
        parent_desc = f"&{e.class_parent.name}::desc" if e.class_parent else "&KvIfc::KvIfcEntity::desc"
        inits = [f"m_{a.name}({_INIT[a.kind]})" for a in e.explicit if a.kind in _INIT]
        init = (" : " + ", ".join(inits)) if inits else ""
        out.append(f"""KvRxClass* {n}::g_pDesc = nullptr;
KvDAI::Entity* {n}::g_pExpEntityDef = nullptr;
{n}::{n}(){init} {{}}
{n}::~{n}() = default;
KvRxClass* {n}::desc() {{ return g_pDesc; }}
KvRxClass* {n}::isA() const {{ return g_pDesc; }}
KvRxObject* {n}::queryX(const KvRxClass* pClass) const {{ KvRxObject* answer; return queryOwnClass(this, g_pDesc, pClass, answer) ? answer : {base}::queryX(pClass); }}
void {n}::rxInit() {{ registerEntityClass(g_pDesc, u"KvIfc4x2::{n}", {parent_desc}, &pseudoConstructor, nullptr); }}
void {n}::rxInit(ClassRegistrationCallback callback) {{ registerEntityClass(g_pDesc, u"KvIfc4x2::{n}", {parent_desc}, &pseudoConstructor, callback); }}
void {n}::rxUninit() {{ unregisterEntityClass(g_pDesc, g_pExpEntityDef); }}
KvRxObjectPtr {n}::pseudoConstructor() {{ return constructEntity<{n}>(); }}
KvSmartPtr<{n}> {n}::cast(const KvRxObject* pObject) {{ return KvSmartPtr<{n}>(static_cast<{n}*>(castToClass(pObject, g_pDesc)), kKvRxObjAttach); }}
KvDAI::Entity* {n}::getInstanceType() const {{ return g_pExpEntityDef; }}
KvIfc::KvIfcEntityType {n}::type() const {{ return KvIfc::KvIfcEntityType({e.type_id}); }}
""")
        if e.instantiable:
            out.append(f"KvSmartPtr<{n}> {n}::createObject() {{ return KvSmartPtr<{n}>(static_cast<{n}*>(createThroughClass(g_pDesc)), kKvRxObjAttach); }}\n")
            out.append(f"KvSmartPtr<{n}> {n}::createObject(KvDAI::Model* model) {{ return KvSmartPtr<{n}>(static_cast<{n}*>(createInModel(g_pDesc, g_pExpEntityDef, model)), kKvRxObjAttach); }}\n")
        for a in reference_attributes(e):
            t = schema.entity[a.resolved.target]
            loc = c_string(f"KvIfc4x2::{n}::{a.name}")
            out.append(f"KvSmartPtr<{t.name}> {n}::{a.name}() const {{ return KvSmartPtr<{t.name}>(referenceAs<{t.name}>(openReference(this, m_{a.name}, {t.name}::g_pDesc, {t.type_id}, {loc})), kKvRxObjAttach); }}\n")
        for a in select_aggregate_attributes(e):
            typ = _select_aggregate_type(a)
            loc = c_string(f"KvIfc4x2::{n}::{a.name}")
            out.append(f"{typ}& {n}::{a.name}() {{ assertWriteEnabled({loc}); return m_{a.name}; }}\n")
            out.append(f"const {typ}& {n}::{a.name}() const {{ assertReadEnabled({loc}); return m_{a.name}; }}\n")
        out.append("\n")
    out.append("} // namespace KvIfc4x2\n")
    return "".join(out)


# -- tables --------------------------------------------------------------------------------------
def _table_source(schema):
    out = [banner(FAMILY, source_inputs(schema)), f"#include <{ENTITY_HEADER}>\n\n",
           "#include \"KvIfc4x2ClassTable.h\"\n\nnamespace KvIfc4x2 {\n\n"]
    order = schema.registration_order
    table = schema.factory_table()
    # The table sizes are written by hand in KvIfc4x2ClassTable.h; a shorter table would be
    # filled with null rows, so a model with other counts must not compile.
    for constant, value in (("kEntityClassCount", len(order)), ("kSelectCount", len(schema.selects)),
                            ("kFactoryMaxLength", max(table))):
        out.append(f"static_assert({constant} == {value}, \"{constant} is not the model's {value}\");\n")
    out.append("\n")
    rows = "".join(f"    {{{c_string(e.name)}, &{e.name}::rxInit, &{e.name}::rxUninit, &{e.name}::g_pDesc, "
                   f"&{e.name}::g_pExpEntityDef}},\n" for e in order)
    out.append(f"const EntityClassRow kEntityClasses[kEntityClassCount] = {{\n{rows}}};\n\n")
    unreg = ", ".join(str(e.position - 1) for e in schema.unregistration_order)
    out.append(f"const std::int16_t kUnregistrationOrder[kEntityClassCount] = {{{unreg}}};\n\n")
    for length, listed in table.items():
        # By nameWord (then name) within a length: the factory's lookup searches the words.
        names = sorted(listed, key=lambda k: (name_word(k), k))
        entries = "".join(f"    {{{c_string(k)}, &{schema.entity_by_key(k).name}::g_pDesc, "
                          f"&{schema.entity_by_key(k).name}::pseudoConstructor, "
                          f"{schema.entity_by_key(k).position - 1}}},\n" for k in names)
        out.append(f"static const FactoryEntry kFactory{length}[] = {{\n{entries}}};\n")
        words = "".join(f"    nameWord({c_string(k)}),\n" for k in names)
        out.append(f"static const std::uint64_t kFactoryWords{length}[] = {{\n{words}}};\n")
    groups = []
    for length in range(max(table) + 1):
        if length in table:
            groups.append(f"    {{kFactory{length}, kFactoryWords{length}, {len(table[length])}}},\n")
        else:
            groups.append("    {nullptr, nullptr, 0},\n")
    out.append(f"\nconst FactoryGroup kFactoryByLength[kFactoryMaxLength + 1] = {{\n{''.join(groups)}}};\n\n")
    selects = sorted(schema.selects, key=lambda x: x.name)
    types = "".join(f"    &{s.name}::sType,\n" for s in selects)
    out.append(f"const KvDAI::NamedType** const kSelectTypeSlots[kSelectCount] = {{\n{types}}};\n\n")
    out.append("} // namespace KvIfc4x2\n")
    return "".join(out)


def emit(schema):
    inputs = source_inputs(schema)
    files = {
        ENUM_HEADER: header_file(FAMILY, inputs, _enum_header(schema),
                                 includes=("<BK_Root/KvAnsiString.h>", "<Joinery/JoineryExport.h>",
                                           "<sdai/KvEnum.h>", "", "<cstdint>")),
        SELECT_HEADER: header_file(FAMILY, inputs, _select_header(schema),
                                   includes=("<BK_Root/KvAnsiString.h>", "<BK_Root/KvArray.h>",
                                             "<BK_Root/KvResult.h>", f"<{ENUM_HEADER}>",
                                             "<Joinery/JoineryExport.h>", "<sdai/Boolean.h>",
                                             "<sdai/KvDAIObjectId.h>", "<sdai/Select.h>", "",
                                             "<cstdint>")),
        ENTITY_HEADER: header_file(FAMILY, inputs, _entity_header(schema),
                                   includes=("<BK_Root/KvAnsiString.h>", "<BK_Root/KvRxClass.h>",
                                             "<BK_Root/KvSmartPtr.h>", f"<{ENUM_HEADER}>",
                                             f"<{SELECT_HEADER}>", "<Joinery/JoineryExport.h>",
                                             "<Trestle/KvIfcEntity.h>", "<Trestle/KvIfcGUID.h>",
                                             "<sdai/Aggr.h>", "<sdai/Boolean.h>",
                                             "<sdai/Integer.h>", "<sdai/KvDAIObjectId.h>")),
        ENUM_SOURCE: _enum_source(schema),
        SELECT_SOURCE: _select_source(schema),
        TABLE_SOURCE: _table_source(schema),
    }
    for i, entities in enumerate(_entity_ranges(schema)):
        files[entity_source(i)] = _entity_source(schema, entities)
    return files
