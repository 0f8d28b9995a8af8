#!/usr/bin/env python3
"""Load on the report server (ZPX0417 serve) against the batch command's own time.

Makes a demo chain, starts the server on loopback with --workers N, signs 20 clients
in and has each ask 10 reports of a mix (sales ranking and category by store as CSV,
kitchen type as HTML, item statistics as CSV). Prints the throughput, p50 and p95
latency, and each report's batch-command time (median of 3) for comparison.

Usage: bench/serve_load.py BUILD_BIN [--stores N] [--days N] [--workers N]
"""
import argparse
import http.client
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

MIX = [
    ("sales-ranking", "csv", [("store", "S001"), ("store", "S002"), ("category", "1")], 
     ["--stores=S001,S002", "--categories=1"]),
    ("category-by-store", "csv", [("store", "S001"), ("store", "S003"), ("category", "1"), ("category", "2")],
     ["--stores=S001,S003", "--categories=1,2"]),
    ("kitchen-type", "html", [("store", "S002"), ("category", "2")], ["--stores=S002", "--categories=2"]),
    ("item-statistics", "csv", [("store", "S001"), ("category", "1")], ["--stores=S001", "--categories=1"]),
]


def request(port, method, path, cookies, body=None):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=600)
    headers = {"Cookie": "; ".join("%s=%s" % kv for kv in cookies.items())}
    if body is not None:
        headers["Content-Type"] = "application/x-www-form-urlencoded"
        body = urllib.parse.urlencode(body)
    c.request(method, path, body=body, headers=headers)
    r = c.getresponse()
    data = r.read()
    for name, value in r.getheaders():
        if name.lower() == "set-cookie":
            k, v = value.split(";")[0].split("=", 1)
            cookies[k] = v
    c.close()
    return r.status, data


def token(page):
    return re.search(rb'name="token" value="([^"]+)"', page).group(1).decode()


def main():
    a = argparse.ArgumentParser()
    a.add_argument("bin")
    a.add_argument("--stores", default="12")
    a.add_argument("--days", default="90")
    a.add_argument("--workers", default="2")
    args = a.parse_args()
    program = os.path.join(args.bin, "ZPX0417")
    with tempfile.TemporaryDirectory() as root:
        hq = "Provider=SQLite;Data Source=%s/HQ.db" % root
        menu = "Provider=SQLite;Data Source=%s/IDMENU.db" % root
        subprocess.run([os.path.join(args.bin, "zpxdemo"), "--connect", hq, "--stores", args.stores,
                        "--days", args.days, "--end", "2026/11/30"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        settings = os.path.join(root, "ZPXSERVE.INI")
        with open(settings, "w") as f:
            f.write("[GROUPS]\nADMIN=G01\n")
        dates = [("from", "2026/09/02"), ("to", "2026/11/30")]
        batch = {}
        for name, fmt, _, extra in MIX:
            times = []
            for _ in range(3):
                start = time.monotonic()
                subprocess.run([program, "report", name, "--connect", hq, "--from=2026/09/02",
                                "--to=2026/11/30", "--%s=%s/b.%s" % ("xls" if fmt == "xlsx" else fmt, root, fmt)]
                               + extra, check=True, stderr=subprocess.DEVNULL)
                times.append(time.monotonic() - start)
            batch[name] = statistics.median(times)
        server = subprocess.Popen([program, "serve", "--listen=127.0.0.1:0", "--connect", hq,
                                   "--menu-connect", menu, "--settings", settings,
                                   "--workers", args.workers, "--queue", "64",
                                   "--request-log", os.path.join(root, "req.log")],
                                  stderr=subprocess.PIPE)
        port = int(re.search(rb":(\d+)", server.stderr.readline()).group(1))
        latencies, errors = [], []
        lock = threading.Lock()

        def client(n):
            cookies = {}
            _, page = request(port, "GET", "/signin", cookies)
            request(port, "POST", "/signin", cookies,
                    [("token", token(page)), ("user", "ADMIN"), ("password", "admin")])
            _, form = request(port, "GET", "/", cookies)
            t = token(form)
            for i in range(10):
                name, fmt, fields, _ = MIX[(n + i) % len(MIX)]
                body = [("token", t), ("report", name), ("format", fmt)] + dates + fields
                start = time.monotonic()
                status, _ = request(port, "POST", "/report", cookies, body)
                with lock:
                    latencies.append(time.monotonic() - start)
                    if status != 200:
                        errors.append(status)

        start = time.monotonic()
        threads = [threading.Thread(target=client, args=(n,)) for n in range(20)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        wall = time.monotonic() - start
        server.terminate()
        server.wait()
    latencies.sort()
    print("chain: %s stores x %s days, workers %s" % (args.stores, args.days, args.workers))
    print("requests: %d in %.1f s = %.2f reports/s, errors: %d" % (len(latencies), wall, len(latencies) / wall, len(errors)))
    print("latency p50 %.2f s, p95 %.2f s" % (latencies[len(latencies) // 2], latencies[int(len(latencies) * 0.95)]))
    for name, seconds in batch.items():
        print("batch command alone, %s: %.2f s (median of 3)" % (name, seconds))
    print("batch mean of the mix: %.2f s" % statistics.mean(batch.values()))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
