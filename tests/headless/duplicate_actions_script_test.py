#!/usr/bin/env python3
"""Drives the headless host as the page would: scans a fixture tree, then trashes, moves
and deletes selected copies, and checks that every file ends exactly where it should
(trash, destination, gone) with nothing else on disk changed. A folder swapped for a link
after the scan leads no action anywhere: its copy stays listed and is named in failedPaths
and failures. Then, each in a tree of its own: a scanned folder renamed or a disk unmounted
after the scan, names that U+FFFD or the path length make hard to reach, one file under two
names through a bind mount, the trash under a bind mount, a selection sent after another
scan, a fast scan's copies that differ past their first 64 KiB, and a removal under a low
limit of open files. The mount cases need root and are skipped, and named so, without it.

Usage: duplicate_actions_script_test.py PATH/TO/pairloom-headless
"""
import hashlib
import json
import os
import queue
import resource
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

    def __init__(self, program, env, open_files=None):
        """`open_files`: the most files the host may hold open, its hard limit too."""
        limit = None
        if open_files is not None:
            limit = lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (open_files, open_files))
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        env=env, text=True, preexec_fn=limit)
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

    def answer(self, cmd, args):
        request_id = self.next_id
        self.next_id += 1
        self.process.stdin.write(json.dumps({"id": request_id, "cmd": cmd, "args": args}) + "\n")
        self.process.stdin.flush()
        return self._take(lambda m: m.get("id") == request_id)

    def call(self, cmd, args):
        answer = self.answer(cmd, args)
        if not answer["ok"]:
            raise AssertionError(f"{cmd} failed: {answer['error']}")
        return answer["value"]

    def wait_for_event(self, name):
        return self._take(lambda m: m.get("event") == name)

    def payloads_heard(self, name):
        """The payloads of every `name` event that came before the last answer, in order."""
        heard = [m for m in self.pending if m.get("event") == name]
        self.pending = [m for m in self.pending if m.get("event") != name]
        return [m["payload"] for m in heard]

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
        scanned, never_scanned = "scanned twice " * 100, "never scanned " * 100
        write(t("swap", "d1", "b.txt"), scanned)
        write(t("swap", "d2", "b.txt"), scanned)
        victim = os.path.join(root, "VICTIM")
        write(os.path.join(victim, "b.txt"), never_scanned)
        tree_before, dest_before = snapshot(tree), snapshot(dest)

        host = Host(program, env)
        host.call("event.listen", {"event": "scan_complete"})
        host.call("event.listen", {"event": "scan_progress"})
        assert host.call("advanced_scan", {"path": tree, "mode": "deep", "exclusions": [],
                                           "fileTypes": ["all"]}) is None
        host.wait_for_event("scan_complete")
        # From the start to the end: eleven files, ten of them in sizes shared by another.
        counts = [(p["filesFound"], p["filesCompared"], p["bytesRead"])
                  for p in host.payloads_heard("scan_progress")]
        assert counts[0] == (0, 0, 0) and counts[-1] == (11, 10, 28200), counts
        summary = host.call("get_scan_summary", {"fileTypes": ["all"]})
        assert summary["totalGroups"] == 4, summary

        # After the scan, d2 becomes a link to a folder the scan never saw.
        swapped = t("swap", "d2", "b.txt")
        os.rename(t("swap", "d2"), t("swap", "d2.orig"))
        os.symlink(victim, t("swap", "d2"))
        for action in ("delete", "trash", "move"):
            reply = host.call("handle_duplicates", {"paths": [swapped], "action": action,
                                                    "destDir": dest, "fileTypes": ["all"]})
            assert reply["failedPaths"] == [swapped], (action, reply)
            assert reply["failures"] == [{"path": swapped,
                                          "reason": "The file changed since the scan"}], reply
            assert reply["totalGroups"] == 4, (action, reply)
        assert snapshot(victim) == {"b.txt": digest(never_scanned)}, snapshot(victim)

        trashed = [t("backup", "report.txt"), t("old", "2019", "report.txt")]
        moved, deleted = t("copy", "img.jpg"), t("music", "again", "song.mp3")
        steps = [
            ({"paths": trashed, "action": "trash", "destDir": None}, 3),
            ({"paths": [moved], "action": "move", "destDir": dest}, 2),
            ({"paths": [deleted], "action": "delete", "destDir": None}, 1),
        ]
        host.call("event.listen", {"event": "action_progress"})
        for args, groups_left in steps:
            summary = host.call("handle_duplicates", dict(args, fileTypes=["all"]))
            assert summary["totalGroups"] == groups_left, (args["action"], summary)
            assert summary["failedPaths"] == [], (args["action"], summary)
            # The last report comes before the answer, every file done.
            total = len(args["paths"])
            reports = host.payloads_heard("action_progress")
            assert reports and reports[-1] == {"done": total, "total": total}, reports
        size = len(scanned)
        assert summary == {"totalWastedBytes": size, "totalWastedStr": "1.4 KB",
                           "totalGroups": 1, "failedPaths": [], "failures": []}, summary
        page = host.call("get_scan_page", {"page": 1, "pageSize": 50, "fileTypes": ["all"]})
        assert [sorted(g["files"]) for g in page] == [[t("swap", "d1", "b.txt"), swapped]], page
        assert host.close() == 0, "the host did not end cleanly"

        # The tree lost exactly the four handled copies; the rest is as it was.
        handled = {os.path.relpath(p, tree) for p in trashed + [moved, deleted]}
        expected_tree = {k: v for k, v in tree_before.items() if k not in handled}
        expected_tree[os.path.join("swap", "d2.orig", "b.txt")] = expected_tree.pop(
            os.path.join("swap", "d2", "b.txt"))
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
    finally:
        shutil.rmtree(root, ignore_errors=True)

    passed, skipped = 1, []
    for case in (folder_renamed_after_scan, names_past_the_text_limits, one_file_bind_mounted,
                 disk_unmounted_after_scan, trash_under_a_bind_mount, selection_of_other_results,
                 fast_scan_copies_found_to_differ, removal_under_a_low_open_file_limit):
        root = tempfile.mkdtemp(prefix="pairloom-headless-")
        try:
            why_not = case(program, root)
        finally:
            for mount in reversed(MOUNTS):
                subprocess.run(["umount", "-l", mount], check=False)
            MOUNTS.clear()
            shutil.rmtree(root, ignore_errors=True)
        if why_not:
            skipped.append(f"{case.__name__} ({why_not})")
        else:
            passed += 1
    for name in skipped:
        print(f"skipped: {name}")
    print(f"headless duplicate actions: {passed} passed, 0 failed, {len(skipped)} skipped")
    return 0


