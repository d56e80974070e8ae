"""Pictures and clips prepared for the panel, through the media library (``libklav_media.so``
or ``klav_media.dll``): decoded with decoders that bound their work, turned upright by their
EXIF orientation, fitted, laid over a background and encoded as PNG; clips transcoded by
``ffmpeg`` into an MP4 within the panel's limit.

:meth:`klav.Panel.show` and :meth:`klav.Panel.play` use these with the panel's own size and
limits; call them directly to prepare files without a panel::

    png = klav.media.prepare_picture("photo.jpg", 240, 320, fit="contain", background="white")
"""

from __future__ import annotations

import ctypes
import os
import stat
import threading
from typing import Any, Callable, Dict, List, Literal, Optional, Protocol, Tuple, Union

from klav._errors import MediaError, file_error, invalid
from klav._library import PathArg, load_named



class ArrayLike(Protocol):
    """Anything with the array interface, as a NumPy array has it."""

    @property
    def __array_interface__(self) -> Dict[str, Any]: ...


class PillowImage(Protocol):
    """What :func:`prepare_picture` uses of a Pillow ``Image``."""

    @property
    def mode(self) -> str: ...

    @property
    def size(self) -> Tuple[int, int]: ...

    def tobytes(self) -> bytes: ...


#: What :func:`prepare_picture` takes: a path, a file's bytes, a Pillow ``Image``, or anything
#: with the array interface (a NumPy array of 8-bit samples).
Picture = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview, ArrayLike, PillowImage]
#: How a picture is fitted to the panel's size (see :data:`FITS`).
Fit = Literal["cover", "contain", "stretch"]
#: A colour: a name (``"black"``, ``"white"``, ``"gray"``, ``"red"``, ``"green"``, ``"blue"``,
#: ``"yellow"``, ``"cyan"``, ``"magenta"``), ``"RRGGBB"`` with or without ``#``, ``0xRRGGBB``,
#: or an ``(r, g, b)`` tuple of 0 to 255.
Colour = Union[str, int, Tuple[int, int, int]]

#: The fits, by name: ``cover`` fills the size and crops the centre, ``contain`` shows the
#: whole picture centred on the background, ``stretch`` scales it to the size in each direction.
FITS: Dict[Fit, int] = {"cover": 0, "contain": 1, "stretch": 2}

#: The colour names :func:`prepare_picture` knows, as 0xRRGGBB.
COLOURS: Dict[str, int] = {
    "black": 0x000000,
    "white": 0xFFFFFF,
    "gray": 0x808080,
    "grey": 0x808080,
    "red": 0xFF0000,
    "green": 0x00FF00,
    "blue": 0x0000FF,
    "yellow": 0xFFFF00,
    "cyan": 0x00FFFF,
    "magenta": 0xFF00FF,
}

# klav_media.h's result codes and limits.
_OK = 0
_NAMES = (
    "OK",
    "INVALID_ARGUMENT",
    "NOT_A_PICTURE",
    "TOO_LARGE",
    "OUT_OF_MEMORY",
    "NO_FFMPEG",
    "FILE_UNREADABLE",
    "CLIP_FAILED",
    "CLIP_TOO_LARGE",
    "INTERNAL_ERROR",
)
_PNG_SMALLEST, _PNG_FAST = 0, 1
_MAX_FPS = 120
# The largest picture file read, as klavctl upload reads one.
_MAX_PICTURE_FILE = 256 << 20

# What a host does about each failure of the library.
_ADVICE = {
    "NOT_A_PICTURE": "give another picture file, or its pixels (a Pillow Image or an array); "
    "a clip (an MP4, an animated GIF, any video) plays with panel.play()",
    "TOO_LARGE": "scale the picture down first",
    "NO_FFMPEG": "install ffmpeg (on Debian: apt install ffmpeg) and put it on PATH",
    "FILE_UNREADABLE": "check the clip's path",
    "CLIP_TOO_LARGE": "shorten it (duration=...) or lower fps",
}


class _Target(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int32),
        ("height", ctypes.c_int32),
        ("fit", ctypes.c_int32),
        ("background", ctypes.c_uint32),
        ("png_mode", ctypes.c_int32),
    ]


