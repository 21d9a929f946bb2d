import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { basename, join } from "node:path";
import { sessionExclusions } from "./lib/fixtures.mjs";
import { sessionTest } from "./lib/sessionTest.mjs";

const pictures = (folders) => join(folders.home, "Pictures");

sessionTest(
  "a folder on the command line opens the scan view, and a file's properties come from the host",
  { programArgs: (folders) => [pictures(folders)], exclusions: sessionExclusions },
  async (s) => {
    const root = pictures(s.folders);
    mkdirSync(join(root, "copies"), { recursive: true });
    for (const name of ["holiday.jpg", "copies/holiday.jpg", "copies/holiday (1).jpg"]) {
      writeFileSync(join(root, name), "x".repeat(5000));
    }
    await s.open();
    const start = s.page.getByRole("button", { name: "Start Scan" });
    await start.waitFor();
    await s.screenshot("scan-view");

    await start.click();
    await s.page.getByRole("button", { name: "Start Scanning" }).click();
    const viewProperties = s.page.getByRole("button", { name: "View Properties" });
    await viewProperties.first().waitFor();
    await viewProperties.first().click();

    const dialog = s.page.getByRole("dialog", { name: "File Properties" });
    await dialog.getByText("Size in Bytes").waitFor();
    const path = s.requests("get_file_properties")[0].args.path;
    assert.ok(path.startsWith(root), `${path} lies in the scanned folder`);
    // Which copy comes first is the walk's listing order; the heading names that one.
    assert.equal(await dialog.getByRole("heading", { level: 3 }).innerText(), basename(path));
    assert.equal(await dialog.getByText("5,000 bytes").count(), 1);
    assert.equal(await dialog.getByText(path, { exact: true }).count(), 1);
    await s.screenshot("file-properties");
  },
);
