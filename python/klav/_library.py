"""Finding and loading the native libraries, and the C prototypes of their exports.

A library is looked for in this order: a path the caller gave, the package's own folder (a wheel
carries the libraries there), then the system's search path.

The simulated panel reads its folder (``KLAV_SIM_DIR``) once, when it loads, and keeps the panel
in process-wide state. So that one process can drive a fresh simulated panel per folder (as a
test suite does, one folder per test), every folder gets a private copy of the simulated
library, loaded under its own file name: the loader treats it as another library, with state of
its own. Opening the same folder again reuses its copy, as one process would.
"""

from __future__ import annotations

import ctypes
import os
import sys
import threading
from ctypes import (
    POINTER,
    Structure,
    c_char,
    c_char_p,
    c_int,
    c_int32,
    c_uint8,
    c_uint16,
    c_uint32,
    c_void_p,
)
from typing import Any, Dict, Optional, Tuple, Union

from klav._errors import LibraryError

PathArg = Union[str, "os.PathLike[str]"]

WINDOWS = sys.platform == "win32"
PACKAGE_DIR = os.path.dirname(os.path.realpath(__file__))

# The environment variable the simulated library reads its folder from.
SIM_FOLDER_VARIABLE = "KLAV_SIM_DIR"


# The libraries' major version: the run-time name an installed system has (libklav.so.1).
LIBRARY_MAJOR = 1


def file_name(stem: str) -> str:
    """The platform's plain file name of a library: ``klav.dll`` or ``libklav.so``."""
    return f"{stem}.dll" if WINDOWS else f"lib{stem}.so"


def file_names(stem: str) -> Tuple[str, ...]:
    """The names a library is looked for by, in order: on Linux the run-time name with the
    major version, which a distribution's runtime package ships alone, then the plain one."""
    if WINDOWS:
        return (file_name(stem),)
    return (f"{file_name(stem)}.{LIBRARY_MAJOR}", file_name(stem))


class ScreenInfo(Structure):
    _fields_ = [
        ("width", c_int32),
        ("height", c_int32),
        ("direction", c_int32),
        ("directions", c_int32 * 4),
    ]


class ImageLimit(Structure):
    _fields_ = [
        ("width", c_int32),
        ("height", c_int32),
        ("limitA", c_int32),
        ("limitB", c_int32),
    ]


class VideoLimit(Structure):
    _fields_ = [("width", c_int32), ("height", c_int32), ("limitA", c_int32)]


class PanelDeviceInfo(Structure):
    _fields_ = [
        ("vendorId", c_uint16),
        ("productId", c_uint16),
        ("infoWord", c_uint32),
        ("productName", c_char * 32),
        ("vendorName", c_char * 32),
    ]


# Each export: its result type and argument types (klav.h).
_U32 = c_uint32
_OPEN_ARGS = [_U32] * 5
_HANDLE_BUFFER = [c_void_p, c_void_p, _U32]
_PROTOTYPES: Dict[str, Any] = {
    "KLAV_InitDevice": (c_int32, [POINTER(c_uint32)]),
    "KLAV_CloseDevice": (c_int32, []),
    "KLAV_GetDeviceInfo": (c_int32, [POINTER(PanelDeviceInfo), _U32]),
    "KLAV_GetScreenInfo": (c_int32, [POINTER(ScreenInfo), _U32]),
    "KLAV_GetImageLimit": (c_int32, [POINTER(ImageLimit), _U32]),
    "KLAV_GetVideoLimit": (c_int32, [POINTER(VideoLimit), _U32]),
    "KLAV_SwitchMode_Dynamic": (c_int32, [_U32]),
    "KLAV_UploadImage_Dynamic": (c_int32, [c_void_p, _U32, _U32]),
    "KLAV_UploadVideo_Dynamic": (c_int32, [c_void_p, _U32, _U32]),
    "KLAV_GetSyncMode": (c_int32, [POINTER(c_int32), _U32]),
    "KLAV_SetDirection": (c_int32, [c_int32, _U32]),
    "CheckHandle": (c_int, []),
    "CloseDevice_K915": (c_int, []),
    "SwitchMode_Image": (c_int, [c_int]),
    "SetSyncMode": (c_int, [c_int]),
    "SendHostMsg": (c_int, [c_char_p, _U32]),
    "GetDisplayMode": (c_int, [c_uint8] + [POINTER(c_uint8)] * 4),
    "openMyDevice": (c_void_p, _OPEN_ARGS),
    "openMyDevice_Overlapped": (c_void_p, _OPEN_ARGS),
    "openMyDevice_Read": (c_void_p, _OPEN_ARGS),
    "CloseDevice": (c_int, [c_void_p]),
    "GetAttributes": (c_int, [c_void_p, POINTER(c_uint16), POINTER(c_uint16), POINTER(c_uint16)]),
    "GetFeature": (c_int, _HANDLE_BUFFER),
    "SetFeature": (c_int, _HANDLE_BUFFER),
    "GetInputReport": (c_int, _HANDLE_BUFFER),
    "SetOutputReport": (c_int, _HANDLE_BUFFER),
    "GetManufacturerString": (c_int, _HANDLE_BUFFER),
    "GetProductString": (c_int, _HANDLE_BUFFER),
    "GetSerialNumberString": (c_int, _HANDLE_BUFFER),
    "ReadDeviceInput": (c_int, _HANDLE_BUFFER),
    "WriteDeviceOutput": (c_int, _HANDLE_BUFFER),
    "ReadDeviceInput_Overlapped": (c_int, _HANDLE_BUFFER),
    "WriteDeviceOutput_Overlapped": (c_int, _HANDLE_BUFFER),
    "return123": (c_int, []),
    "IsDeviceConnect": (c_int, [_U32] * 4),
    "IsDeviceConnect_Number": (c_int, [_U32] * 4),
    "GetConnectedHidDevices": (c_int, [POINTER(c_void_p)]),
    "IsVRFound": (c_int, []),
}

