"""The generic HID helpers over the simulated bus: paths as str, opening by IDs, reports and
strings, and their errors."""

from __future__ import annotations

import ctypes
from pathlib import Path

import pytest

import klav
from klav._library import utf16_at

PANEL = (0x7E1A, 0x3C52)


def test_interfaces_are_text_naming_the_panel(folder: Path) -> None:
    paths = klav.hid.interfaces(sim=folder)
    assert len(paths) == 1 and all(isinstance(path, str) for path in paths)
    assert paths[0].startswith("\\\\?\\hid#vid_7e1a&pid_3c52")
    assert klav.hid.connected(*PANEL, sim=folder)
    assert not klav.hid.connected(0x7E1A, 0x2B41, sim=folder)
    assert klav.hid.count(*PANEL, sim=folder) == 1
    assert not klav.hid.headset_attached(sim=folder)


def test_the_real_library_lists_the_system_as_text() -> None:
    # libklav.so, found on the search path, over the system's hidraw nodes.
    paths = klav.hid.interfaces()
    assert all(isinstance(path, str) and path.startswith("\\\\?\\hid#") for path in paths)
    assert isinstance(klav.hid.headset_attached(), bool)


def test_utf16_paths_beyond_ascii_become_text() -> None:
    # The library's paths are UTF-16 on every platform, surrogate pairs and all.
    text = "\\\\?\\hid#vid_7e1a&pid_3c52#ü€😀"
    raw = ctypes.create_string_buffer(text.encode("utf-16-le") + b"\0\0")
    assert utf16_at(ctypes.addressof(raw)) == text
    lone = ctypes.create_string_buffer(b"a\0\x00\xd8b\0\0\0")
    assert utf16_at(ctypes.addressof(lone)) == "a\ufffdb"


def test_open_by_ids_gives_attributes_strings_and_reports(folder: Path) -> None:
    with klav.hid.open(*PANEL, sim=folder) as device:
        assert device.attributes == klav.Attributes(0x7E1A, 0x3C52, device.attributes.version)
        assert (device.manufacturer, device.product, device.serial_number) == (
            "Simulated", "LCD panel", "0001")
        # The panel's device-information command (0x14) in an output report of ID 1 ...
        command = bytes([1, 0x6B, 0x5A, 0x14]) + bytes(60)
        device.send_output_report(command)
        # ... answered by reply 0x15 in an input report, information word 24 first.
        reply = device.get_input_report(1, 64)
        assert len(reply) == 64 and reply[:3] == b"\x6b\x5a\x15"
        assert int.from_bytes(reply[8:12], "little") == 24
    assert device.closed


def test_every_access_mode_writes_and_a_silent_device_fails_a_read(folder: Path) -> None:
    data_report = bytes([2]) + bytes(1023)
    for mode in klav.hid.ACCESS_MODES:
        with klav.hid.open(*PANEL, mode=mode, sim=folder) as device:
            assert device.mode == mode and device.attributes.product_id == PANEL[1]
            device.write(data_report)
            # The panel sends nothing unasked: a blocking read is refused, an overlapped one
            # ends at its limit, and a write-only handle may not read.
            with pytest.raises(klav.Failure):
                device.read(64)


def test_hid_errors(folder: Path) -> None:
    with pytest.raises(klav.DeviceNotFound, match=r"7E1A:2B41.*klav.hid.interfaces\(\)"):
        klav.hid.open(0x7E1A, 0x2B41, sim=folder)
    for bad in ({"vendor_id": 0x10000}, {"vendor_id": -1}, {"interface": 1.5}):
        args = {"vendor_id": PANEL[0], "product_id": PANEL[1], **bad}
        with pytest.raises(klav.InvalidParameter):
            klav.hid.open(sim=folder, **args)
    with pytest.raises(klav.InvalidParameter, match="mode"):
        klav.hid.open(*PANEL, mode="append", sim=folder)
    device = klav.hid.open(*PANEL, sim=folder)
    with pytest.raises(klav.InvalidParameter, match="empty"):
        device.send_output_report(b"")
    with pytest.raises(klav.Failure, match="report ID and length"):
        device.get_feature(9, 0x10)
    device.close()
    with pytest.raises(klav.DeviceNotFound, match="closed"):
        device.product
