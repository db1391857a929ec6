"""Errors of the generator: every failure names what it did not understand and where."""


class GenError(Exception):
    """A fatal generator error; the driver prints its message and exits with status 1."""
