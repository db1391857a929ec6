"""ifcgen: the IFC4X2 schema generator (EXPRESS front end, schema model, derived facts, emitters)."""
