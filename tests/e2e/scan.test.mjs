// The duplicate scan view against real trees: both modes, the filter, paging,
// the three actions with the files they leave on disk, Stop, and leaving the
// view while a scan runs. Each tree lies in the session's home and is named on
// the command line, so the view opens on it at start.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { closeSync, existsSync, ftruncateSync, mkdirSync, openSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { KiB, MiB, linuxDefaultExclusions as defaultExclusions, sessionExclusions } from "./lib/fixtures.mjs";
import { sessionTest } from "./lib/sessionTest.mjs";


const treeRoot = (folders) => join(folders.home, "Scan");

/**
 * A scan test on a tree of its own, written by `fill` before the page asks for the launch
 * folder, with an exclusion list of the session's own unless `options` names one.
 */
function treeTest(name, { fill, ...options }, body) {
  const session = { programArgs: (folders) => [treeRoot(folders)], exclusions: sessionExclusions, ...options };
  sessionTest(name, session, async (s) => {
    const root = treeRoot(s.folders);
    mkdirSync(root);
    fill(root);
    await s.open();
    await s.page.getByText("Select a disk and scan mode to begin").waitFor();
    await body(s, root);
  });
}

function writeTree(root, files) {
  for (const [path, content] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), content);
  }
}

/** Sparse files of one size: all zeros, so identical, and slow only to read. */
function writeSparse(root, names, size) {
  for (const name of names) {
    mkdirSync(dirname(join(root, name)), { recursive: true });
    const fd = openSync(join(root, name), "w");
    ftruncateSync(fd, size);
    closeSync(fd);
  }
}

/** Every regular file below `root`, relative and sorted. */
function filesBelow(root) {
  return readdirSync(root, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => relative(root, join(entry.parentPath, entry.name)))
    .sort();
}

// File names are unique across folders, so that moving copies into one folder never collides.
function knownDuplicates() {
  const photo = randomBytes(100 * KiB);
  const report = randomBytes(3000);
  const song = randomBytes(70 * KiB);
  // The song's first 64 KiB and then other bytes: only the fast mode calls these equal.
  const remix = Buffer.concat([song.subarray(0, 64 * KiB), randomBytes(6 * KiB)]);
  return {
    "photos/beach.jpg": photo,
    "backup/beach-copy.jpg": photo,
    "old/beach (1).jpg": photo,
    "docs/report.pdf": report,
    "docs/archive/report-final.pdf": report,
    "music/song.mp3": song,
    "music/remix/song-remix.mp3": remix,
    "docs/notes.txt": randomBytes(3000), // the report's size, other bytes
    "empty/a.txt": "",
    "empty/b.txt": "",
  };
}

const beach = ["backup/beach-copy.jpg", "old/beach (1).jpg", "photos/beach.jpg"];
const reports = ["docs/archive/report-final.pdf", "docs/report.pdf"];
const songs = ["music/remix/song-remix.mp3", "music/song.mp3"];

const button = (s, name) => s.page.getByRole("button", { name, exact: true });

/** Each card on the page: its title, its wasted text and its paths (relative to `root`), as shown. */
async function shownGroups(s, root) {
  const cards = await s.page.getByRole("region", { name: /^Group \d+$/ }).evaluateAll((regions) =>
    regions.map((card) => ({
      title: card.querySelector("h3")?.textContent,
      wasted: card.querySelector("header .text-orange-600")?.textContent,
      // A row shows its path in two parts (folder, name) and holds it whole in its tooltip.
      paths: [...card.querySelectorAll("li label > [title]:not([role=img])")].map((path) => ({
        whole: path.getAttribute("title"),
        shown: path.textContent,
      })),
    })),
  );
  return cards.map(({ paths, ...card }) => {
    for (const { whole, shown } of paths) assert.equal(shown, whole);
    return { ...card, files: paths.map(({ whole }) => relative(root, whole)) };
  });
}

