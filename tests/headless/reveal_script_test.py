#!/usr/bin/env python3
"""Where no file manager is on the session bus and the program's own folder entry has become
the default handler of folders, open_file_path must open the folder with another handler
rather than start the program again.

Usage: reveal_script_test.py PATH/TO/pairloom-headless
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from private_session import private_environment, write


def main():
    program = sys.argv[1]
    root = tempfile.mkdtemp(prefix="pairloom-reveal-")
    try:
        env = private_environment(root)

        revealed = os.path.join(root, "revealed")
        handler = os.path.join(root, "file-manager")
        write(handler, f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{revealed}'\n", 0o755)
        write(os.path.join(root, "data", "applications", "stand-in.desktop"),
              f"[Desktop Entry]\nType=Application\nName=Stand-in\nExec={handler} %f\n"
              "MimeType=inode/directory;\n")
        write(os.path.join(root, "config", "mimeapps.list"),
              "[Default Applications]\ninode/directory=pairloom-scan-folder.desktop\n"
              "[Added Associations]\ninode/directory=stand-in.desktop;\n")
        shown = os.path.join(root, "shown folder", "file.txt")
        write(shown, "x")

        requests = [{"id": 1, "cmd": "setup_context_menu", "args": {}},
                    {"id": 2, "cmd": "open_file_path", "args": {"path": shown}}]
        result = subprocess.run([program], input="".join(json.dumps(r) + "\n" for r in requests),
                                env=env, capture_output=True, text=True, timeout=60)
        answers = [json.loads(line) for line in result.stdout.splitlines()]
        assert answers == [
            {"id": 1, "ok": True, "value": "Context menu registered successfully"},
            {"id": 2, "ok": True, "value": None}], answers

        noted = ""
        for _ in range(100):
            if os.path.exists(revealed):
                with open(revealed) as f:
                    noted = f.read()
            if noted:
                break
            time.sleep(0.05)
        assert noted == os.path.dirname(shown) + "\n", repr(noted)
        print("reveal without a file manager: 1 passed, 0 failed")
        return 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
