#!/usr/bin/env python3
"""Drives the headless host as the page would: scans a fixture tree, then trashes, moves
and deletes selected copies, and checks that every file ends exactly where it should
(trash, destination, gone) with nothing else on disk changed.

Usage: duplicate_actions_script_test.py PATH/TO/pairloom-headless
"""
import hashlib
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.parse

from private_session import private_environment, write


def snapshot(folder):
    """Every file below the folder, relative path to content digest."""
    files = {}
    for parent, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(parent, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = hashlib.sha256(f.read()).hexdigest()
    return files


def digest(text):
    return hashlib.sha256(text.encode()).hexdigest()


class Host:
    """The headless host on pipes; answers are matched to requests by id."""

    def __init__(self, program, env):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        env=env, text=True)
        self.lines = queue.Queue()
        self.pending = []
        self.next_id = 1
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(json.loads(line))

    def _take(self, wanted):
        for message in self.pending:
            if wanted(message):
                self.pending.remove(message)
                return message
        while True:
            message = self.lines.get(timeout=60)
            if wanted(message):
                return message
            self.pending.append(message)

    def call(self, cmd, args):
        request_id = self.next_id
        self.next_id += 1
        self.process.stdin.write(json.dumps({"id": request_id, "cmd": cmd, "args": args}) + "\n")
        self.process.stdin.flush()
        answer = self._take(lambda m: m.get("id") == request_id)
        if not answer["ok"]:
            raise AssertionError(f"{cmd} failed: {answer['error']}")
        return answer["value"]

    def wait_for_event(self, name):
        return self._take(lambda m: m.get("event") == name)

    def close(self):
        self.process.stdin.close()
        return self.process.wait(timeout=60)


def main():
    program = sys.argv[1]
    root = tempfile.mkdtemp(prefix="pairloom-headless-")
    try:
        env = private_environment(root)

        tree = os.path.join(root, "tree")
        dest = os.path.join(root, "dest")
        t = lambda *parts: os.path.join(tree, *parts)
        report, image, song = "quarterly report\n" * 50, "jpeg bytes " * 300, "mp3 frames " * 700
        write(t("docs", "report.txt"), report)
        write(t("backup", "report.txt"), report)
        write(t("old", "2019", "report.txt"), report)
        write(t("photos", "img.jpg"), image)
        write(t("copy", "img.jpg"), image)
        write(t("music", "song.mp3"), song)
        write(t("music", "again", "song.mp3"), song)
        write(t("notes.txt"), "only one of these\n")
        write(t("same-size.txt"), "Quarterly report\n" * 50)  # same size, other content
        write(os.path.join(dest, "img.jpg"), "an unrelated picture")
        tree_before, dest_before = snapshot(tree), snapshot(dest)

        host = Host(program, env)
        host.call("event.listen", {"event": "scan_complete"})
        assert host.call("advanced_scan", {"path": tree, "mode": "deep", "exclusions": [],
                                           "fileTypes": ["all"]}) is None
        host.wait_for_event("scan_complete")
        summary = host.call("get_scan_summary", {"fileTypes": ["all"]})
        assert summary["totalGroups"] == 3, summary

        trashed = [t("backup", "report.txt"), t("old", "2019", "report.txt")]
        moved, deleted = t("copy", "img.jpg"), t("music", "again", "song.mp3")
        steps = [
            ({"paths": trashed, "action": "trash", "destDir": None}, 2),
            ({"paths": [moved], "action": "move", "destDir": dest}, 1),
            ({"paths": [deleted], "action": "delete", "destDir": None}, 0),
        ]
        for args, groups_left in steps:
            summary = host.call("handle_duplicates", dict(args, fileTypes=["all"]))
            assert summary["totalGroups"] == groups_left, (args["action"], summary)
        assert summary == {"totalWastedBytes": 0, "totalWastedStr": "0.0 KB", "totalGroups": 0}
        assert host.call("get_scan_page", {"page": 1, "pageSize": 50, "fileTypes": ["all"]}) == []
        assert host.close() == 0, "the host did not end cleanly"

        # The tree lost exactly the four handled copies; the rest is as it was.
        handled = {os.path.relpath(p, tree) for p in trashed + [moved, deleted]}
        expected_tree = {k: v for k, v in tree_before.items() if k not in handled}
        assert snapshot(tree) == expected_tree, (snapshot(tree), expected_tree)

        # The moved copy took the first free name; the picture already there is untouched.
        assert snapshot(dest) == dict(dest_before, **{"img (2).jpg": digest(image)}), snapshot(dest)

        # The two trashed copies are in the user's trash, with where they came from.
        trash = os.path.join(env["XDG_DATA_HOME"], "Trash")
        assert sorted(snapshot(os.path.join(trash, "files")).values()) == [digest(report)] * 2
        origins = []
        for name in os.listdir(os.path.join(trash, "info")):
            with open(os.path.join(trash, "info", name)) as f:
                for line in f:
                    if line.startswith("Path="):
                        origins.append(urllib.parse.unquote(line[len("Path="):].strip()))
        assert sorted(origins) == sorted(trashed), origins
        print("headless duplicate actions: 1 passed, 0 failed")
        return 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
