"""The panel over the simulated one: what it reports, its modes, its two exits, each error on
its road. The simulated folder is the platform: its state file, stored files and screen."""

from __future__ import annotations

import errno
import os
import threading
from pathlib import Path
from typing import List

import pytest

import klav
from conftest import banded, png, state


def test_info_reports_identity_screen_limits_and_sync_mode(panel: klav.Panel) -> None:
    info = panel.info
    assert (info.model, info.vendor_id, info.product_id) == ("K915", 0x7E1A, 0x3C52)
    assert info.product_name.endswith("K915") and info.vendor_name == "VYR"
    assert info.info_word == 24 and info.sync_mode == 0
    assert info.screen == klav.Screen(240, 320, 0, (0, 90, 180, 270))
    assert info.picture_limit == klav.PictureLimit(240, 320, 3145728, 32)
    assert info.video_limit == klav.VideoLimit(240, 320, 1048576)


@pytest.mark.parametrize("model, ids", [("5C3F:5E74", (0x5C3F, 0x5E74)),
                                        ("7E1A:2B41", (0x7E1A, 0x2B41))])
def test_other_models_are_identified(monkeypatch: pytest.MonkeyPatch, folder: Path,
                                     model: str, ids: tuple) -> None:
    monkeypatch.setenv("KLAV_SIM_MODEL", model)
    with klav.open(sim=folder) as panel:
        info = panel.info
    assert (info.vendor_id, info.product_id) == ids


def test_modes_direction_and_message_reach_the_panel(panel: klav.Panel, folder: Path) -> None:
    panel.dynamic()
    assert panel.sync_mode == 2
    assert state(folder)["display-mode"] == "dynamic"
    for degrees in (90, 180, 270, 0):
        panel.direction = degrees
        assert panel.direction == degrees and state(folder)["direction"] == str(degrees)
    assert panel.picture_limit.width == 240
    panel.direction = 90
    assert (panel.picture_limit.width, panel.picture_limit.height) == (320, 240)
    # The panel's own sync-mode text travels as a host message, 21 of the 46 bytes it takes.
    panel.message("55AASETSYNCMODE07" + "5AA5")
    assert panel.sync_mode == 7
    panel.message(b"x" * klav.MAX_MESSAGE_BYTES)
    for position in (0, 7):
        panel.builtin(position)
        assert state(folder)["display-mode"] == "image"
        assert state(folder)["image-position"] == str(position)
        assert panel.sync_mode == 0


def test_each_folder_is_a_panel_of_its_own(tmp_path: Path) -> None:
    with klav.open(sim=tmp_path / "a") as first:
        first.dynamic()
        first.direction = 270
    with klav.open(sim=tmp_path / "b") as second:
        assert (second.direction, second.sync_mode) == (0, 0)
    with klav.open(sim=str(tmp_path / "a")) as again:
        assert (again.direction, again.sync_mode) == (270, 2)
    # Two at once, each in its own state.
    with klav.open(sim=tmp_path / "c") as third, klav.open(sim=tmp_path / "d") as fourth:
        third.dynamic()
        fourth.dynamic()
        third.direction = 180
        assert (third.direction, fourth.direction) == (180, 0)
    assert state(tmp_path / "c")["direction"] == "180" and state(tmp_path / "d")["direction"] == "0"


def test_leaving_the_block_keeps_the_picture_unless_restore_is_asked(folder: Path) -> None:
    with klav.open(sim=folder) as panel:
        panel.dynamic()
        panel.show(png(banded((240, 320))), raw=True)
    assert panel.closed
    assert state(folder)["display-mode"] == "dynamic" and state(folder)["sync-mode"] == "2"
    with klav.open(sim=folder, restore=True) as panel:
        assert panel.sync_mode == 2
    assert state(folder)["display-mode"] == "image" and state(folder)["sync-mode"] == "0"
    assert (folder / "M7-S0-O-R0.png").is_file()


def test_an_error_in_the_block_is_raised_and_the_panel_still_closed(folder: Path) -> None:
    with pytest.raises(ZeroDivisionError):
        with klav.open(sim=folder, restore=True) as panel:
            panel.dynamic()
            1 / 0
    assert panel.closed and state(folder)["display-mode"] == "image"
    with klav.open(sim=folder) as panel:
        panel.close()
        panel.close()  # a second close does nothing
    with pytest.raises(klav.DeviceNotFound, match=r"closed; open it again with klav.open\(\)"):
        panel.dynamic()


def test_a_later_open_takes_the_panel_over(folder: Path) -> None:
    first = klav.open(sim=folder)
    second = klav.open(sim=folder)
    assert first.closed and not second.closed
    with pytest.raises(klav.DeviceNotFound, match="later klav.open"):
        first.sync_mode
    second.close()


def test_showing_and_turning_switch_a_new_panel_to_dynamic_mode(folder: Path) -> None:
    for attempt in (lambda p: p.show(png(banded((240, 320))), raw=True),
                    lambda p: setattr(p, "direction", 90)):
        with klav.open(sim=folder / str(id(attempt))) as panel:
            assert panel.sync_mode == 0
            attempt(panel)
            assert panel.sync_mode == 2
            assert state(Path(panel.folder or ""))["display-mode"] == "dynamic"