MOUNTS = []
NEEDS_ROOT = "needs root to mount"


def bind(source, target):
    subprocess.run(["mount", "--bind", source, target], check=True)
    MOUNTS.append(target)


def unmount(target):
    subprocess.run(["umount", target], check=True)
    MOUNTS.remove(target)


def scanned(program, root, tree, mode="deep", open_files=None, host=None):
    """A host with a scan of tree done; `host` scans again."""
    if host is None:
        host = Host(program, private_environment(os.path.join(root, "session")), open_files)
        host.call("event.listen", {"event": "scan_complete"})
    host.call("advanced_scan", {"path": tree, "mode": mode, "exclusions": [],
                                "fileTypes": ["all"]})
    host.wait_for_event("scan_complete")
    return host


def every_copy(host, action="delete", except_paths=()):
    """The page's selection of every copy, made for the results its pages come from."""
    head = host.call("get_scan_page_head", {"page": 1, "pageSize": 1, "fileTypes": ["all"],
                                            "rows": 0})
    selection = {"generation": head["generation"], "fileTypes": ["all"],
                 "except": list(except_paths), "plus": []}
    return host.call("handle_duplicates", {"selection": selection, "action": action,
                                           "destDir": None, "fileTypes": ["all"]})


def listed_groups(host):
    return host.call("get_scan_page", {"page": 1, "pageSize": 1000, "fileTypes": ["all"]})


def act(host, paths, action="delete"):
    return host.call("handle_duplicates", {"paths": paths, "action": action, "destDir": None,
                                           "fileTypes": ["all"]})


FOLDER_CHANGED = "The folder that held the file is no longer the folder the scan walked"


def folder_renamed_after_scan(program, root):
    """The scanned folder renamed after the scan: its files are still there, elsewhere."""
    tree = os.path.join(root, "r")
    write(os.path.join(tree, "a", "f"), "renamed away " * 40)
    write(os.path.join(tree, "b", "f"), "renamed away " * 40)
    host = scanned(program, root, tree)
    os.rename(tree, tree + "-old")
    selected = os.path.join(tree, "b", "f")
    reply = act(host, [selected])
    assert reply["failures"] == [{"path": selected, "reason": FOLDER_CHANGED}], reply
    assert reply["totalGroups"] == 1, reply
    assert host.close() == 0
    assert sorted(snapshot(tree + "-old")) == [os.path.join("a", "f"), os.path.join("b", "f")]


