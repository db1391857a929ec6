"""Helpers of the ifcgen tests: the generator on the import path, small schemas built from EXPRESS text."""

import os
import sys
import tempfile
import unittest

IFCGEN_DIR = os.environ.get("IFCGEN_DIR") or os.path.normpath(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "ifcgen"))
sys.path.insert(0, IFCGEN_DIR)
REPO_DIR = os.path.normpath(os.path.join(IFCGEN_DIR, "..", ".."))
SCHEMA_DIR = os.path.join(REPO_DIR, "ifc4x2", "schema")
MODEL_PATH = os.path.join(SCHEMA_DIR, "IFC4X2.model.json")

from ifcgenlib.express import parse_express  # noqa: E402
from ifcgenlib.facts import Facts  # noqa: E402
from ifcgenlib.modelio import model_document  # noqa: E402
from ifcgenlib.schema import Schema, ci_key  # noqa: E402


def write_facts(folder, doc, entity_ids=None, attribute_ids=None, leaf_aggregates=(), host_base=()):
    """Writes fact tables for `doc`; ids default to 1, 2, ... in case-insensitive order."""
    entities = sorted((e["name"] for e in doc["entities"]), key=ci_key)
    if entity_ids is None:
        entity_ids = {n: i for i, n in enumerate(entities, 1)}
    names = sorted({a["name"] for e in doc["entities"] for a in e["explicit"] + e["inverse"]}, key=ci_key)
    if attribute_ids is None:
        attribute_ids = {n: i for i, n in enumerate(names)}
    explicit = {a["name"] for e in doc["entities"] for a in e["explicit"]}
    with open(os.path.join(folder, "KvIfcEntityType.txt"), "w") as f:
        f.write("# entity type ids\n")
        for n, v in entity_ids.items():
            f.write(f"{n}\t{v}\tfixed\n")
    with open(os.path.join(folder, "KvIfcAttribute.txt"), "w") as f:
        f.write("# attribute ids\n")
        for n, v in attribute_ids.items():
            f.write(f"{n}\t{v}\t{'explicit' if n in explicit else 'inverse'}\tfixed\n")
    with open(os.path.join(folder, "SelectLeafAggregates.txt"), "w") as f:
        f.write("# select leaf aggregates\n")
        for row in leaf_aggregates:
            f.write("\t".join(row) + "\n")
    with open(os.path.join(folder, "HostBaseClasses.txt"), "w") as f:
        f.write("# host base classes\n")
        for row in host_base:
            f.write("\t".join(row) + "\n")


def schema_from_express(text, **facts):
    """Parses EXPRESS text and builds its Schema with fact tables in a temporary folder."""
    doc = model_document(parse_express(text, "test.exp"), "test.exp", text.encode("ascii"))
    with tempfile.TemporaryDirectory() as folder:
        write_facts(folder, doc, **facts)
        return Schema(doc, Facts(folder), "test.model.json")


def express(body):
    return "SCHEMA TEST;\n" + body + "\nEND_SCHEMA;\n"


def golden_fields(name):
    """The tab-separated fields of each line of the golden table `name` beside the tests, comment
    lines (starting with #) left out."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name)) as f:
        return [line.rstrip("\n").split("\t") for line in f if not line.startswith("#")]


class ModelSchemaTest(unittest.TestCase):
    """Tests of the committed schema model: its Schema loaded once per class into `schema` and,
    for a class that names an `emitter` module, the files it emits into `files`."""

    emitter = None

    @classmethod
    def setUpClass(cls):
        cls.schema = Schema.load(MODEL_PATH, SCHEMA_DIR)
        if cls.emitter is not None:
            cls.files = cls.emitter.emit(cls.schema)
