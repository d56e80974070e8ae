"""klav: drive the small USB LCD panel from Python.

Open the panel with :func:`open` (or the simulated one with ``open(sim=DIR)``) and show a
picture; showing one switches the panel to dynamic mode first::

    import klav

    with klav.open() as panel:
        panel.show("photo.jpg")

Leaving the block releases the handle only, so the picture stays on the glass. Every failure
raises a :class:`KlavError` subclass whose message says what to do. :mod:`klav.hid` holds the
generic HID helpers, :mod:`klav.media` the picture and clip preparation.
"""

from klav import hid, media
from klav._errors import (
    DeviceNotFound,
    Failure,
    FileError,
    InvalidParameter,
    KlavError,
    LibraryError,
    MediaError,
    NotSupported,
    WrongMode,
)
from klav._panel import DIRECTIONS, MAX_MESSAGE_BYTES, Panel, open
from klav._records import Attributes, PanelInfo, PictureLimit, Screen, VideoLimit

#: The package's version, the same as the library's (``KLAV_VERSION_STRING``).
__version__ = "1.0.0"

__all__ = [
    "Attributes",
    "DIRECTIONS",
    "DeviceNotFound",
    "Failure",
    "FileError",
    "InvalidParameter",
    "KlavError",
    "LibraryError",
    "MAX_MESSAGE_BYTES",
    "MediaError",
    "NotSupported",
    "Panel",
    "PanelInfo",
    "PictureLimit",
    "Screen",
    "VideoLimit",
    "WrongMode",
    "hid",
    "media",
    "open",
]
