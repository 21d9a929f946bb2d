import assert from "node:assert/strict";
import { sessionTest } from "./lib/sessionTest.mjs";

sessionTest("help keeps its topic, about shows the version", {}, async (s) => {
  await s.open();
  await s.page.getByRole("button", { name: "Help" }).click();
  const help = s.page.getByRole("dialog", { name: "Help & Documentation" });
  await help.waitFor();
  await s.screenshot("help");

  // Help holds the keyboard: Tab stays in it, About behind it cannot take focus, Escape closes it.
  const focusInHelp = () =>
    s.page.evaluate(() => document.activeElement?.closest("[aria-label='Help & Documentation']") !== null);
  assert.ok(await focusInHelp());
  for (let press = 0; press < 9; press++) {
    await s.page.keyboard.press(press % 3 === 2 ? "Shift+Tab" : "Tab");
    assert.ok(await focusInHelp(), `focus left Help after ${press + 1} presses`);
  }
  await s.page.evaluate(() =>
    [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "About").focus(),
  );
  assert.ok(await focusInHelp());
  await s.page.keyboard.press("Escape");
  await help.waitFor({ state: "hidden" });
  await s.page.getByRole("button", { name: "Help" }).click();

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
