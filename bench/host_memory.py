#!/usr/bin/env python3
"""host_memory.py: the headless host's memory through one duplicate scan, as the user's
process has it.

    python3 bench/host_memory.py [--mode deep|fast] [--host PATH] [--read-back]
                                 [--all-duplicates] DIR

Starts pairloom-headless (default build/release/bin/pairloom-headless) in a private home,
asks for scan_complete, starts the scan with advanced_scan and waits for scan_complete,
sampling the process's resident size every 5 ms. Prints one JSON line: the scan's seconds,
the process's peak (VmHWM, MB) at scan_complete, the highest sample over the scan's first
90 % and over its last 10 % (an end-of-scan spike shows as the second above the first),
the highest sample in each tenth of the scan (the shape of its memory), and the host's
resident size before the scan. --read-back then reads every group as the page does
(get_scan_page_by_folder), pages of 1,000 groups, and adds the peak after it.
--all-duplicates then asks once for every duplicate path (get_all_duplicates: the list that
an action on every copy expands to in the host) and adds the reply's seconds, its path count
and the peak after it.
"""
import argparse
import io
import json
import os
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def status_kb(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


class Host:
    def __init__(self, binary, home):
        env = dict(os.environ)
        for variable, folder in [("HOME", "home"), ("TMPDIR", "tmp"), ("XDG_DATA_HOME", "data"),
                                 ("XDG_CONFIG_HOME", "config"), ("XDG_RUNTIME_DIR", "runtime")]:
            os.makedirs(os.path.join(home, folder), mode=0o700)
            env[variable] = os.path.join(home, folder)
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(home, "no-bus")
        self.process = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        env=env, bufsize=0)
        # Unbuffered, a long answer would be read a byte at a time.
        self.output = io.BufferedReader(self.process.stdout, 1 << 20)
        self.next_id = 0

    def send(self, cmd, args):
        self.next_id += 1
        line = json.dumps({"id": self.next_id, "cmd": cmd, "args": args}) + "\n"
        self.process.stdin.write(line.encode())
        return self.next_id

    def wait_for(self, predicate):
        while True:
            line = self.output.readline()
            if not line:
                sys.exit("host_memory: the host ended early")
            message = json.loads(line)
            if predicate(message):
                return message

    def call(self, cmd, args):
        ident = self.send(cmd, args)
        message = self.wait_for(lambda m: m.get("id") == ident)
        if not message.get("ok"):
            sys.exit("host_memory: %s failed: %s" % (cmd, message.get("error")))
        return message["value"]

    def end(self):
        self.process.stdin.close()
        self.process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--mode", default="deep")
    parser.add_argument("--host", default=os.path.join(HERE, "../build/release/bin/pairloom-headless"))
    parser.add_argument("--read-back", action="store_true")
    parser.add_argument("--all-duplicates", action="store_true")
    options = parser.parse_args()

    with tempfile.TemporaryDirectory() as home:
        host = Host(options.host, home)
        pid = host.process.pid
        host.call("event.listen", {"event": "scan_complete"})
        before_kb = status_kb(pid, "VmRSS")

        samples = []
        sampling = threading.Event()
        sampling.set()

        def sample():
            while sampling.is_set():
                try:
                    samples.append((time.monotonic(), status_kb(pid, "VmRSS")))
                except OSError:
                    return
                time.sleep(0.005)

        sampler = threading.Thread(target=sample)
        started = time.monotonic()
        sampler.start()
        host.call("advanced_scan", {"path": os.path.abspath(options.dir), "mode": options.mode,
                                    "exclusions": [], "fileTypes": ["all"]})
        host.wait_for(lambda m: m.get("event") == "scan_complete")
        ended = time.monotonic()
        peak_kb = status_kb(pid, "VmHWM")
        sampling.clear()
        sampler.join()

        cut = started + 0.9 * (ended - started)
        tenths = [0] * 10
        for t, kb in samples:
            tenth = min(9, max(0, int(10 * (t - started) / (ended - started))))
            tenths[tenth] = max(tenths[tenth], kb)
        early = max([kb for t, kb in samples if t < cut] or [0])
        late = max([kb for t, kb in samples if t >= cut] or [0])
        report = {
            "mode": options.mode,
            "scan_seconds": round(ended - started, 3),
            "host_before_mb": round(before_kb / 1024, 1),
            "peak_vmhwm_mb": round(peak_kb / 1024, 1),
            "highest_first_90_percent_mb": round(early / 1024, 1),
            "highest_last_10_percent_mb": round(late / 1024, 1),
            "highest_by_tenth_mb": [round(kb / 1024) for kb in tenths],
        }
        if options.read_back:
            page, groups = 1, 0
            while True:
                got = host.call("get_scan_page_by_folder",
                                {"page": page, "pageSize": 1000, "fileTypes": ["all"]})["groups"]
                groups += len(got)
                if len(got) < 1000:
                    break
                page += 1
            report["groups"] = groups
            report["peak_after_read_back_mb"] = round(status_kb(pid, "VmHWM") / 1024, 1)
        if options.all_duplicates:
            asked = time.monotonic()
            paths = host.call("get_all_duplicates", {"fileTypes": ["all"]})
            report["all_duplicates_seconds"] = round(time.monotonic() - asked, 3)
            report["all_duplicates_paths"] = len(paths)
            report["peak_after_all_duplicates_mb"] = round(status_kb(pid, "VmHWM") / 1024, 1)
        host.end()
    print(json.dumps(report))


if __name__ == "__main__":
    main()