class _ClipTarget(ctypes.Structure):
    _fields_ = [
        ("frame", _Target),
        ("max_bytes", ctypes.c_uint32),
        ("max_fps", ctypes.c_int32),
        ("start_seconds", ctypes.c_double),
        ("duration_seconds", ctypes.c_double),
    ]


class _Buffer(ctypes.Structure):
    _fields_ = [("data", ctypes.POINTER(ctypes.c_uint8)), ("size", ctypes.c_size_t)]


_Progress = ctypes.CFUNCTYPE(None, ctypes.c_double, ctypes.c_void_p)

_lock = threading.Lock()
_libraries: Dict[str, Any] = {}


def _library(beside: Optional[str] = None) -> Any:
    """klav_media, loaded once: from the package's folder, from ``beside`` (the folder of a
    panel library given by path), else from the system's search path."""
    with _lock:
        key = beside or ""
        if key not in _libraries:
            dll, _ = load_named("klav_media", None, beside)
            buffer, target = ctypes.POINTER(_Buffer), ctypes.POINTER(_Target)
            i32, text, address = ctypes.c_int32, ctypes.c_char_p, ctypes.c_void_p
            for name, restype, argtypes in (
                ("klav_media_prepare_picture", i32, [address, ctypes.c_size_t, target, buffer]),
                ("klav_media_prepare_pixels", i32, [address, i32, i32, i32, i32, target, buffer]),
                ("klav_media_prepare_picture_within", i32,
                 [address, ctypes.c_size_t, target, ctypes.c_uint32, buffer]),
                ("klav_media_prepare_pixels_within", i32,
                 [address, i32, i32, i32, i32, target, ctypes.c_uint32, buffer]),
                ("klav_media_prepare_clip", i32,
                 [text, ctypes.POINTER(_ClipTarget), _Progress, address, buffer]),
                ("klav_media_free", None, [buffer]),
                ("klav_media_error_text", text, []),
                ("klav_media_version", text, []),
            ):
                function = getattr(dll, name)
                function.restype = restype
                function.argtypes = argtypes
            _libraries[key] = dll
        return _libraries[key]


def version() -> str:
    """The loaded media library's version, e.g. ``"1.0.0"``."""
    return str(_library().klav_media_version().decode("ascii"))


def colour_value(colour: Colour, operation: str = "prepare") -> int:
    """``colour`` as 0xRRGGBB; an unknown name or a value out of range raises
    :class:`klav.InvalidParameter`."""
    if isinstance(colour, bool):
        invalid(operation, f"background {colour!r} is no colour")
    if isinstance(colour, int):
        if 0 <= colour <= 0xFFFFFF:
            return colour
    elif isinstance(colour, tuple):
        if len(colour) == 3 and all(isinstance(c, int) and 0 <= c <= 255 for c in colour):
            return colour[0] << 16 | colour[1] << 8 | colour[2]
    elif isinstance(colour, str):
        text = colour.strip().lower()
        if text in COLOURS:
            return COLOURS[text]
        digits = text[1:] if text.startswith("#") else text
        if len(digits) == 6 and all(c in "0123456789abcdef" for c in digits):
            return int(digits, 16)
    invalid(
        operation,
        f"background {colour!r} is no colour: give a name ({', '.join(sorted(COLOURS))}), "
        "RRGGBB, 0xRRGGBB or (r, g, b)",
    )


def _target(width: int, height: int, fit: Fit, background: Colour, fast: bool,
            operation: str) -> _Target:
    if fit not in FITS:
        invalid(operation, f"fit {fit!r} is none of {', '.join(FITS)}")
    for name, value in (("width", width), ("height", height)):
        if not isinstance(value, int) or isinstance(value, bool) or not 1 <= value <= 8192:
            invalid(operation, f"{name} {value!r} is not 1 to 8192 pixels")
    return _Target(width, height, FITS[fit], colour_value(background, operation),
                   _PNG_FAST if fast else _PNG_SMALLEST)


def _failed(dll: Any, code: int, operation: str) -> MediaError:
    name = _NAMES[code] if 0 <= code < len(_NAMES) else "UNKNOWN"
    sentence = dll.klav_media_error_text().decode("utf-8", "replace")
    advice = _ADVICE.get(name)
    message = f"{operation}: {sentence}" + (f"; {advice}" if advice else "") + f" ({name})"
    return MediaError(message, code, name, sentence)


