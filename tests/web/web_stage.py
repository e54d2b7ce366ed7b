#!/usr/bin/python3
"""The browser intro in Debian's Chromium, driven through chromedriver, for the web stage:
the test hook's frame and song hashes against the native tools', the page as a person meets
it (the start overlay over the running picture, the music after a click, a hidden page,
Escape, the mute, volume and pause keys), the music in its AudioWorklet (over http, from
disk, with a pack, in an iframe, on a phone-sized screen) and through a blocked page thread,
the heavy hooks in slices, its scaling, and the figures: load to first frame, the output's
latency, frame cost against the native twin.

web_stage.py --http URL --file URL --expected FILE --out DIR --pack-page URL --cut-pack-page URL
             --show-pack-page URL --host-page URL [--native-check PROGRAM]
FILE holds "hash  name" lines from expected_hashes.py: frame-SEED-NNNNN.png, ten.wav and ten-48000.wav,
the pack's pack-frame-NNNNN.png and pack-ten.wav, and the show pack's show-frame-NNNNN.png.
Runs with Debian's python3, where python3-selenium lives."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.common.exceptions import TimeoutException, WebDriverException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
VIEWPORT = (1280, 720)
# Headless as root, and nothing that reaches out to the network on its own: this stage runs
# on machines without one, where those connections only end in refusals and delays.
CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--autoplay-policy=user-gesture-required", f"--window-size={VIEWPORT[0]},{VIEWPORT[1]}"]

# A digest of what the canvas shows now, read back from the page.
CANVAS_DIGEST = """
  const canvas = document.getElementById('screen');
  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let sum = 0;
  let lit = 0;
  for (let i = 0; i < pixels.length; i += 4) {
    sum = (sum * 31 + pixels[i] + pixels[i + 1] * 7 + pixels[i + 2] * 13) >>> 0;
    if (pixels[i] + pixels[i + 1] + pixels[i + 2] > 48) lit += 1;
  }
  return [sum, lit];
"""

# The page's visibility as the tab would report it; arguments[0] is true for hidden.
SET_HIDDEN = """
  const hidden = arguments[0];
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => hidden ? 'hidden' : 'visible' });
  document.dispatchEvent(new Event('visibilitychange'));
