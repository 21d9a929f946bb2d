import assert from "node:assert/strict";
import { mkdirSync, readdirSync, readlinkSync } from "node:fs";
import { basename, join } from "node:path";
import { sessionTest } from "./lib/sessionTest.mjs";

const startUpCommands = ["setup_context_menu", "get_launch_dir", "get_disks"];

// A block device of this machine other than an optical drive: a mount of it is listed.
function blockDevice() {
  const folder = "/sys/dev/block";
  return readdirSync(folder).find((number) => !basename(readlinkSync(join(folder, number))).startsWith("sr"));
}

// Mount points in a mount table escape blanks, tabs, newlines and backslashes in octal.
const escapeMountPoint = (path) =>
  path.replace(/[ \t\n\\]/g, (c) => `\\${c.charCodeAt(0).toString(8).padStart(3, "0")}`);

// As in a chroot: "/" is no mount of the process. A long mount point, one of a pseudo file
// system, and one that a later mount hides.
const device = blockDevice();
function chrootMounts(folders) {
  const point = (name) => {
    const path = join(folders.root, "mnt", name);
    mkdirSync(path, { recursive: true });
    return escapeMountPoint(path);
  };
  return [
    `70 69 ${device} / ${point("Photo archive of the whole family, 2009 to 2024")} rw - ext4 /dev/sdx1 rw`,
    `71 69 0:70 / ${point("run")} rw - tmpfs tmpfs rw`,
    `72 69 ${device} / ${point("backup")} rw - ext4 /dev/sdx2 rw`,
    `73 69 0:71 / ${point("backup")} rw - tmpfs tmpfs rw`,
    `74 69 ${device} / ${point("data")} rw - ext4 /dev/sdx3 rw`,
    "",
  ].join("\n");
}

sessionTest("start-up lists the disks and selects the first", { mountTable: chrootMounts }, async (s) => {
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
  const mounted = ["Photo archive of the whole family, 2009 to 2024", "data"].map((name) =>
    join(s.folders.root, "mnt", name),
  );
  assert.deepEqual(
    disks.map((disk) => disk.id),
    ["/", ...(device ? mounted : [])],
    "the root first though it is no mount; only the block devices' mounts that are not hidden",
  );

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
