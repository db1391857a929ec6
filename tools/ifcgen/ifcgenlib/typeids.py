"""`ifcgen assign-ids`: re-chooses the `assigned` rows of the entity type id table.

The `fixed` rows are the anchors. Between two anchors, in the byte order of the lower-case names,
each `assigned` entity takes the value after the one before it; the mode refuses a table whose
names between two anchors do not fit the gap, and one whose anchors do not rise. Builds only read
the table; this mode is run by hand after an anchor changes and its result is committed.
"""

import os

from .errors import GenError
from .facts import ENTITY_TYPE_TABLE
from .schema import ci_key
from .writer import write_if_changed


def assigned_ids(names, fixed):
    """{name: id} for `names` (any order) with the anchors `fixed` ({name: id}) kept."""
    order = sorted(names, key=ci_key)
    out = {}
    prev_name, prev = None, 0
    for i, name in enumerate(order):
        if name in fixed:
            value = fixed[name]
            if value <= prev:
                raise GenError(f"anchor {name} {value} does not rise above {prev_name} {prev}")
        else:
            value = prev + 1
            nxt = next(((n, fixed[n]) for n in order[i + 1:] if n in fixed), None)
            if nxt is not None and value >= nxt[1]:
                raise GenError(f"{name} would take {value}, which the next anchor {nxt[0]} {nxt[1]} "
                               "leaves no room for")
        out[name] = value
        prev_name, prev = name, value
    return out


def table_text(header, ids, fixed):
    rows = "".join(f"{n}\t{ids[n]}\t{'fixed' if n in fixed else 'assigned'}\n"
                   for n in sorted(ids, key=ci_key))
    return header + rows


def assign_table(schema):
    """Rewrites the table beside the model; returns the rows whose id changed."""
    facts = schema.facts
    path = os.path.join(facts.folder, ENTITY_TYPE_TABLE)
    with open(path, encoding="ascii") as f:
        header = "".join(line for line in f.read().splitlines(keepends=True) if line.startswith("#"))
    fixed = {n: facts.entity_type_ids[n] for n in facts.entity_type_fixed}
    missing = sorted(set(fixed) - set(schema.entity))
    if missing:
        raise GenError(f"{path}: anchors name no entity of the model: {', '.join(missing)}")
    ids = assigned_ids([e.name for e in schema.entities], fixed)
    write_if_changed(path, table_text(header, ids, fixed))
    return sorted((n, facts.entity_type_ids.get(n), v) for n, v in ids.items()
                  if facts.entity_type_ids.get(n) != v)
