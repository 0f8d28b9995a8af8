#!/usr/bin/env python3
"""Opens a report's HTML page in headless Chromium over the DevTools protocol (a pipe,
no port) with the network turned off, and reports what the browser saw as JSON:

  {"views": [{"width": 390, "viewport": .., "pageWidth": .., "images": .., "scripts": ..,
              "embedded": .., "wrapped": [texts over more than one line], "text": ".."},
             ...],
   "requests": [URLs the page asked for besides itself], "dialogs": [texts of alerts]}

It also writes the page printed as PDF (OUT.pdf) and a screenshot per width
(OUT-<width>.png).

Usage: browser_check.py CHROMIUM PAGE.html OUT
"""
import base64
import json
import os
import subprocess
import sys
import tempfile

VIEWS = [(390, 844, True), (1280, 800, False)]

MEASURE = """(() => {
  const d = document.documentElement;
  // Texts that run over more than one line: table cells without a line break of their
  // own, and the pieces a paragraph keeps together.
  const wrapped = [];
  for (const el of document.querySelectorAll('td, th, .nw')) {
    if (el.querySelector('br')) continue;
    const range = document.createRange();
    range.selectNodeContents(el);
    const tops = new Set([...range.getClientRects()].filter(r => r.width > 0)
                         .map(r => Math.round(r.top)));
    if (tops.size > 1) wrapped.push(el.innerText);
  }
  return JSON.stringify({
    viewport: window.innerWidth,
    pageWidth: Math.max(d.scrollWidth, document.body.scrollWidth),
    images: document.images.length,
    scripts: document.scripts.length,
    embedded: document.querySelectorAll('iframe,object,embed,link,video,audio,source').length,
    wrapped: wrapped,
    text: document.body.innerText});
})()"""


class Browser:
    def __init__(self, chromium, profile, offline=True):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def wire():
            # Moved out of the way first: a pipe end may itself be fd 3 or 4.
            reads, writes = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(reads, 3)
            os.dup2(writes, 4)

        self.proc = subprocess.Popen(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--no-default-browser-check", "--disable-extensions", "--disable-sync",
             "--disable-background-networking", "--disable-component-update",
             "--remote-debugging-pipe", "--user-data-dir=" + profile]
            # the network is off: no name resolves and every connection goes nowhere
            + (["--proxy-server=http://127.0.0.1:9", "--host-resolver-rules=MAP * ~NOTFOUND"]
               if offline else [])
            + ["about:blank"],
            # fds 3 and 4 are made in the child after the fork; closing the others
            # would close them too
            close_fds=False, preexec_fn=wire,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def receive(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        return self.next_id

    def call(self, method, params=None, session=None):
        sent = self.send(method, params, session)
        while True:
            answer = self.receive()
            if answer.get("id") == sent:
                if "error" in answer:
                    raise RuntimeError(method + ": " + json.dumps(answer["error"]))
                return answer["result"]
            self.note(answer)

    # An alert blocks the page until answered: it is noted and dismissed.
    def note(self, event):
        self.events.append(event)
        if event.get("method") == "Page.javascriptDialogOpening":
            self.send("Page.handleJavaScriptDialog", {"accept": True}, event.get("sessionId"))

    def wait_for(self, method, seen):
        while True:
            for event in self.events[seen:]:
                if event.get("method") == method:
                    return
            self.note(self.receive())

    def close(self):
        try:
            self.call("Browser.close")
        except RuntimeError:
            pass
        # Everything is measured by now: a browser slow to go is ended, not waited on.
        try:
            self.proc.wait(timeout=120)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def main():
    chromium, page, out = sys.argv[1:4]
    url = "file://" + os.path.abspath(page)
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(chromium, profile)
        try:
            target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
            session = browser.call("Target.attachToTarget",
                                   {"targetId": target, "flatten": True})["sessionId"]
            for domain in ("Page.enable", "Network.enable", "Runtime.enable"):
                browser.call(domain, session=session)
            views = []
            for width, height, mobile in VIEWS:
                browser.call("Emulation.setDeviceMetricsOverride",
                             {"width": width, "height": height, "deviceScaleFactor": 1,
                              "mobile": mobile}, session=session)
                seen = len(browser.events)
                browser.call("Page.navigate", {"url": url}, session=session)
                browser.wait_for("Page.loadEventFired", seen)
                measured = browser.call("Runtime.evaluate",
                                        {"expression": MEASURE, "returnByValue": True},
                                        session=session)
                view = json.loads(measured["result"]["value"])
                view["width"] = width
                views.append(view)
                shot = browser.call("Page.captureScreenshot", {"format": "png"},
                                    session=session)
                with open("%s-%d.png" % (out, width), "wb") as f:
                    f.write(base64.b64decode(shot["data"]))
            printed = browser.call("Page.printToPDF",
                                   {"printBackground": True, "preferCSSPageSize": True,
                                    "displayHeaderFooter": False}, session=session)
            with open(out + ".pdf", "wb") as f:
                f.write(base64.b64decode(printed["data"]))
            # A last look for anything the page must never do after its load (an
            # image's error handler, a deferred request): a busy machine can only make
            # this see less, never fail a sound page.
            browser.call("Runtime.evaluate",
                         {"expression": "new Promise(r => setTimeout(r, 200))",
                          "awaitPromise": True}, session=session)
        finally:
            browser.close()
    requests = [e["params"]["request"]["url"] for e in browser.events
                if e.get("method") == "Network.requestWillBeSent"
                and e["params"]["request"]["url"] != url]
    dialogs = [e["params"].get("message", "") for e in browser.events
               if e.get("method") == "Page.javascriptDialogOpening"]
    json.dump({"views": views, "requests": requests, "dialogs": dialogs}, sys.stdout,
              ensure_ascii=False)


if __name__ == "__main__":
    main()
