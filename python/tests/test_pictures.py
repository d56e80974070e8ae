"""Pictures on the glass: every kind of picture the package takes, prepared for the panel's
direction, decoded from the simulated panel's screen.png; raw bytes as they are."""

from __future__ import annotations

import io
import os
import struct
import time
import zlib
from pathlib import Path
from typing import Tuple

import numpy
import pytest
from PIL import Image, ImageDraw

import klav
from conftest import BLACK, BLUE, GREEN, RED, WHITE, banded, glass, near, png

# Where the top edge of the picture lies on the portrait glass, by direction: a pixel just
# inside that edge and one at the far side.
EDGES = {
    0: ((120, 2), (120, 317)),
    90: ((237, 160), (2, 160)),
    180: ((120, 317), (120, 2)),
    270: ((2, 160), (237, 160)),
}


@pytest.mark.parametrize("degrees", [0, 90, 180, 270])
def test_raw_png_lands_upright_for_every_direction(panel: klav.Panel, folder: Path,
                                                   degrees: int) -> None:
    panel.dynamic()
    panel.direction = degrees
    limit = panel.picture_limit
    data = png(banded((limit.width, limit.height)))
    assert panel.show(data, raw=True) == len(data)
    name = "M7-S0-O-R1.png" if degrees in (90, 270) else "M7-S0-O-R0.png"
    assert (folder / name).read_bytes() == data
    top, bottom = EDGES[degrees]
    screen = glass(folder)
    assert screen.getpixel(top) == RED and screen.getpixel(bottom) == GREEN


def test_raw_clip_is_stored_as_it_is(panel: klav.Panel, folder: Path) -> None:
    panel.dynamic()
    data = b"\0\0\0\x18ftypmp42" + bytes(100)
    assert panel.play(data, raw=True) == len(data)
    assert (folder / "M7-S0-V-R0.mp4").read_bytes() == data


def _jpeg_with_orientation(picture: Image.Image, orientation: int) -> bytes:
    exif = Image.Exif()
    exif[0x0112] = orientation
    out = io.BytesIO()
    picture.save(out, "JPEG", quality=95, exif=exif.tobytes())
    return out.getvalue()


def _sources(tmp: Path) -> dict:
    """Every kind of picture, each a portrait picture with a red top band."""
    upright = banded((120, 160))
    path = tmp / "picture.png"
    upright.save(path)
    array = numpy.asarray(upright)
    wide = numpy.zeros((160, 130, 4), numpy.uint8)
    wide[:, :120, :3] = array
    wide[:, :120, 3] = 255
    # Stored turned a quarter to the left, with EXIF orientation 6 saying to turn it right.
    turned = upright.transpose(Image.Transpose.ROTATE_90)
    # Larger than the glass by a whole factor and more: reduced before their pixels are copied.
    large = banded((1100, 1500), band=100)
    large_turned = Image.open(io.BytesIO(_jpeg_with_orientation(
        large.transpose(Image.Transpose.ROTATE_90), 6)))
    large_turned.load()
    grey = numpy.full((160, 120), 255, numpy.uint8)
    grey[:10] = 0
    return {
        "path": (path, RED),
        "path as str": (str(path), RED),
        "bytes": (path.read_bytes(), RED),
        "bytearray": (bytearray(path.read_bytes()), RED),
        "jpeg turned by exif": (_jpeg_with_orientation(turned, 6), RED),
        "pillow image": (upright, RED),
        "pillow palette": (upright.convert("P"), RED),
        "pillow turned by exif": (Image.open(io.BytesIO(_jpeg_with_orientation(turned, 6))), RED),
        "pillow large": (large, RED),
        "pillow large with alpha": (large.convert("RGBA"), RED),
        "pillow large, decoded, turned by exif": (large_turned, RED),
        "numpy rgb": (array, RED),
        "numpy rgba with a row stride": (wide[:, :120], RED),
        "numpy with negative strides": (array[::-1, ::-1].copy()[::-1, ::-1], RED),
        "numpy grey": (grey, BLACK),
    }


KINDS = ["path", "path as str", "bytes", "bytearray", "jpeg turned by exif", "pillow image",
         "pillow palette", "pillow turned by exif", "pillow large", "pillow large with alpha",
         "pillow large, decoded, turned by exif", "numpy rgb", "numpy rgba with a row stride",
         "numpy with negative strides", "numpy grey"]


@pytest.mark.parametrize("kind", KINDS)
def test_every_kind_of_picture_lands_upright(panel: klav.Panel, folder: Path, tmp_path: Path,
                                             kind: str) -> None:
    picture, top_colour = _sources(tmp_path)[kind]
    panel.dynamic()
    sent = panel.show(picture)
    stored = (folder / "M7-S0-O-R0.png").read_bytes()
    assert sent == len(stored)
    with Image.open(io.BytesIO(stored)) as decoded:
        assert decoded.size == (240, 320)
    screen = glass(folder)
    assert near(screen.getpixel((120, 5)), top_colour)
    assert not near(screen.getpixel((120, 300)), top_colour)