def _take(dll: Any, code: int, out: _Buffer, operation: str) -> bytes:
    """The prepared file as bytes, the library's buffer freed on every road."""
    try:
        if code != _OK:
            raise _failed(dll, code, operation)
        return ctypes.string_at(out.data, out.size)
    finally:
        dll.klav_media_free(ctypes.byref(out))


#: The EXIF tag that says how a picture is turned; 1 is upright, 5 to 8 a quarter turn.
_EXIF_ORIENTATION = 0x0112
_TURNED_SIDEWAYS = (5, 6, 7, 8)


def _is_pillow_image(picture: Any) -> bool:
    return any(cls.__module__.startswith("PIL.") and cls.__name__ == "Image"
               for cls in type(picture).__mro__)


def _pillow_file(image: Any) -> Optional[bytes]:
    """The file of a JPEG Pillow opened and has not decoded yet, which the media library
    decodes at the scale of the fitted size; ``None`` for any other image. Its pixels cannot
    have changed: every change decodes them first."""
    if getattr(image, "im", None) is not None or getattr(image, "format", None) != "JPEG":
        return None
    # A draft asks for other pixels (grey, or fewer) than the file's own.
    fp = getattr(image, "fp", None)
    if fp is None or getattr(image, "decoderconfig", None):
        return None
    try:
        # Pillow reads an image from the start of its file, as this does.
        at = fp.tell()
        fp.seek(0)
        data = fp.read(_MAX_PICTURE_FILE + 1)
        fp.seek(at)
    except (OSError, ValueError, AttributeError):
        return None
    return bytes(data) if 0 < len(data) <= _MAX_PICTURE_FILE else None


def _reduction(size: Tuple[int, int], target: _Target) -> int:
    """The whole factor a picture of ``size`` (upright) is reduced by before its pixels are
    copied: it keeps twice the fitted ``target``'s pixels each way, so that the library's
    resampling in linear light still makes most of the reduction."""
    across, down = size[0] / target.width, size[1] / target.height
    room = max(across, down) if target.fit == FITS["contain"] else min(across, down)
    return max(int(room / 2), 1)


def _pillow_pixels(image: Any, target: _Target) -> Tuple[bytes, int, int, int]:
    """A Pillow image's pixels, reduced by a whole factor towards the fitted size and upright by
    its EXIF orientation, as RGB or RGBA. Only the reduced pixels are copied."""
    orientation = image.getexif().get(_EXIF_ORIENTATION, 1)
    transparent = image.mode in ("RGBA", "LA", "PA", "RGBa", "La") or "transparency" in image.info
    mode = "RGBA" if transparent else "RGB"
    # Pillow reduces 8-bit greys and colours; a palette or 1-bit picture is converted first.
    if image.mode not in ("RGB", "RGBA", "L", "LA", "RGBX", "CMYK"):
        image = image.convert(mode)
    width, height = image.size
    turned = orientation in _TURNED_SIDEWAYS
    factor = _reduction((height, width) if turned else (width, height), target)
    if factor > 1:
        image = image.reduce(factor)
    # Turning copies the pixels: only an image whose orientation tag asks for it is turned.
    if orientation != 1:
        from PIL import ImageOps

        # The reduced copy reads its EXIF again from what Pillow copied of the original's: it is
        # given the orientation the original has.
        if factor > 1:
            image.getexif()[_EXIF_ORIENTATION] = orientation
        image = ImageOps.exif_transpose(image)
    if image.mode != mode:
        image = image.convert(mode)
    width, height = image.size
    return image.tobytes(), width, height, len(mode)


_ARRAY_HINT = ("an array of 8-bit samples (uint8) shaped (height, width), (height, width, 3) "
               "or (height, width, 4)")


