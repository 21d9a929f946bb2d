import assert from "node:assert/strict";
import { join } from "node:path";
import { KiB, MiB, makeTree } from "./lib/fixtures.mjs";
import { sessionTest } from "./lib/sessionTest.mjs";

// The volume list is the machine's own; to analyse a tree of known content the
// bridge answers get_disks itself with a "disk" whose mount point is the
// fixture folder. The analysis is the host's.
function fixtureDisk(root, fields = {}) {
  return {
    id: root,
    name: "Fixture Disk",
    type: "SSD",
    totalSpace: 120,
    freeSpace: 45,
    duplicateSpace: 0,
    isRemovable: false,
    ...fields,
  };
}

const analysisTree = {
  "Videos/clip.mkv": 6 * MiB,
  "Photos/a.jpg": 3 * MiB,
  "Photos/b.png": 1 * MiB,
  "Docs/report.pdf": 512 * KiB,
  "Docs/old/notes.txt": 256 * KiB,
  "Docs/old/deeper/too-deep.txt": 50 * MiB, // three levels below Docs: counts nowhere
  "Music/song.mp3": 640 * KiB,
  "Misc/README": 2 * KiB,
  "loose.bin": 10 * MiB, // directly in the root: counts nowhere
};

function withTree(session) {
  const root = join(session.folders.root, "disk");
  makeTree(root, analysisTree);
  return root;
}

sessionTest("the panel shows the host's analysis of a fixture folder", {}, async (s) => {
  // The disk list is fixed before the page starts; the folder is made right after.
  s.answers.get_disks = [fixtureDisk(join(s.folders.root, "disk")), fixtureDisk("/", { name: "Root" })];
  const root = withTree(s);
  await s.open();
  await s.page.getByText("Largest Folders").waitFor();
  await s.page.getByText(/^Scanning /).waitFor({ state: "detached" });

  assert.deepEqual(s.requests("analyze_disk")[0].args, { path: root, exclusions: [] });

  const folders = s.page.locator("section", { hasText: "Largest Folders" }).getByRole("listitem");
  const folderRows = await folders.evaluateAll((rows) =>
    rows.map((row) => [row.innerText, row.querySelector("[role=meter]").style.width]),
  );
  assert.deepEqual(folderRows, [
    [`${join(root, "Videos")}\n6.0 MB`, "52%"],
    [`${join(root, "Photos")}\n4.0 MB`, "35%"],
    [`${join(root, "Docs")}\n768.0 KB`, "6%"],
    [`${join(root, "Music")}\n640.0 KB`, "5%"],
  ]);

  const types = s.page.locator("section", { hasText: "File Types Breakdown" }).getByRole("listitem");
  assert.deepEqual(await types.allInnerTexts(), [
    "Videos (.mkv)\n6.0 MB",
    "Images (.jpg)\n3.0 MB",
    "Images (.png)\n1024.0 KB",
    "Files (.mp3)\n640.0 KB",
    "Documents (.pdf)\n512.0 KB",
  ]);
  assert.equal(await s.page.getByText("120", { exact: true }).count(), 1);
  await s.screenshot("main");

  // Another disk: a request of its own, and a stored exclusion goes with it.
  await s.page.evaluate(() => localStorage.setItem("loomscope-exclusions", JSON.stringify(["/proc"])));
  await s.page.getByRole("button", { name: /^Root/ }).click();
  await s.settled();
  assert.deepEqual(s.requests("analyze_disk")[1].args, { path: "/", exclusions: ["/proc"] });
});

sessionTest("ejecting a removable disk shows the host's refusal", {}, async (s) => {
  s.answers.get_disks = [fixtureDisk("/"), fixtureDisk("/media/usb", { name: "USB Stick", isRemovable: true })];
  await s.open();
  const row = s.page.getByRole("listitem").filter({ hasText: "USB Stick" });
  await row.hover();
  // The alert holds the click until it is answered, so answer it from the event.
  const alerts = [];
  s.page.on("dialog", (dialog) => {
    alerts.push(dialog.message());
    dialog.accept();
  });
  await row.getByRole("button", { name: "Eject" }).click();
  await s.settled();
  assert.deepEqual(alerts, ["Failed to eject disk: Eject is only supported on macOS for this demo."]);
  assert.equal(s.requests("get_disks").length, 1, "a failed eject does not list the disks again");
});
