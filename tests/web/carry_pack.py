#!/usr/bin/env python3
"""A page carrying a pack, as quorrel-make writes one: the pack's bytes as base64 inside the
page's one pack element. For the web stage, which has no quorrel-make of its own to rely on.
Usage: carry_pack.py STOCK.html PACK OUT.html"""
import base64
import sys

ELEMENT = '<script type="application/octet-stream" id="quorrel-pack">'
CLOSE = "</script>"

stock, pack, out = sys.argv[1:4]
page = open(stock, encoding="utf-8").read()
if page.count(ELEMENT) != 1 or not page[page.index(ELEMENT) + len(ELEMENT):].startswith(CLOSE):
    sys.exit(f"carry_pack: {stock}: not one empty pack element")
payload = base64.b64encode(open(pack, "rb").read()).decode("ascii")
with open(out, "w", encoding="utf-8") as page_out:
    page_out.write(page.replace(ELEMENT + CLOSE, ELEMENT + payload + CLOSE))