def test_a_pillow_jpeg_is_its_file_until_its_pixels_change(tmp_path: Path) -> None:
    path = tmp_path / "photo.jpg"
    banded((960, 1280), band=80).save(path, quality=95)
    from_file = klav.media.prepare_picture(path, 240, 320)
    with Image.open(path) as opened:
        assert klav.media.prepare_picture(opened, 240, 320) == from_file
    with Image.open(path) as drawn:
        ImageDraw.Draw(drawn).rectangle((0, 0, 959, 79), fill=BLUE)
        changed = klav.media.prepare_picture(drawn, 240, 320)
    with Image.open(io.BytesIO(changed)) as decoded:
        assert near(decoded.convert("RGB").getpixel((120, 5)), BLUE)
    # A draft asks for grey: the grey pixels go, not the file's colours.
    with Image.open(path) as grey:
        grey.draft("L", (240, 320))
        with Image.open(io.BytesIO(klav.media.prepare_picture(grey, 240, 320))) as decoded:
            red = decoded.convert("RGB").getpixel((120, 5))
            assert red[0] == red[1] == red[2]


@pytest.mark.parametrize("fit", ["cover", "contain", "stretch"])
def test_a_large_pillow_image_is_fitted_as_its_pixels_are(fit: str) -> None:
    # Gradients both ways and hard edges, 10.4 times the glass across: a reduction by the wrong
    # factor or one that shifts the picture shows against the same pixels passed whole.
    rows, columns = numpy.mgrid[0:3337, 0:2500]
    pixels = numpy.zeros((3337, 2500, 3), numpy.uint8)
    pixels[:, :, 0] = columns * 255 // 2499
    pixels[:, :, 1] = rows * 255 // 3336
    pixels[:, :, 2] = 255 * ((rows // 417 + columns // 313) % 2)
    reduced = klav.media.prepare_picture(Image.fromarray(pixels), 240, 320, fit=fit, fast=True)
    whole = klav.media.prepare_picture(pixels, 240, 320, fit=fit, fast=True)
    with Image.open(io.BytesIO(reduced)) as a, Image.open(io.BytesIO(whole)) as b:
        difference = numpy.abs(numpy.asarray(a.convert("RGB")).astype(int)
                               - numpy.asarray(b.convert("RGB")).astype(int))
    # An edge pixel blends its sides in sRGB first, not all in linear light: never a whole step.
    assert difference.mean() < 1.5 and difference.max() < 128


def test_sideways_picture_is_prepared_at_the_sideways_size(panel: klav.Panel,
                                                           folder: Path) -> None:
    panel.dynamic()
    panel.direction = 90
    panel.show(banded((320, 240)))
    with Image.open(folder / "M7-S0-O-R1.png") as stored:
        assert stored.size == (320, 240)
    screen = glass(folder)
    assert near(screen.getpixel((235, 160)), RED) and near(screen.getpixel((5, 160)), GREEN)


@pytest.mark.parametrize("fit, background, middle_top", [
    ("contain", "white", WHITE),   # a square picture leaves bands above and below
    ("contain", "#0000ff", BLUE),
    ("contain", (0, 0, 255), BLUE),
    ("contain", 0x0000FF, BLUE),
    ("cover", "white", RED),       # it fills the glass: its top band is cropped to the top
    ("stretch", "white", RED),
])
def test_fits_and_backgrounds(panel: klav.Panel, folder: Path, fit: str, background,
                              middle_top: Tuple[int, int, int]) -> None:
    square = banded((200, 200), band=100)
    panel.dynamic()
    panel.show(square, fit=fit, background=background)
    screen = glass(folder)
    assert near(screen.getpixel((120, 2)), middle_top)


def test_transparency_shows_the_background(panel: klav.Panel, folder: Path) -> None:
    clear = Image.new("RGBA", (240, 320), (0, 0, 0, 0))
    panel.dynamic()
    panel.show(clear, background="magenta")
    assert near(glass(folder).getpixel((120, 160)), (255, 0, 255))
    panel.show(numpy.zeros((320, 240, 4), numpy.uint8), background="yellow", fast=True)
    assert near(glass(folder).getpixel((120, 160)), (255, 255, 0))


@pytest.mark.parametrize("size", [(1, 1), (1, 320), (241, 321), (4000, 3)])
def test_extreme_sizes_are_fitted(panel: klav.Panel, folder: Path, size: Tuple[int, int]) -> None:
    panel.dynamic()
    panel.show(Image.new("RGB", size, BLUE))
    assert near(glass(folder).getpixel((120, 160)), BLUE)


def test_media_errors_carry_the_library_sentence(panel: klav.Panel, folder: Path) -> None:
    panel.dynamic()
    with pytest.raises(klav.MediaError, match="NOT_A_PICTURE") as raised:
        panel.show(b"\x00\x00\x00\x18ftypisom" + bytes(16))
    assert raised.value.media_name == "NOT_A_PICTURE" and raised.value.sentence
    assert raised.value.sentence in str(raised.value)
    # A clip given to show is pointed to play.
    assert "panel.play()" in str(raised.value)
    assert not (folder / "M7-S0-O-R0.png").exists()


def test_a_path_is_read_as_klavctl_reads_it(panel: klav.Panel, folder: Path,
                                             tmp_path: Path) -> None:
    # Opened without waiting, regular files only: /dev/zero is not read until memory runs out,
    # and a FIFO no writer opens does not hang.
    fifo = tmp_path / "fifo.png"
    os.mkfifo(fifo)
    panel.dynamic()
    for path, says in (("/dev/zero", "not a regular file"), (fifo, "not a regular file"),
                       (tmp_path, "directory")):
        with pytest.raises(klav.InvalidParameter, match=says):
            panel.show(path)
    assert not (folder / "M7-S0-O-R0.png").exists()


def test_a_picture_of_costly_chunks_is_shown_at_once(panel: klav.Panel, folder: Path,
                                                    tmp_path: Path) -> None:
    # A 1x1 PNG behind 375 compressed text chunks of 8 MiB each (12 s when each was inflated):
    # they are skipped unread.
    def chunk(kind: bytes, body: bytes) -> bytes:
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))
    text = chunk(b"zTXt", b"c\0\0" + zlib.compress(bytes(8 * 1024 * 1024 - 1024), 9))
    bomb = tmp_path / "text-chunks.png"
    bomb.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
                     + text * 375 + chunk(b"IDAT", zlib.compress(bytes([0, 0, 0, 255])))
                     + chunk(b"IEND", b""))
    panel.dynamic()
    started = time.process_time()
    panel.show(bomb)
    assert time.process_time() - started < 3
    assert near(glass(folder).getpixel((120, 160)), BLUE)


