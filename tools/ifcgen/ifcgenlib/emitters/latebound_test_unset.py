"""The late-bound test and unset of the entity classes (`testAttr`, `unsetAttr`, each by lower-case
name and by attribute id), part of family joinery-latebound: declared by joinery-model, defined
in the joinery-latebound units beside the reads and writes, over the same per-class rows.

Every class with explicit or inverse attributes of its own (701) carries all four. Each body is
one line: a walk of ifc4x2/access/KvIfc4x2LateBoundTestUnset.h over the class's rows, then the
chain target by qualified name: the nearest ancestor class with its own operations; at a schema
root nothing (the test answers false, the unset ignores the name or id); else the host base
(KvIfc::KvIfcEntity). A class with inverse attributes only keeps the guard where its family has
one (the two by name) and otherwise is the chain line alone.

The test by name guards once, in the operation entered: its body is the guard and a call of the
class's protected testAttrChain, which walks the rows and calls the next class's testAttrChain.
Since the first operation entered throws, this answers as a guard at every class would.
"""

SUPPORT_HEADER = "KvIfc4x2LateBoundTestUnset.h"


def member_functions(a):
    """(test, unset) of an explicit attribute: the overloads on its member's C++ type."""
    t = a.member_type
    return f"&testMember<{t}>", f"&unsetMember<{t}>"


def chain_end(e):
    """Where a name or id that class `e` does not declare goes: a class name, "root" or "host"."""
    if e.access_next is not None:
        return e.access_next.name
    return e.access_end


def _next(e, operation, argument):
    end = chain_end(e)
    if end == "root":
        return None
    owner = "KvIfc::KvIfcEntity" if end == "host" else end
    return f"{owner}::{operation}({argument})"


def test_next(e, argument):
    """The test's chain call for a miss, or "false" at a root. By name the chain runs through
    the unguarded testAttrChain of the classes; the host base's end is its testAttr."""
    if argument == "name" and chain_end(e) not in ("root", "host"):
        return f"{chain_end(e)}::testAttrChain(name)"
    return _next(e, "testAttr", argument) or "false"


def unset_next(e, argument):
    """The unset's chain call for a miss, or "" at a root (ignored)."""
    return _next(e, "unsetAttr", argument) or ""


def guarded(e, family):
    """True when the operation of `family` in class `e` runs the access guard."""
    if not e.has_own_access:
        return False
    return {"test-name": True, "test-id": False, "unset-name": True, "unset-id": bool(e.explicit)}[family]


def declarations(e):
    """The four operations class `e` declares (joinery-model's header)."""
    if not e.has_own_access:
        return ""
    base = e.class_parent.name if e.class_parent else "KvIfc::KvIfcEntity"
    return (f"    using {base}::testAttr;\n    using {base}::unsetAttr;\n"
            "    bool testAttr(const char* name) const override;\n"
            "    void unsetAttr(const char* name) override;\n"
            "    bool testAttr(KvIfc::KvIfcAttribute id) const override;\n"
            "    void unsetAttr(KvIfc::KvIfcAttribute id) override;\n"
            "protected:\n"
            "    bool testAttrChain(const char* name) const;\n"
            "public:\n")


def _lambda(call):
    return f"[&] {{ {call}; }}" if call else "[] {}"


def bodies(e):
    """The one-line definitions of the four operations of class `e` (rows k<e>Rows)."""
    if not e.has_own_access:
        return []
    n, rows = e.name, f"k{e.name}Rows"
    out = [f"bool {n}::testAttr(const char* name) const {{ return guardedTest(*this, {rows}, "
           f"[&] {{ return {n}::testAttrChain(name); }}); }}\n",
           f"bool {n}::testAttrChain(const char* name) const {{ return testByName(*this, {rows}, name, "
           f"[&] {{ return {test_next(e, 'name')}; }}); }}\n",
           f"void {n}::unsetAttr(const char* name) {{ unsetByName(*this, {rows}, name, "
           f"{_lambda(unset_next(e, 'name'))}); }}\n"]
    by_id = test_next(e, "id")
    unset = unset_next(e, "id")
    if e.explicit:
        out.append(f"bool {n}::testAttr(KvIfc::KvIfcAttribute id) const {{ return testById(*this, {rows}, id, "
                   f"[&] {{ return {by_id}; }}); }}\n")
        out.append(f"void {n}::unsetAttr(KvIfc::KvIfcAttribute id) {{ unsetById(*this, {rows}, id, "
                   f"{_lambda(unset)}); }}\n")
    else:
        parameter = " id" if by_id != "false" else ""
        out.append(f"bool {n}::testAttr(KvIfc::KvIfcAttribute{parameter}) const {{ return {by_id}; }}\n")
        out.append(f"void {n}::unsetAttr(KvIfc::KvIfcAttribute{parameter}) {{{' ' + unset + '; ' if unset else ''}}}\n")
    return out
