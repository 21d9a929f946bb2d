#!/usr/bin/env python3
"""progress_gaps.py [--mode deep|fast] [--cold] [--action delete|trash|move [--dest DIR]] TREE:
how soon and how often a scan, and then an action, tell the page how far they are, through
pairloom-headless as the page drives it.

Scans TREE, timing every scan_progress from the advanced_scan request: the first report, the
first with a count above 0, the longest gap between two reports (up to scan_complete), how many
came and how many of them said groups changed. With --action, then selects every copy as the
page's select-all does and runs the action, timing the action_progress reports from the
request to the answer the same way. --action changes TREE for real: run it on a copy.

--cold empties the page cache first (sync; echo 3 > /proc/sys/vm/drop_caches: needs root).

Environment: HEADLESS (default build/release/bin/pairloom-headless).
"""
import argparse
import json
import os
import queue
import subprocess
import sys
import threading
import time


class Host:
    """The headless host on pipes, every line it writes stamped with when it came."""

    def __init__(self, program):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True)
        self.lines = queue.Queue()
        self.next_id = 1
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put((time.monotonic(), json.loads(line)))

    def send(self, cmd, args):
        request_id = self.next_id
        self.next_id += 1
        self.process.stdin.write(json.dumps({"id": request_id, "cmd": cmd, "args": args}) + "\n")
        self.process.stdin.flush()
        return request_id, time.monotonic()

    def call(self, cmd, args):
        request_id, _ = self.send(cmd, args)
        while True:
            _, message = self.lines.get(timeout=3600)
            if message.get("id") == request_id:
                if not message["ok"]:
                    sys.exit(f"{cmd} failed: {message['error']}")
                return message["value"]

    def follow(self, request_id, sent, event, until):
        """The `event` reports and the moment `until` says it is over, from `sent`."""
        stamps, payloads = [], []
        while True:
            at, message = self.lines.get(timeout=3600)
            if message.get("event") == event:
                stamps.append(at - sent)
                payloads.append(message["payload"])
            elif until(message):
                if message.get("ok") is False:
                    sys.exit(f"failed: {message['error']}")
                return stamps, payloads, at - sent

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=60)


def figures(stamps, end, first_counted):
    gaps = [b - a for a, b in zip(stamps, stamps[1:] + [end])]
    return {"first_s": round(stamps[0], 3) if stamps else None,
            "first_counted_s": round(first_counted, 3) if first_counted is not None else None,
            "longest_gap_s": round(max(gaps), 3) if gaps else None,
            "reports": len(stamps), "end_s": round(end, 3)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tree")
    parser.add_argument("--mode", default="deep")
    parser.add_argument("--cold", action="store_true")
    parser.add_argument("--action", choices=("delete", "trash", "move"))
    parser.add_argument("--dest")
    options = parser.parse_args()
    if options.cold:
        subprocess.run(["sync"], check=True)
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")

    host = Host(os.environ.get("HEADLESS", "build/release/bin/pairloom-headless"))
    for event in ("scan_progress", "scan_complete", "action_progress"):
        host.call("event.listen", {"event": event})
    request_id, sent = host.send("advanced_scan", {"path": os.path.abspath(options.tree),
                                                   "mode": options.mode, "exclusions": [],
                                                   "fileTypes": ["all"]})
    stamps, payloads, end = host.follow(request_id, sent, "scan_progress",
                                        lambda m: m.get("event") == "scan_complete")
    counted = next((s for s, p in zip(stamps, payloads) if p and p["filesFound"] > 0), None)
    scan = figures(stamps, end, counted)
    scan["groups_changed"] = sum(1 for p in payloads if p and p["groupsChanged"])
    scan["last"] = payloads[-1] if payloads else None
    print(json.dumps({"scan": scan}))

    if options.action:
        request_id, sent = host.send("handle_duplicates", {
            "selection": {"fileTypes": ["all"]}, "action": options.action,
            "destDir": options.dest, "fileTypes": ["all"]})
        stamps, payloads, end = host.follow(request_id, sent, "action_progress",
                                            lambda m: m.get("id") == request_id)
        counted = next((s for s, p in zip(stamps, payloads) if p["done"] > 0), None)
        action = figures(stamps, end, counted)
        action["last"] = payloads[-1] if payloads else None
        print(json.dumps({"action": action}))
    host.close()


if __name__ == "__main__":
    main()