def names_past_the_text_limits(program, root):
    """A name holding U+FFFD itself, and a path longer than the system takes in one call."""
    tree = os.path.join(root, "tree")
    content = "reached " * 60
    write(os.path.join(tree, "a", "\ufffd.txt"), content)
    write(os.path.join(tree, "b", "\ufffd.txt"), content)
    deep = os.path.join(tree, "deep")
    os.makedirs(deep)
    folder = os.open(deep, os.O_RDONLY | os.O_DIRECTORY)
    for _ in range(25):
        os.mkdir("n" * 200, dir_fd=folder)
        below = os.open("n" * 200, os.O_RDONLY | os.O_DIRECTORY, dir_fd=folder)
        os.close(folder)
        folder = below
    for name in ("x.txt", "y.txt"):
        fd = os.open(name, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=folder)
        os.write(fd, b"far below " * 60)
        os.close(fd)
    os.close(folder)
    long_path = os.path.join(deep, *(["n" * 200] * 25), "y.txt")
    assert len(long_path.encode()) > 4096
    host = scanned(program, root, tree)
    assert host.call("get_scan_summary", {"fileTypes": ["all"]})["totalGroups"] == 2
    selected = [os.path.join(tree, "b", "\ufffd.txt"), long_path]
    reply = act(host, selected)
    assert reply["failures"] == [] and reply["totalGroups"] == 0, reply
    assert host.close() == 0
    assert not os.path.exists(os.path.join(tree, "b", "\ufffd.txt"))
    assert os.path.exists(os.path.join(tree, "a", "\ufffd.txt"))


def one_file_bind_mounted(program, root):
    """A file bind-mounted onto another name in the tree is no copy of itself."""
    if os.geteuid() != 0:
        return NEEDS_ROOT
    tree = os.path.join(root, "tree")
    only = os.path.join(tree, "a", "only.dat")
    view = os.path.join(tree, "b", "view.dat")
    write(only, "the only copy " * 350)
    write(view, "")
    bind(only, view)
    host = scanned(program, root, tree)
    for action in ("delete", "trash"):
        for selected in (only, view):
            reply = act(host, [selected], action)
            assert reply["failedPaths"] == [selected], (action, reply)
    assert host.close() == 0
    unmount(view)
    with open(only) as f:
        assert f.read() == "the only copy " * 350


def disk_unmounted_after_scan(program, root):
    """A disk unmounted after the scan leaves its empty mount folder; its files stay listed."""
    if os.geteuid() != 0:
        return NEEDS_ROOT
    disk, mount = os.path.join(root, "disk"), os.path.join(root, "mnt")
    write(os.path.join(disk, "b", "f"), "on the disk " * 40)
    write(os.path.join(disk, "c", "f"), "on the disk " * 40)
    write(os.path.join(disk, "g"), "at the top " * 40)
    write(os.path.join(disk, "h"), "at the top " * 40)
    os.makedirs(mount)
    bind(disk, mount)
    host = scanned(program, root, mount)
    unmount(mount)
    selected = [os.path.join(mount, "b", "f"), os.path.join(mount, "h")]
    for action in ("delete", "trash"):
        reply = act(host, selected, action)
        assert reply["failures"] == [{"path": p, "reason": FOLDER_CHANGED} for p in selected], reply
        assert reply["totalGroups"] == 2, reply
    assert host.close() == 0
    assert len(snapshot(disk)) == 4


def disk_image(root):
    """A small ext4 disk of its own mounted at root/disk, or None where it cannot be made."""
    image, disk = os.path.join(root, "disk.img"), os.path.join(root, "disk")
    os.makedirs(disk)
    made = subprocess.run(["mke2fs", "-q", "-F", "-t", "ext4", image, "8M"],
                          capture_output=True, check=False).returncode == 0
    if not made or subprocess.run(["mount", "-o", "loop", image, disk],
                                  capture_output=True, check=False).returncode != 0:
        return None
    MOUNTS.append(disk)
    return disk


def trash_under_a_bind_mount(program, root):
    """A bind mount of the home file system: the trash at the top of the mount takes the file.
    The home lies on a disk image: the temporary folder may be a memory file system, whose
    files the trash refuses."""
    if os.geteuid() != 0:
        return NEEDS_ROOT
    disk = disk_image(root)
    if disk is None:
        return "needs mke2fs and a loop device to mount a disk image"
    source, view = os.path.join(disk, "source"), os.path.join(disk, "view")
    write(os.path.join(source, "a", "f"), "bound " * 60)
    write(os.path.join(source, "b", "f"), "bound " * 60)
    os.makedirs(view)
    bind(source, view)
    host = scanned(program, disk, view)
    selected = os.path.join(view, "b", "f")
    reply = act(host, [selected], "trash")
    assert reply["failures"] == [] and reply["totalGroups"] == 0, reply
    assert host.close() == 0
    trash = os.path.join(view, ".Trash-%d" % os.getuid())
    assert snapshot(os.path.join(trash, "files")) == {"f": digest("bound " * 60)}


