"""The exceptions of the package: one class per result code of the library, each message saying
what to do about it."""

from __future__ import annotations

from typing import Dict, NoReturn, Optional, Type

# The library's ErrorCode values (klav.h).
FAILURE = 0
SUCCESS = 1
DEVICE_NOT_FOUND = 2
NOT_SUPPORTED = 3
INVALID_PARAMETER = 4
WRONG_MODE = 5


class KlavError(Exception):
    """Base of every error the package raises.

    ``code`` is the library's result code (``klav.h``'s ``ErrorCode``, 0 to 5) when the library
    answered one, else ``None``. The message names the operation, says what went wrong and what
    to do, and ends with the result's name in parentheses when there is one.
    """

    #: The ``ErrorCode`` this class stands for; ``None`` for errors that carry no such code.
    default_code: Optional[int] = None

    def __init__(self, message: str, code: Optional[int] = None) -> None:
        super().__init__(message)
        self.code: Optional[int] = code if code is not None else self.default_code


class Failure(KlavError):
    """The panel or device did not take the command, or did not answer a reading the operation
    needed (``Failure``). Nothing after the failed step was sent."""

    default_code = FAILURE


class DeviceNotFound(KlavError):
    """No panel (or HID device) was found, it was unplugged or swapped for another device, or
    the :class:`klav.Panel` was closed (``DeviceNotFound``)."""

    default_code = DEVICE_NOT_FOUND


class NotSupported(KlavError):
    """The panel's firmware has no dynamic mode (``NotSupported``): only its built-in pictures
    are available."""

    default_code = NOT_SUPPORTED


class InvalidParameter(KlavError, ValueError):
    """An argument outside what the panel or the library takes (``InvalidParameter``), refused
    before anything was sent. Also a :class:`ValueError`."""

    default_code = INVALID_PARAMETER


class WrongMode(KlavError):
    """The panel's sync mode or display mode does not allow the operation (``WrongMode``): call
    :meth:`klav.Panel.dynamic` first."""

    default_code = WRONG_MODE


class MediaError(KlavError):
    """Preparing a picture or clip failed in the media library.

    ``media_code`` is the library's ``klav_media_result`` (``NOT_A_PICTURE`` is 2, ...),
    ``media_name`` its name, and ``sentence`` the library's own sentence, which the message
    carries.
    """

    def __init__(self, message: str, media_code: int, media_name: str, sentence: str) -> None:
        super().__init__(message)
        self.media_code: int = media_code
        self.media_name: str = media_name
        self.sentence: str = sentence


class FileError(InvalidParameter, OSError):
    """A file the operation was given cannot be read. Also an :class:`OSError`: each error is
    the matching subclass too (:class:`FileNotFoundError`, :class:`PermissionError`, ...), with
    the system's ``errno``, ``strerror`` and ``filename``."""

    def __init__(self, message: str, reason: OSError, filename: str) -> None:
        OSError.__init__(self, reason.errno, reason.strerror, filename)
        self.code = INVALID_PARAMETER
        self._message = message

    def __str__(self) -> str:
        return self._message


_FILE_ERRORS: Dict[Type[OSError], Type[FileError]] = {}


def file_error(operation: str, reason: OSError, filename: str) -> FileError:
    """The :class:`FileError` for a file that could not be read, of the class that is also the
    system error's own."""
    kind = type(reason)
    if kind not in _FILE_ERRORS:
        _FILE_ERRORS[kind] = (FileError if kind is OSError else
                              type(kind.__name__, (FileError, kind), {"__doc__": FileError.__doc__}))
    message = f"{operation}: cannot read {filename}: {reason.strerror or reason} (InvalidParameter)"
    return _FILE_ERRORS[kind](message, reason, filename)


class LibraryError(KlavError):
    """A native library (``libklav.so``, ``klav.dll``, the simulated panel or ``klav_media``)
    could not be found or loaded; the message carries the system's reason."""


_CLASSES: Dict[int, Type[KlavError]] = {
    FAILURE: Failure,
    DEVICE_NOT_FOUND: DeviceNotFound,
    NOT_SUPPORTED: NotSupported,
    INVALID_PARAMETER: InvalidParameter,
    WRONG_MODE: WrongMode,
}

_NAMES: Dict[int, str] = {
    FAILURE: "Failure",
    DEVICE_NOT_FOUND: "DeviceNotFound",
    NOT_SUPPORTED: "NotSupported",
    INVALID_PARAMETER: "InvalidParameter",
    WRONG_MODE: "WrongMode",
}

# What a host does about each answer of a panel operation.
_ADVICE: Dict[int, str] = {
    FAILURE: "the panel did not take the command or did not answer; check its cable, then try "
    "again (open it anew with klav.open() if it keeps failing)",
    DEVICE_NOT_FOUND: "the panel is gone (unplugged, or another device in its place); plug it "
    "in and open it again with klav.open()",
    NOT_SUPPORTED: "this panel's firmware has no dynamic mode; only its built-in pictures are "
    "available (panel.builtin())",
    INVALID_PARAMETER: "the library refused an argument",
    WRONG_MODE: "the panel is not in dynamic mode; call panel.dynamic() first",
}


def code_name(code: int) -> str:
    """The name of an ``ErrorCode`` (``"WrongMode"``), or ``"unknown"``."""
    return _NAMES.get(code, "Success" if code == SUCCESS else "unknown")


def error_for(code: int, operation: str, advice: Optional[str] = None) -> KlavError:
    """The exception for a result code other than ``Success``; ``advice`` replaces the usual
    sentence of what to do."""
    cls = _CLASSES.get(code, Failure)
    sentence = advice if advice is not None else _ADVICE.get(code, _ADVICE[FAILURE])
    return cls(f"{operation}: {sentence} ({code_name(code)})", code)


def check(code: int, operation: str, advice: Optional[str] = None) -> None:
    """Raises the exception for ``code`` unless it is ``Success``."""
    if code != SUCCESS:
        raise error_for(code, operation, advice)


def invalid(operation: str, sentence: str) -> NoReturn:
    """Raises :class:`InvalidParameter` for an argument the package refuses itself."""
    raise InvalidParameter(f"{operation}: {sentence} (InvalidParameter)")
