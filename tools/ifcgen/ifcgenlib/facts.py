"""The hand-kept fact tables beside the model: tab-separated rows, '#' comment lines."""

import os

from .errors import GenError

ENTITY_TYPE_TABLE = "KvIfcEntityType.txt"
ATTRIBUTE_TABLE = "KvIfcAttribute.txt"
SELECT_LEAF_AGGREGATE_TABLE = "SelectLeafAggregates.txt"
HOST_BASE_TABLE = "HostBaseClasses.txt"


def read_table(folder, name, columns):
    """Rows of a fact table, each a tuple of `columns` texts; a malformed row is a GenError."""
    path = os.path.join(folder, name)
    try:
        with open(path, encoding="ascii") as f:
            lines = f.read().split("\n")
    except OSError as e:
        raise GenError(f"{path}: cannot read the fact table: {e.strerror}") from None
    except UnicodeDecodeError as e:
        raise GenError(f"{path}: not ASCII at byte {e.start}") from None
    if not lines or not lines[0].startswith("#"):
        raise GenError(f"{path}: a fact table starts with a comment line saying what it is")
    rows = []
    for number, line in enumerate(lines, 1):
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != columns:
            raise GenError(f"{path}:{number}: expected {columns} tab-separated fields, found {len(fields)}")
        rows.append((number, tuple(fields)))
    return path, rows


def _int(path, number, text):
    try:
        return int(text)
    except ValueError:
        raise GenError(f"{path}:{number}: '{text}' is not an integer") from None


class Facts:
    """The fact tables, keyed by exact name."""

    def __init__(self, folder):
        self.folder = folder
        path, rows = read_table(folder, ENTITY_TYPE_TABLE, 3)
        self.entity_type_path = path
        self.entity_type_ids = {}
        self.entity_type_fixed = set()
        for number, (name, value, origin) in rows:
            if name in self.entity_type_ids:
                raise GenError(f"{path}:{number}: {name} is listed twice")
            if origin not in ("fixed", "assigned"):
                raise GenError(f"{path}:{number}: origin '{origin}' is neither fixed nor assigned")
            self.entity_type_ids[name] = _int(path, number, value)
            if origin == "fixed":
                self.entity_type_fixed.add(name)

        path, rows = read_table(folder, ATTRIBUTE_TABLE, 4)
        self.attribute_path = path
        self.attribute_ids = {}
        self.attribute_declared = {}
        self.attribute_fixed = set()
        for number, (name, value, declared, origin) in rows:
            if name in self.attribute_ids:
                raise GenError(f"{path}:{number}: {name} is listed twice")
            kinds = set(declared.split("+"))
            if not kinds or not kinds <= {"explicit", "inverse"}:
                raise GenError(f"{path}:{number}: '{declared}' is not explicit, inverse or explicit+inverse")
            if origin not in ("fixed", "assigned"):
                raise GenError(f"{path}:{number}: origin '{origin}' is neither fixed nor assigned")
            self.attribute_ids[name] = _int(path, number, value)
            self.attribute_declared[name] = kinds
            if origin == "fixed":
                self.attribute_fixed.add(name)

        path, rows = read_table(folder, SELECT_LEAF_AGGREGATE_TABLE, 3)
        self.select_leaf_aggregate_path = path
        self.select_leaf_aggregates = {name: (cls, elem) for _, (name, cls, elem) in rows}

        path, rows = read_table(folder, HOST_BASE_TABLE, 2)
        self.host_base_path = path
        self.host_base_classes = {name: sup for _, (name, sup) in rows}
