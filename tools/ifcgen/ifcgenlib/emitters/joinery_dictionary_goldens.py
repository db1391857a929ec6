"""Family joinery-dictionary-goldens: figures of IFC4X2 for the dictionary tests, written from the
hand-kept goldens (goldens.py), not from the model, so the tests compare the filled dictionary
with figures the generator did not derive."""

from .. import goldens as G
from .templates import c_string, doc_comment, header_file

FAMILY = "joinery-dictionary-goldens"
HEADER = "KvIfc4x2DictionaryGoldens.h"
OUTPUTS = (HEADER,)
_AGGREGATION_NAMES_NOTE = ("The 253 aggregation types in their order of definition: 5 named, then 248 anonymous "
                           "in first-use order.")


def emit(schema):
    names = "".join(f"    {c_string(n)},\n" for n in G.AGGREGATION_TYPE_NAMES)
    positions = "".join(f"    {{{c_string(n)}, {p}}},\n" for n, p in sorted(G.REGISTRATION_POSITIONS.items()))
    body = f"""namespace KvIfc4x2::DictionaryGoldens {{

{doc_comment(_AGGREGATION_NAMES_NOTE)}inline constexpr const char* kAggregationTypeNames[] = {{
{names}}};

struct Position {{
    const char* entity;
    int position;
}};
{doc_comment("Definition positions (1-based) of some entities.")}inline constexpr Position kDefinitionPositions[] = {{
{positions}}};

}} // namespace KvIfc4x2::DictionaryGoldens
"""
    return {HEADER: header_file(FAMILY, ["goldens.py"], body)}
