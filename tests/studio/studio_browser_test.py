"""klavctl studio's page in headless chromium on the simulated panel, in one browser session:
the page loads; the glass shows the pixels of --preview; a change typed and saved reaches the
glass and the simulated panel; dragging a widget changes its x and y in the file and keeps its
comments; an error shows its line and column and the glass keeps its last good frame; the values
list has cpu.percent and a click inserts it; a chosen picture becomes a widget on the glass, or a
page of its own as a dropped one does, and a chosen clip a clip page; the file written by another
program reaches the editor and the glass, or is offered beside unsaved changes; a start from the
menu replaces the text and the glass follows.
Usage: studio_browser_test.py KLAVCTL SCREENSHOT.png (exit 77: no chromium here)."""
import base64
import io
import os
import shutil
import subprocess
import sys
import time

from studio_kit import Checks, Studio, png, remove, work_folder

CONFIG_TEXT = """# klavctl show: a screen of my own, designed in the studio.
interval = 0.2

[[page]]
kind = "dashboard"
background = "#0B1220"
widget = [
  { type = "text", x = 12, y = 10, text = "Hello", size = 28, color = "#4FC3F7" },  # the greeting
  { type = "gauge", x = 60, y = 70, width = 120, height = 120, value = 72, thickness = 12, color = "#66BB6A" },
  { type = "bar", x = 12, y = 220, width = 216, height = 10, value = 40, color = "#FFB74D", track = "#263238" },
  { type = "text", x = 12, y = 240, width = 216, text = "disk 40%", size = 16, align = "right" },
]
"""
WAIT_SECONDS = 20


def wait_for(what, condition):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        try:
            result = condition()
        except Exception:  # the page may be between two states
            result = None
        if result:
            return result
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def pixels_of_png(data):
    from PIL import Image
    return Image.open(io.BytesIO(data)).convert("RGB").tobytes()


# The glass's current picture at its own size, as the page decoded it; null while the page is
# between two frames (it replaces the picture with every frame).
GLASS_PIXELS = """
const frame = document.getElementById('frame');
if (!frame.complete || frame.naturalWidth === 0) return null;
const canvas = document.createElement('canvas');
canvas.width = frame.naturalWidth; canvas.height = frame.naturalHeight;
const context = canvas.getContext('2d');
context.drawImage(frame, 0, 0);
const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
let text = '';
for (let i = 0; i < data.length; i += 4)
  text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
return [document.getElementById('frame').src, btoa(text)];
"""


