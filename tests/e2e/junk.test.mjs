import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { DAY, KiB, MiB, makeTree } from "./lib/fixtures.mjs";
import { sessionTest } from "./lib/sessionTest.mjs";

const stale = (size) => ({ size, ageSeconds: 10 * DAY });

// The host's temporary folder is the session's TMPDIR.
const junkTree = {
  "old-installer.log": stale(2 * MiB),
  "cache/old.tmp": stale(1 * MiB),
  "cache/a/older.tmp": stale(512 * KiB),
  "cache/a/b/too-deep.tmp": stale(4 * MiB), // four levels down: never looked at
  "fresh.tmp": 3 * MiB, // written just now: not junk
  "six-days.tmp": { size: 1 * MiB, ageSeconds: 6 * DAY },
};

sessionTest(
  "the junk cleaner finds and cleans stale files in the temporary folder",
  {},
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
