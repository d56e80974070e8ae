"""Shared fixtures: a simulated panel in a folder of its own per test, and pictures drawn in
code whose top edge is red, so that the glass shows which way is up."""

from __future__ import annotations

import io
import os
from pathlib import Path
from typing import Iterator, Tuple

import pytest
from PIL import Image

import klav

RED = (255, 0, 0)
GREEN = (0, 255, 0)
BLUE = (0, 0, 255)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)

# The tests look at the glass while the panel is open: the simulated panel draws it after every
# change, as for a person watching it, not only when the panel is closed.
os.environ["KLAV_SIM_SCREEN"] = "live"


@pytest.fixture
def folder(tmp_path: Path) -> Path:
    """The simulated panel's folder, fresh for each test."""
    return tmp_path / "panel"


@pytest.fixture
def panel(folder: Path) -> Iterator[klav.Panel]:
    """A fresh simulated panel, open; closed (handle only) at the end."""
    with klav.open(sim=folder) as opened:
        yield opened


def banded(size: Tuple[int, int], band: int = 20, mode: str = "RGB") -> Image.Image:
    """A green picture with a red band along its top edge."""
    picture = Image.new(mode, size, GREEN)
    picture.paste(RED, (0, 0, size[0], band))
    return picture


def png(picture: Image.Image) -> bytes:
    out = io.BytesIO()
    picture.save(out, "PNG")
    return out.getvalue()


def glass(folder: Path) -> Image.Image:
    """The simulated panel's screen as a person sees it."""
    with Image.open(folder / "screen.png") as screen:
        return screen.convert("RGB")


def state(folder: Path) -> dict:
    """The simulated panel's state file, by key."""
    lines = (folder / "panel-state.txt").read_text().splitlines()
    return dict(line.split(" ", 1) for line in lines if " " in line)


def near(pixel: Tuple[int, ...], colour: Tuple[int, int, int], slack: int = 12) -> bool:
    return all(abs(a - b) <= slack for a, b in zip(pixel, colour))
