import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { DAY, KiB, MiB, makeTree } from "./lib/fixtures.mjs";
import { sessionTest } from "./lib/sessionTest.mjs";

// Junk must also have changed status more than 7 days ago, which no file made now has: the
// host's clock runs 8 days ahead, and each file's write time is set as old as it should be
// in the host's eyes.
const hostClockAhead = 8 * DAY;
const aged = (size, days) => ({ size, ageSeconds: days * DAY - hostClockAhead });

// The host's temporary folder is the session's TMPDIR.
const junkTree = {
  "old-installer.log": aged(2 * MiB, 10),
  "cache/old.tmp": aged(1 * MiB, 10),
  "cache/a/older.tmp": aged(512 * KiB, 10),
  "cache/a/b/too-deep.tmp": aged(4 * MiB, 10), // four levels down: never looked at
  "fresh.tmp": aged(3 * MiB, 0), // written just now: not junk
  "six-days.tmp": aged(1 * MiB, 6),
};

sessionTest(
  "the junk cleaner finds and cleans stale files in the temporary folder",
  { hostClockAhead },
  async (s) => {
    makeTree(s.folders.tmp, junkTree);
    await s.open();
    await s.page.getByRole("button", { name: "Clean Junk Files" }).click();
    const dialog = s.page.getByRole("dialog", { name: "Junk Cleaner" });
    await dialog.getByText("Clean System Junk").waitFor();
    await s.screenshot("junk-intro");

    await dialog.getByRole("button", { name: "Scan for Junk" }).click();
    await dialog.getByText("3.5 MB of Junk Found").waitFor();
    assert.deepEqual(s.requests("scan_junk")[0].args, { exclusions: [] });
    assert.deepEqual(await dialog.getByRole("listitem").allInnerTexts(), ["Temporary Files\n3.5 MB"]);
    await s.screenshot("junk-report");

    await dialog.getByRole("button", { name: "Clean Now" }).click();
    await dialog.getByText("Clean Complete").waitFor();
    assert.equal(await dialog.getByText("Successfully freed 3.5 MB of space.").count(), 1);
    await s.screenshot("junk-done");

    const left = Object.keys(junkTree).filter((file) => existsSync(join(s.folders.tmp, file)));
    assert.deepEqual(left, ["cache/a/b/too-deep.tmp", "fresh.tmp", "six-days.tmp"]);
    assert.ok(existsSync(join(s.folders.tmp, "cache/a")), "folders stay");

    await dialog.getByRole("button", { name: "Done" }).click();
    assert.equal(await dialog.count(), 0);
  },
);
