"""The panel: opening it, asking it, setting its modes, and showing pictures and clips on it."""

from __future__ import annotations

import functools
import os
from ctypes import byref, c_int32, c_uint8, c_uint32
from types import TracebackType
from typing import Any, Callable, Optional, Type, TypeVar, Union

from klav import media
from klav._errors import (
    DEVICE_NOT_FOUND,
    NOT_SUPPORTED,
    SUCCESS,
    Failure,
    check,
    invalid,
)
from klav._library import (
    ImageLimit,
    Library,
    PanelDeviceInfo,
    PathArg,
    ScreenInfo,
    VideoLimit,
    library_for,
)
from klav._records import PanelInfo, PictureLimit, Screen
from klav._records import VideoLimit as VideoLimitRecord

# The panel is always device 0 of the library's registry.
_DEVICE = 0
#: The directions the panel turns to, in degrees.
DIRECTIONS = (0, 90, 180, 270)
#: The built-in picture positions.
POSITIONS = range(8)
#: The longest host message in bytes.
MAX_MESSAGE_BYTES = 46
_DYNAMIC_SYNC_MODE = 2
_BUILTIN_SYNC_MODE = 0
# GetDisplayMode's question for dynamic mode, and the size of the area it fills.
_DYNAMIC_MODE_NUMBER = 0x07
_DISPLAY_MODE_AREA = 16

_Method = TypeVar("_Method", bound=Callable[..., Any])


def _one_at_a_time(method: _Method) -> _Method:
    """Runs a method under its library's lock: the library takes one panel operation at a time,
    and a host's threads may share a Panel."""

    @functools.wraps(method)
    def locked(self: "Panel", *args: Any, **kwargs: Any) -> Any:
        with self._library.lock:
            return method(self, *args, **kwargs)

    return locked  # type: ignore[return-value]


_NOT_FOUND_AT_OPEN = (
    "no panel found; plug it in (on Linux, install the udev rule so that you may open it), or "
    "use the simulated panel: klav.open(sim=DIR)"
)
_CLOSED = "this panel was closed; open it again with klav.open()"
_REPLACED = "a later klav.open() took the panel over; use the panel it answered"