def _array_pixels(picture: Any, operation: str) -> Tuple[Any, int, int, int, int]:
    """Pixels of an object with the array interface: the address or bytes, width, height,
    row stride and channels. Rows apart in memory are passed with their stride; anything else
    is copied once."""
    interface = picture.__array_interface__
    shape = tuple(interface.get("shape", ()))
    typestr = interface.get("typestr", "")
    channels_known = len(shape) == 2 or (len(shape) == 3 and shape[2] in (1, 3, 4))
    if typestr[1:] != "u1" or not channels_known:
        invalid(operation, f"the array is {typestr} of shape {shape}: give {_ARRAY_HINT}; "
                "for samples from 0 to 1, (array * 255).astype('uint8')")
    height, width = int(shape[0]), int(shape[1])
    channels = int(shape[2]) if len(shape) == 3 else 1
    if width < 1 or height < 1:
        invalid(operation, f"the array of shape {shape} holds no pixel")
    strides = interface.get("strides")
    data = interface.get("data")
    packed_pixels = strides is None or (
        len(strides) == len(shape) and strides[0] >= width * channels
        and strides[1] == channels and (len(shape) == 2 or strides[2] == 1))
    if channels in (3, 4) and isinstance(data, tuple) and packed_pixels:
        stride = width * channels if strides is None else int(strides[0])
        return int(data[0]), width, height, stride, channels
    try:
        samples = memoryview(picture).tobytes()
    except TypeError:
        invalid(operation, f"the array's samples are out of reach (no buffer): give {_ARRAY_HINT}")
    if channels == 1:
        rgb = bytearray(3 * len(samples))
        for offset in range(3):
            rgb[offset::3] = samples
        samples, channels = bytes(rgb), 3
    return samples, width, height, width * channels, channels


def _read_file(path: PathArg, operation: str) -> bytes:
    # As klavctl reads a picture: opened once without waiting (a FIFO's open returns at once),
    # a regular file only, and at most _MAX_PICTURE_FILE bytes.
    name = os.fspath(path)
    try:
        fd = os.open(path, os.O_RDONLY | getattr(os, "O_NONBLOCK", 0) | getattr(os, "O_BINARY", 0))
        with os.fdopen(fd, "rb") as file:
            status = os.fstat(file.fileno())
            if not stat.S_ISREG(status.st_mode):
                invalid(operation, f"cannot read {name}: it is not a regular file")
            if status.st_size > _MAX_PICTURE_FILE:
                invalid(operation, f"cannot read {name}: it is larger than a picture klav reads "
                        f"({_MAX_PICTURE_FILE >> 20} MiB)")
            return file.read(_MAX_PICTURE_FILE)
    except OSError as error:
        raise file_error(operation, error, name) from None


def picture_bytes(picture: Any, operation: str) -> Optional[bytes]:
    """A path's or a bytes-like object's bytes, or ``None`` for pixels."""
    if isinstance(picture, (str, os.PathLike)):
        return _read_file(picture, operation)
    if isinstance(picture, (bytes, bytearray, memoryview)):
        return bytes(picture)
    return None


