"""Reading and writing the committed schema model (JSON, one declaration or attribute per line)."""

import hashlib
import json

from .errors import GenError

MODEL_FORMAT = 1
CREDIT = ("Content of the IFC4X2 EXPRESS schema (IFC 4.2, issue date 24 March 2019) by "
          "buildingSMART International Limited, 1996-2019, used with full attribution as its "
          "licence asks; the schema's content is unchanged.")

_LINE_LIMIT = 160


def _dump(value, indent, out):
    """Writes `value` as JSON: a container that fits on one line stays there, else one item per line."""
    flat = json.dumps(value, ensure_ascii=True, separators=(", ", ": "))
    if len(flat) + indent <= _LINE_LIMIT or not isinstance(value, (list, dict)) or not value:
        out.append(flat)
        return
    pad = " " * (indent + 1)
    if isinstance(value, list):
        out.append("[\n")
        for i, item in enumerate(value):
            out.append(pad)
            _dump(item, indent + 1, out)
            out.append(",\n" if i + 1 < len(value) else "\n")
        out.append(" " * indent + "]")
    else:
        out.append("{\n")
        items = list(value.items())
        for i, (key, item) in enumerate(items):
            out.append(pad + json.dumps(key) + ": ")
            _dump(item, indent + 1, out)
            out.append(",\n" if i + 1 < len(items) else "\n")
        out.append(" " * indent + "}")


def model_document(parsed, source_name, source_bytes):
    """Wraps the parsed schema into the committed document, with credit and provenance first."""
    doc = {
        "credit": CREDIT,
        "format": MODEL_FORMAT,
        "schema": parsed["schema"],
        "source": {"file": source_name, "bytes": len(source_bytes),
                   "sha256": hashlib.sha256(source_bytes).hexdigest()},
    }
    for key in ("definedTypes", "aggregationTypes", "enumerations", "selects", "entities"):
        doc[key] = parsed[key]
    return doc


def dumps_model(doc):
    out = []
    _dump(doc, 0, out)
    out.append("\n")
    return "".join(out)


def load_model(path):
    """Loads the committed model; a missing, unreadable or foreign file is a GenError naming it."""
    try:
        with open(path, encoding="ascii") as f:
            doc = json.load(f)
    except OSError as e:
        raise GenError(f"{path}: cannot read the schema model: {e.strerror}") from None
    except (ValueError, UnicodeDecodeError) as e:
        raise GenError(f"{path}: not a schema model: {e}") from None
    if not isinstance(doc, dict) or doc.get("format") != MODEL_FORMAT:
        raise GenError(f"{path}: not a schema model of format {MODEL_FORMAT}")
    for key in ("schema", "definedTypes", "aggregationTypes", "enumerations", "selects", "entities"):
        if key not in doc:
            raise GenError(f"{path}: the schema model lacks '{key}'")
    return doc


def _need(cond, path, where, what):
    if not cond:
        raise GenError(f"{path}: {where}: {what}")


def _is_name(value):
    return isinstance(value, str) and value.replace("_", "a").isalnum()


def _check_type(t, path, where):
    """A type expression: a name, or an aggregate object with kind, bounds and element."""
    if isinstance(t, str):
        _need(_is_name(t), path, where, f"type '{t}' is not a name")
        return
    _need(isinstance(t, dict), path, where, f"type construct {t!r} is not understood")
    known = {"aggregate", "lower", "upper", "of", "uniqueElements", "optionalElements"}
    _need(set(t) <= known and {"aggregate", "lower", "upper", "of"} <= set(t), path, where,
          f"aggregate construct {sorted(t)} is not understood")
    _need(t["aggregate"] in ("ARRAY", "BAG", "LIST", "SET"), path, where,
          f"aggregate kind {t['aggregate']!r} is not understood")
    _need(isinstance(t["lower"], int) and not isinstance(t["lower"], bool) and t["lower"] >= 0, path,
          where, f"lower bound {t['lower']!r} is not understood")
    upper = t["upper"]
    _need((isinstance(upper, int) and not isinstance(upper, bool) and upper >= max(t["lower"], 1))
          or upper == "?" or (isinstance(upper, str) and _is_name(upper) and not upper.isdigit()),
          path, where, f"upper bound {upper!r} is not understood")
    _check_type(t["of"], path, where)


def validate_model(doc, path):
    """Checks the shape of every declaration, so that a damaged model stops with a message naming
    the declaration instead of failing somewhere in an emitter."""
    def records(key, fields):
        _need(isinstance(doc[key], list), path, key, "is not a list")
        for i, r in enumerate(doc[key]):
            where = f"{key}[{i}]"
            _need(isinstance(r, dict) and _is_name(r.get("name")), path, where, "has no valid name")
            where = f"{key} {r['name']}"
            for field in fields:
                _need(field in r, path, where, f"lacks '{field}'")
            yield where, r

    for where, r in records("definedTypes", ("underlying",)):
        _check_type(r["underlying"], path, where)
        if "width" in r:
            _need(isinstance(r["width"], int) and isinstance(r.get("fixed"), bool), path, where,
                  "width and fixed are not understood")
    for where, r in records("aggregationTypes", ("underlying",)):
        _need(isinstance(r["underlying"], dict), path, where, "underlying type is no aggregate")
        _check_type(r["underlying"], path, where)
    for where, r in records("enumerations", ("items",)):
        _need(isinstance(r["items"], list) and r["items"] and all(_is_name(x) for x in r["items"]),
              path, where, "items are not a list of names")
    for where, r in records("selects", ("members",)):
        _need(isinstance(r["members"], list) and r["members"] and all(_is_name(x) for x in r["members"]),
              path, where, "members are not a list of names")
    for where, e in records("entities", ("abstract", "supertype", "explicit", "derived", "inverse")):
        _need(isinstance(e["abstract"], bool), path, where, "abstract is not true or false")
        _need(e["supertype"] is None or _is_name(e["supertype"]), path, where, "supertype is not a name")
        for group, fields in (("explicit", ("name", "optional", "type")), ("derived", ("name", "redeclares", "type")),
                              ("inverse", ("name", "aggregate", "lower", "upper", "entity", "for"))):
            _need(isinstance(e[group], list), path, where, f"{group} is not a list")
            for a in e[group]:
                _need(isinstance(a, dict) and all(f in a for f in fields) and _is_name(a["name"]), path, where,
                      f"a {group} attribute lacks one of {', '.join(fields)}")
                aw = f"{where}.{a['name']}"
                if group != "inverse":
                    _check_type(a["type"], path, aw)
                else:
                    _need(_is_name(a["entity"]) and _is_name(a["for"]), path, aw, "entity and FOR are not names")
                    _need(a["aggregate"] in (None, "SET", "BAG"), path, aw,
                          f"aggregate {a['aggregate']!r} is not understood")
                    if a["aggregate"] is not None:
                        _need(isinstance(a["lower"], int) and (isinstance(a["upper"], int) or a["upper"] == "?"),
                              path, aw, "bounds are not understood")
                if group == "explicit":
                    _need(isinstance(a["optional"], bool), path, aw, "optional is not true or false")
                if group == "derived":
                    _need(a["redeclares"] is None or _is_name(a["redeclares"]), path, aw, "redeclares is not a name")