/** The header's first line, whole: its size stands in an element of its own. */
async function wastedSpace(s) {
  return s.page.locator("p").filter({ hasText: /of Wasted Space$/ }).textContent();
}

async function startScan(s, mode) {
  await button(s, "Start Scan").click();
  const dialog = s.page.getByRole("dialog", { name: "Select Scan Mode" });
  await dialog.getByRole("button", { name: new RegExp(`^${mode}`) }).click();
  await dialog.getByRole("button", { name: "Start Scanning" }).click();
}

/** Starts a scan and waits until its results and selection are on screen. */
async function scanToEnd(s, mode) {
  const completions = s.requests("count_duplicates").length;
  await startScan(s, mode);
  await button(s, "Start Scan").waitFor({ timeout: 60_000 });
  // A finished scan asks for its summary, its page and the count of every duplicate together.
  while (s.requests("count_duplicates").length === completions) await s.page.waitForTimeout(50);
  await s.settled();
}

/** What the tree holds once the shown selection (every copy but the first of each group) is gone. */
function withoutDuplicates(before, groups) {
  const removed = new Set(groups.flatMap((group) => group.files.slice(1)));
  return before.filter((file) => !removed.has(file));
}

treeTest(
  "a fast and a deep scan show the groups of a known tree with their wasted sizes, and the filter narrows them",
  { fill: (root) => writeTree(root, knownDuplicates()) },
  async (s, root) => {
    await s.screenshot("scan-empty");
    await button(s, "Start Scan").click();
    await s.page.getByRole("dialog", { name: "Select Scan Mode" }).waitFor();
    await s.screenshot("scan-mode-dialog");
    // Both cards' titles sit at the top, although one card's text runs a line longer.
    const titleTops = await s.page
      .getByText(/^(Fast|Deep) Scan$/)
      .evaluateAll((titles) => titles.map((title) => title.getBoundingClientRect().top));
    assert.equal(titleTops.length, 2);
    assert.equal(titleTops[0], titleTops[1]);
    await s.page.getByRole("button", { name: "Cancel" }).click();

    await scanToEnd(s, "Fast Scan");
    assert.deepEqual(s.requests("advanced_scan")[0].args, {
      path: root,
      mode: "fast",
      exclusions: sessionExclusions(s.folders),
      fileTypes: ["all"],
    });
    assert.equal(await wastedSpace(s), "Found 272.9 KB of Wasted Space");
    await s.page.getByText("3 duplicate groups identified.").waitFor();
    const fast = await shownGroups(s, root);
    assert.deepEqual(
      fast.map((group) => [group.title, group.wasted, [...group.files].sort()]),
      [
        ["Group 1", "200.0 KB wasted", beach],
        ["Group 2", "70.0 KB wasted", songs],
        ["Group 3", "2.9 KB wasted", reports],
      ],
    );
    assert.equal(await s.page.getByText("FAST SCAN").count(), 1);
    await s.screenshot("scan-results");

    await scanToEnd(s, "Deep Scan");
    assert.equal(s.requests("advanced_scan")[1].args.mode, "deep");
    assert.equal(await wastedSpace(s), "Found 202.9 KB of Wasted Space");
    const deep = await shownGroups(s, root);
    assert.deepEqual(
      deep.map((group) => [group.wasted, [...group.files].sort()]),
      [
        ["200.0 KB wasted", beach],
        ["2.9 KB wasted", reports],
      ],
    );
    // Every copy but the first of each group is checked once the scan is over.
    assert.equal(await s.page.getByRole("checkbox", { checked: true }).count(), 3);

    await button(s, "Images").click();
    await s.page.getByText("1 duplicate groups identified.").waitFor();
    await s.settled();
    assert.equal(await wastedSpace(s), "Found 200.0 KB of Wasted Space");
    assert.deepEqual((await shownGroups(s, root)).map((group) => group.wasted), ["200.0 KB wasted"]);
    assert.equal(await s.page.getByRole("checkbox", { checked: true }).count(), 2);

    await button(s, "Documents").click();
    await s.page.getByText("2 duplicate groups identified.").waitFor();
    await button(s, "Images").click();
    await s.page.getByText("1 duplicate groups identified.").waitFor();
    await s.settled();
    assert.deepEqual((await shownGroups(s, root)).map((group) => group.wasted), ["2.9 KB wasted"]);
    assert.deepEqual(s.requests("get_scan_summary").at(-1).args, { fileTypes: ["Documents"] });

    await button(s, "Documents").click();
    await s.page.getByText("2 duplicate groups identified.").waitFor();
    assert.deepEqual(s.requests("get_scan_summary").at(-1).args, { fileTypes: ["all"] });
    // The deep scan did not take the remix for a copy of the song.
    await button(s, "Audio").click();
    await s.page.getByText("0 duplicate groups identified.").waitFor();
    await s.page.getByText("No duplicates found!").waitFor();
  },
);

