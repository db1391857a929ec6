"""Family joinery-access: the definitions of the early-bound getters and setters of Joinery.

Every body is one line: the guard of ApplicationInstance (assertReadEnabled / assertWriteEnabled)
and one store or return, or one call of the hand-written templates of ifc4x2/access
(readAggregate, assignAggregate, readNested, assignNested, readInverse), which walk the generated
location rows. The location texts are one table of string literals in KvIfc4x2AccessLocations.cpp,
indexed by the rows of ifcgenlib.accessors.

The bodies are split into ACCESS_PARTS translation units by ranges of the registration order
balanced by the number of accessors of each class.
"""

from .. import accessors as A
from .joinery import ENTITY_HEADER, source_inputs
from .templates import banner, c_string, split_ranges

FAMILY = "joinery-access"
ACCESS_PARTS = 3
LOCATION_SOURCE = "KvIfc4x2AccessLocations.cpp"
SUPPORT_HEADER = "KvIfc4x2Access.h"


def access_source(i):
    return f"KvIfc4x2Access{i}.cpp"


OUTPUTS = (LOCATION_SOURCE,) + tuple(access_source(i) for i in range(ACCESS_PARTS))


def accessor_count(e):
    """Getters and setters class `e` declares (the weight of its range)."""
    n = sum(2 + (1 if A.pointer_target(a) else 0) for a in e.explicit)
    return n + len(A.carried_inverses(e))


def access_ranges(schema):
    return split_ranges(schema.registration_order, ACCESS_PARTS, weight=accessor_count)


def _explicit_bodies(e, a, k):
    n, m = e.name, f"m_{a.name}"
    get, put = f"kAttributeLocations[{k}].getter", f"kAttributeLocations[{k}].setter"
    kind = A.access_kind(a)
    getter = A.getter_signature(a, f"{n}::")
    setter = A.setter_signature(a, f"{n}::")
    if kind == "aggregate":
        lines = [f"{getter} {{ readAggregate(*this, {get}, {m}, out); }}\n",
                 f"{setter} {{ assignAggregate(*this, {put}, {m}, values); }}\n"]
    elif kind == "nested":
        lines = [f"{getter} {{ readNested(*this, {get}, {m}, out); }}\n",
                 f"{setter} {{ assignNested(*this, {put}, {m}, values); }}\n"]
    elif kind == "guid":
        lines = [f"{getter} {{ assertReadEnabled({get}); return readGuid({m}); }}\n",
                 f"{setter} {{ assertWriteEnabled({put}); storeGuid({m}, value); }}\n"]
    elif kind == "int":
        # A 64-bit value that the 32-bit getter cannot give is an error of that call.
        lines = [f"{getter} {{ assertReadEnabled({get}); return {m}.toInt32({get}); }}\n",
                 f"{setter} {{ assertWriteEnabled({put}); {m} = value; }}\n"]
    else:
        store = "std::move(value)" if kind == "string" else "value"
        lines = [f"{getter} {{ assertReadEnabled({get}); return {m}; }}\n",
                 f"{setter} {{ assertWriteEnabled({put}); {m} = {store}; }}\n"]
    if A.pointer_target(a):
        lines.append(f"{A.pointer_setter_signature(a, f'{n}::')} "
                     f"{{ assertWriteEnabled({put}); {m} = instanceId(value, {put}); }}\n")
    return lines


def _inverse_body(carrier, inverse, j):
    signature = A.inverse_signature(inverse, f"{carrier.name}::")
    if inverse.single_valued:
        return f"{signature} {{ return readInverse(*this, kInverseRows[{j}]); }}\n"
    return f"{signature} {{ readInverse(*this, kInverseRows[{j}], out); }}\n"


def _unit(schema, entities, explicit_row, inverse_row):
    out = [banner(FAMILY, source_inputs(schema)), f"#include <{ENTITY_HEADER}>\n\n",
           f"#include \"{SUPPORT_HEADER}\"\n\n#include <utility>\n\nnamespace KvIfc4x2 {{\n\n"]
    for e in entities:
        lines = []
        for a in e.explicit:
            lines.extend(_explicit_bodies(e, a, explicit_row[id(a)]))
        for i in A.carried_inverses(e):
            lines.append(_inverse_body(e, i, inverse_row[(e.name, id(i))]))
        if lines:
            out.extend(lines)
            out.append("\n")
    out.append("} // namespace KvIfc4x2\n")
    return "".join(out)


def _locations(schema):
    out = [banner(FAMILY, source_inputs(schema)), f"#include \"{SUPPORT_HEADER}\"\n\n",
           "namespace KvIfc4x2 {\n\n", "const AttributeLocations kAttributeLocations[] = {\n"]
    for _, a in A.explicit_rows(schema):
        out.append(f"    {{{c_string(A.getter_location(a))}, {c_string(A.setter_location(a))}}},\n")
    out.append("};\n\nconst InverseRow kInverseRows[] = {\n")
    for _, carrier, i in A.inverse_rows(schema):
        out.append(f"    {{{c_string(A.inverse_location(carrier, i))}, {c_string(i.key)}}},\n")
    out.append("};\n\n} // namespace KvIfc4x2\n")
    return "".join(out)


def emit(schema):
    explicit_row = {id(a): k for k, a in A.explicit_rows(schema)}
    inverse_row = {(e.name, id(i)): j for j, e, i in A.inverse_rows(schema)}
    files = {LOCATION_SOURCE: _locations(schema)}
    for i, entities in enumerate(access_ranges(schema)):
        files[access_source(i)] = _unit(schema, entities, explicit_row, inverse_row)
    return files
