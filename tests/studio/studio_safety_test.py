"""klavctl studio's refusals, without a browser: no token, a foreign Host, a change from another
Origin, a name with "..", a link out of the folder, an oversized body and a clip that is none
are each refused with their status and change nothing; a second studio or show on the file is
told it is being edited.
Usage: studio_safety_test.py KLAVCTL [RUNNER] (RUNNER runs a Windows klavctl under Wine)."""
import json
import os
import subprocess
import sys
import time

from studio_kit import Checks, Studio, png, remove, work_folder

CONFIG_TEXT = """# a screen of my own
[[page]]
kind = "dashboard"
widget = [
  { type = "text", x = 10, y = 20, text = "Hello", size = 20 },  # the greeting
]
"""


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(base, name), folder)
                  for base, _, names in os.walk(folder) for name in names)


def main():
    klavctl = sys.argv[1]
    runner = sys.argv[2] if len(sys.argv) > 2 else ""
    checks = Checks("studio_safety")
    work = work_folder()
    config = os.path.join(work, "cfg", "screen.toml")
    with open(config, "w") as out:
        out.write(CONFIG_TEXT)
    # Wine shows a Unix link as the folder it points at, so the link case is native only.
    linked = not runner
    if linked:
        os.symlink(os.path.join(work, "outside"), os.path.join(work, "cfg", "linked"))
    studio = Studio(klavctl, runner, work, "cfg/screen.toml")
    try:
        status, headers, _ = studio.request("GET", "/?token=" + studio.token)
        checks.check("the first address sets the cookie", status == 303 and
                     "klav_studio_%d=%s" % (studio.port, studio.token) in headers.get("set-cookie", ""), str(headers))
        status, _, page = studio.request("GET", "/", studio.cookie())
        checks.check("the page is served", status == 200 and b"klavctl studio" in page, str(status))
        status, _, script = studio.request("GET", "/assets/codemirror.js", studio.cookie())
        checks.check("CodeMirror is carried inside", status == 200 and b"CodeMirror" in script)

        good_save = json.dumps({"text": CONFIG_TEXT.replace("Hello", "Changed")}).encode()
        picture = png(4, 4, (255, 0, 0))
        own = "127.0.0.1:%d" % studio.port
        refusals = [
            ("no token", "GET", "/api/state", {}, b"", own, 403),
            ("a wrong token", "GET", "/api/state", {"Cookie": "klav_studio_%d=%s" % (studio.port, "0" * 48)}, b"",
             own, 403),
            ("the token in another route's query", "GET", "/api/state?token=" + studio.token, {},
             b"", own, 403),
            ("a save without a token", "POST", "/api/save", {"Origin": studio.origin}, good_save,
             own, 403),
            ("a foreign Host", "GET", "/api/state", studio.cookie(), b"",
             "evil.example:%d" % studio.port, 403),
            ("a rebinding name", "GET", "/", studio.cookie(), b"", "studio.evil.example", 403),
            ("a save from another Origin", "POST", "/api/save",
             dict(studio.cookie(), Origin="http://evil.example"), good_save, own, 403),
            ("a save without an Origin", "POST", "/api/save", studio.cookie(), good_save, own, 403),
            ("a picture named with ..", "POST", "/api/picture?name=../../outside/x.png",
             studio.changing(), picture, own, 403),
            ("a picture named absolutely", "POST", "/api/picture?name=/tmp/x.png",
             studio.changing(), picture, own, 403),
            ("a file of the page with ..", "GET", "/assets/../../cfg/screen.toml", studio.cookie(),
             b"", own, 404),
            ("an unknown route", "GET", "/api/files", studio.cookie(), b"", own, 404),
        ]
        for what, method, path, headers, body, host, expected in refusals:
            status, _, _ = studio.request(method, path, headers, body, host=host)
            checks.check(what + " is refused with %d" % expected, status == expected,
                         "(answered %d)" % status)
        # The bound is told from the declared length, before any of the body is read.
        for what, path, length in [("a configuration over 1 MiB", "/api/save", (1 << 20) + 1),
                                   ("a picture over 64 MiB", "/api/picture?name=big.png",
                                    (64 << 20) + 1),
                                   ("a clip over 64 MiB", "/api/clip?name=big.mp4",
                                    (64 << 20) + 1)]:
            status, _, body = studio.request("POST", path, dict(studio.changing(),
                                                                **{"Content-Length": str(length)}),
                                             b"x", send_body=False)
            checks.check(what + " is refused with 413, naming the bound",
                         status == 413 and ("(%d bytes)" % (length - 1)).encode() in body,
                         "(answered %d: %s)" % (status, body))
        # A clip is checked by converting it; Windows' klavctl under Wine finds no ffmpeg.
        status, _, body = studio.request("POST", "/api/clip?name=notes.mp4", studio.changing(),
                                         b"a shopping list, not a clip\n" * 40)
        sentence = json.loads(body or b"{}").get("error", {}).get("sentence", "")
        expected = ((503, "notes.mp4 cannot be checked: clips need ffmpeg") if runner else
                    (422, "notes.mp4 is not a clip"))
        checks.check("a clip that is none is refused with its sentence",
                     status == expected[0] and sentence.startswith(expected[1]),
                     "(%d: %s)" % (status, sentence))
        status, _, body = studio.request("POST", "/api/clip?name=still.png", studio.changing(),
                                         picture)
        checks.check("a still picture is no clip", status == 422 and b"still picture" in body,
                     "(%d)" % status)
        checks.check("no refused clip is kept", not any(
            os.path.exists(os.path.join(work, "cfg", "pictures", name))
            for name in ["big.mp4", "notes.mp4", "still.png"]))
        if linked:
            status, _, _ = studio.request("POST", "/api/picture?name=x.png", studio.changing(),
                                          picture)
            checks.check("pictures/ is made inside", status == 200)
            status, _, body = studio.request("POST", "/api/picture?name=x.png", studio.changing(),
                                             picture)
            checks.check("a second picture of the same name keeps the first",
                         status == 200 and json.loads(body)["path"] == "pictures/x-2.png", body)
            os.rename(os.path.join(work, "cfg", "pictures"), os.path.join(work, "cfg", "kept"))
            os.symlink(os.path.join(work, "outside"), os.path.join(work, "cfg", "pictures"))
            status, _, _ = studio.request("POST", "/api/picture?name=cat.png", studio.changing(),
                                          picture)
            checks.check("a link out of the folder is refused with 403", status == 403,
                         "(answered %d)" % status)
        with open(config) as kept:
            checks.check("the refusals left the configuration as it was", kept.read() == CONFIG_TEXT)
        checks.check("nothing reached the folder outside", files_under(os.path.join(work, "outside"))
                     == [], str(files_under(os.path.join(work, "outside"))))

        # What the refused requests would have done is done when asked rightly. A save names the
        # revision of the file's text it was made from, as the page does.
        _, _, body = studio.request("GET", "/api/state", studio.cookie())
        revision = json.loads(body)["revision"]
        mine = lambda revision: json.dumps({"text": CONFIG_TEXT.replace("Hello", "Changed"),
                                            "revision": revision}).encode()
        status, _, body = studio.request("POST", "/api/save", studio.changing(), mine(revision))
        with open(config) as saved:
            checks.check("a save from the studio is written", status == 200 and
                         "Changed" in saved.read(), body.decode(errors="replace"))
        # A file changed by another program is not written over by a save made before it, however
        # soon the studio noticed the change.
        with open(config, "w") as other:
            other.write(CONFIG_TEXT.replace("Hello", "Theirs"))
        status, _, body = studio.request("POST", "/api/save", studio.changing(), mine(revision))
        answer = json.loads(body or b"{}")
        with open(config) as kept:
            checks.check("a save over another program's change is refused with 409, with its text",
                         status == 409 and "Theirs" in kept.read() and
                         "Theirs" in answer.get("text", ""), "(%d)" % status)
        status, _, _ = studio.request("POST", "/api/save", studio.changing(),
                                      mine(answer.get("revision", revision)))
        with open(config) as saved:
            checks.check("a save from the file's new text writes", status == 200 and
                         "Changed" in saved.read())
        status, _, body = studio.request("POST", "/api/save", studio.changing(),
                                         json.dumps({"text": "direction = 45\n"}).encode())
        error = json.loads(body or b"{}").get("error", {})
        checks.check("a wrong text is answered with its line and column", status == 422 and
                     error.get("line") == 1 and error.get("column") == 13, body.decode())

        # A wrong text another program writes is shown with its place, said, and not run.
        with open(config, "w") as other:
            other.write("direction = 45\n")
        deadline = time.monotonic() + 20
        error = {}
        while time.monotonic() < deadline and not error:
            time.sleep(0.2)
            error = json.loads(studio.request("GET", "/api/state", studio.cookie())[2]).get("error", {})
        checks.check("a wrong text written by another program is shown at its place",
                     error.get("line") == 1 and error.get("column") == 13, str(error))
        checks.check("and said, while the last good configuration goes on",
                     "the changed file is not used" in studio.said())
        with open(config, "w") as other:
            other.write(CONFIG_TEXT)

        second = subprocess.run(([runner] if runner else []) +
                                [klavctl, "--sim", "sim", "studio", "--no-browser", "--port",
                                 str(studio.port), "cfg/other.toml"],
                                cwd=work, capture_output=True, text=True, timeout=120)
        checks.check("a second studio cannot listen on the first one's port",
                     second.returncode == 1 and "cannot listen" in second.stderr,
                     "(%d: %s)" % (second.returncode, second.stderr.strip()))
        for what, command in [("a second studio", ["studio", "--no-browser", "cfg/screen.toml"]),
                              ("show", ["show", "--frames", "1", "cfg/screen.toml"])]:
            second = subprocess.run(([runner] if runner else []) + [klavctl, "--sim", "sim", *command],
                                    cwd=work, capture_output=True, text=True, timeout=120)
            checks.check(what + " on the file is told it is being edited",
                         second.returncode == 1 and "already being edited" in second.stderr,
                         "(%d: %s)" % (second.returncode, second.stderr.strip()))
    finally:
        code = studio.stop()
        said = studio.said()
        remove(work)
    # Without a configuration the first save needs a name, a plain one, in the current folder.
    work = work_folder()
    studio = Studio(klavctl, runner, work, None)
    try:
        text = json.dumps({"text": CONFIG_TEXT}).encode()
        named = lambda name: json.dumps({"text": CONFIG_TEXT, "name": name}).encode()
        for what, body, expected in [("a first save without a name", text, 409),
                                     ("a name with ..", named("../mine.toml"), 403),
                                     ("a name in a folder", named("cfg/mine.toml"), 403),
                                     ("a name that exists", named("studio.log"), 409),
                                     ("a plain name", named("mine.toml"), 200),
                                     ("the next save, without a name", text, 200)]:
            status, _, _ = studio.request("POST", "/api/save", studio.changing(), body)
            checks.check(what + " is answered with %d" % expected, status == expected,
                         "(answered %d)" % status)
        checks.check("the named file is written in the current folder",
                     os.path.isfile(os.path.join(work, "mine.toml")) and
                     not os.path.exists(os.path.join(os.path.dirname(work), "mine.toml")))
    finally:
        studio.stop()
        remove(work)
    if not runner:
        checks.check("Ctrl+C ends the studio as show ends", code == 0 and "stopped" in said,
                     "(%s: %s)" % (code, said))
    lines = said.splitlines()
    checks.check("the studio's lines are its own", lines and
                 all(line.startswith("klavctl studio: ") for line in lines), said)
    return checks.end()


if __name__ == "__main__":
    sys.exit(main())
