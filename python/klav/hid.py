"""Generic HID helpers for any HID device, over the library's generic exports.

Device paths are ``str`` on every platform (the library's paths are UTF-16 on Linux too).
Report buffers start with their report ID, as the HID class driver has them. Every function
takes ``sim=DIR`` (the simulated system of :func:`klav.open`'s folder) or ``library=PATH``.

::

    for path in klav.hid.interfaces():
        print(path)
    with klav.hid.open(0x7E1A, 0x3C52) as device:
        print(device.manufacturer, device.product, device.attributes)
"""

from __future__ import annotations

import ctypes
import threading
from types import TracebackType
from typing import Any, List, Optional, Tuple, Type, Union

from klav._errors import DeviceNotFound, Failure, invalid
from klav._library import PathArg, library_for, utf16_at, utf16_buffer
from klav._records import Attributes

__all__ = ["Device", "interfaces", "connected", "count", "headset_attached", "open",
           "MAX_INTERFACES", "ACCESS_MODES"]

#: The most interfaces the library lists.
MAX_INTERFACES = 101
#: How :func:`open` opens a device: for reading and writing, for writing only (shared), or for
#: reading and writing with a 100 ms limit per read and write.
ACCESS_MODES = ("read-write", "write", "overlapped")
# A USB string descriptor holds at most 126 UTF-16 units, then the NUL.
_STRING_BYTES = 2 * 127
_U16 = 0xFFFF

Buffer = Union[bytes, bytearray, memoryview]

# The library runs one overlapped read and one overlapped write at a time in the process.
_overlapped_read = threading.Lock()
_overlapped_write = threading.Lock()


def _number(operation: str, name: str, value: int, top: int = _U16) -> int:
    if not isinstance(value, int) or isinstance(value, bool) or not 0 <= value <= top:
        invalid(operation, f"{name} {value!r} is not 0 to {top:#x}")
    return value


def _numbers(operation: str, vendor_id: int, product_id: int, interface: int,
             collection: int) -> Tuple[int, int, int, int]:
    return (_number(operation, "vendor_id", vendor_id),
            _number(operation, "product_id", product_id),
            _number(operation, "interface", interface),
            _number(operation, "collection", collection))


def interfaces(*, sim: Optional[PathArg] = None, library: Optional[PathArg] = None) -> List[str]:
    """The device paths of the HID interfaces present, in the system's order (at most 101)."""
    dll = library_for(sim, library).dll
    paths = (ctypes.c_void_p * MAX_INTERFACES)()
    dll.GetConnectedHidDevices(paths)
    return [utf16_at(path) for path in paths if path]


def connected(vendor_id: int, product_id: int, interface: int = 0, collection: int = 0, *,
              sim: Optional[PathArg] = None, library: Optional[PathArg] = None) -> bool:
    """True when an interface's path carries the IDs, and the interface and collection number
    where they are not 0 (``IsDeviceConnect``); no device is opened."""
    operation = "connected"
    args = _numbers(operation, vendor_id, product_id, interface, collection)
    return bool(library_for(sim, library).dll.IsDeviceConnect(*args) != 0)


def count(vendor_id: int, product_id: int, interface: int = 0, collection: int = 0, *,
          sim: Optional[PathArg] = None, library: Optional[PathArg] = None) -> int:
    """How many interfaces :func:`open` would choose among for these numbers
    (``IsDeviceConnect_Number``); an interface of two HID collections counts twice."""
    operation = "count"
    args = _numbers(operation, vendor_id, product_id, interface, collection)
    return int(library_for(sim, library).dll.IsDeviceConnect_Number(*args))


def headset_attached(*, sim: Optional[PathArg] = None, library: Optional[PathArg] = None) -> bool:
    """True when one of the VR headsets the library knows is attached (``IsVRFound``)."""
    return bool(library_for(sim, library).dll.IsVRFound() != 0)