@pytest.mark.parametrize("picture, kwargs, match", [
    (numpy.zeros((10, 10, 3), numpy.float32), {}, "uint8"),
    (numpy.zeros((10, 10, 2), numpy.uint8), {}, "shape"),
    (numpy.zeros((0, 10, 3), numpy.uint8), {}, "no pixel"),
    (42, {}, "int is no picture"),
    (b"", {}, "empty"),
    (banded((10, 10)), {"fit": "fill"}, "fit 'fill'"),
    (banded((10, 10)), {"background": "mauve"}, "mauve"),
    (banded((10, 10)), {"background": (256, 0, 0)}, "no colour"),
    (banded((10, 10)), {"max_bytes": 0}, "max_bytes 0"),
])
def test_bad_pictures_are_refused_before_anything_is_sent(panel: klav.Panel, folder: Path,
                                                          picture, kwargs, match: str) -> None:
    panel.dynamic()
    with pytest.raises(klav.InvalidParameter, match=match):
        panel.show(picture, **kwargs)
    assert not (folder / "M7-S0-O-R0.png").exists()


@pytest.mark.parametrize("width, height", [(1, 1), (8192, 1), (1, 8192)])
def test_prepare_without_a_panel_at_the_target_bounds(width: int, height: int) -> None:
    data = klav.media.prepare_picture(banded((4, 4), band=1), width, height, fit="stretch",
                                      fast=True)
    with Image.open(io.BytesIO(data)) as decoded:
        assert decoded.format == "PNG" and decoded.size == (width, height)


@pytest.mark.parametrize("width, height", [(0, 320), (240, 0), (8193, 1), (1, 8193), (1.5, 2)])
def test_prepare_refuses_a_target_out_of_bounds(width, height) -> None:
    with pytest.raises(klav.InvalidParameter, match="1 to 8192 pixels"):
        klav.media.prepare_picture(banded((4, 4)), width, height)


def test_a_budget_holds_a_photograph_close_and_leaves_a_drawing_lossless(panel: klav.Panel,
                                                                       folder: Path) -> None:
    strip = Path(__file__).parents[2] / "tests" / "media_library" / "fixtures" / "photo-strip.png"
    with Image.open(strip) as opened:
        photograph = numpy.asarray(opened.convert("RGB").resize((240, 320)))
    lossless = klav.media.prepare_picture(photograph, 240, 320)
    budget = len(lossless) // 2
    reduced = klav.media.prepare_picture(photograph, 240, 320, max_bytes=budget)
    assert len(reduced) <= budget
    with Image.open(io.BytesIO(reduced)) as decoded:
        error = numpy.abs(numpy.asarray(decoded.convert("RGB")).astype(int) - photograph).mean()
    assert error < 8
    drawing = banded((240, 320))
    assert (klav.media.prepare_picture(drawing, 240, 320, max_bytes=10**6)
            == klav.media.prepare_picture(drawing, 240, 320))
    panel.dynamic()
    assert panel.show(photograph, max_bytes=budget) <= budget
