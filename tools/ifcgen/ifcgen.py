#!/usr/bin/env python3
"""ifcgen driver: `model` (EXPRESS to schema model), `check` (model against the schema's figures),
`emit` (write one family of generated C++ into a build folder), `assign-ids` (re-choose the
assigned rows of the entity type id table between its fixed anchors)."""

import argparse
import os
import sys

# The build runs the generator from the source tree: leave no bytecode caches there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from ifcgenlib.errors import GenError  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_SCHEMA_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "ifc4x2", "schema"))
DEFAULT_MODEL = os.path.join(DEFAULT_SCHEMA_DIR, "IFC4X2.model.json")


def cmd_model(args):
    from ifcgenlib.express import parse_express
    from ifcgenlib.modelio import dumps_model, model_document
    from ifcgenlib.writer import write_if_changed

    try:
        with open(args.express, "rb") as f:
            raw = f.read()
    except OSError as e:
        raise GenError(f"{args.express}: cannot read the EXPRESS schema: {e.strerror}") from None
    try:
        text = raw.decode("ascii")
    except UnicodeDecodeError as e:
        raise GenError(f"{args.express}: not ASCII at byte {e.start}") from None
    parsed = parse_express(text, os.path.basename(args.express))
    doc = model_document(parsed, os.path.basename(args.express), raw)
    write_if_changed(args.output, dumps_model(doc))
    return 0


def load_schema(args):
    from ifcgenlib.schema import Schema

    return Schema.load(args.model, args.facts or os.path.dirname(os.path.abspath(args.model)))


def cmd_check(args):
    from ifcgenlib.check import run_checks

    schema = load_schema(args)
    failures, passed = run_checks(schema, verbose=args.verbose)
    if failures:
        print(f"ifcgen check: FAILED: {failures[0]}", file=sys.stderr)
        for more in failures[1:]:
            print(f"ifcgen check: also: {more}", file=sys.stderr)
        return 1
    print(f"ifcgen check: {passed} assertions passed")
    return 0


def cmd_emit(args):
    from ifcgenlib.emitters import emit_family

    schema = load_schema(args)
    emit_family(schema, args.family, args.output_dir, args.outputs)
    return 0


def cmd_assign_ids(args):
    from ifcgenlib.typeids import assign_table

    for name, old, new in assign_table(load_schema(args)):
        print(f"{name}: {old} -> {new}")
    return 0


def cmd_list(args):
    from ifcgenlib.check import list_checks

    for line in list_checks():
        print(line)
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(prog="ifcgen", description=__doc__)
    sub = parser.add_subparsers(dest="command", required=True)

    p = sub.add_parser("model", help="parse the EXPRESS schema and write the schema model")
    p.add_argument("express", help="path of the EXPRESS long form (IFC4X2.exp)")
    p.add_argument("-o", "--output", default=DEFAULT_MODEL, help="model file to write")
    p.set_defaults(func=cmd_model)

    for name, func, helptext in (("check", cmd_check, "compare the model with the schema's figures"),
                                 ("emit", cmd_emit, "write one family of generated files"),
                                 ("assign-ids", cmd_assign_ids,
                                  "re-choose the assigned rows of the entity type id table from its fixed rows")):
        p = sub.add_parser(name, help=helptext)
        p.add_argument("--model", default=DEFAULT_MODEL, help="schema model (IFC4X2.model.json)")
        p.add_argument("--facts", default=None,
                       help="folder of the hand-kept fact tables (default: beside the model)")
        if name == "assign-ids":
            pass
        elif name == "check":
            p.add_argument("-v", "--verbose", action="store_true", help="print every assertion")
        else:
            p.add_argument("family", help="output family, e.g. host-enums")
            p.add_argument("--output-dir", required=True, help="folder to write into")
            p.add_argument("--outputs", nargs="*", default=None,
                           help="the files the build expects (checked against the family)")
        p.set_defaults(func=func)

    p = sub.add_parser("list-checks", help="print the assertions that `check` makes")
    p.set_defaults(func=cmd_list)

    args = parser.parse_args(argv)
    try:
        return args.func(args)
    except GenError as e:
        print(f"ifcgen: error: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
