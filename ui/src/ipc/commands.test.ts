import { afterEach, expect, it } from "vitest";
import * as commands from "./commands";
import { pickFolder } from "./dialog";
import { openUrl, revealItemInDir } from "./opener";
import { closeWindow, minimizeWindow, startDragging, toggleMaximizeWindow } from "./window";
import { installFakeHost, removeHost } from "../test/fakeHost";

afterEach(removeHost);

// What the host's dispatcher and shell decode: names and argument keys must match exactly.
const requests: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
  ["getDisks", () => commands.getDisks(), "get_disks", {}],
  ["analyzeDisk", () => commands.analyzeDisk("/", ["/proc"]), "analyze_disk", { path: "/", exclusions: ["/proc"] }],
  [
    "advancedScan",
    () => commands.advancedScan("/data", "deep", [], ["Images", "Videos"]),
    "advanced_scan",
    { path: "/data", mode: "deep", exclusions: [], fileTypes: ["Images", "Videos"] },
  ],
  ["cancelScan", () => commands.cancelScan(), "cancel_scan", {}],
  ["getScanSummary", () => commands.getScanSummary(["all"]), "get_scan_summary", { fileTypes: ["all"] }],
  ["getAllDuplicates", () => commands.getAllDuplicates(["Audio"]), "get_all_duplicates", { fileTypes: ["Audio"] }],
  ["countDuplicates", () => commands.countDuplicates(["Audio"]), "count_duplicates", { fileTypes: ["Audio"] }],
  [
    "handleDuplicates (move)",
    () => commands.handleDuplicates({ paths: ["/a/x"] }, "move", "/backup", ["all"]),
    "handle_duplicates",
    { paths: ["/a/x"], action: "move", destDir: "/backup", fileTypes: ["all"] },
  ],
  [
    "handleDuplicates (trash)",
    () => commands.handleDuplicates({ paths: ["/a/x"] }, "trash", null, ["all"]),
    "handle_duplicates",
    { paths: ["/a/x"], action: "trash", destDir: null, fileTypes: ["all"] },
  ],
  [
    "handleDuplicates (compact selection)",
    () =>
      commands.handleDuplicates(
        { selection: { generation: 3, fileTypes: ["Images"], except: ["/a/y"], plus: ["/a/x"] } },
        "delete",
        null,
        ["Images"],
      ),
    "handle_duplicates",
    {
      selection: { generation: 3, fileTypes: ["Images"], except: ["/a/y"], plus: ["/a/x"] },
      action: "delete",
      destDir: null,
      fileTypes: ["Images"],
    },
  ],
  ["scanJunk", () => commands.scanJunk(["/tmp/keep"]), "scan_junk", { exclusions: ["/tmp/keep"] }],
  ["cleanJunkFiles", () => commands.cleanJunkFiles([]), "clean_junk_files", { exclusions: [] }],
  ["getFileProperties", () => commands.getFileProperties("/a/x"), "get_file_properties", { path: "/a/x" }],
  ["ejectDisk", () => commands.ejectDisk("/media/usb"), "eject_disk", { diskId: "/media/usb" }],
  ["getLaunchDir", () => commands.getLaunchDir(), "get_launch_dir", {}],
  ["setupContextMenu", () => commands.setupContextMenu(), "setup_context_menu", {}],
  ["minimizeWindow", () => minimizeWindow(), "window.minimize", {}],
  ["toggleMaximizeWindow", () => toggleMaximizeWindow(), "window.toggleMaximize", {}],
  ["closeWindow", () => closeWindow(), "window.close", {}],
  ["startDragging", () => startDragging(), "window.startDragging", {}],
  ["pickFolder", () => pickFolder(), "dialog.open", { directory: true, multiple: false }],
  [
    "pickFolder with a title",
    () => pickFolder("Choose a folder"),
    "dialog.open",
    { directory: true, multiple: false, title: "Choose a folder" },
  ],
  ["revealItemInDir", () => revealItemInDir("/a/x"), "opener.revealItemInDir", { path: "/a/x" }],
  ["openUrl", () => openUrl("https://example.org"), "opener.openUrl", { url: "https://example.org" }],
];

it.each(requests)("%s sends %s with the host's argument keys", async (_name, call, cmd, args) => {
  const host = installFakeHost();
  const reply = call();

  expect(host.sent).toHaveLength(1);
  expect(host.sent[0]).toEqual({ id: expect.any(Number), cmd, args });

  host.answer(host.sent[0].id, "reply");
  await expect(reply).resolves.toBe("reply");
});

it("asks for a page folder by folder and joins each file from its folder's text and its name", async () => {
  const host = installFakeHost();
  const page = commands.getScanPage(2, 50, ["all"]);
  expect(host.sent).toEqual([
    { id: expect.any(Number), cmd: "get_scan_page_by_folder", args: { page: 2, pageSize: 50, fileTypes: ["all"] } },
  ]);
  host.answer(host.sent[0].id, {
    folders: ["/d/", "/"],
    groups: [{ hash_or_name: "h", file_size: 1, total_wasted_size: 2, sizeStr: "2 B", folders: [1, 0, 0], names: ["a", "b", "a"] }],
  });
  expect(await page).toEqual([
    { hash_or_name: "h", file_size: 1, total_wasted_size: 2, sizeStr: "2 B", files: ["/a", "/d/b", "/d/a"] },
  ]);
});

it("asks for a page's head and a group's further rows, naming the group by what the head gave it", async () => {
  const host = installFakeHost();
  const head = commands.getScanPageHead(1, 50, ["all"], 2);
  expect(host.sent[0].args).toEqual({ page: 1, pageSize: 50, fileTypes: ["all"], rows: 2 });
  host.answer(host.sent[0].id, {
    generation: 4,
    folders: ["/d/"],
    groups: [{ hash_or_name: "h", file_size: 1, total_wasted_size: 4, sizeStr: "4 B", fileCount: 5, folders: [0, 0], names: ["a", "b"] }],
  });
  const [group] = await head;
  expect(group).toEqual({
    hash_or_name: "h",
    file_size: 1,
    total_wasted_size: 4,
    sizeStr: "4 B",
    fileCount: 5,
    generation: 4,
    files: ["/d/a", "/d/b"],
  });

  const rows = commands.getGroupRows(group, 2, 3);
  expect(host.sent[1]).toEqual({
    id: expect.any(Number),
    cmd: "get_group_rows",
    args: { generation: 4, hashOrName: "h", fileSize: 1, fileCount: 5, from: 2, count: 3 },
  });
  host.answer(host.sent[1].id, {
    folders: ["/e/"],
    groups: [{ ...group, folders: [0, 0], names: ["c", "d"], sameFileAsAbove: [3] }],
  });
  expect(await rows).toEqual({ files: ["/e/c", "/e/d"], sameFileAsAbove: [3] });
  const gone = commands.getGroupRows(group, 2, 3);
  host.answer(host.sent[2].id, null);
  expect(await gone).toBeNull();
});