# What return123 answers when the library loaded and its calling convention matches.
_SIGN_OF_LIFE = 123


class Library:
    """One loaded panel library: the real one or a simulated panel's private copy.

    The library keeps one open panel in process-wide state, so a library serves one
    :class:`klav.Panel` at a time; ``panel`` is the one that holds it now.
    """

    def __init__(self, dll: ctypes.CDLL, path: str, folder: Optional[str] = None) -> None:
        for name, (restype, argtypes) in _PROTOTYPES.items():
            try:
                function = getattr(dll, name)
            except AttributeError:
                raise LibraryError(f"the library {path} has no export {name}: it is no klav "
                                   "library")
            function.restype = restype
            function.argtypes = argtypes
        if dll.return123() != _SIGN_OF_LIFE:
            raise LibraryError(f"the library {path} does not answer as klav does (return123)")
        self.dll = dll
        #: The file it was loaded from (for a simulated panel, the library it was copied from).
        self.path = path
        #: The simulated panel's folder, or ``None`` for the real library.
        self.folder = folder
        #: Taken for each panel operation: the library runs one at a time.
        self.lock = threading.RLock()
        #: The :class:`klav.Panel` that holds the library's one open panel, if any.
        self.panel: Optional[Any] = None
        #: Where klav_media is looked for after the package's folder: beside this library.
        self.media_dir: Optional[str] = (
            os.path.dirname(os.path.realpath(path)) if os.path.dirname(path) else None)


_lock = threading.Lock()
_real: Dict[str, Library] = {}
_simulated: Dict[str, Library] = {}


def _load_dll(path: str, search: bool) -> ctypes.CDLL:
    """Loads a library; ``search`` lets the system search its path for a bare file name (on
    Windows PATH as well, which Python's default leaves out)."""
    try:
        if WINDOWS and search:
            return ctypes.CDLL(path, winmode=0)
        return ctypes.CDLL(path)
    except OSError as error:
        where = "on the system's search path" if search else "at that path"
        raise LibraryError(f"cannot load the library {path} ({where}): {error}") from None


def load_named(stem: str, given: Optional[PathArg] = None,
               extra_dir: Optional[str] = None) -> Tuple[ctypes.CDLL, str]:
    """Loads a library by the search order; answers the CDLL and the path it came from."""
    if given is not None:
        path = os.fspath(given)
        return _load_dll(path, False), path
    folders = [str(PACKAGE_DIR)] + ([extra_dir] if extra_dir else [])
    for folder in folders:
        for name in file_names(stem):
            candidate = os.path.join(folder, name)
            if os.path.isfile(candidate):
                return _load_dll(candidate, False), candidate
    return _search(stem)


def _search(stem: str) -> Tuple[ctypes.CDLL, str]:
    """Loads a library from the system's search path by each of its names in turn; a failure
    is reported for the first name, the one an installed system has."""
    first: Optional[LibraryError] = None
    for name in file_names(stem):
        try:
            return _load_dll(name, True), name
        except LibraryError as error:
            first = first or error
    assert first is not None
    raise first


def real_library(library: Optional[PathArg] = None) -> Library:
    """The panel library (``libklav.so`` or ``klav.dll``), loaded once per path."""
    key = os.fspath(library) if library is not None else ""
    with _lock:
        if key not in _real:
            dll, path = load_named("klav", library)
            _real[key] = Library(dll, path)
        return _real[key]


class _DlInfo(Structure):
    _fields_ = [
        ("dli_fname", c_char_p),
        ("dli_fbase", c_void_p),
        ("dli_sname", c_char_p),
        ("dli_saddr", c_void_p),
    ]


def _loaded_file(dll: ctypes.CDLL) -> str:
    """The file the system loaded a library from, wherever its search found it."""
    # The platform test itself, which the type checker reads for the platform it checks.
    if sys.platform == "win32":
        buffer = ctypes.create_unicode_buffer(32768)
        kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)
        kernel32.GetModuleFileNameW.argtypes = [c_void_p, ctypes.c_wchar_p, c_uint32]
        kernel32.GetModuleFileNameW.restype = c_uint32
        if kernel32.GetModuleFileNameW(dll._handle, buffer, len(buffer)) == 0:
            raise LibraryError("cannot tell which file the simulated library was loaded from")
        return buffer.value
    libc = ctypes.CDLL(None)
    libc.dladdr.argtypes = [c_void_p, POINTER(_DlInfo)]
    libc.dladdr.restype = c_int
    info = _DlInfo()
    address = ctypes.cast(dll.return123, c_void_p)
    if libc.dladdr(address, ctypes.byref(info)) == 0 or not info.dli_fname:
        raise LibraryError("cannot tell which file the simulated library was loaded from")
    return os.fsdecode(info.dli_fname)