def prepare_picture(picture: Picture, width: int, height: int, fit: Fit = "cover",
                    background: Colour = "black", fast: bool = False, *,
                    max_bytes: Optional[int] = None,
                    library_dir: Optional[str] = None) -> bytes:
    """A PNG of ``width`` x ``height`` pixels made from ``picture``.

    ``picture`` is a path, a picture file's bytes (any format the media library reads: PNG,
    JPEG, GIF's first frame, BMP, ...; a JPEG is turned upright by its EXIF orientation), a
    Pillow ``Image`` (turned by its EXIF orientation too) or anything with the array interface
    holding 8-bit samples: (height, width) grey,
    (height, width, 3) RGB or (height, width, 4) RGBA with straight alpha. ``fit`` is
    ``"cover"``, ``"contain"`` or ``"stretch"`` (see :data:`FITS`); transparency and the
    margins of ``contain`` show ``background``. ``fast`` trades a larger file for an encoding
    of a few milliseconds, for frames redrawn often. ``max_bytes`` holds the PNG to that many
    bytes where it keeps the picture close: a larger one is reduced to a palette with error
    diffusion, never below an SSIM of 0.97 against the lossless picture (so a picture that
    cannot fit that closely comes larger); a picture that fits stays lossless.
    ``library_dir`` is a folder to look for the media library in before the system's search
    path.

    Raises :class:`klav.InvalidParameter` for an argument out of range or a file that cannot be
    read, and :class:`klav.MediaError` with the library's sentence when preparing fails (not a
    picture, too large).
    """
    operation = "prepare_picture"
    target = _target(width, height, fit, background, fast, operation)
    if max_bytes is not None and (not isinstance(max_bytes, int) or isinstance(max_bytes, bool)
                                  or not 1 <= max_bytes <= 0xFFFFFFFF):
        invalid(operation, f"max_bytes {max_bytes!r} is not 1 to 4294967295")
    budget = max_bytes or 0
    data = picture_bytes(picture, operation)
    if data is None and _is_pillow_image(picture):
        data = _pillow_file(picture)
    pixels_given = _is_pillow_image(picture) or hasattr(picture, "__array_interface__")
    if data is None and not pixels_given:
        invalid(operation, f"a {type(picture).__name__} is no picture: give a path, bytes, a "
                f"Pillow Image or {_ARRAY_HINT}")
    dll = _library(library_dir)
    out = _Buffer()
    if data is not None:
        if not data:
            invalid(operation, "the picture is empty (0 bytes)")
        code = dll.klav_media_prepare_picture_within(data, len(data), ctypes.byref(target),
                                                     budget, ctypes.byref(out))
        return _take(dll, code, out, operation)
    if _is_pillow_image(picture):
        pixels, w, h, channels = _pillow_pixels(picture, target)
        stride = w * channels
    else:
        pixels, w, h, stride, channels = _array_pixels(picture, operation)
    code = dll.klav_media_prepare_pixels_within(pixels, w, h, stride, channels,
                                                ctypes.byref(target), budget, ctypes.byref(out))
    return _take(dll, code, out, operation)


def prepare_clip(clip: PathArg, width: int, height: int, max_bytes: int, fit: Fit = "cover",
                 background: Colour = "black", fps: int = 30, start: float = 0.0,
                 duration: float = 0.0, progress: Optional[Callable[[float], None]] = None, *,
                 library_dir: Optional[str] = None) -> bytes:
    """An MP4 (H.264 baseline) of frames of ``width`` x ``height`` and at most ``max_bytes``,
    transcoded from the clip at ``clip`` by the ``ffmpeg`` found on ``PATH``.

    ``fps`` is the most frames a second (1 to 120; a slower clip keeps its rate); ``start`` and
    ``duration`` (seconds; 0 takes all to the end) choose the part taken; ``progress`` is called
    with the fraction done, from 0 to 1, on the calling thread (an exception it raises is
    raised again once the clip is done). Blocks until ffmpeg is done.

    Raises :class:`klav.InvalidParameter` for an argument out of range and
    :class:`klav.MediaError` when preparing fails (no ffmpeg, an unreadable or damaged clip, a
    clip that does not fit).
    """
    operation = "prepare_clip"
    frame = _target(width, height, fit, background, False, operation)
    if not isinstance(fps, int) or isinstance(fps, bool) or not 1 <= fps <= _MAX_FPS:
        invalid(operation, f"fps {fps!r} is not 1 to {_MAX_FPS}")
    if not isinstance(max_bytes, int) or not 1 <= max_bytes <= 0xFFFFFFFF:
        invalid(operation, f"max_bytes {max_bytes!r} is not 1 to 4294967295")
    if not start >= 0 or not duration >= 0:
        invalid(operation, f"start {start!r} and duration {duration!r} must be 0 or more seconds")
    path = os.fspath(clip)
    if not isinstance(path, str) or not path:
        invalid(operation, "give the clip's path as text")
    target = _ClipTarget(frame, max_bytes, fps, float(start), float(duration))
    raised: List[BaseException] = []

    def report(fraction: float, _context: Any) -> None:
        if progress is not None and not raised:
            try:
                progress(fraction)
            except BaseException as error:  # kept for the caller: nothing may cross C
                raised.append(error)

    callback = _Progress(report)
    dll = _library(library_dir)
    out = _Buffer()
    code = dll.klav_media_prepare_clip(path.encode("utf-8", "surrogateescape"),
                                       ctypes.byref(target), callback, None, ctypes.byref(out))
    result = _take(dll, code, out, operation)
    if raised:
        raise raised[0]
    return result