// What the scan finds here depends on where the temporary folder lies (below /var/ nothing).
treeTest(
  "with no exclusion list stored, a scan sends the system's folders as its exclusions",
  { fill: (root) => writeTree(root, { "a.txt": "same", "b.txt": "same" }), exclusions: undefined },
  async (s, root) => {
    await startScan(s, "Fast Scan");
    while (s.requests("advanced_scan").length === 0) await s.page.waitForTimeout(50);
    await s.settled();
    assert.deepEqual(s.requests("advanced_scan")[0].args, {
      path: root,
      mode: "fast",
      exclusions: defaultExclusions,
      fileTypes: ["all"],
    });
  },
);

treeTest(
  "a result of more than 50 groups pages on, numbering the groups across pages",
  {
    // 55 pairs of different sizes: 55 groups, wasting more the larger they are.
    fill: (root) => {
      for (let i = 0; i < 55; i++) {
        const content = randomBytes(1000 + i);
        writeTree(root, { [`left/a${i}.bin`]: content, [`right/b${i}.bin`]: content });
      }
    },
  },
  async (s, root) => {
    await scanToEnd(s, "Fast Scan");
    await s.page.getByText("55 duplicate groups identified.").waitFor();
    await s.page.getByText("Page 1 of 2").waitFor();
    await s.settled();
    assert.equal(s.requests("get_scan_page_head").at(-1).answer.value.groups.length, 50);
    // Only the cards in view are drawn; scrolling to the end draws the page's last one.
    const drawn = (await shownGroups(s, root)).map((group) => group.title);
    assert.ok(drawn.length < 50 && drawn[0] === "Group 1", drawn.join());
    const list = s.page.locator("main .overflow-y-auto");
    await list.evaluate((element) => element.scrollTo(0, element.scrollHeight));
    await s.page.getByRole("heading", { name: "Group 50", exact: true }).waitFor();
    assert.ok(await button(s, "Previous").isDisabled());

    await button(s, "Next").click();
    await s.page.getByText("Page 2 of 2").waitFor();
    // The old cards stay, renumbered, until the page arrives.
    await s.page.getByTitle(join(root, "left/a4.bin"), { exact: true }).waitFor();
    await s.settled();
    // The new page starts at its top.
    assert.equal(await list.evaluate((element) => element.scrollTop), 0);
    const second = await shownGroups(s, root);
    assert.deepEqual(
      second.map((group) => [group.title, [...group.files].sort()]),
      [4, 3, 2, 1, 0].map((i, k) => [`Group ${51 + k}`, [`left/a${i}.bin`, `right/b${i}.bin`]]),
    );
    assert.deepEqual(s.requests("get_scan_page_head").at(-1).args, {
      page: 2,
      pageSize: 50,
      fileTypes: ["all"],
      rows: 64,
    });
    // The new page comes with its own preselection only.
    assert.equal(await s.page.getByRole("checkbox", { checked: true }).count(), 5);
    assert.ok(await button(s, "Next").isDisabled());
  },
);