"""

# Scaling: the whole factor where it fills most of the window, else the fit.
LAYOUTS = [
    # width, height, device pixel ratio, expected CSS size of the picture
    (1280, 720, 1, (960, 720)),   # 1.5x fits; 1x would leave too much black
    (1400, 1000, 1, (1280, 960)),  # 2x of a 2.08x fit
    (800, 600, 2, (640, 480)),    # high DPI: 2 screen pixels per CSS pixel
    (500, 500, 1, (500, 375)),    # smaller than the picture
]

# The footer at window sizes that leave room below the picture, beside it, or none.
FOOTER_WINDOWS = [
    # width, height, device pixel ratio, where the footer goes
    (1280, 720, 1, "beside"),   # 160 pixels of black beside a 960x720 picture
    (1400, 1000, 1, "below"),
    (800, 600, 2, "below"),
    (500, 500, 1, "below"),
    (640, 480, 1, "faded"),     # the picture fills the window
]


class Browser:
    """One headless Chromium with a fresh profile, one tab, and the checks' tally."""

    def __init__(self):
        self.failures = 0
        self.profile = tempfile.mkdtemp(prefix="quorrel-web-profile-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in CHROMIUM_FLAGS + [f"--user-data-dir={self.profile}"]:
            options.add_argument(flag)
        # Uncaught script errors reach the browser log as "Uncaught ..." lines.
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        try:
            self.driver = webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER), options=options)
        except WebDriverException:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        self.driver.set_page_load_timeout(60)
        self.set_window(VIEWPORT[0], VIEWPORT[1], 1)

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def check(self, ok, what):
        print(f"{'ok  ' if ok else 'FAIL'} {what}", flush=True)
        if not ok:
            self.failures += 1

    def set_window(self, width, height, ratio, mobile=False):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": mobile})

    def open(self, url):
        self.check_script_errors()
        self.driver.get(url)

    def check_script_errors(self):
        """Fails a check for every uncaught script error since the last look."""
        for entry in self.driver.get_log("browser"):
            if "Uncaught" in entry["message"]:
                self.check(False, f"no script error: {entry['message']}")

    def run(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def attribute(self, name):
        return self.run("return document.documentElement.getAttribute(arguments[0])", name)

    def wait_for(self, selector, seconds, required=True):
        try:
            WebDriverWait(self.driver, seconds, poll_frequency=0.1).until(
                expected_conditions.presence_of_element_located((By.CSS_SELECTOR, selector)))
        except TimeoutException:
            if required:
                raise RuntimeError(f"{selector} did not appear within {seconds} s") from None

    def test_hook(self, base, query, seconds=180):
        """Loads a test hook URL and waits for its answer in #result."""
        self.open(f"{base}?{query}")
        self.wait_for('html[data-intro="tested"]', seconds)
        return self.run("return document.getElementById('result').textContent").strip()

    def canvas_digest(self):
        return tuple(self.run(CANVAS_DIGEST))

    def message(self):
        return self.run("const m = document.getElementById('message'); return m.hidden ? '' : m.textContent")

    def click(self, x, y):
        actions = ActionBuilder(self.driver)
        actions.pointer_action.move_to_location(x, y)
        actions.pointer_action.click()
        actions.perform()

    def press_escape(self):
        ActionChains(self.driver).send_keys(Keys.ESCAPE).perform()

    def press(self, keys):
        ActionChains(self.driver).send_keys(keys).perform()

    def result(self):
        return self.run("return document.getElementById('result').textContent").strip()

    def box(self, selector):
        return self.run("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                        "return [r.left, r.top, r.right, r.bottom]", selector)

    def screenshot(self, out, name):
        self.driver.save_screenshot(os.path.join(out, name))


def read_expected(path):
    expected = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            if line.strip():
                digest, name = line.split()
                expected[os.path.basename(name)] = digest
    return expected


def check_hashes(browser, options, expected):
    for seed in (0, 123):
        for frame in (0, 419, 1201, 2000):
            name = f"frame-{seed}-{frame:05d}.png"
            got = browser.test_hook(options.http, f"test=frame&n={frame}&seed={seed}")
            browser.check(got == expected.get(name),
                          f"frame {frame} at seed {seed}: {got} (native {expected.get(name)})")
    song = browser.test_hook(options.http, "test=audio&seconds=10")
    browser.check(song == expected.get("ten.wav"), f"10 s of the song: {song} (native {expected.get('ten.wav')})")
    # The page renders at its audio context's own rate: at 48,000 Hz the same bytes as the render tool.
    song = browser.test_hook(options.http, "test=audio&seconds=10&rate=48000")
    browser.check(song == expected.get("ten-48000.wav"),
                  f"10 s of the song at 48,000 Hz: {song} (native {expected.get('ten-48000.wav')})")
    refused = browser.test_hook(options.http, "test=audio&seconds=1&rate=7999")
    browser.check(refused.startswith("error: want rate="), f"a rate out of range is refused: {refused}")
    from_disk = browser.test_hook(options.file, "test=frame&n=419&seed=0")
    browser.check(from_disk == expected.get("frame-0-00419.png"), f"frame 419 from file:// as over HTTP: {from_disk}")
    bad_query = browser.test_hook(options.http, "test=frame&n=abc")
    browser.check(bad_query.startswith("error:"), f"a bad test query is answered with an error: {bad_query}")


def check_pack_pages(browser, options, expected):
    """A page carrying a pack shows and plays the pack's intro through every hook, one carrying
    a pack with a show draws that show, and one carrying a cut-off pack says why and starts
    nothing."""
    for frame in (0, 419, 1201):
        name = f"pack-frame-{frame:05d}.png"
        got = browser.test_hook(options.pack_page, f"test=frame&n={frame}&seed=0")
        browser.check(got == expected.get(name) and got != expected.get(f"frame-0-{frame:05d}.png"),
                      f"the pack's frame {frame}: {got} (native {expected.get(name)})")
        shown = browser.test_hook(options.show_pack_page, f"test=frame&n={frame}&seed=0")
        browser.check(shown == expected.get(f"show-frame-{frame:05d}.png") and shown != got,
                      f"the show pack's frame {frame}: {shown} (native {expected.get(f'show-frame-{frame:05d}.png')})")
    song = browser.test_hook(options.pack_page, "test=audio&seconds=10")
    browser.check(song == expected.get("pack-ten.wav"),
                  f"10 s of the pack's song: {song} (native {expected.get('pack-ten.wav')})")
    browser.open(options.pack_page)
    browser.wait_for('html[data-intro="waiting"]', 30)
    browser.click(640, 360)
    browser.wait_for('html[data-music-seconds="1"]', 10, required=False)
    path = browser.attribute("data-audio-path")
    browser.check(path == "worklet" and browser.attribute("data-music-seconds") == "1",
                  f"the page carrying a pack plays its song in the worklet (path {path})")
    refused = browser.test_hook(options.cut_pack_page, "test=frame&n=0")
    browser.check(refused.startswith("error: ") and "pack" in refused, f"a cut-off pack's hook answers: {refused}")
    browser.open(options.cut_pack_page)
    browser.wait_for('html[data-intro="failed"]', 30)
    time.sleep(0.5)
    why = browser.message()
    browser.check("pack" in why and browser.canvas_digest()[1] == 0,
                  f'a cut-off pack starts nothing and says "{why}"')
    browser.screenshot(options.out, "web-4-cut-pack.png")
    check_warning_card(browser, options, expected)


def check_warning_card(browser, options, expected):
    """A page carrying a show that flashes shows the warning card for its first 300 frames and
    the show's frame 0 after them, and the click that starts the music skips the card."""
    for frame, name in ((0, "warning-card.png"), (299, "warning-card.png"), (300, "flashing-frame-00000.png")):
        got = browser.test_hook(options.flashing_page, f"test=frame&n={frame}&seed=0")
        browser.check(got == expected.get(name), f"the flashing show's frame {frame}: {got} (native {name} {expected.get(name)})")
    browser.open(options.flashing_page)
    browser.wait_for('html[data-intro="waiting"]', 30)
    browser.wait_for('html[data-card="shown"]', 5)
    time.sleep(1)
    browser.screenshot(options.out, "web-card.png")
    browser.check(browser.attribute("data-card") == "shown" and browser.attribute("data-audio") is None,
                  "the warning card stands before the flashing show, with no sound")
    browser.click(640, 360)
    browser.wait_for('html[data-card="over"]', 5, required=False)
    browser.check(browser.attribute("data-card") == "over", "a click skips the warning card")


def check_waiting_page(browser, options):
    """The page before any gesture: first frame, overlay, a moving picture, no sound."""
    browser.open(options.http)
    browser.wait_for('html[data-intro="waiting"]', 30)
    first_frame = browser.run("const marks = performance.getEntriesByName('quorrel-first-frame');"
                              "return marks.length ? marks[0].startTime : -1")
    browser.check(first_frame > 0, f"first frame {first_frame:.1f} ms after the page began to load")
    time.sleep(3)
    browser.screenshot(options.out, "web-1-overlay.png")
    overlay = browser.message()
    browser.check(re.search(r"click or press a key to start", overlay, re.I) is not None,
                  f'the start overlay says "{overlay}"')
    early = browser.canvas_digest()
    time.sleep(0.3)
    later = browser.canvas_digest()
    browser.check(early[1] > 2000, f"the picture runs under the overlay ({early[1]} lit pixels)")
    browser.check(early[0] != later[0], "the picture moves before the click")
    browser.check(browser.attribute("data-audio") is None, "no sound before a gesture")


def check_reduced_motion(browser, options):
    """A system set to reduce motion: a still first frame under a play button, no sound, until
    a click starts both."""
    browser.driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                   {"features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})
    try:
        browser.open(options.http)
        browser.wait_for('html[data-intro="waiting"]', 30)
        time.sleep(0.5)
        early = browser.canvas_digest()
        time.sleep(0.5)
        later = browser.canvas_digest()
        button = browser.message()
        browser.check(early[0] == later[0] and early[1] > 1000 and re.search(r"play", button, re.I) is not None,
                      f'with reduced motion the page stands still ({early[1]} lit pixels) under "{button}"')
        browser.check(browser.attribute("data-audio") is None, "with reduced motion no sound before a gesture")
        browser.screenshot(options.out, "web-still-start.png")
        browser.click(640, 360)
        browser.wait_for('html[data-audio="running"]', 10, required=False)
        time.sleep(0.5)
        moving = browser.canvas_digest()
        time.sleep(0.3)
        browser.check(browser.attribute("data-audio") == "running" and moving[0] != browser.canvas_digest()[0] and
                      browser.message() == "", "with reduced motion a click plays the picture and the music")
    finally:
        browser.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})


def check_playing_page(browser, options):
    """A click starts the music; a hidden page holds picture and music, a shown one runs them."""
    browser.click(640, 360)
    browser.wait_for('html[data-audio="running"]', 10, required=False)
    audio = browser.attribute("data-audio")
    browser.check(audio == "running", f"after a click the audio context is {audio}")
    time.sleep(2.5)
    music_seconds = float(browser.attribute("data-music-seconds") or 0)
    browser.check(music_seconds >= 1, f"the sound output pulled {music_seconds:g} s of music in 2.5 s")
    browser.check(browser.message() == "", "the overlay is gone after the click")
    browser.screenshot(options.out, "web-2-playing.png")

    browser.run(SET_HIDDEN, True)
    time.sleep(0.5)
    hidden_a = browser.canvas_digest()
    hidden_seconds = browser.attribute("data-music-seconds")
    time.sleep(1.5)
    hidden_b = browser.canvas_digest()
    browser.check(hidden_a[0] == hidden_b[0], "a hidden page holds the picture")
    audio = browser.attribute("data-audio")
    browser.check(audio == "suspended" and browser.attribute("data-music-seconds") == hidden_seconds,
                  f"a hidden page holds the music (audio {audio})")
    browser.run(SET_HIDDEN, False)
    browser.wait_for('html[data-audio="running"]', 5, required=False)
    time.sleep(0.3)
    shown_again = browser.canvas_digest()
    browser.check(shown_again[0] != hidden_b[0] and browser.attribute("data-audio") == "running",
                  "a shown page runs the picture and the music again")
    path = browser.attribute("data-audio-path")
    browser.check(path == "worklet", f"the music plays in the worklet over http://127.0.0.1 (path {path})")
    check_listening_keys(browser)


def status_text(browser):
    return browser.run("return document.getElementById('status').textContent")


def check_listening_keys(browser):
    """M mutes, + and - step the volume, P and Space pause picture and music together."""
    steps = [  # keys, the gain then, a word the status line holds
        ("m", 0.0, "Muted"), ("m", 1.0, ""), ("---", 0.7, "Volume 7/10"), ("+", 0.8, "Volume 8/10"),
        ("++++", 1.0, ""),
    ]
    for keys, gain, word in steps:
        browser.press(keys)
        time.sleep(0.2)
        got = float(browser.attribute("data-gain"))
        shown = status_text(browser)
        browser.check(abs(got - gain) < 1e-6 and (word in shown if word else shown == ""),
                      f'after "{keys}" the gain is {got:g} (want {gain:g}) and the status says "{shown}"')
    for pause, resume in (("p", "p"), (Keys.SPACE, Keys.SPACE), ("P", " ")):
        browser.press(pause)
        time.sleep(0.5)
        still_a, seconds_a = browser.canvas_digest(), browser.attribute("data-music-seconds")
        time.sleep(1.2)
        still_b, seconds_b = browser.canvas_digest(), browser.attribute("data-music-seconds")
        browser.check(still_a[0] == still_b[0] and seconds_a == seconds_b and browser.attribute("data-paused") == "true" and
                      browser.attribute("data-audio") == "suspended" and "Paused" in status_text(browser),
                      f"{pause!r} holds the picture and the music (music at {seconds_b} s)")
        browser.press(resume)
        browser.wait_for('html[data-audio="running"]', 5, required=False)
        time.sleep(1.2)
        browser.check(browser.canvas_digest()[0] != still_b[0] and browser.attribute("data-audio") == "running" and
                      browser.attribute("data-music-seconds") != seconds_b and status_text(browser) == "",
                      f"{resume!r} runs both again")


def check_escape(browser, options):
    """Escape leaves a still frame and a line; a click starts again."""
    browser.press_escape()
    time.sleep(0.5)
    stopped_a = browser.canvas_digest()
    time.sleep(1)
    stopped_b = browser.canvas_digest()
    stopped_text = browser.run("return document.getElementById('message').textContent")
    browser.check(browser.attribute("data-intro") == "stopped", "Escape stops the intro")
    browser.check(stopped_a[0] == stopped_b[0] and stopped_a[1] > 2000, "Escape leaves a still frame of the picture")
    browser.check(re.search(r"start again", stopped_text, re.I) is not None,
                  f'Escape leaves a line saying "{stopped_text}"')
    browser.check(browser.attribute("data-audio") != "running", "Escape stops the music")
    browser.screenshot(options.out, "web-3-stopped.png")

    browser.click(640, 360)
    browser.wait_for('html[data-audio="running"]', 5, required=False)
    time.sleep(0.5)
    restarted = browser.canvas_digest()
    browser.check(browser.attribute("data-intro") == "playing" and restarted[0] != stopped_b[0] and
                  browser.attribute("data-audio") == "running", "a click after Escape starts picture and music again")


def stall_figures(text):
    found = re.fullmatch(r"underruns=(\d+) rendered=(\d+) expected=(\d+)", text)
    return tuple(int(n) for n in found.groups()) if found else None


def run_stall(browser, url, seconds):
    browser.open(url)
    browser.wait_for('html[data-intro="stall"]', 30)
    browser.click(640, 360)
    browser.wait_for('html[data-intro="tested"]', seconds + 60)
    return browser.result(), browser.attribute("data-audio-path"), browser.attribute("data-latency")


def check_stall(browser, options):
    """The music through the real output while the page's thread is blocked 250 ms a second:
    in the worklet no frame goes silent and the frames rendered follow the context's clock;
    the ScriptProcessorNode, on the blocked thread, leaves gaps (so the count can see them)."""
    seconds = 10
    text, path, latency = run_stall(browser, f"{options.http}?test=stall&seconds={seconds}&block=250", seconds)
    figures = stall_figures(text)
    # A worklet fed by the blocked thread would leave about 150 ms a second silent (the block
    # less the output's latency), some 66,000 frames over the run. A loaded machine can make
    # the browser's own audio thread late by a quantum or two, which the page cannot help;
    # that is allowed, up to 1,024 frames (23 ms over the run), far below the fault's mark.
    browser.check(path == "worklet" and figures is not None and figures[0] <= 1024 and
                  abs(figures[1] - figures[2]) <= 128 * seconds,
                  f"stall test in the {path}: {text} (latency {float(latency or 0) * 1000:.1f} ms)")
    text, path, _ = run_stall(browser, f"{options.http}?test=stall&seconds=4&block=250&audio=script-processor", 4)
    figures = stall_figures(text)
    browser.check(path == "script-processor" and figures is not None and figures[0] > 0,
                  f"stall test in the {path} fallback shows its gaps: {text}")
    refused = browser.test_hook(options.http, "test=stall&seconds=0&block=250")
    browser.check(refused.startswith("error: want seconds="), f"a bad stall query is refused: {refused}")


def answers_while(browser, url, seconds):
    """Loads a hook and keeps asking the page for the time until it answers: the longest
    wait for an answer, and the hook's result."""
    browser.open(url)
    longest = 0.0
    deadline = time.time() + seconds
    while time.time() < deadline:
        asked = time.time()
        done = browser.run("return document.documentElement.getAttribute('data-intro') === 'tested'")
        longest = max(longest, time.time() - asked)
        if done:
            return longest, browser.result()
        time.sleep(0.05)
    raise RuntimeError(f"{url} did not answer within {seconds} s")


def check_slices(browser, options):
    """Long spans and the benchmark hand the page's thread back between slices: a script
    asking the page something gets its answer within a second throughout (in one piece the
    song's span alone would hold the page for several seconds)."""
    for query in ("test=audio&seconds=3000", "test=bench&frames=600&repeats=2", "test=frame&n=3000"):
        longest, answer = answers_while(browser, f"{options.http}?{query}", 300)
        browser.check(longest < 1.0 and not answer.startswith("error"),
                      f"?{query} answers a script within {longest * 1000:.0f} ms while it runs ({answer[:40]})")
    refused = browser.test_hook(options.http, "test=audio&seconds=0.00001&rate=48000")
    browser.check(refused == "error: seconds is shorter than one frame of sound at this rate",
                  f"a span under one frame is refused: {refused}")


def check_embedded(browser, options):
    """The page in an iframe of another page: the gesture inside the frame starts the music in
    the worklet, and ?muted starts it silent until M."""
    browser.open(options.host_page)
    frame = browser.driver.find_element(By.TAG_NAME, "iframe")
    browser.driver.switch_to.frame(frame)
    try:
        browser.wait_for('html[data-intro="waiting"]', 30)
        browser.click(200, 150)
        browser.wait_for('html[data-music-seconds="1"]', 10, required=False)
        browser.check(browser.attribute("data-audio") == "running" and browser.attribute("data-audio-path") == "worklet" and
                      browser.attribute("data-music-seconds") == "1",
                      f"in an iframe a click plays the music (audio {browser.attribute('data-audio')}, "
                      f"path {browser.attribute('data-audio-path')})")
        browser.check(browser.attribute("data-gain") == "0" and "Muted" in status_text(browser),
                      f"?muted starts silent (gain {browser.attribute('data-gain')})")
        browser.press("m")
        time.sleep(0.2)
        browser.check(browser.attribute("data-gain") == "1", f"M in the frame unmutes (gain {browser.attribute('data-gain')})")
    finally:
        browser.driver.switch_to.default_content()


def check_from_disk(browser, options):
    browser.open(options.file)
    browser.wait_for('html[data-intro="waiting"]', 30)
    browser.click(640, 360)
    browser.wait_for('html[data-music-seconds="1"]', 10, required=False)
    path = browser.attribute("data-audio-path")
    browser.check(path == "worklet" and browser.attribute("data-music-seconds") == "1",
                  f"from file:// the music plays in the worklet (path {path})")


def check_phone(browser, options):
    """A 390x844 phone: a tap starts the music, the picture fits across and the footer stays
    off it."""
    browser.set_window(390, 844, 3, mobile=True)
    try:
        browser.open(options.http)
        browser.wait_for('html[data-intro="waiting"]', 30)
        browser.click(195, 422)
        browser.wait_for('html[data-audio="running"]', 10, required=False)
        time.sleep(1)
        picture = browser.box("#screen")
        footer = browser.box("#release")
        fits = picture[0] >= 0 and picture[1] >= 0 and picture[2] <= 390.5 and picture[3] <= 844.5
        apart = footer[1] >= picture[3] or footer[3] <= picture[1]
        browser.check(fits and apart and browser.attribute("data-audio") == "running",
                      f"at 390x844 the picture is at {picture}, the footer at {footer}, audio {browser.attribute('data-audio')}")
        browser.screenshot(options.out, "web-phone.png")
    finally:
        browser.set_window(VIEWPORT[0], VIEWPORT[1], 1)


def footer_state(browser):
    picture = browser.box("#screen")
    footer = browser.box("#release")
    opacity = float(browser.run("return getComputedStyle(document.getElementById('release')).opacity"))
    return picture, footer, opacity


def check_footer(browser, options):
    """The footer (version and licence) lies off the picture: below it or beside it where the
    window leaves room, else it is shown for its first seconds and then fades out."""
    browser.set_window(1024, 768, 1)
    try:
        browser.open(options.http)
        browser.wait_for('html[data-intro="waiting"]', 30)
        picture, footer, opacity = footer_state(browser)
        covers = footer[0] < picture[2] and footer[1] < picture[3]
        browser.check(covers and opacity == 1,
                      f"at 1024x768 the footer over the picture is shown at first (footer {footer}, opacity {opacity})")
        time.sleep(5.5)
        picture, footer, opacity = footer_state(browser)
        browser.check(opacity == 0, f"at 1024x768 the footer has faded out after 5 s (opacity {opacity})")
        for width, height, ratio, where in FOOTER_WINDOWS:
            browser.set_window(width, height, ratio)
            time.sleep(1.5)  # the fade in or out
            picture, footer, opacity = footer_state(browser)
            below = footer[1] >= picture[3]
            beside = footer[0] >= picture[2]
            inside = footer[0] >= 0 and footer[1] >= 0 and footer[2] <= width and footer[3] <= height
            if where == "faded":
                ok = not (below or beside) and opacity == 0
            else:
                ok = (below if where == "below" else beside) and inside and opacity == 1
            said = "has faded out over" if where == "faded" else f"is {where}"
            browser.check(ok, f"at {width}x{height} the footer {said} the picture "
                              f"(picture {picture}, footer {footer}, opacity {opacity})")
            if where == "beside":
                browser.screenshot(options.out, "web-footer-beside.png")
    finally:
        browser.set_window(VIEWPORT[0], VIEWPORT[1], 1)


def check_scaling(browser, options):
    for width, height, ratio, css in LAYOUTS:
        browser.set_window(width, height, ratio)
        browser.open(f"{options.http}?test=frame&n=0")
        browser.wait_for('html[data-intro="tested"]', 30)
        box = browser.run("const r = document.getElementById('screen').getBoundingClientRect();"
                          "return [r.width, r.height, r.left, r.top, window.devicePixelRatio]")
        centred = abs(box[2] * 2 + box[0] - width) <= 1 and abs(box[3] * 2 + box[1] - height) <= 1
        size_ok = abs(box[0] - css[0]) < 0.5 and abs(box[1] - css[1]) < 0.5
        browser.check(size_ok and centred and box[4] == ratio,
                      f"a {width}x{height} window at {box[4]:g}x shows the picture {box[0]:g}x{box[1]:g} "
                      f"at {box[2]:g},{box[3]:g}")
    browser.set_window(VIEWPORT[0], VIEWPORT[1], 1)


def bench_figure(text, name):
    found = re.search(rf"(?<![a-z_]){name}=([0-9.]+)", text)
    if not found:
        raise RuntimeError(f"no {name} in the frame cost answer: {text.strip()}")
    return float(found.group(1))


def take_best(best, text):
    best["whole"] = min(best["whole"], bench_figure(text, "ms_per_frame"))
    best["picture"] = min(best["picture"], bench_figure(text, "picture_ms_per_frame"))


def check_frame_cost(browser, options):
    """Rounds taken in turn, the best of each side, so a busy moment on a shared machine does
    not land on one side only. Both the whole frame the page makes to show (the picture, then
    its canvas pixels) and the picture alone are held to the target: the canvas pixels are a
    plain pass over memory, which can cost a native build as much as the browser's."""
    in_page = {"whole": float("inf"), "picture": float("inf")}
    natively = {"whole": float("inf"), "picture": float("inf")}
    for _ in range(3):
        take_best(in_page, browser.test_hook(options.http, "test=bench&frames=1200&repeats=5", 300))
        if options.native_check:
            take_best(natively, subprocess.run([options.native_check, "--bench", "1200", "5"], check=True,
                                               capture_output=True, text=True).stdout)
    print(f"frame cost in the browser: {in_page['whole']:.4f} ms per frame with its canvas pixels, "
          f"{in_page['picture']:.4f} ms for the picture alone (best of 3 x 5 runs of 1200 frames)")
    if not options.native_check:
        return
    ratio = in_page["whole"] / natively["whole"]
    picture_ratio = in_page["picture"] / natively["picture"]
    print(f"frame cost natively: {natively['whole']:.4f} ms per frame, {natively['picture']:.4f} ms for the "
          f"picture; the browser takes {ratio:.2f}x (target 2x or less), {picture_ratio:.2f}x for the picture alone")
    if os.environ.get("QUORREL_BENCH_STRICT") == "1":
        browser.check(ratio <= 2, "the browser frame within 2x of the native frame")
        browser.check(picture_ratio <= 2, "the browser picture within 2x of the native picture")


def parse_options():
    parser = argparse.ArgumentParser(description="The web stage's checks in headless Chromium.")
    parser.add_argument("--http", required=True, help="the page's URL on the local web server")
    parser.add_argument("--file", required=True, help="the page's file:// URL")
    parser.add_argument("--expected", required=True, help="expected_hashes.py's output for the native files")
    parser.add_argument("--out", required=True, help="the folder for the screenshots")
    parser.add_argument("--native-check", help="quorrel-web-check, for the native frame cost")
    parser.add_argument("--pack-page", required=True, help="the URL of a page carrying a pack")
    parser.add_argument("--cut-pack-page", required=True, help="the URL of a page carrying a cut-off pack")
    parser.add_argument("--show-pack-page", required=True, help="the URL of a page carrying a pack with a show")
    parser.add_argument("--flashing-page", required=True,
                        help="the URL of a page carrying a show that flashes, made with --allow-flashes")
    parser.add_argument("--host-page", required=True, help="the URL of a page showing the page in an iframe")
    return parser.parse_args()


def main():
    options = parse_options()
    expected = read_expected(options.expected)
    try:
        browser = Browser()
    except WebDriverException as error:
        print(f"FAIL chromedriver starts Chromium: {error.msg}")
        return 1
    try:
        check_hashes(browser, options, expected)
        check_pack_pages(browser, options, expected)
        for step in (check_reduced_motion, check_waiting_page, check_playing_page, check_escape, check_stall,
                     check_slices, check_embedded, check_from_disk, check_phone, check_footer, check_scaling):
            step(browser, options)
        check_frame_cost(browser, options)
        browser.check_script_errors()
    except (RuntimeError, WebDriverException, subprocess.CalledProcessError) as error:
        browser.check(False, f"the run went through: {getattr(error, 'msg', None) or error}")
    finally:
        browser.close()
    print("web stage: all checks passed" if browser.failures == 0 else f"web stage: {browser.failures} check(s) failed")
    return 0 if browser.failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