class Panel:
    """The open panel. Made by :func:`klav.open`; use it as a context manager.

    Every property and method reads the panel afresh and raises a :class:`klav.KlavError`
    subclass when the panel does not do what was asked. The library drives one panel per
    process (per simulated folder), so opening it again makes this object unusable.
    """

    def __init__(self, library: Library, restore: bool) -> None:
        self._library = library
        self._restore = restore
        self._open = False
        self._ended = _CLOSED
        with library.lock:
            self._open_panel()

    def _open_panel(self) -> None:
        library = self._library
        # Opening empties the library's registry and closes a handle it still holds, whatever
        # it answers: an earlier Panel of this library is done with either way.
        if library.panel is not None:
            library.panel._open = False
            library.panel._ended = _REPLACED
            library.panel = None
        count = c_uint32(0)
        check(library.dll.KLAV_InitDevice(byref(count)), "open", _NOT_FOUND_AT_OPEN)
        if count.value != 1:
            check(DEVICE_NOT_FOUND, "open", _NOT_FOUND_AT_OPEN)
        library.panel = self
        self._open = True

    # ---- opening and closing ----

    def __enter__(self) -> "Panel":
        return self

    def __exit__(self, kind: Optional[Type[BaseException]], value: Optional[BaseException],
                 trace: Optional[TracebackType]) -> None:
        if kind is None:
            self.close()
            return
        # An error already on its way is not hidden by a failing close.
        try:
            self.close()
        except Exception:
            pass

    @property
    def closed(self) -> bool:
        """True once the panel was closed (or another :func:`klav.open` took it over)."""
        return not self._open

    @property
    def simulated(self) -> bool:
        """True for a simulated panel."""
        return self._library.folder is not None

    @property
    def folder(self) -> Optional[str]:
        """The simulated panel's folder (where ``screen.png`` shows its glass), else ``None``."""
        return self._library.folder

    @_one_at_a_time
    def close(self, restore: Optional[bool] = None) -> None:
        """Closes the panel; a second call does nothing.

        By default only the handle is released (``CloseDevice_K915``): the panel keeps its mode
        and goes on showing the last picture. ``restore=True`` (or ``klav.open(restore=True)``)
        gives it back to its built-in pictures instead (``KLAV_CloseDevice``). The handle is
        released on every road; a failure is raised afterwards.
        """
        if not self._open:
            return
        self._open = False
        self._library.panel = None
        dll = self._library.dll
        if self._restore if restore is None else restore:
            check(dll.KLAV_CloseDevice(), "close")
        elif dll.CloseDevice_K915() != 1:
            raise Failure("close: the panel's handle did not close cleanly; open the panel again "
                          "and close it once more (Failure)", 0)

    def _dll(self, operation: str) -> Any:
        if not self._open:
            check(DEVICE_NOT_FOUND, operation, self._ended)
        return self._library.dll

    def _plain(self, operation: str, answer: Callable[[], int]) -> None:
        """Runs a plain command after making sure the handle still leads to the panel."""
        dll = self._dll(operation)
        if dll.CheckHandle() != 1:
            check(DEVICE_NOT_FOUND, operation)
        if answer() != 1:
            check(0, operation)

    # ---- what the panel is ----

    @property
    @_one_at_a_time
    def info(self) -> PanelInfo:
        """Model, IDs, names, information word, screen, limits and sync mode, read now."""
        dll = self._dll("info")
        identity = PanelDeviceInfo()
        known = dll.KLAV_GetDeviceInfo(byref(identity), _DEVICE) == SUCCESS
        screen = self._screen("info")
        picture = self._picture_limit("info")
        video = self._video_limit("info")
        mode = c_int32(0)
        code = dll.KLAV_GetSyncMode(byref(mode), _DEVICE)
        if code != NOT_SUPPORTED:
            check(code, "info")
        name = identity.productName.decode("ascii", "replace") if known else None
        return PanelInfo(
            model=name.rsplit(" ", 1)[-1] if name else None,
            vendor_id=identity.vendorId if known else None,
            product_id=identity.productId if known else None,
            product_name=name,
            vendor_name=identity.vendorName.decode("ascii", "replace") if known else None,
            info_word=identity.infoWord if known else None,
            screen=screen,
            picture_limit=picture,
            video_limit=video,
            sync_mode=mode.value if code == SUCCESS else None,
        )

    @_one_at_a_time
    def _screen(self, operation: str) -> Screen:
        record = ScreenInfo()
        check(self._dll(operation).KLAV_GetScreenInfo(byref(record), _DEVICE), operation)
        return Screen(record.width, record.height, record.direction, tuple(record.directions))

    @_one_at_a_time
    def _picture_limit(self, operation: str) -> PictureLimit:
        record = ImageLimit()
        check(self._dll(operation).KLAV_GetImageLimit(byref(record), _DEVICE), operation)
        return PictureLimit(record.width, record.height, record.limitA, record.limitB)

    @_one_at_a_time
    def _video_limit(self, operation: str) -> VideoLimitRecord:
        record = VideoLimit()
        check(self._dll(operation).KLAV_GetVideoLimit(byref(record), _DEVICE), operation)
        return VideoLimitRecord(record.width, record.height, record.limitA)

    @property
    def screen(self) -> Screen:
        """The glass (240x320) and the direction the panel reports now."""
        return self._screen("screen")

    @property
    def picture_limit(self) -> PictureLimit:
        """The picture size for the current direction and the largest picture in bytes."""
        return self._picture_limit("picture_limit")

    @property
    def video_limit(self) -> VideoLimitRecord:
        """The video size for the current direction and the largest video in bytes."""
        return self._video_limit("video_limit")

    @property
    @_one_at_a_time
    def sync_mode(self) -> int:
        """The sync mode, read now: 0 built-in pictures, 2 dynamic mode, 1 locked by the panel.
        Raises :class:`klav.NotSupported` for firmware without dynamic mode."""
        mode = c_int32(0)
        check(self._dll("sync_mode").KLAV_GetSyncMode(byref(mode), _DEVICE), "sync_mode")
        return mode.value

    # ---- modes ----

    @_one_at_a_time
    def dynamic(self) -> None:
        """Switches to host-driven dynamic mode (sync mode 2): the panel shows the picture or
        video stored for its direction, and takes uploads and directions."""
        check(self._dll("dynamic").KLAV_SwitchMode_Dynamic(_DEVICE), "dynamic")

    @_one_at_a_time
    def _ensure_dynamic(self, operation: str) -> None:
        """Switches to dynamic mode unless the panel is in it already, as storing a picture or
        turning the screen needs: a new panel starts in its built-in pictures."""
        dll = self._dll(operation)
        mode = c_int32(0)
        if dll.KLAV_GetSyncMode(byref(mode), _DEVICE) == SUCCESS and mode.value == _DYNAMIC_SYNC_MODE:
            shown, second, third = c_uint8(0), c_uint8(0), c_uint8(0)
            area = (c_uint8 * _DISPLAY_MODE_AREA)()
            if (dll.GetDisplayMode(_DYNAMIC_MODE_NUMBER, byref(shown), byref(second), byref(third),
                                   area) == 1 and shown.value == 1):
                return
        check(dll.KLAV_SwitchMode_Dynamic(_DEVICE), operation)

    @_one_at_a_time
    def builtin(self, position: int = 0) -> None:
        """Switches to the built-in pictures, starting at ``position`` (0 to 7), and sync
        mode 0."""
        if not isinstance(position, int) or isinstance(position, bool) or position not in POSITIONS:
            invalid("builtin", f"position {position!r} is not 0 to 7")
        dll = self._dll("builtin")
        self._plain("builtin", lambda: int(dll.SwitchMode_Image(position)))
        self._plain("builtin", lambda: int(dll.SetSyncMode(_BUILTIN_SYNC_MODE)))

    @property
    def direction(self) -> int:
        """The screen's direction in degrees (0, 90, 180 or 270), read now. Setting it switches
        the panel to dynamic mode if it is not in it and turns the screen; the panel then shows
        what was stored for that direction, and pictures for it are :attr:`picture_limit` sized
        (320x240 at 90 and 270)."""
        return self._screen("direction").direction

    @direction.setter
    @_one_at_a_time
    def direction(self, degrees: int) -> None:
        if not isinstance(degrees, int) or isinstance(degrees, bool) or degrees not in DIRECTIONS:
            invalid("direction", f"{degrees!r} degrees is none of 0, 90, 180, 270")
        self._ensure_dynamic("direction")
        check(self._dll("direction").KLAV_SetDirection(degrees, _DEVICE), "direction")

    @_one_at_a_time
    def message(self, text: Union[str, bytes]) -> None:
        """Passes a host message of up to 46 bytes (text is sent as UTF-8); the panel's firmware
        defines what it means."""
        data = text.encode("utf-8") if isinstance(text, str) else bytes(text)
        if len(data) > MAX_MESSAGE_BYTES:
            invalid("message", f"{len(data)} bytes is over the panel's {MAX_MESSAGE_BYTES}")
        dll = self._dll("message")
        self._plain("message", lambda: int(dll.SendHostMsg(data, len(data))))

    # ---- pictures and clips ----

    @_one_at_a_time
    def _upload(self, operation: str, data: bytes, limit: int, video: bool) -> int:
        size = len(data)
        if size > limit:
            invalid(operation, f"{size} bytes is over the panel's limit of {limit}")
        if size == 0:
            invalid(operation, "the file is empty (0 bytes)")
        self._ensure_dynamic(operation)
        dll = self._dll(operation)
        upload = dll.KLAV_UploadVideo_Dynamic if video else dll.KLAV_UploadImage_Dynamic
        check(upload(data, size, _DEVICE), operation)
        return size

    def show(self, picture: media.Picture, fit: media.Fit = "cover",
             background: media.Colour = "black", raw: bool = False, fast: bool = False,
             max_bytes: Optional[int] = None) -> int:
        """Shows a picture: prepared for the panel's current direction (its
        :attr:`picture_limit`) and stored as that direction's picture. Answers the bytes sent.

        ``picture``: a path, a picture file's bytes, a Pillow ``Image`` or an array (see
        :func:`klav.media.prepare_picture`, which also explains ``fit``, ``background``,
        ``fast`` and ``max_bytes``). ``raw=True`` sends a file's bytes (a path or bytes) as they are: a PNG of
        the panel's size. A panel not in dynamic mode is switched to it first (as
        :meth:`dynamic`); a picture takes about 16 ms per kibibyte on the panel's wire.
        """
        operation = "show"
        limit = self._picture_limit(operation)
        if raw:
            data = media.picture_bytes(picture, operation)
            if data is None:
                invalid(operation, "raw=True sends a file's bytes: give a path or bytes")
        else:
            data = media.prepare_picture(picture, limit.width, limit.height, fit, background, fast,
                                         max_bytes=max_bytes, library_dir=self._library.media_dir)
        return self._upload(operation, data, limit.bytes, False)

    def play(self, clip: Union[PathArg, bytes], fit: media.Fit = "cover",
             background: media.Colour = "black", fps: int = 30, start: float = 0.0,
             duration: float = 0.0, progress: Optional[Callable[[float], None]] = None,
             raw: bool = False) -> int:
        """Plays a clip: transcoded by ffmpeg for the panel's current direction (its
        :attr:`video_limit`) and stored as that direction's video. Answers the bytes sent.

        ``clip``: a path to any video ffmpeg reads (an animated GIF too); the other arguments
        are :func:`klav.media.prepare_clip`'s. ``raw=True`` sends an MP4's bytes (a path or
        bytes) as they are. A panel not in dynamic mode is switched to it first.
        """
        operation = "play"
        limit = self._video_limit(operation)
        if raw:
            data = media.picture_bytes(clip, operation)
            if data is None:
                invalid(operation, "raw=True sends a file's bytes: give a path or bytes")
        else:
            if not isinstance(clip, (str, os.PathLike)):
                invalid(operation, "give the clip's path (or raw=True with an MP4's bytes)")
            data = media.prepare_clip(clip, limit.width, limit.height, limit.bytes, fit,
                                      background, fps, start, duration, progress,
                                      library_dir=self._library.media_dir)
        return self._upload(operation, data, limit.bytes, True)

    def __repr__(self) -> str:
        where = f"simulated in {self._library.folder}" if self.simulated else self._library.path
        return f"<klav.Panel {where}{' closed' if self.closed else ''}>"


def open(*, sim: Optional[PathArg] = None, library: Optional[PathArg] = None,
         restore: bool = False) -> Panel:
    """Opens the panel (``KLAV_InitDevice``) and answers it as a :class:`Panel`.

    ``sim``: a folder for the simulated panel instead of the real one; it keeps the panel's
    state, the files it stored and ``screen.png``, a picture of its glass. Each folder is a
    panel of its own, however many one process opens. ``library``: the path of the library to
    load (for ``sim``, of the simulated library), instead of the one beside the package or on
    the system's search path. ``restore=True``: closing gives the panel back to its built-in
    pictures (``KLAV_CloseDevice``) instead of only releasing the handle.

    Raises :class:`klav.DeviceNotFound` when no panel is attached, :class:`klav.LibraryError`
    when the library cannot be loaded.
    """
    return Panel(library_for(sim, library), restore)