treeTest(
  "Select All and Move to Bin trash every copy but the first of each group",
  { fill: (root) => writeTree(root, knownDuplicates()) },
  async (s, root) => {
    await scanToEnd(s, "Deep Scan");
    const groups = await shownGroups(s, root);
    const before = filesBelow(root);

    await button(s, "Deselect All").click();
    assert.ok(await button(s, "Remove").isDisabled());
    await button(s, "Select All").click();
    await s.page.getByRole("checkbox", { checked: true }).nth(2).waitFor();
    await s.settled();
    assert.equal(await s.page.getByRole("checkbox", { checked: true }).count(), 3);
    await button(s, "Remove").click();

    const done = s.page.getByRole("dialog", { name: "Hooray!" });
    await done.waitFor();
    await s.settled();
    await s.screenshot("scan-action-success");
    assert.deepEqual(s.requests("handle_duplicates")[0].args.action, "trash");
    // Select All names every copy in the compact form, made for the results on screen.
    assert.deepEqual(s.requests("handle_duplicates")[0].args.selection, {
      generation: s.requests("get_scan_page_head").at(-1).answer.value.generation,
      fileTypes: ["all"],
      except: [],
      plus: [],
    });
    assert.deepEqual(filesBelow(root), withoutDuplicates(before, groups));
    assert.equal(readdirSync(join(s.folders.data, "Trash", "files")).length, 3);

    await done.getByRole("button", { name: "Done" }).click();
    await s.page.getByText("No duplicates found!").waitFor();
    assert.equal(await wastedSpace(s), "Found 0.0 KB of Wasted Space");
    assert.equal(await button(s, "Remove").count(), 0);
  },
);

treeTest(
  "Move to Folder moves the selected copies into the folder the picker answers",
  {
    fill: (root) => writeTree(root, knownDuplicates()),
    pick: (folders) => join(folders.root, "moved"),
  },
  async (s, root) => {
    mkdirSync(s.pickedFolder);
    await scanToEnd(s, "Deep Scan");
    const groups = await shownGroups(s, root);
    const before = filesBelow(root);

    await button(s, "Move to Bin").click();
    await s.page.getByRole("menuitemradio", { name: "Move to Folder" }).click();
    await button(s, "Remove").click();
    await s.page.getByRole("dialog", { name: "Hooray!" }).waitFor();
    await s.settled();

    // The picker opens in the scanned folder.
    assert.deepEqual(s.requests("dialog.open")[0].args, {
      directory: true,
      multiple: false,
      title: "Select Destination Folder",
      defaultPath: root,
    });
    assert.equal(s.requests("handle_duplicates")[0].args.destDir, s.pickedFolder);
    assert.deepEqual(filesBelow(root), withoutDuplicates(before, groups));
    const moved = groups.flatMap((group) => group.files.slice(1)).map((file) => file.split("/").at(-1));
    assert.deepEqual(filesBelow(s.pickedFolder), moved.sort());
  },
);