def selection_of_other_results(program, root):
    """A selection of every copy made for one scan, sent after another: refused, nothing touched."""
    first, second = os.path.join(root, "first"), os.path.join(root, "second")
    for tree in (first, second):
        write(os.path.join(tree, "a", "f"), "one of two " * 40)
        write(os.path.join(tree, "b", "f"), "one of two " * 40)
    host = scanned(program, root, first)
    head = host.call("get_scan_page_head", {"page": 1, "pageSize": 1, "fileTypes": ["all"],
                                            "rows": 0})
    scanned(program, root, second, host=host)
    for selection in ({"generation": head["generation"]}, {}):
        selection.update({"fileTypes": ["all"], "except": [], "plus": []})
        answer = host.answer("handle_duplicates", {"selection": selection, "action": "delete",
                                                   "destDir": None, "fileTypes": ["all"]})
        assert not answer["ok"], answer
    assert answer["error"] == ("invalid args `selection` for command `handle_duplicates`: "
                               "missing field `generation`"), answer
    answer = host.answer("handle_duplicates", {
        "selection": {"generation": head["generation"], "fileTypes": ["all"]},
        "action": "delete", "destDir": None, "fileTypes": ["all"]})
    assert answer["error"] == "The selection was made for other scan results; scan again", answer
    assert len(snapshot(first)) == 2 and len(snapshot(second)) == 2
    reply = every_copy(host)
    assert reply["failures"] == [] and reply["totalGroups"] == 0, reply
    assert host.close() == 0
    assert len(snapshot(first)) == 2 and len(snapshot(second)) == 1


def fast_scan_copies_found_to_differ(program, root):
    """Files equal in the 64 KiB a fast scan compares, not after: the copies a removal finds
    other than the one that stays are refused and leave the results, and the totals follow."""
    tree = os.path.join(root, "tree")
    head = "h" * 65536
    one, two = head + "1" * 40000, head + "2" * 40000
    for folder, content in (("a", one), ("b", two), ("c", one), ("d", two)):
        write(os.path.join(tree, folder, "x.bin"), content)
    for folder in ("e", "f"):
        write(os.path.join(tree, folder, "y.txt"), "a true copy " * 30)
    host = scanned(program, root, tree, mode="fast")
    groups = listed_groups(host)
    assert sorted(len(g["files"]) for g in groups) == [2, 4], groups
    big = next(g for g in groups if len(g["files"]) == 4)
    kept = big["files"][0]
    with open(kept) as f:
        kept_content = f.read()
    differing = []
    for path in big["files"][1:]:
        with open(path) as f:
            if f.read() != kept_content:
                differing.append(path)
    assert len(differing) == 2, big

    reply = every_copy(host)
    assert reply["failures"] == [{"path": p, "reason": "The file's bytes differ from the copy that stays"}
                                 for p in differing], reply
    assert reply["totalGroups"] == 0 and reply["totalWastedBytes"] == 0, reply
    assert listed_groups(host) == []
    summary = host.call("get_scan_summary", {"fileTypes": ["all"]})
    assert summary == {"totalWastedBytes": 0, "totalWastedStr": "0.0 KB", "totalGroups": 0}, summary
    assert host.close() == 0
    assert all(os.path.exists(p) for p in differing + [kept])
    assert len(snapshot(tree)) == 4


def removal_under_a_low_open_file_limit(program, root):
    """Copies spread over more folders than the host may hold open: the removal waits for
    descriptors and takes them all. A copy that stays whose folder cannot be opened for want
    of one is named with the system's own words."""
    tree = os.path.join(root, "tree")
    for folder in range(100):
        for content in range(6):
            write(os.path.join(tree, "d%03d" % folder, "f%d" % content), ("copy %d " % content) * 40)
    host = scanned(program, root, tree, open_files=64)
    reply = every_copy(host)
    assert reply["failures"] == [] and reply["totalGroups"] == 0, reply
    assert len(snapshot(tree)) == 6, len(snapshot(tree))

    # One file selected of a group whose other copies lie in more folders than can be open:
    # the few that are still there lie in folders past the limit.
    spread = os.path.join(root, "spread")
    for folder in range(100):
        write(os.path.join(spread, "d%03d" % folder, "g"), "spread " * 40)
    scanned(program, root, spread, host=host)
    files = listed_groups(host)[0]["files"]
    for path in files[1:80]:
        os.remove(path)
    reply = act(host, [files[0]])
    assert reply["failures"] == [{"path": files[0], "reason": "Too many open files"}], reply
    assert host.close() == 0
    assert os.path.exists(files[0])


if __name__ == "__main__":
    sys.exit(main())
