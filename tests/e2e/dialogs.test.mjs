import assert from "node:assert/strict";
import { sessionTest } from "./lib/sessionTest.mjs";

sessionTest("help keeps its topic, about shows the version", {}, async (s) => {
  await s.open();
  await s.page.getByRole("button", { name: "Help" }).click();
  const help = s.page.getByRole("dialog", { name: "Help & Documentation" });
  await help.waitFor();
  await s.screenshot("help");

  await help.getByRole("button", { name: "Remove Duplicates" }).click();
  await s.screenshot("help-duplicates");
  await help.getByRole("button", { name: "Close" }).click();
  await s.page.getByRole("button", { name: "Help" }).click();
  assert.equal(
    await help.getByRole("button", { name: "Remove Duplicates" }).getAttribute("aria-current"),
    "page",
  );
  await help.getByRole("button", { name: "Close" }).click();

  await s.page.getByRole("button", { name: "About" }).click();
  const about = s.page.getByRole("dialog", { name: "About" });
  await about.getByText("Version 25.8.0").waitFor();
  await s.screenshot("about");
});
