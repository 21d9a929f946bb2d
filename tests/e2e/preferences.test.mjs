import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { linuxDefaultExclusions as defaults } from "./lib/fixtures.mjs";
import { sessionTest } from "./lib/sessionTest.mjs";

const inHome = (folders) => join(folders.home, "Projects", "build");

sessionTest("preferences keep an added folder after a reload", { pick: inHome }, async (s) => {
  const picked = s.pickedFolder;
  mkdirSync(picked, { recursive: true });
  await s.open();

  const openPreferences = async () => {
    await s.page.getByRole("button", { name: "Preferences" }).click();
    const dialog = s.page.getByRole("dialog", { name: "Preferences" });
    await dialog.waitFor();
    return dialog;
  };
  const rows = (dialog) => dialog.getByRole("list", { name: "Excluded folders" }).getByRole("listitem");

  let dialog = await openPreferences();
  assert.deepEqual(await rows(dialog).allInnerTexts(), defaults);
  await s.screenshot("preferences");

  await dialog.getByRole("button", { name: "Add Folder" }).click();
  await rows(dialog).filter({ hasText: picked }).waitFor();
  assert.deepEqual(s.requests("dialog.open")[0].args, {
    directory: true,
    multiple: false,
    title: "Select Folder to Exclude",
  });
  await dialog.getByRole("button", { name: "Close" }).click();

  await s.settled();
  await s.page.reload();
  dialog = await openPreferences();
  assert.deepEqual(await rows(dialog).allInnerTexts(), [...defaults, picked]);

  await dialog.getByRole("button", { name: "Remove /bin/" }).click();
  assert.deepEqual(
    JSON.parse(await s.page.evaluate(() => localStorage.getItem("loomscope-exclusions"))),
    [...defaults.slice(1), picked],
  );
});