def main():
    klavctl, screenshot = sys.argv[1], sys.argv[2]
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.options import Options
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.by import By
        from selenium.webdriver.common.keys import Keys
        from selenium.webdriver.support.ui import Select
    except ImportError:
        print("studio_browser: skipped, python3-selenium is not installed")
        return 77
    if not shutil.which("chromium") or not shutil.which("chromedriver"):
        print("studio_browser: skipped, chromium or chromium-driver is not installed")
        return 77
    checks = Checks("studio_browser")
    work = work_folder()
    config = os.path.join(work, "cfg", "screen.toml")
    with open(config, "w") as out:
        out.write(CONFIG_TEXT)
    preview = os.path.join(work, "preview.png")
    subprocess.run([klavctl, "show", config, "--preview", preview], check=True, timeout=60)
    with open(preview, "rb") as file:
        preview_pixels = pixels_of_png(file.read())
    studio = Studio(klavctl, "", work, "cfg/screen.toml")
    options = Options()
    for argument in ["--headless=new", "--no-sandbox", "--window-size=1400,1060",
                     "--disable-gpu", "--no-first-run"]:
        options.add_argument(argument)
    options.binary_location = shutil.which("chromium")
    driver = None
    try:
        driver = webdriver.Chrome(options=options)
        driver.get(studio.url + "/?token=" + studio.token)
        wait_for("the page's boxes", lambda: len(driver.find_elements(By.CSS_SELECTOR, ".box")) == 4)
        checks.check("the page loads with its editor",
                     "Hello" in driver.execute_script("return document.querySelector('.CodeMirror').CodeMirror.getValue()"))

        def glass():
            src, data = wait_for("a frame on the glass",
                                 lambda: driver.execute_script(GLASS_PIXELS))
            return src, base64.b64decode(data)

        _, first = glass()
        checks.check("the glass shows the pixels of --preview", first == preview_pixels,
                     "(%d of %d bytes differ)" % (sum(a != b for a, b in zip(first, preview_pixels)),
                                                  len(preview_pixels)))
        def stored():
            # Asked for as a person asks while the studio runs: klavctl screen draws it.
            asked = subprocess.run([klavctl, "--sim", os.path.join(work, "sim"), "screen"],
                                   check=True, capture_output=True, text=True, timeout=60)
            with open(asked.stdout.strip(), "rb") as file:
                return pixels_of_png(file.read())

        checks.check("the simulated panel took the same frame",
                     wait_for("the panel's frame", lambda: stored() == preview_pixels))

        # Typing a change, then Ctrl+S.
        driver.execute_script("const cm = document.querySelector('.CodeMirror').CodeMirror;"
                              "cm.focus(); cm.setCursor({line: 7, ch: cm.getLine(7).indexOf('Hello') + 5});")
        typed = driver.find_element(By.CSS_SELECTOR, ".CodeMirror textarea")
        typed.send_keys(", world")
        typed.send_keys(Keys.CONTROL, "s")
        wait_for("the saved file", lambda: "Hello, world" in open(config).read())
        changed = wait_for("a new glass", lambda: glass()[1] != first and glass()[1])
        checks.check("a saved change reaches the glass", changed != first)
        checks.check("a saved change reaches the simulated panel",
                     wait_for("the panel's new frame", lambda: stored() == changed))

        # Dragging the greeting 20 screen pixels right and 10 down: 10 and 5 panel pixels.
        wait_for("the greeting's new box", lambda: driver.find_element(
            By.CSS_SELECTOR, ".box[data-index='0']").size["width"] > 200)
        box = driver.find_element(By.CSS_SELECTOR, ".box[data-index='0']")
        ActionChains(driver).move_to_element(box).click_and_hold().move_by_offset(10, 5) \
            .move_by_offset(10, 5).release().perform()
        moved = wait_for("the moved widget in the file", lambda: "x = 22, y = 15" in open(config).read())
        text = open(config).read()
        checks.check("dragging writes x and y in place", moved)
        checks.check("dragging keeps the comments", "# the greeting" in text and
                     text.startswith("# klavctl show: a screen of my own"))

        # The values list and a click on cpu.percent, inside the greeting's text.
        wait_for("the values", lambda: driver.find_elements(By.CSS_SELECTOR, "#values tr[data-name='cpu.percent']"))
        driver.find_element(By.ID, "filter").send_keys("cpu.percent")
        driver.execute_script("const cm = document.querySelector('.CodeMirror').CodeMirror;"
                              "cm.setCursor({line: 7, ch: cm.getLine(7).indexOf('world') + 5});")
        driver.find_element(By.CSS_SELECTOR, "#values tr[data-name='cpu.percent']").click()
        value = driver.execute_script("return document.querySelector('.CodeMirror').CodeMirror.getLine(7)")
        checks.check("a click on a value inserts its name", "Hello, world{cpu.percent}" in value, value)
        driver.execute_script("document.querySelector('.CodeMirror').CodeMirror.undo()")

        # A picture chosen through the page becomes an image widget, shown on the glass.
        picture = os.path.join(work, "red.png")
        with open(picture, "wb") as file:
            file.write(png(40, 40, (230, 20, 20)))
        driver.find_element(By.ID, "picture").send_keys(picture)
        wait_for("the image widget in the file", lambda: 'type = "image"' in open(config).read())
        checks.check("the picture is kept beside the configuration",
                     os.path.isfile(os.path.join(work, "cfg", "pictures", "red.png")))
        centre = (160 * 240 + 120) * 3

        def red_centre():
            pixels = glass()[1]
            return tuple(pixels[centre:centre + 3]) == (230, 20, 20)

        checks.check("the picture is on the glass", wait_for("the picture on the glass", red_centre))
        driver.find_element(By.ID, "filter").clear()
        driver.find_element(By.ID, "filter").send_keys("cpu")
        time.sleep(0.5)
        driver.save_screenshot(screenshot)

        # An error: its line and column; the file and the glass stay as they were.
        good_text = open(config).read()
        _, good_glass = glass()
        line = driver.execute_script(
            "const cm = document.querySelector('.CodeMirror').CodeMirror;"
            "for (let l = 0; l < cm.lineCount(); ++l) {"
            "  const at = cm.getLine(l).indexOf('size = 28');"
            "  if (at >= 0) { cm.replaceRange('size = 2000', {line: l, ch: at}, {line: l, ch: at + 9});"
            "                 return l + 1; } }")
        driver.find_element(By.ID, "save").click()
        shown = wait_for("the error", lambda: driver.find_element(By.ID, "error").is_displayed()
                         and driver.find_element(By.ID, "error").text)
        checks.check("the error shows its line and column",
                     shown.startswith("line %d, column " % line), shown)
        checks.check("the error's line is marked", driver.find_elements(By.CSS_SELECTOR, ".error-line"))
        time.sleep(1)
        checks.check("a wrong text leaves the file", open(config).read() == good_text)
        checks.check("the glass keeps the last good frame", glass()[1] == good_glass)
        driver.execute_script("document.querySelector('.CodeMirror').CodeMirror.undo()")

        # Another program writes the file: the editor, without changes of its own, takes the
        # text, and the glass follows.
        editor_text = "return document.querySelector('.CodeMirror').CodeMirror.getValue()"
        _, before = glass()
        with open(config, "w") as other:
            other.write(good_text.replace("Hello, world", "Howdy"))
        checks.check("a file changed on disk reaches the editor", wait_for(
            "the editor's new text", lambda: "Howdy" in driver.execute_script(editor_text)))
        checks.check("a file changed on disk reaches the glass",
                     wait_for("the glass's new frame", lambda: glass()[1] != before))
        # With changes of its own, the page offers both and loses neither.
        driver.execute_script("const cm = document.querySelector('.CodeMirror').CodeMirror;"
                              "cm.replaceRange('# mine\\n', {line: 0, ch: 0});")
        with open(config, "w") as other:
            other.write(good_text.replace("Hello, world", "Theirs"))
        offered = wait_for("the offer", lambda: driver.find_element(By.ID, "changed").is_displayed())
        checks.check("unsaved changes keep the editor's text when the file changes",
                     offered and "# mine" in driver.execute_script(editor_text) and
                     "Howdy" in driver.execute_script(editor_text))
        driver.find_element(By.ID, "load").click()
        checks.check("the file's text is loaded when asked",
                     "Theirs" in driver.execute_script(editor_text) and
                     not driver.find_element(By.ID, "changed").is_displayed())
        driver.execute_script("document.querySelector('.CodeMirror').CodeMirror.undo()")
        checks.check("undo brings one's own text back",
                     "# mine" in driver.execute_script(editor_text))
        driver.execute_script("document.querySelector('.CodeMirror').CodeMirror.redo()")

        # A widget added at the glass's centre, then the glass turned sideways.
        driver.find_element(By.CSS_SELECTOR, "#widgets button[data-type='bar']").click()
        checks.check("a new bar joins the page", wait_for(
            "the new bar", lambda: open(config).read().count('type = "bar"') == 2))
        driver.find_element(By.CSS_SELECTOR, "#directions button[data-degrees='90']").click()
        wait_for("the direction in the file", lambda: "\ndirection = 90\n" in open(config).read())
        checks.check("the glass turns with the direction",
                     wait_for("a sideways glass", lambda: driver.execute_script(
                         "return document.getElementById('frame').naturalWidth") == 320))

        # Start from the upright dashboard, then a blank page: each replaces the text and runs
        # when saved.
        start = Select(driver.find_element(By.ID, "start"))
        start.select_by_value("portrait")
        text = driver.execute_script(editor_text)
        checks.check("the upright dashboard replaces the text",
                     text.startswith("# klavctl show: the default dashboard, upright"), text[:60])
        driver.find_element(By.ID, "save").click()
        wait_for("the dashboard in the file", lambda: open(config).read() == text)
        checks.check("the glass follows the upright dashboard",
                     wait_for("an upright glass", lambda: driver.execute_script(
                         "return document.getElementById('frame').naturalWidth") == 240))
        start.select_by_value("blank")
        driver.find_element(By.ID, "save").click()
        wait_for("the blank page in the file", lambda: "a blank page" in open(config).read())
        checks.check("the glass follows the blank page",
                     wait_for("a black glass", lambda: set(glass()[1]) == {0}))

        # A picture chosen with the box ticked becomes a page of its own; a clip a clip page.
        driver.find_element(By.ID, "aspage").click()
        driver.find_element(By.ID, "picture").send_keys(picture)
        checks.check("a picture as a page of its own", wait_for(
            "the picture page", lambda: 'kind = "picture"\npath = "pictures/red-2.png"' in
            open(config).read()))
        clip = os.path.join(work, "tiny.mp4")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=size=64x48:rate=10", "-t", "1", "-pix_fmt", "yuv420p", clip],
                       check=True, timeout=60)
        driver.find_element(By.ID, "picture").send_keys(clip)
        checks.check("a chosen clip becomes a clip page", wait_for(
            "the clip page", lambda: 'kind = "clip"\npath = "pictures/tiny.mp4"' in
            open(config).read()))
        with open(os.path.join(work, "cfg", "pictures", "tiny.mp4"), "rb") as kept, \
                open(clip, "rb") as chosen:
            checks.check("the clip is kept beside the configuration", kept.read() == chosen.read())
        # A picture dropped on the glass takes the chooser's road.
        with open(picture, "rb") as file:
            encoded = base64.b64encode(file.read()).decode()
        driver.execute_script("""
            const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
            const dropped = new DataTransfer();
            dropped.items.add(new File([bytes], 'dropped.png', {type: 'image/png'}));
            document.getElementById('glass').dispatchEvent(
                new DragEvent('drop', {dataTransfer: dropped, bubbles: true, cancelable: true}));
        """, encoded)
        checks.check("a picture dropped on the glass becomes a page", wait_for(
            "the dropped picture's page",
            lambda: 'kind = "picture"\npath = "pictures/dropped.png"' in open(config).read()))
    finally:
        if driver:
            driver.quit()
        code = studio.stop()
        checks.check("the studio ends well on Ctrl+C", code == 0, "(%s)" % code)
        if checks.failures:
            print(studio.said())
        remove(work)
    return checks.end()


if __name__ == "__main__":
    sys.exit(main())
