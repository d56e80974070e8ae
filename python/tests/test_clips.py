"""Clips through ffmpeg: prepared for the panel's direction within its limit, with progress;
each failure of the media library on its road."""

from __future__ import annotations

import subprocess
from pathlib import Path
from typing import List

import pytest

import klav
from conftest import RED, glass, near


def _red_clip(where: Path) -> Path:
    clip = where / "red clip.mp4"
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=64x48:d=1:r=10",
                    "-pix_fmt", "yuv420p", str(clip)], check=True)
    return clip


def test_clip_is_prepared_for_the_direction_with_progress(panel: klav.Panel, folder: Path,
                                                          tmp_path: Path) -> None:
    fractions: List[float] = []
    panel.dynamic()
    panel.direction = 90
    sent = panel.play(_red_clip(tmp_path), fps=5, progress=fractions.append)
    stored = (folder / "M7-S0-V-R1.mp4").read_bytes()
    assert sent == len(stored) <= panel.video_limit.bytes
    assert stored[4:8] == b"ftyp"
    assert fractions and fractions[-1] == 1.0 and fractions == sorted(fractions)
    assert near(glass(folder).getpixel((120, 160)), RED, slack=40)


def test_an_exception_in_progress_is_raised_after_the_clip(panel: klav.Panel,
                                                           tmp_path: Path) -> None:
    def stop(fraction: float) -> None:
        raise KeyboardInterrupt

    panel.dynamic()
    with pytest.raises(KeyboardInterrupt):
        panel.play(_red_clip(tmp_path), progress=stop)


def test_clip_failures_name_the_reason(panel: klav.Panel, tmp_path: Path,
                                       monkeypatch: pytest.MonkeyPatch) -> None:
    panel.dynamic()
    not_a_clip = tmp_path / "notes.txt"
    not_a_clip.write_text("no video here")
    for clip, name in ((tmp_path / "missing.mp4", "FILE_UNREADABLE"), (not_a_clip, "CLIP_FAILED")):
        with pytest.raises(klav.MediaError) as raised:
            panel.play(clip)
        assert raised.value.media_name == name and raised.value.sentence in str(raised.value)
    monkeypatch.setenv("PATH", str(tmp_path))
    with pytest.raises(klav.MediaError, match="apt install ffmpeg") as raised:
        panel.play(not_a_clip)
    assert raised.value.media_name == "NO_FFMPEG"
    for kwargs, match in (({"fps": 0}, "fps 0"), ({"fps": 121}, "fps 121"),
                          ({"start": -1}, "start"), ({"fit": "zoom"}, "fit")):
        with pytest.raises(klav.InvalidParameter, match=match):
            panel.play(not_a_clip, **kwargs)
