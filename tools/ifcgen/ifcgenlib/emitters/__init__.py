"""Emitter registry: one module per output family; each returns {file name: text} from the model."""

import os

from ..errors import GenError
from ..writer import write_if_changed
from . import (host_enums, joinery, joinery_access, joinery_dictionary, joinery_dictionary_goldens,
               joinery_inverse, joinery_latebound, joinery_properties, joinery_spf, joinery_spf_fixtures,
               joinery_tests, joinery_valuetypes, schema_index)

_MODULES = (host_enums, schema_index, joinery, joinery_tests, joinery_dictionary, joinery_dictionary_goldens,
            joinery_access, joinery_valuetypes, joinery_spf, joinery_spf_fixtures, joinery_latebound,
            joinery_inverse, joinery_properties)
FAMILIES = {m.FAMILY: m for m in _MODULES}


def emit_family(schema, family, output_dir, expected_outputs=None):
    """Writes the files of `family` into `output_dir`; only changed files are rewritten.

    `expected_outputs` (file names relative to output_dir, as the build declares them) must be
    exactly what the family produces, so the build never waits for a file that is not written.
    """
    module = FAMILIES.get(family)
    if module is None:
        raise GenError(f"unknown output family '{family}' (known: {', '.join(sorted(FAMILIES))})")
    files = module.emit(schema)
    if expected_outputs is not None:
        declared = {os.path.normpath(p) for p in expected_outputs}
        produced = {os.path.normpath(p) for p in files}
        if declared != produced:
            missing = sorted(declared - produced)
            extra = sorted(produced - declared)
            raise GenError(f"family '{family}': the build declares {missing or 'nothing more'} that the "
                           f"family does not write, and the family writes {extra or 'nothing more'} that "
                           "the build does not declare")
    for name in sorted(files):
        write_if_changed(os.path.join(output_dir, name), files[name], touch=True)
    return sorted(files)