treeTest(
  "Permanent Delete asks first, and deletes only after Yes, Delete",
  { fill: (root) => writeTree(root, knownDuplicates()) },
  async (s, root) => {
    await scanToEnd(s, "Deep Scan");
    const groups = await shownGroups(s, root);
    const before = filesBelow(root);

    await button(s, "Move to Bin").click();
    await s.page.getByRole("menuitemradio", { name: "Permanent Delete" }).click();
    // At 800 x 600 neither the action's name nor a type chip's name is cut. The device list's
    // names are the machine's mounts, which it may cut.
    const cut = await s.page.evaluate(() =>
      [...document.querySelectorAll("main button[aria-haspopup] span, aside button[aria-pressed] span")]
        .filter((text) => !text.closest("[aria-label=Devices]") && text.scrollWidth > text.clientWidth)
        .map((text) => text.textContent),
    );
    assert.deepEqual(cut, []);
    await button(s, "Remove").click();
    const confirm = s.page.getByRole("alertdialog", { name: "Permanently Delete Files?" });
    await confirm.getByText("You are about to permanently delete 3 files.", { exact: false }).waitFor();
    await s.screenshot("scan-delete-confirm");

    // The confirmation holds the keyboard: the checkboxes behind can be neither reached nor focused.
    const focusIn = () => s.page.evaluate(() => document.activeElement?.closest("[role=alertdialog]") !== null);
    assert.ok(await focusIn());
    for (let press = 0; press < 5; press++) {
      await s.page.keyboard.press(press === 4 ? "Shift+Tab" : "Tab");
      assert.ok(await focusIn(), `focus left the confirmation after ${press + 1} presses`);
    }
    const behind = await s.page.evaluate(() => {
      const box = document.querySelector("main input[type=checkbox]");
      box.focus();
      return document.activeElement === box;
    });
    assert.equal(behind, false);
    // Escape cancels, as Cancel does: neither deletes anything.
    await s.page.keyboard.press("Escape");
    await confirm.waitFor({ state: "hidden" });
    await s.settled();
    assert.equal(s.requests("handle_duplicates").length, 0);
    assert.deepEqual(filesBelow(root), before);

    await button(s, "Remove").click();
    await confirm.getByRole("button", { name: "Cancel" }).click();
    await confirm.waitFor({ state: "hidden" });
    await s.settled();
    assert.equal(s.requests("handle_duplicates").length, 0);
    assert.deepEqual(filesBelow(root), before);

    await button(s, "Remove").click();
    await confirm.getByRole("button", { name: "Yes, Delete" }).click();
    await s.page.getByRole("dialog", { name: "Hooray!" }).waitFor();
    await s.settled();
    assert.equal(s.requests("handle_duplicates")[0].args.action, "delete");
    assert.deepEqual(filesBelow(root), withoutDuplicates(before, groups));
    const trash = join(s.folders.data, "Trash", "files");
    assert.ok(!existsSync(trash) || readdirSync(trash).length === 0, "nothing went to the trash");
  },
);

treeTest(
  "a file that cannot be deleted stays listed and selected, named with its reason",
  { fill: (root) => writeTree(root, { "a/one.txt": "same bytes", "b/two.txt": "same bytes", "c/three.txt": "same bytes" }) },
  async (s, root) => {
    await scanToEnd(s, "Deep Scan");
    const checked = () => s.page.getByRole("checkbox", { checked: true }).evaluateAll((boxes) =>
      boxes.map((box) => box.closest("label").querySelector(":scope > [title]:not([role=img])").getAttribute("title")));
    const [locked, deletable] = await checked();
    // Not even root may delete an immutable file.
    execFileSync("chattr", ["+i", locked]);
    try {
      await button(s, "Move to Bin").click();
      await s.page.getByRole("menuitemradio", { name: "Permanent Delete" }).click();
      await button(s, "Remove").click();
      await s.page.getByRole("button", { name: "Yes, Delete" }).click();

      const report = s.page.getByRole("dialog", { name: "Not quite everything" });
      await report.getByText("1 file could not be deleted. It is still listed.").waitFor();
      const named = report.getByRole("list", { name: "Files left in place" }).getByRole("listitem");
      assert.equal(await named.textContent(), `${locked}Operation not permitted`);
      await s.screenshot("scan-partial-failure");
      await report.getByRole("button", { name: "Done" }).click();
      await s.settled();

      assert.deepEqual(await checked(), [locked]);
      assert.ok(existsSync(locked) && !existsSync(deletable));
    } finally {
      execFileSync("chattr", ["-i", locked]);
    }
  },
);

