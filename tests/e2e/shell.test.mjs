import assert from "node:assert/strict";
import { sessionTest } from "./lib/sessionTest.mjs";

const startUpCommands = ["setup_context_menu", "get_launch_dir", "get_disks"];

sessionTest("start-up lists the disks and selects the first", {}, async (s) => {
  await s.open();
  const devices = s.page.getByRole("list", { name: "Devices" });
  await devices.waitFor();
  await s.settled();

  // Program commands only: the scan view listens for its events meanwhile.
  const programCommands = s.requests().filter((r) => !r.cmd.includes("."));
  assert.deepEqual(
    programCommands.slice(0, 3).map((r) => r.cmd),
    startUpCommands,
  );
  const disks = s.requests("get_disks")[0].answer.value;
  assert.ok(disks.length > 0, "the machine lists at least its root");
  assert.ok(disks.some((disk) => disk.id === "/"), "the root is always listed");

  const rows = devices.getByRole("listitem");
  assert.equal(await rows.count(), disks.length);
  for (const [index, disk] of disks.entries()) {
    assert.equal(await rows.nth(index).innerText(), `${disk.name}\n${disk.id}`);
  }
  const selected = devices.getByRole("button", { pressed: true });
  assert.equal(await selected.innerText(), `${disks[0].name}\n${disks[0].id}`);
  assert.equal(s.requests("analyze_disk")[0].args.path, disks[0].id);
  await s.page.getByText("GB Total").waitFor();
  await s.screenshot("startup");
});

sessionTest("the close button asks first, and Exit closes the window and nothing more", {}, async (s) => {
  await s.open();
  await s.page.getByRole("banner").getByRole("button", { name: "Close" }).click();
  const dialog = s.page.getByRole("dialog", { name: "Confirm Exit" });
  await dialog.waitFor();
  await s.screenshot("confirm-exit");

  const before = s.requests().length;
  await dialog.getByRole("button", { name: "Exit" }).click();
  await s.settled();
  assert.deepEqual(
    s.requests().slice(before).map((r) => r.cmd),
    ["window.close"],
  );
});

sessionTest(
  "on Windows the window buttons sit on the right",
  { userAgent: "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Safari/537.36" },
  async (s) => {
    await s.open();
    await s.page.getByRole("button", { name: "Minimize" }).click();
    await s.settled();
    assert.equal(s.requests("window.minimize").length, 1);
    await s.screenshot("title-bar-windows");
  },
);
