#!/usr/bin/env python3
"""Uses the report server as a phone would: headless Chromium at 390 x 844 signs in,
fills the form (dates, stores, categories, the chart) and runs the sales ranking.
Prints what it saw as JSON:

  {"form": {"viewport": .., "pageWidth": ..}, "report": {"viewport": .., "pageWidth": ..,
   "text": "..", "title": ".."}}

and writes OUT-form.png and OUT-report.png.

Usage: serve_browser_check.py CHROMIUM URL USER PASSWORD FROM TO STORE,STORE CATEGORY,CATEGORY OUT
"""
import base64
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_check import Browser  # noqa: E402

WIDTH = """JSON.stringify({viewport: window.innerWidth,
  pageWidth: Math.max(document.documentElement.scrollWidth, document.body.scrollWidth),
  title: document.title, text: document.body.innerText})"""


def main():
    chromium, url, user, password, begin, end, stores, categories, out = sys.argv[1:10]
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(chromium, profile, offline=False)
        try:
            target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
            session = browser.call("Target.attachToTarget",
                                   {"targetId": target, "flatten": True})["sessionId"]
            for domain in ("Page.enable", "Runtime.enable"):
                browser.call(domain, session=session)
            browser.call("Emulation.setDeviceMetricsOverride",
                         {"width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True},
                         session=session)

            def run(script):
                return browser.call("Runtime.evaluate",
                                    {"expression": script, "returnByValue": True},
                                    session=session)["result"].get("value")

            def load(action):
                seen = len(browser.events)
                action()
                browser.wait_for("Page.loadEventFired", seen)

            def shot(name):
                data = browser.call("Page.captureScreenshot",
                                    {"format": "png", "captureBeyondViewport": True},
                                    session=session)["data"]
                with open("%s-%s.png" % (out, name), "wb") as f:
                    f.write(base64.b64decode(data))

            load(lambda: browser.call("Page.navigate", {"url": url + "/signin"}, session=session))
            load(lambda: run("document.getElementById('user').value = %s;"
                             "document.getElementById('password').value = %s;"
                             "document.getElementById('signin').click()"
                             % (json.dumps(user), json.dumps(password))))
            fill = ["document.getElementById('from').value = %s;" % json.dumps(begin),
                    "document.getElementById('to').value = %s;" % json.dumps(end),
                    "document.getElementById('chart').checked = true;",
                    "document.getElementById('report').value = 'sales-ranking';"]
            fill += ["document.getElementById(%s).checked = true;" % json.dumps("store-" + s)
                     for s in stores.split(",")]
            fill += ["document.getElementById(%s).checked = true;" % json.dumps("category-" + c)
                     for c in categories.split(",")]
            run("".join(fill))
            form = json.loads(run(WIDTH))
            shot("form")
            load(lambda: run("document.getElementById('run-html').click()"))
            report = json.loads(run(WIDTH))
            shot("report")
        finally:
            browser.close()
    json.dump({"form": form, "report": report}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
