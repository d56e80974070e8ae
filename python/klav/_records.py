"""The typed records the package answers: immutable named tuples, which cost a fraction of what
dataclasses cost ``import klav``."""

from typing import NamedTuple, Optional, Tuple


class Screen(NamedTuple):
    """The glass and the direction it is turned to."""

    #: Width of the glass in pixels (240), whatever the direction.
    width: int
    #: Height of the glass in pixels (320).
    height: int
    #: The direction the panel reports now, in degrees clockwise: 0, 90, 180 or 270.
    direction: int
    #: The directions the panel supports.
    directions: Tuple[int, ...]


class PictureLimit(NamedTuple):
    """What a picture for the panel's current direction must be."""

    #: Width in pixels: 240 at 0 or 180 degrees, 320 at 90 or 270.
    width: int
    #: Height in pixels: 320, or 240 when the panel is turned sideways.
    height: int
    #: The largest picture file in bytes (3 MiB).
    bytes: int
    #: The longest device file name in bytes (32).
    name_bytes: int


class VideoLimit(NamedTuple):
    """What a video for the panel's current direction must be."""

    #: Width in pixels, as :attr:`PictureLimit.width`.
    width: int
    #: Height in pixels, as :attr:`PictureLimit.height`.
    height: int
    #: The largest video file in bytes (1 MiB).
    bytes: int


class PanelInfo(NamedTuple):
    """What the panel is and what it takes, read from it when asked for.

    The identity fields are ``None`` when the panel's device information could not be read when
    it was opened; ``model`` is also ``None`` for a model without a product name, and
    ``sync_mode`` for firmware without dynamic mode.
    """

    #: The model: the last word of the product name, e.g. ``"K915"``.
    model: Optional[str]
    #: USB vendor ID of the panel's HID interface.
    vendor_id: Optional[int]
    #: USB product ID.
    product_id: Optional[int]
    #: The product name the library identified.
    product_name: Optional[str]
    #: The vendor's name.
    vendor_name: Optional[str]
    #: The firmware's information word; a lowest byte of 24 or more means dynamic mode.
    info_word: Optional[int]
    #: The glass and its direction.
    screen: Screen
    #: The picture size and file limits for the current direction.
    picture_limit: PictureLimit
    #: The video size and file limit for the current direction.
    video_limit: VideoLimit
    #: 0: built-in pictures, 2: dynamic mode, 1: locked by the panel; ``None`` without dynamic
    #: mode.
    sync_mode: Optional[int]


class Attributes(NamedTuple):
    """A HID device's USB attributes."""

    #: USB vendor ID.
    vendor_id: int
    #: USB product ID.
    product_id: int
    #: The device's version number (bcdDevice).
    version: int