def _sim_original(library: Optional[PathArg]) -> str:
    """The simulated library's own file: given, in the package, or where the system finds it."""
    if library is not None:
        return os.fspath(library)
    bundled = os.path.join(PACKAGE_DIR, file_name("klav_sim"))
    if os.path.isfile(bundled):
        return bundled
    # Loaded once by name, without a folder (its panel then lives in memory), to learn the file.
    saved = os.environ.pop(SIM_FOLDER_VARIABLE, None)
    try:
        dll, _ = _search("klav_sim")
    finally:
        if saved is not None:
            os.environ[SIM_FOLDER_VARIABLE] = saved
    return _loaded_file(dll)


def _set_crt_environment(name: str, value: Optional[str]) -> None:
    """On Windows the DLLs read the environment of msvcrt, which keeps its own copy; Python's
    os.environ reaches only its own C runtime's."""
    if WINDOWS:
        msvcrt = ctypes.CDLL("msvcrt")
        msvcrt._wputenv.argtypes = [ctypes.c_wchar_p]
        msvcrt._wputenv(f"{name}={value or ''}")


def _copies_dir() -> Optional[str]:
    """The folder of the private copies: on Linux the temporary folder (a copy's file is removed
    once it is loaded). On Windows a loaded DLL cannot be removed, so the copies have a folder of
    their own, where those of earlier processes are removed once nothing holds them."""
    if not WINDOWS:
        return None
    import shutil
    import tempfile

    root = os.path.join(tempfile.gettempdir(), "klav-sim-copies")
    os.makedirs(root, exist_ok=True)
    for entry in os.listdir(root):
        shutil.rmtree(os.path.join(root, entry), ignore_errors=True)
    return root


def simulated_library(folder: PathArg, library: Optional[PathArg] = None) -> Library:
    """A simulated panel keeping its state in ``folder``: one private copy of the simulated
    library per folder (by its real path), made and loaded on first use."""
    # Copying a library is the simulated panel's alone: its modules stay out of ``import klav``.
    import shutil
    import tempfile

    folder_text = os.fspath(folder)
    if not folder_text:
        raise LibraryError("the simulated panel needs a folder: klav.open(sim=DIR)")
    folder_path = os.path.realpath(folder_text)
    with _lock:
        if folder_path in _simulated:
            return _simulated[folder_path]
        original = _sim_original(library)
        if not os.path.isfile(original):
            raise LibraryError(f"cannot load the simulated library {original}: no such file")
        # A library it links by name is found by that name among those already loaded.
        for name in file_names("klav_media"):
            media = os.path.join(os.path.dirname(original), name)
            if os.path.isfile(media):
                _load_dll(media, False)
                break
        work = tempfile.mkdtemp(prefix="klav-sim-", dir=_copies_dir())
        copy = os.path.join(work, file_name("klav_sim"))
        shutil.copyfile(original, copy)
        saved = os.environ.get(SIM_FOLDER_VARIABLE)
        os.environ[SIM_FOLDER_VARIABLE] = folder_path
        _set_crt_environment(SIM_FOLDER_VARIABLE, folder_path)
        try:
            dll = _load_dll(copy, False)
        finally:
            if saved is None:
                del os.environ[SIM_FOLDER_VARIABLE]
            else:
                os.environ[SIM_FOLDER_VARIABLE] = saved
            _set_crt_environment(SIM_FOLDER_VARIABLE, saved)
            if not WINDOWS:
                # The loaded copy stays mapped; its file is no longer needed.
                shutil.rmtree(work, ignore_errors=True)
        loaded = Library(dll, original, folder_path)
        _simulated[folder_path] = loaded
        return loaded


def library_for(sim: Optional[PathArg], library: Optional[PathArg]) -> Library:
    """The library that ``sim`` and ``library`` name (see :func:`klav.open`)."""
    if sim is not None:
        return simulated_library(sim, library)
    return real_library(library)


def utf16_at(address: Optional[int]) -> str:
    """The NUL-terminated UTF-16 text at ``address`` (the library's paths on every platform);
    a lone surrogate becomes U+FFFD."""
    if not address:
        return ""
    units = ctypes.cast(address, POINTER(c_uint16))
    length = 0
    while units[length]:
        length += 1
    return ctypes.string_at(address, 2 * length).decode("utf-16-le", "replace")


def utf16_buffer(raw: bytes) -> str:
    """UTF-16 text in a buffer, up to its first NUL unit."""
    for end in range(0, len(raw) - 1, 2):
        if raw[end] == 0 and raw[end + 1] == 0:
            raw = raw[:end]
            break
    return raw[: len(raw) // 2 * 2].decode("utf-16-le", "replace")
