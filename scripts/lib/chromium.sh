# shellcheck shell=bash
# The page's stages drive Debian's Chromium through its chromedriver with Debian's own python3,
# where python3-selenium is installed, whatever python3 comes first on the PATH.

chromium_packages="chromium chromium-driver python3-selenium"

# Whether Chromium, chromedriver and Debian's python3 with selenium are all here.
chromium_ready() {
  [ -x /usr/bin/chromium ] && [ -x /usr/bin/chromedriver ] && /usr/bin/python3 -c 'import selenium' 2>/dev/null
}
