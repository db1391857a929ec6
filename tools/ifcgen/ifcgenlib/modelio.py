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