class Device:
    """An open HID interface (see :func:`open`); close it, or use it as a context manager.

    Every failing call raises :class:`klav.Failure` (the device refused or did not answer) or,
    once closed, :class:`klav.DeviceNotFound`.
    """

    def __init__(self, dll: Any, handle: int, mode: str) -> None:
        self._dll = dll
        self._handle: Optional[int] = handle
        #: How it was opened, one of :data:`ACCESS_MODES`.
        self.mode = mode

    def __enter__(self) -> "Device":
        return self

    def __exit__(self, kind: Optional[Type[BaseException]], value: Optional[BaseException],
                 trace: Optional[TracebackType]) -> None:
        if kind is None:
            self.close()
            return
        try:
            self.close()
        except Exception:
            pass

    @property
    def closed(self) -> bool:
        """True once closed."""
        return self._handle is None

    def close(self) -> None:
        """Cancels the device's transfers, empties its input queue and closes it (on every road);
        a second call does nothing."""
        if self._handle is None:
            return
        handle, self._handle = self._handle, None
        if self._dll.CloseDevice(handle) != 1:
            raise Failure("close: the device did not close cleanly; its handle is released "
                          "(Failure)", 0)

    def _live(self, operation: str) -> int:
        if self._handle is None:
            raise DeviceNotFound(f"{operation}: this device was closed; open it again with "
                                 "klav.hid.open() (DeviceNotFound)")
        return self._handle

    def _call(self, operation: str, function: Any, buffer: Any, length: int) -> None:
        if function(self._live(operation), buffer, length) != 1:
            raise Failure(f"{operation}: the device refused or did not answer; check the report "
                          "ID and length it expects, and that it is still attached (Failure)", 0)

    def _read(self, operation: str, function: Any, report_id: int, length: int) -> bytes:
        _number(operation, "report_id", report_id, 0xFF)
        _number(operation, "length", length, 0xFFFFFFFF)
        if length < 1:
            invalid(operation, "length must be 1 or more (the report ID's byte included)")
        buffer = ctypes.create_string_buffer(length)
        buffer[0] = bytes((report_id,))
        self._call(operation, function, buffer, length)
        return buffer.raw

    def _write(self, operation: str, function: Any, data: Buffer) -> None:
        data = bytes(data)
        if not data:
            invalid(operation, "the report is empty: it starts with its report ID")
        self._call(operation, function, ctypes.create_string_buffer(data, len(data)), len(data))

    @property
    def attributes(self) -> Attributes:
        """The device's vendor ID, product ID and version number."""
        ids = [ctypes.c_uint16(), ctypes.c_uint16(), ctypes.c_uint16()]
        if self._dll.GetAttributes(self._live("attributes"), *(ctypes.byref(i) for i in ids)) != 1:
            raise Failure("attributes: the device did not answer; check that it is still "
                          "attached (Failure)", 0)
        return Attributes(ids[0].value, ids[1].value, ids[2].value)

    def _string(self, operation: str, function: Any) -> str:
        buffer = ctypes.create_string_buffer(_STRING_BYTES)
        self._call(operation, function, buffer, _STRING_BYTES)
        return utf16_buffer(buffer.raw)

    @property
    def manufacturer(self) -> str:
        """The manufacturer string."""
        return self._string("manufacturer", self._dll.GetManufacturerString)

    @property
    def product(self) -> str:
        """The product string."""
        return self._string("product", self._dll.GetProductString)

    @property
    def serial_number(self) -> str:
        """The serial number string."""
        return self._string("serial_number", self._dll.GetSerialNumberString)

    def get_feature(self, report_id: int, length: int) -> bytes:
        """A feature report of ``length`` bytes, its report ID first."""
        return self._read("get_feature", self._dll.GetFeature, report_id, length)

    def send_feature(self, report: Buffer) -> None:
        """Sends a feature report (its report ID first)."""
        self._write("send_feature", self._dll.SetFeature, report)

    def get_input_report(self, report_id: int, length: int) -> bytes:
        """An input report of ``length`` bytes through the class driver, its report ID first."""
        return self._read("get_input_report", self._dll.GetInputReport, report_id, length)

    def send_output_report(self, report: Buffer) -> None:
        """Sends an output report (its report ID first) through the class driver."""
        self._write("send_output_report", self._dll.SetOutputReport, report)

    def read(self, length: int) -> bytes:
        """Reads one input report of ``length`` bytes: on a ``"read-write"`` device this waits
        as long as the device does; on an ``"overlapped"`` one it waits at most 100 ms and
        raises :class:`klav.Failure` when nothing came (overlapped reads of all threads take
        turns, as the library needs)."""
        if self.mode != "overlapped":
            return self._read("read", self._dll.ReadDeviceInput, 0, length)
        with _overlapped_read:
            return self._read("read", self._dll.ReadDeviceInput_Overlapped, 0, length)

    def write(self, report: Buffer) -> None:
        """Writes one output report (its report ID first); on an ``"overlapped"`` device within
        100 ms."""
        if self.mode != "overlapped":
            self._write("write", self._dll.WriteDeviceOutput, report)
            return
        with _overlapped_write:
            self._write("write", self._dll.WriteDeviceOutput_Overlapped, report)

    def __repr__(self) -> str:
        return f"<klav.hid.Device {self.mode}{' closed' if self.closed else ''}>"


def open(vendor_id: int, product_id: int, interface: int = 0, collection: int = 0,
         occurrence: int = 0, *, mode: str = "read-write", sim: Optional[PathArg] = None,
         library: Optional[PathArg] = None) -> Device:
    """Opens the ``occurrence``-th interface (0 and 1 both mean the first) whose path carries
    the vendor and product ID, interface and collection number (0: any) and whose attributes
    report the same IDs. ``mode`` is one of :data:`ACCESS_MODES`.

    Raises :class:`klav.DeviceNotFound` when no such interface opens.
    """
    operation = "open"
    numbers = (*_numbers(operation, vendor_id, product_id, interface, collection),
               _number(operation, "occurrence", occurrence, 0xFFFFFFFF))
    if mode not in ACCESS_MODES:
        invalid(operation, f"mode {mode!r} is none of {', '.join(ACCESS_MODES)}")
    dll = library_for(sim, library).dll
    opener = {"read-write": dll.openMyDevice_Read, "write": dll.openMyDevice,
              "overlapped": dll.openMyDevice_Overlapped}[mode]
    handle = opener(*numbers)
    if not handle:
        raise DeviceNotFound(
            f"open: no HID interface {vendor_id:04X}:{product_id:04X} (interface {interface}, "
            f"collection {collection}, occurrence {occurrence}) opened; see klav.hid.interfaces() "
            "for what is present, and check your access to it (DeviceNotFound)")
    return Device(dll, handle, mode)