def test_a_locked_panel_is_wrong_mode(panel: klav.Panel, folder: Path) -> None:
    # The panel's own setting keeps the host out of dynamic mode.
    panel.message("55AASETSYNCMODE01" + "5AA5")
    for attempt in (lambda: panel.show(png(banded((240, 320))), raw=True),
                    lambda: setattr(panel, "direction", 90)):
        with pytest.raises(klav.WrongMode, match=r"call panel\.dynamic\(\) first") as raised:
            attempt()
        assert raised.value.code == 5
    assert state(folder)["stored-files"] == "0"


def test_firmware_without_dynamic_mode_is_not_supported(monkeypatch: pytest.MonkeyPatch,
                                                        folder: Path) -> None:
    monkeypatch.setenv("KLAV_SIM_INFO_WORD", "23")
    with klav.open(sim=folder) as panel:
        assert panel.info.sync_mode is None and panel.info.info_word == 23
        for attempt in (panel.dynamic, lambda: panel.sync_mode):
            with pytest.raises(klav.NotSupported, match=r"panel\.builtin\(\)"):
                attempt()
        panel.builtin(3)
    assert state(folder)["image-position"] == "3"


@pytest.mark.parametrize("attempt, match", [
    (lambda p: setattr(p, "direction", 45), "45 degrees"),
    (lambda p: setattr(p, "direction", 90 + 2**32), "degrees"),
    (lambda p: setattr(p, "direction", True), "degrees"),
    (lambda p: p.builtin(8), "position 8"),
    (lambda p: p.builtin(-1), "position -1"),
    (lambda p: p.message("x" * 47), "47 bytes"),
    (lambda p: p.message("é" * 24), "48 bytes"),
    (lambda p: p.show(b"\x89PNG" + bytes(3145728 - 3), raw=True), "3145729 bytes"),
    (lambda p: p.show(b"", raw=True), "empty"),
    (lambda p: p.show(object(), raw=True), "path or bytes"),
    (lambda p: p.play(b"", raw=True), "empty"),
    (lambda p: p.play(bytes(1048577), raw=True), "1048577 bytes"),
])
def test_invalid_arguments_are_refused_before_anything_is_sent(panel: klav.Panel, folder: Path,
                                                               attempt, match: str) -> None:
    panel.dynamic()
    before = (folder / "panel-state.txt").read_text()
    with pytest.raises(klav.InvalidParameter, match=match) as raised:
        attempt(panel)
    assert isinstance(raised.value, ValueError) and raised.value.code == 4
    assert (folder / "panel-state.txt").read_text() == before


@pytest.mark.parametrize("raw", [False, True])
def test_a_file_that_cannot_be_read_is_the_system_error_too(panel: klav.Panel, tmp_path: Path,
                                                           raw: bool) -> None:
    missing = tmp_path / "missing.png"
    with pytest.raises(FileNotFoundError, match="cannot read .*missing.png") as raised:
        panel.show(missing, raw=raw)
    error = raised.value
    assert isinstance(error, klav.FileError) and isinstance(error, klav.InvalidParameter)
    assert (error.errno, error.filename, error.code) == (errno.ENOENT, str(missing), 4)
    with pytest.raises(IsADirectoryError):
        panel.play(tmp_path, raw=True)


def test_no_panel_is_device_not_found(tmp_path: Path) -> None:
    blocker = tmp_path / "a-file"
    blocker.write_text("")
    with pytest.raises(klav.DeviceNotFound, match=r"klav.open\(sim=DIR\)") as raised:
        klav.open(sim=blocker)
    assert raised.value.code == 2


def test_a_panel_that_cannot_store_its_state_fails(panel: klav.Panel, folder: Path) -> None:
    panel.dynamic()
    # The state file is replaced whole by a rename, which a folder in its place refuses.
    os.remove(folder / "panel-state.txt")
    os.mkdir(folder / "panel-state.txt")
    with pytest.raises(klav.Failure, match="check its cable") as raised:
        panel.direction = 90
    assert raised.value.code == 0


def test_a_library_that_does_not_load_is_named(tmp_path: Path) -> None:
    fake = tmp_path / "libklav.so"
    fake.write_bytes(b"not a library")
    for path in (tmp_path / "missing.so", fake):
        with pytest.raises(klav.LibraryError, match=str(path)):
            klav.open(library=path)
    with pytest.raises(klav.LibraryError, match="needs a folder"):
        klav.open(sim="")


def test_threads_may_share_a_panel(panel: klav.Panel, folder: Path) -> None:
    panel.dynamic()
    errors: List[BaseException] = []

    def work(degrees: int) -> None:
        try:
            for _ in range(10):
                assert panel.sync_mode == 2 and panel.picture_limit.bytes == 3145728
                panel.message(f"thread {degrees}")
                assert panel.direction in (0, 180)
        except BaseException as error:
            errors.append(error)

    threads = [threading.Thread(target=work, args=(degrees,)) for degrees in (0, 90, 180, 270)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert errors == []
