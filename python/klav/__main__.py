"""``python -m klav``: checks an install without klavctl.

    python -m klav info [--sim DIR]
    python -m klav show FILE [--sim DIR] [--fit MODE]

Exit status: 0 done, 1 the panel or a file failed, 2 a usage error.
"""

from __future__ import annotations

import argparse
import sys
from typing import List, Optional, Tuple

import klav
from klav import media

_PROGRAM = "python -m klav"


def _rows(panel: klav.Panel) -> List[Tuple[str, str]]:
    info = panel.info
    screen, picture, video = info.screen, info.picture_limit, info.video_limit
    ids = (f"{info.vendor_id:04X}:{info.product_id:04X}"
           if info.vendor_id is not None and info.product_id is not None else "unknown")
    return [
        ("model", info.model or "unknown"),
        ("ids", ids),
        ("product", info.product_name or "unknown"),
        ("vendor", info.vendor_name or "unknown"),
        ("screen", f"{screen.width}x{screen.height} at {screen.direction} degrees"),
        ("pictures", f"{picture.width}x{picture.height}, up to {picture.bytes} bytes"),
        ("videos", f"{video.width}x{video.height}, up to {video.bytes} bytes"),
        ("sync", "not reported" if info.sync_mode is None else str(info.sync_mode)),
        ("simulated", f"yes, in {panel.folder}" if panel.simulated else "no"),
    ]


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog=_PROGRAM, description="Check that klav drives the panel.")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")
    for name, text in (("info", "the panel's identity, screen and limits"),
                       ("show", "prepare a picture and show it on the panel")):
        command = commands.add_parser(name, help=text, description=text)
        command.add_argument("--sim", metavar="DIR",
                             help="the simulated panel, keeping its state in DIR")
        if name == "show":
            command.add_argument("file", metavar="FILE", help="a picture file")
            command.add_argument("--fit", choices=tuple(media.FITS), default="cover",
                                 help="cover (default), contain or stretch")
    return parser


def main(arguments: Optional[List[str]] = None) -> int:
    options = _parser().parse_args(arguments)
    try:
        with klav.open(sim=options.sim) as panel:
            if options.command == "info":
                for key, value in _rows(panel):
                    print(f"{key:<10} {value}")
            else:
                sent = panel.show(options.file, fit=options.fit)
                print(f"shown {options.file}: {sent} bytes")
    except klav.KlavError as error:
        print(f"{_PROGRAM}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
