#!/usr/bin/env python3
"""request_memory.py: the headless host's memory through one large handle_duplicates request.

    python3 bench/request_memory.py [--host PATH] [--megabytes N]

Starts pairloom-headless (default build/release/bin/pairloom-headless) in a private home,
scans a small tree so that results exist, then sends one "delete" request whose paths (about
N MB of text, default 300) are in no group, so that no file is touched and the reply names
every path. Samples the process's resident size every 5 ms and prints one JSON line: the
resident size before the request, its peak, and what stays one second after the reply (MB).
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def resident_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default=os.path.join(HERE, "..", "build/release/bin/pairloom-headless"))
    parser.add_argument("--megabytes", type=int, default=300)
    options = parser.parse_args()

    home = tempfile.mkdtemp(prefix="request-memory-")
    try:
        env = dict(os.environ)
        for variable, folder in [("HOME", "home"), ("TMPDIR", "tmp"), ("XDG_DATA_HOME", "data"),
                                 ("XDG_CONFIG_HOME", "config"), ("XDG_RUNTIME_DIR", "runtime")]:
            os.makedirs(os.path.join(home, folder), mode=0o700)
            env[variable] = os.path.join(home, folder)
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(home, "no-bus")
        tree = os.path.join(home, "tree")
        for name in ("a", "b"):
            os.makedirs(os.path.join(tree, name))
            with open(os.path.join(tree, name, "f"), "w") as f:
                f.write("copy " * 100)

        host = subprocess.Popen([options.host], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                env=env, bufsize=1 << 20)

        def call(request_id, cmd, args):
            host.stdin.write((json.dumps({"id": request_id, "cmd": cmd, "args": args}) + "\n").encode())
            host.stdin.flush()

        def wait_for(predicate):
            for line in host.stdout:
                message = json.loads(line)
                if predicate(message):
                    return message
            sys.exit("request_memory: the host ended early")

        call(1, "event.listen", {"event": "scan_complete"})
        call(2, "advanced_scan", {"path": tree, "mode": "deep", "exclusions": [], "fileTypes": ["all"]})
        wait_for(lambda m: m.get("event") == "scan_complete")
        time.sleep(0.5)
        before = resident_mb(host.pid)

        folder = os.path.join(tree, "x" * 60)
        count = options.megabytes * (1 << 20) // (len(folder) + 20)
        paths = ["%s/%012d.txt" % (folder, i) for i in range(count)]
        samples, done = [], threading.Event()

        def sample():
            while not done.is_set():
                samples.append(resident_mb(host.pid))
                time.sleep(0.005)

        sampler = threading.Thread(target=sample)
        sampler.start()
        call(3, "handle_duplicates", {"paths": paths, "action": "delete", "destDir": None,
                                      "fileTypes": ["all"]})
        del paths
        reply = wait_for(lambda m: m.get("id") == 3)
        assert reply["ok"] and len(reply["value"]["failedPaths"]) == count, "unexpected reply"
        del reply
        time.sleep(1.0)
        done.set()
        sampler.join()
        after = resident_mb(host.pid)
        host.stdin.close()
        host.wait(timeout=60)
        print(json.dumps({"paths": count, "before_mb": round(before, 1),
                          "peak_mb": round(max(samples + [after]), 1), "after_mb": round(after, 1)}))
        return 0
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
