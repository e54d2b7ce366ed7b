#!/usr/bin/python3
"""A page carrying a pack, in Debian's Chromium, for the make stage: its title, and its test
hooks' frame and song hashes against the native tools' given the same pack.

pack_page.py --page URL --expected FILE --title TEXT [--frames N,N,...]
FILE holds "hash  name" lines from expected_hashes.py: frame-0-NNNNN.png for each frame
(0, 419 and 1201 unless --frames names others; --frames "" compares none), and ten.wav. Runs with Debian's python3,
where python3-selenium lives."""
import argparse
import sys

from selenium.common.exceptions import WebDriverException

from web_stage import Browser, read_expected

def check_page(browser, options, expected):
    for frame in (int(n) for n in options.frames.split(",") if n):
        name = f"frame-0-{frame:05d}.png"
        got = browser.test_hook(options.page, f"test=frame&n={frame}&seed=0")
        browser.check(got == expected.get(name), f"frame {frame}: {got} (native {expected.get(name)})")
    song = browser.test_hook(options.page, "test=audio&seconds=10")
    browser.check(song == expected.get("ten.wav"), f"10 s of the song: {song} (native {expected.get('ten.wav')})")
    title = browser.driver.title
    browser.check(title == options.title, f'the page is titled "{title}"')


def main():
    parser = argparse.ArgumentParser(description="A page carrying a pack, checked in headless Chromium.")
    parser.add_argument("--page", required=True, help="the page's URL")
    parser.add_argument("--expected", required=True, help="expected_hashes.py's output for the native files")
    parser.add_argument("--title", required=True, help="the pack's title, which the page must carry")
    parser.add_argument("--frames", default="0,419,1201", help="the frames compared, by their numbers")
    options = parser.parse_args()
    expected = read_expected(options.expected)
    try:
        browser = Browser()
    except WebDriverException as error:
        print(f"FAIL chromedriver starts Chromium: {error.msg}")
        return 1
    try:
        check_page(browser, options, expected)
        browser.check_script_errors()
    except (RuntimeError, WebDriverException) as error:
        browser.check(False, f"the run went through: {getattr(error, 'msg', None) or error}")
    finally:
        browser.close()
    print("page: all checks passed" if browser.failures == 0 else f"page: {browser.failures} check(s) failed")
    return 0 if browser.failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
