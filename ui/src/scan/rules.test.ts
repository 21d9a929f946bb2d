import { describe, expect, it } from "vitest";
import type { FileCategory, FileTypeFilter } from "../ipc";
import { toggleChip } from "./fileTypes";
import { SelectionMap } from "./selection";
import { targetLabel } from "./targetLabel";
import { disk } from "./scanTestHost";

describe("pressing a file-type chip", () => {
  it.each<[string, FileTypeFilter, FileCategory, FileTypeFilter]>([
    ["all files on: the chip alone", ["all"], "Videos", ["Videos"]],
    ["a new chip is appended", ["Videos"], "Audio", ["Videos", "Audio"]],
    ["order is the order of switching on", ["Audio", "Videos"], "Images", ["Audio", "Videos", "Images"]],
    ["an active chip is removed", ["Videos", "Audio", "Images"], "Audio", ["Videos", "Images"]],
    ["removing the last chip turns all files on", ["Images"], "Images", ["all"]],
  ])("%s", (_case, before, chip, after) => {
    expect(toggleChip(before, chip)).toEqual(after);
  });

  it("never changes the list it was given", () => {
    const before: FileTypeFilter = ["Videos"];
    toggleChip(before, "Audio");
    toggleChip(before, "Videos");
    expect(before).toEqual(["Videos"]);
  });
});

describe("the target label", () => {
  const disks = [disk("C:\\", "Windows"), disk("/media/usb", ""), disk("/", "/")];
  it.each([
    ["nothing chosen", "", "Select a target..."],
    ["a disk with a name", "C:\\", "Windows"],
    ["a disk without a name falls back to the path", "/media/usb", "usb"],
    ["a folder with a trailing separator", "D:\\Photos\\2020\\", "2020"],
    ["a drive root that is not a disk", "E:\\", "E:"],
    ["mixed separators", "/home/ann\\pictures/", "pictures"],
    ["a root made of separators only", "\\\\", "\\\\"],
    ["the disk's name wins over the path", "/", "/"],
    ["the id must match exactly", "c:\\", "c:"],
  ])("%s", (_case, path, label) => {
    expect(targetLabel(path, disks)).toBe(label);
  });
});

describe("SelectionMap", () => {
  // Groups of four: /p/0 is the first of its group, /p/1-3 its copies, and so on.
  const paths = Array.from({ length: 400 }, (_, i) => `/p/${i}`);
  const isCopy = (path: string) => Number(path.slice(3)) % 4 !== 0;
  const copies = paths.filter(isCopy);
  const groups = Array.from({ length: 100 }, (_, i) => ({
    hash_or_name: `h${i}`,
    file_size: 1,
    total_wasted_size: 3,
    sizeStr: "3 B",
    files: paths.slice(4 * i, 4 * i + 4),
    fileCount: 4,
    generation: 1,
  }));

  /** The paths an action would handle, with the compact form expanded as the host does. */
  const selectedPaths = (selection: SelectionMap): string[] => {
    const files = selection.files();
    if ("paths" in files) return [...files.paths];
    const except = new Set(files.selection.except);
    const listed = new Set(files.selection.groups?.map((group) => group.hashOrName) ?? groups.map((g) => g.hash_or_name));
    const inListed = (path: string) => listed.has(`h${Math.floor(Number(path.slice(3)) / 4)}`);
    return [...copies.filter((path) => inListed(path) && !except.has(path)), ...files.selection.plus];
  };

  it.each([
    ["a set of paths", () => SelectionMap.of(paths.slice(0, 300)), paths.slice(0, 300)],
    ["every copy", () => SelectionMap.everyCopy(["all"], copies.length, 1), copies],
    ["every copy of a page", () => SelectionMap.copiesOfGroups(groups), copies],
    // The page holds the first file of each group only: the host expands the groups.
    [
      "every copy of a page fetched in part",
      () => SelectionMap.copiesOfGroups(groups.map((group) => ({ ...group, files: group.files.slice(0, 1) }))),
      copies,
    ],
  ])("answers like a plain map through many changes, from %s", (_, start, initial) => {
    // A seeded walk of toggles, group edits and re-selections, checked against a plain Map.
    let seed = 7;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2 ** 31;
      return seed % n;
    };
    let model = new Map<string, boolean>(initial.map((p) => [p, true]));
    let selection = start();

    for (let step = 0; step < 3000; step += 1) {
      const kind = random(100);
      if (kind === 0) {
        const chosen = paths.filter(() => random(3) === 0);
        model = new Map(chosen.map((p) => [p, true]));
        selection = SelectionMap.of(chosen);
      } else {
        const changes = Array.from({ length: 1 + random(5) }, () => {
          const path = paths[random(400)];
          return [path, random(2) === 0, isCopy(path)] as const;
        });
        for (const [p, flag] of changes) model.set(p, flag);
        const before = selection;
        selection = selection.with(changes);
        expect(before.count).toBe(selectedPaths(before).length); // older versions stay intact
      }
      const expected = paths.filter((p) => model.get(p) === true);
      expect(selection.count).toBe(expected.length);
      if (step % 50 === 0) {
        expect(new Set(selectedPaths(selection))).toEqual(new Set(expected));
        for (const p of paths) expect(selection.has(p, isCopy(p))).toBe(model.get(p) === true);
      }
    }
  });

  it("counts each path once, however often it is given", () => {
    const selection = SelectionMap.of(["/a", "/a", "/b"]).with([
      ["/c", true, true],
      ["/c", true, true],
      ["/a", false, true],
      ["/a", false, true],
    ]);
    expect(selection.count).toBe(2);
    expect(selectedPaths(selection).sort()).toEqual(["/b", "/c"]);
  });

  it("carries every copy as the filter and the paths changed since, never as the paths", () => {
    const selection = SelectionMap.everyCopy(["Images"], 1_000_000, 7).with([
      ["/p/1", false, true],
      ["/p/0", true, false],
      ["/p/2", false, true],
      ["/p/2", true, true],
    ]);
    expect(selection.count).toBe(1_000_000);
    expect(selection.files()).toEqual({
      selection: { generation: 7, fileTypes: ["Images"], except: ["/p/1"], plus: ["/p/0"] },
    });
  });

  // The host expands the compact form only over the results it was made for.
  it("names the scan whose results the compact form was made for", () => {
    const fetchedInPart = groups.map((group) => ({ ...group, files: group.files.slice(0, 1), generation: 5 }));
    const files = SelectionMap.copiesOfGroups(fetchedInPart).files();
    expect("selection" in files && files.selection.generation).toBe(5);
  });

  it("takes every name of a page's copies and none of the names of each group's first file", () => {
    const named = (files: string[], sameFileAsAbove: number[]) => ({ ...groups[0], files, fileCount: files.length, sameFileAsAbove });
    const selection = SelectionMap.copiesOfGroups([
      named(["/k/P", "/k/P2", "/k/F"], [1]),
      named(["/c/F", "/c/P2", "/c/P"], [2]),
    ]);
    expect(selection.count).toBe(3);
    expect(selection.files()).toEqual({ paths: ["/k/F", "/c/P2", "/c/P"] });
  });
});
