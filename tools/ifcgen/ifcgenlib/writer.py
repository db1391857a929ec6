"""Output files: written only when their content changes, so reruns leave timestamps alone."""

import os

from .errors import GenError


def write_if_changed(path, text, touch=False):
    """Writes `text` (LF line ends, ASCII) to `path` unless the file already holds exactly it.

    With `touch`, an unchanged file still gets a new modification time, so a build rule whose
    inputs changed sees its outputs up to date.
    """
    data = text.encode("ascii")
    try:
        with open(path, "rb") as f:
            same = f.read() == data
        if same:
            if touch:
                os.utime(path)
            return False
    except FileNotFoundError:
        pass
    except OSError as e:
        raise GenError(f"{path}: cannot read: {e.strerror}") from None
    parent = os.path.dirname(path)
    try:
        if parent:
            os.makedirs(parent, exist_ok=True)
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
    except OSError as e:
        raise GenError(f"{path}: cannot write: {e.strerror}") from None
    return True