treeTest(
  "Stop ends a long scan before it finds anything",
  // Twelve gigabytes of identical zeros: a deep scan takes many seconds to compare them.
  { fill: (root) => writeSparse(root, ["a.img", "b.img", "c.img", "d.img", "e.img", "f.img"], 2048 * MiB) },
  async (s) => {
    await startScan(s, "Deep Scan");
    await s.page.getByText("Analyzing Data").waitFor();
    await s.page.getByText("Matching exact file contents...").waitFor();
    // The scan tells what it has done while it runs: six files found, all six compared.
    await s.page.getByText("6 files found").waitFor();
    await s.page.getByText("6 compared").waitFor();
    await s.page.getByText(/^\d+\.\d (KB|MB|GB) read$/).waitFor();
    await s.page.getByText(/^\d+:\d\d elapsed$/).waitFor();
    await s.screenshot("scan-analyzing");

    await button(s, "Stop Scan").click();
    await button(s, "Start Scan").waitFor();
    assert.equal(s.requests("cancel_scan").length, 1);
    // A scan stopped while comparing still reports its end; it found nothing by then, so the
    // view stays as it was before the scan, with no results header.
    await s.page.waitForTimeout(1000);
    await s.settled();
    assert.equal(await s.page.getByRole("region", { name: /^Group / }).count(), 0);
    assert.equal(await s.page.getByText("Select a disk and scan mode to begin", { exact: true }).count(), 1);
    assert.equal(await s.page.getByText(/duplicate groups identified|No duplicates found!|of Wasted Space/).count(), 0);
  },
);

treeTest(
  "Back during a scan leaves it running, and reopening the view shows it",
  // Three gigabytes of identical zeros: seconds of comparing, then one group.
  { fill: (root) => writeSparse(root, ["one.img", "two.img", "three.img"], 1024 * MiB) },
  async (s) => {
    await startScan(s, "Deep Scan");
    await s.page.getByText("Analyzing Data").waitFor();
    await button(s, "Back").click();
    await s.page.getByText("Analyzing Data").waitFor({ state: "detached" });
    assert.equal(s.requests("cancel_scan").length, 0);

    await button(s, "Scan Duplicates").click();
    await s.page.getByText("1 duplicate groups identified.").waitFor({ timeout: 60_000 });
    await button(s, "Start Scan").waitFor();
    assert.equal(await wastedSpace(s), "Found 2.0 GB of Wasted Space");
    assert.equal(s.requests("advanced_scan").length, 1);
  },
);

treeTest(
  "the results header keeps its two lines whole at a seven-digit count and the largest size text",
  {
    fill: (root) => writeTree(root, knownDuplicates()),
    answers: { get_scan_summary: { totalWastedBytes: 1099404214272, totalWastedStr: "1023.9 GB", totalGroups: 9999999 } },
  },
  async (s) => {
    await scanToEnd(s, "Fast Scan");
    await s.page.getByText("9999999 duplicate groups identified.").waitFor();
    const lines = await s.page.getByText("9999999 duplicate groups identified.").evaluate((count) => {
      const row = (name) => [...document.querySelectorAll("main button")].find((b) => b.textContent === name);
      const top = (element) => element.getBoundingClientRect().top;
      // The numbers and the words stand in elements of their own: none of them may be cut.
      const cut = (line) =>
        [line, ...line.querySelectorAll("*")].some((part) => part.scrollWidth > part.clientWidth);
      const wasted = [...document.querySelectorAll("main p")].find((p) => p.textContent.endsWith("of Wasted Space"));
      return {
        count: top(count),
        selectAll: top(row("Select All")),
        deselectAll: top(row("Deselect All")),
        countCut: cut(count),
        wasted: wasted.textContent,
        wastedCut: cut(wasted),
      };
    });
    await s.screenshot("scan-header-seven-digits");
    assert.deepEqual(lines, {
      count: lines.count,
      selectAll: lines.count,
      deselectAll: lines.count,
      countCut: false,
      wasted: "Found 1023.9 GB of Wasted Space",
      wastedCut: false,
    });
  },
);
