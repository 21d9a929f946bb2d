import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { removeHost } from "../test/fakeHost";
import { freshPerTest } from "../test/freshPerTest";
import { defaultExclusions, exclusionsStorageKey } from "../settings/exclusions";
import {
  answerResults,
  checkbox,
  checkedPaths,
  disk,
  finishScan,
  group,
  groupCountLine,
  installScanHost,
  renderScanView,
  startScan,
  summaryOf,
} from "./scanTestHost";
import { pageHeadRows } from "./pageRequests";

const scan = freshPerTest(() => {
  const fresh = installScanHost();
  window.localStorage.clear();
  return fresh;
}, removeHost);

const targetButton = () => document.querySelector<HTMLElement>('aside button[aria-haspopup="menu"]')!;

describe("choosing what to scan", () => {
  it("starts with no target until one is chosen, and Start Scan is disabled meanwhile", async () => {
    const user = userEvent.setup();
    renderScanView({ initialPath: null, disks: [] });
    expect(screen.getByRole("button", { name: "Select a target..." })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Start Scan" })).toBeDisabled();
    expect(screen.getByText("Select a disk and scan mode to begin")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Start Scan" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("lists the disks in the target menu and takes the chosen one", async () => {
    const user = userEvent.setup();
    renderScanView({ initialPath: "/home/ann/photos/", disks: [disk("/", "Root"), disk("/media/usb", "USB Stick")] });
    expect(targetButton()).toHaveAccessibleName("photos");
    expect(targetButton()).toHaveAttribute("title", "/home/ann/photos/");

    await user.click(targetButton());
    const menu = screen.getByRole("menu", { name: "Targets" });
    expect(within(menu).getAllByRole("menuitem").map((item) => item.textContent)).toEqual([
      "Root/",
      "USB Stick/media/usb",
    ]);
    await user.click(within(menu).getByRole("menuitem", { name: /USB Stick/ }));

    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
    expect(targetButton()).toHaveAccessibleName("USB Stick");

    await user.click(targetButton());
    await user.click(screen.getByTestId("menu-dismiss"));
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
    expect(targetButton()).toHaveAccessibleName("USB Stick");
  });

  it("adopts the initial path each time the view opens on one, and keeps its own choice otherwise", async () => {
    const user = userEvent.setup();
    const disks = [disk("/", "Root"), disk("/media/usb", "USB Stick")];
    // Mounted at page start: closed, before the shell knows any disk or folder.
    const view = renderScanView({ isOpen: false, initialPath: null, disks: [] });
    expect(view.container).toBeEmptyDOMElement();

    view.rerenderWith({ isOpen: false, initialPath: "/srv/share", disks });
    view.rerenderWith({ isOpen: true, initialPath: "/srv/share", disks });
    expect(targetButton()).toHaveAccessibleName("share");

    await user.click(targetButton());
    await user.click(screen.getByRole("menuitem", { name: /USB Stick/ }));
    view.rerenderWith({ isOpen: false, initialPath: null, disks });
    view.rerenderWith({ isOpen: true, initialPath: null, disks });
    expect(targetButton()).toHaveAccessibleName("USB Stick");

    view.rerenderWith({ isOpen: false, initialPath: null, disks });
    view.rerenderWith({ isOpen: true, initialPath: "/", disks });
    expect(targetButton()).toHaveAccessibleName("Root");
  });

  it("switches chips by the chip rule and marks the active ones", async () => {
    const user = userEvent.setup();
    renderScanView();
    const chip = (name: string) => screen.getByRole("button", { name });
    expect(chip("ALL FILES")).toHaveAttribute("aria-pressed", "true");
    expect(screen.getAllByRole("button", { pressed: false }).map((b) => b.textContent)).toEqual([
      "Documents",
      "Images",
      "Videos",
      "Audio",
      "Archives",
      "Databases",
      "Executables",
      "Emails",
      "Developer",
      "Other",
    ]);

    await user.click(chip("Videos"));
    await user.click(chip("Audio"));
    expect(screen.getAllByRole("button", { pressed: true }).map((b) => b.textContent)).toEqual(["Videos", "Audio"]);

    await user.click(chip("Videos"));
    await user.click(chip("Audio"));
    expect(chip("ALL FILES")).toHaveAttribute("aria-pressed", "true");
    // No results yet, so no filter refresh was asked for.
    expect(scan.commands()).toEqual([]);
  });
});

describe("starting a scan", () => {
  it("opens the mode dialog, then sends the target, the chosen mode, the filter and the exclusions", async () => {
    const user = userEvent.setup();
    renderScanView({ initialPath: "/data" });
    await user.click(screen.getByRole("button", { name: "Images" }));
    await user.click(screen.getByRole("button", { name: "Start Scan" }));

    const dialog = screen.getByRole("dialog", { name: "Select Scan Mode" });
    expect(within(dialog).getByRole("button", { name: /^Fast Scan/ })).toHaveAttribute("aria-pressed", "true");
    await user.click(within(dialog).getByRole("button", { name: /^Deep Scan/ }));
    await user.click(within(dialog).getByRole("button", { name: "Start Scanning" }));

    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(scan.argsOf("advanced_scan")).toEqual({
      path: "/data",
      mode: "deep",
      exclusions: [...defaultExclusions],
      fileTypes: ["Images"],
    });
    expect(screen.getByText("Analyzing Data")).toBeInTheDocument();
    expect(screen.getByText("Matching exact file contents...")).toBeInTheDocument();
    expect(screen.getByText("DEEP SCAN")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Stop Scan" })).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "File Types" })).toBeInTheDocument();
  });

  it.each([
    ["nothing stored", null, defaultExclusions],
    ["an empty text", "", defaultExclusions],
    ["an empty list", "[]", defaultExclusions],
    ["text that is not JSON", "{oops", defaultExclusions],
    ["a stored list", '["/home/ann/cache","D:\\\\Temp"]', ["/home/ann/cache", "D:\\Temp"]],
  ])("with %s as exclusions it sends the right folders", async (_case, stored, expected) => {
    if (stored !== null) window.localStorage.setItem(exclusionsStorageKey, stored);
    renderScanView();
    await startScan(scan);
    expect(scan.host.request("advanced_scan").args.exclusions).toEqual([...expected]);
  });

  it.each([["null"], ['{"folders":[]}'], ["[1,2]"]])(
    "fails to start when the stored value %s is not a list of texts",
    async (stored) => {
      const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
      window.localStorage.setItem(exclusionsStorageKey, stored);
      const user = userEvent.setup();
      renderScanView();
      await user.click(screen.getByRole("button", { name: "Start Scan" }));
      await user.click(screen.getByRole("button", { name: "Start Scanning" }));

      expect(scan.commands()).toEqual([]);
      expect(error).toHaveBeenCalledWith("Scan failed to start:", expect.any(Error));
      expect(screen.getByText("Select a disk and scan mode to begin")).toBeInTheDocument();
      expect(screen.getByRole("button", { name: "Start Scan" })).toBeEnabled();
    },
  );

  it("returns to the empty state when the host refuses the scan", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const user = userEvent.setup();
    renderScanView();
    await user.click(screen.getByRole("button", { name: "Start Scan" }));
    await user.click(screen.getByRole("button", { name: "Start Scanning" }));
    expect(screen.getByText("Comparing filenames and sizes...")).toBeInTheDocument();

    await scan.fail("advanced_scan", "invalid args `path`");

    expect(error).toHaveBeenCalledWith("Scan failed to start:", "invalid args `path`");
    expect(screen.getByText("Select a disk and scan mode to begin")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Start Scan" })).toBeInTheDocument();
  });

  it("keeps a mode chosen in the dialog after Cancel, over the results of the previous scan", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a")]);
    expect(screen.getByText("FAST SCAN")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Start Scan" }));
    await user.click(screen.getByRole("button", { name: /^Deep Scan/ }));
    await user.click(screen.getByRole("button", { name: "Cancel" }));

    expect(screen.getByText("DEEP SCAN")).toBeInTheDocument();
    expect(screen.getByText("Group 1")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Start Scan" }));
    expect(screen.getByRole("button", { name: /^Deep Scan/ })).toHaveAttribute("aria-pressed", "true");
    await user.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("clears the previous results, selection and page error when a new scan starts", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a")], 60);
    await user.click(screen.getByRole("button", { name: "Next" }));
    await scan.fail("get_scan_page_head", "gone");
    expect(screen.getByText("Failed to fetch page: gone")).toBeInTheDocument();

    await startScan(scan);
    expect(screen.queryByText("Failed to fetch page: gone")).not.toBeInTheDocument();
    expect(screen.getByText("Analyzing Data")).toBeInTheDocument();

    await scan.emit("scan_progress");
    await scan.reply("get_scan_summary", summaryOf(1));
    // The page number went back to 1 with the new scan.
    expect(scan.argsOf("get_scan_page_head")).toMatchObject({ page: 1 });
  });
});

describe("following a scan", () => {
  it("shows each live summary and page with every file but the first checked", async () => {
    renderScanView();
    await startScan(scan);
    await scan.emit("scan_progress");
    expect(await scan.reply("get_scan_summary", summaryOf(2, "3.0 KB"))).toEqual({ fileTypes: ["all"] });
    expect(await scan.reply("get_scan_page_head", [group("a", 3), group("b")])).toEqual({
      page: 1,
      pageSize: 50,
      fileTypes: ["all"],
      rows: pageHeadRows,
    });

    expect(screen.getByText("3.0 KB")).toBeInTheDocument();
    expect(groupCountLine()).toBe("2 duplicate groups identified.");
    expect(screen.getByText("Scanning...")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Select All" })).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Remove" })).not.toBeInTheDocument();
    expect(checkedPaths()).toEqual(["/data/a/copy2.jpg", "/data/a/copy3.jpg", "/data/b/copy2.jpg"]);
    expect(screen.getByRole("heading", { name: "File Types" })).toBeInTheDocument();
  });

  it("on completion leaves the scanning state with the final results, and selects the duplicates of every page", async () => {
    renderScanView();
    await startScan(scan);
    await scan.emit("scan_complete");
    // Nothing changes until the final summary, page and count have all come.
    expect(screen.getByText("Analyzing Data")).toBeInTheDocument();
    await scan.reply("get_scan_summary", summaryOf(51));
    await scan.reply("get_scan_page_head", [group("a")]);
    expect(screen.getByText("Analyzing Data")).toBeInTheDocument();
    // The host answers a short page for a long list: only the numbers matter here.
    expect(await scan.reply("count_duplicates", 51)).toEqual({ fileTypes: ["all"] });

    expect(screen.getByRole("button", { name: "Start Scan" })).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: /Filter Results/ })).toBeInTheDocument();
    expect(screen.getByText("Page 1 of 2")).toBeInTheDocument();
    await userEvent.setup().click(screen.getByRole("button", { name: "Remove" }));
    // 51 duplicates selected, the one on page 2 included: the host expands them.
    expect(scan.argsOf("handle_duplicates")).toMatchObject({ selection: { fileTypes: ["all"], except: [], plus: [] } });
  });

  it("shows why a scan ended early above what it found", async () => {
    const why = "The scan stopped: the system lets this program open too few files at once (Too many open files (os error 24))";
    renderScanView();
    await startScan(scan);
    await scan.emit("scan_complete", { error: why });
    await answerResults(scan, summaryOf(0), [], 0);

    expect(screen.getByText(why)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Start Scan" })).toBeInTheDocument();
    // The next scan starts without it.
    await startScan(scan);
    expect(screen.queryByText(why)).not.toBeInTheDocument();
  });

  /** A scan running with 120 groups so far, followed to `page`, then filtered to images. */
  async function filterImagesLiveOnPage(page: number) {
    const user = userEvent.setup();
    renderScanView();
    await startScan(scan);
    await scan.emit("scan_progress");
    await scan.reply("get_scan_summary", summaryOf(120));
    await scan.reply("get_scan_page_head", [group("g")]);
    for (let next = 2; next <= page; next++) {
      await user.click(screen.getByRole("button", { name: "Next" }));
      await scan.reply("get_scan_page_head", [group(`page${next}`)]);
    }
    await user.click(screen.getByRole("button", { name: "Images" }));
  }

  it("reads the page and the filter current when each event arrives", async () => {
    await filterImagesLiveOnPage(2);
    // While the scan runs a filter change asks for nothing.
    expect(scan.waiting("get_scan_summary") + scan.waiting("get_scan_page_head")).toBe(0);

    await scan.emit("scan_progress");
    expect(await scan.reply("get_scan_summary", summaryOf(70))).toEqual({ fileTypes: ["Images"] });
    expect(await scan.reply("get_scan_page_head", [group("i")])).toEqual({
      page: 2,
      pageSize: 50,
      fileTypes: ["Images"],
      rows: pageHeadRows,
    });
    expect(screen.getByText("Group 51")).toBeInTheDocument();

    await scan.emit("scan_complete");
    expect(await scan.reply("get_scan_summary", summaryOf(70))).toEqual({ fileTypes: ["Images"] });
    expect(await scan.reply("get_scan_page_head", [group("i")])).toMatchObject({ page: 2, fileTypes: ["Images"] });
    expect(await scan.reply("count_duplicates", 1)).toEqual({ fileTypes: ["Images"] });
  });

  it.each([
    ["a live summary", "scan_progress", 30, 1],
    ["the final summary", "scan_complete", 0, 1],
    ["a live summary", "scan_progress", 70, 2],
  ] as const)("narrowing the filter on page 3 goes to the last page left by %s (%s, %i groups)", async (_, event, groups, page) => {
    await filterImagesLiveOnPage(3);

    await scan.emit(event);
    await scan.reply("get_scan_summary", summaryOf(groups));
    // The page asked for with the summary lies past the narrowed list's end.
    expect(await scan.reply("get_scan_page_head", [])).toMatchObject({ page: 3 });
    if (event === "scan_complete") await scan.reply("count_duplicates", 0);
    expect(await scan.reply("get_scan_page_head", groups === 0 ? [] : [group("j")])).toMatchObject({ page });
    if (groups === 0) expect(screen.getByText("No duplicates found!")).toBeInTheDocument();
    else if (page > 1) expect(screen.getByText(`Page ${page} of ${page}`)).toBeInTheDocument();
    else expect(screen.queryByRole("navigation")).not.toBeInTheDocument();
  });

  it("shows what the scan has done and for how long, reloading results only when groups changed", async () => {
    // The elapsed time moves on its own clock; everything else keeps real timers.
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    try {
      renderScanView();
      await startScan(scan);
      expect(screen.getByText("0:00 elapsed")).toBeInTheDocument();
      expect(screen.queryByText(/files found$/)).not.toBeInTheDocument();

      await scan.emit("scan_progress", {
        filesFound: 123456,
        filesCompared: 45678,
        bytesRead: 1288490189,
        bytesReadStr: "1.2 GB",
        groupsChanged: false,
      });
      expect(screen.getByText("Comparing filenames and sizes...")).toBeInTheDocument();
      expect(screen.getByText("123,456 files found")).toBeInTheDocument();
      expect(screen.getByText("45,678 compared")).toBeInTheDocument();
      expect(screen.getByText("1.2 GB read")).toBeInTheDocument();
      expect(scan.waiting("get_scan_summary")).toBe(0);

      act(() => vi.advanceTimersByTime(65_000));
      expect(screen.getByText("1:05 elapsed")).toBeInTheDocument();

      await scan.emit("scan_progress", {
        filesFound: 200000,
        filesCompared: 50000,
        bytesRead: 1395864371,
        bytesReadStr: "1.3 GB",
        groupsChanged: true,
      });
      expect(screen.getByText("200,000 files found")).toBeInTheDocument();
      expect(scan.waiting("get_scan_summary")).toBe(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it("starts the counts and the time afresh with the next scan", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    try {
      renderScanView();
      await startScan(scan);
      await scan.emit("scan_progress", { filesFound: 9, filesCompared: 0, bytesRead: 0, bytesReadStr: "0.0 KB", groupsChanged: false });
      act(() => vi.advanceTimersByTime(3_000));
      await userEvent.setup().click(screen.getByRole("button", { name: "Stop Scan" }));
      await scan.reply("cancel_scan", null);

      await startScan(scan);
      expect(screen.getByText("0:00 elapsed")).toBeInTheDocument();
      expect(screen.queryByText("9 files found")).not.toBeInTheDocument();
    } finally {
      vi.useRealTimers();
    }
  });

  it("reloads once more after a reload for the events that came during it", async () => {
    renderScanView();
    await startScan(scan);
    await scan.emit("scan_progress");
    await scan.emit("scan_progress");
    await scan.emit("scan_progress");
    expect(scan.waiting("get_scan_summary")).toBe(1);
    await scan.reply("get_scan_summary", summaryOf(1));
    await scan.reply("get_scan_page_head", [group("b")]);
    await scan.reply("get_scan_summary", summaryOf(2));
    await scan.reply("get_scan_page_head", [group("a"), group("b")]);
    expect(scan.waiting("get_scan_summary")).toBe(0);
    expect(groupCountLine()).toBe("2 duplicate groups identified.");
    expect(screen.getAllByText(/^Group \d+$/)).toHaveLength(2);
  });

  it("drops a live reload that is overtaken by the scan's completion", async () => {
    renderScanView();
    await startScan(scan);
    await scan.emit("scan_progress");
    await scan.emit("scan_complete");
    await scan.reply("get_scan_summary", summaryOf(1));
    await scan.reply("get_scan_page_head", [group("stale")]);
    await scan.reply("get_scan_summary", summaryOf(2));
    await scan.reply("get_scan_page_head", [group("a"), group("b")]);
    await scan.reply("count_duplicates", 2);
    expect(scan.waiting("get_scan_page_head")).toBe(0);
    expect(screen.queryByTitle("/data/stale/copy1.jpg")).not.toBeInTheDocument();
    expect(groupCountLine()).toBe("2 duplicate groups identified.");
    expect(screen.getAllByRole("checkbox", { checked: true })).toHaveLength(2);
  });

  it("stops on request and keeps what has arrived", async () => {
    const user = userEvent.setup();
    renderScanView();
    await startScan(scan);
    await scan.emit("scan_progress");
    await scan.reply("get_scan_summary", summaryOf(1));
    await scan.reply("get_scan_page_head", [group("a")]);

    await user.click(screen.getByRole("button", { name: "Stop Scan" }));
    expect(screen.getByRole("button", { name: "Stop Scan" })).toBeInTheDocument();
    await scan.reply("cancel_scan", null);

    expect(screen.getByRole("button", { name: "Start Scan" })).toBeInTheDocument();
    expect(screen.getByText("Group 1")).toBeInTheDocument();
    expect(screen.getByText("FAST SCAN")).toBeInTheDocument();
  });

  it("returns to the empty state when stopped before any group was found, through the completion that follows", async () => {
    const user = userEvent.setup();
    renderScanView();
    await startScan(scan);
    await scan.emit("scan_progress");
    await scan.reply("get_scan_summary", summaryOf(0));
    await scan.reply("get_scan_page_head", []);

    await user.click(screen.getByRole("button", { name: "Stop Scan" }));
    await scan.reply("cancel_scan", null);
    expect(screen.getByText("Select a disk and scan mode to begin")).toBeInTheDocument();
    // The host ends a stopped scan with its results so far: none.
    await scan.emit("scan_complete");
    await answerResults(scan, summaryOf(0), [], 0);
    expect(screen.getByText("Select a disk and scan mode to begin")).toBeInTheDocument();
    expect(screen.queryByText("No duplicates found!")).not.toBeInTheDocument();
    expect(screen.queryByText(/duplicate groups identified/)).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Start Scan" })).toBeInTheDocument();
  });

  it("after a stop that kept groups, a filter that matches none of them says so", async () => {
    const user = userEvent.setup();
    renderScanView();
    await startScan(scan);
    await user.click(screen.getByRole("button", { name: "Stop Scan" }));
    await scan.reply("cancel_scan", null);
    await scan.emit("scan_complete");
    await answerResults(scan, summaryOf(1), [group("a")], 1);
    expect(screen.getByText("Group 1")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Images" }));
    await answerResults(scan, summaryOf(0), [], 0);
    expect(screen.getByText("No duplicates found!")).toBeInTheDocument();
  });

  it("returns to the empty state when stopped before any summary, and shows a completion that follows", async () => {
    const user = userEvent.setup();
    renderScanView();
    await startScan(scan);
    await user.click(screen.getByRole("button", { name: "Stop Scan" }));
    await scan.reply("cancel_scan", null);
    expect(screen.getByText("Select a disk and scan mode to begin")).toBeInTheDocument();

    await scan.emit("scan_complete");
    await scan.reply("get_scan_summary", summaryOf(1));
    await scan.reply("get_scan_page_head", [group("a")]);
    await scan.reply("count_duplicates", 1);
    expect(screen.getByText("Group 1")).toBeInTheDocument();
    expect(checkbox("/data/a/copy2.jpg")).toBeChecked();
  });

  it("keeps scanning and updating while closed, and shows the outcome on reopening", async () => {
    const user = userEvent.setup();
    const onClose = vi.fn();
    const view = renderScanView({ onClose });
    await startScan(scan);

    await user.click(screen.getByRole("button", { name: "Back" }));
    expect(onClose).toHaveBeenCalledOnce();
    expect(scan.commands()).not.toContain("cancel_scan");
    view.rerenderWith({ isOpen: false, initialPath: null });
    view.rerenderWith({ isOpen: true, initialPath: null });
    expect(screen.getByText("Analyzing Data")).toBeInTheDocument();

    view.rerenderWith({ isOpen: false, initialPath: null });
    await scan.emit("scan_complete");
    await scan.reply("get_scan_summary", summaryOf(1));
    await scan.reply("get_scan_page_head", [group("a")]);
    await scan.reply("count_duplicates", 1);
    expect(document.body.textContent).toBe("");

    view.rerenderWith({ isOpen: true, initialPath: null });
    expect(screen.getByText("Group 1")).toBeInTheDocument();
    expect(targetButton()).toHaveAccessibleName("data");
  });
});

describe("changing the filter after a scan", () => {
  it("goes back to page 1 with the filtered summary and selects the passing duplicates of every page", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("g")], 120);
    await user.click(screen.getByRole("button", { name: "Next" }));
    await scan.reply("get_scan_page_head", [group("h")]);
    expect(screen.getByText("Page 2 of 3")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Images" }));
    expect(await scan.reply("get_scan_summary", summaryOf(60))).toEqual({ fileTypes: ["Images"] });
    expect(await scan.reply("get_scan_page_head", [group("i1"), group("i2")])).toEqual({
      page: 1,
      pageSize: 50,
      fileTypes: ["Images"],
      rows: pageHeadRows,
    });
    // The old header, page and checks stay until all three answers have come, then change together.
    expect(screen.getByText("Page 2 of 3")).toBeInTheDocument();
    expect(checkedPaths()).toEqual(["/data/h/copy2.jpg"]);
    expect(await scan.reply("count_duplicates", 3)).toEqual({ fileTypes: ["Images"] });
    expect(checkedPaths()).toEqual(["/data/i1/copy2.jpg", "/data/i2/copy2.jpg"]);
    expect(screen.getByText("Page 1 of 2")).toBeInTheDocument();
    expect(groupCountLine()).toBe("60 duplicate groups identified.");
    await userEvent.setup().click(screen.getByRole("button", { name: "Remove" }));
    expect(scan.argsOf("handle_duplicates")).toMatchObject({ selection: { fileTypes: ["Images"] } });
  });

  it("refreshes again when ALL FILES is pressed while already on", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a")]);
    await user.click(screen.getByRole("button", { name: "ALL FILES" }));
    expect(await scan.reply("get_scan_summary", summaryOf(1))).toEqual({ fileTypes: ["all"] });
  });

  it("logs a failed refresh and keeps what it had reached", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a")]);
    await user.click(screen.getByRole("button", { name: "Videos" }));
    await scan.reply("get_scan_summary", summaryOf(0));
    await scan.fail("get_scan_page_head", "store busy");
    await scan.reply("count_duplicates", 0);

    // The header, the page and the checks stay together as they were.
    expect(error).toHaveBeenCalledWith("Failed to refetch summary with filter:", "store busy");
    expect(groupCountLine()).toBe("1 duplicate groups identified.");
    expect(screen.queryByText(/Failed to fetch page/)).not.toBeInTheDocument();
    expect(checkedPaths()).toEqual(["/data/a/copy2.jpg"]);
  });
});

describe("failures while following a scan", () => {
  it("logs a failed live summary and changes nothing", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    renderScanView();
    await startScan(scan);
    await scan.emit("scan_progress");
    await scan.fail("get_scan_summary", "lock poisoned");
    await scan.reply("get_scan_page_head", [group("a")]);
    expect(error).toHaveBeenCalledWith("Failed to fetch live summary:", "lock poisoned");
    expect(screen.getByText("Analyzing Data")).toBeInTheDocument();
  });

  it("ignores a failed final summary without a word", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    renderScanView();
    await startScan(scan);
    await scan.emit("scan_complete");
    await scan.fail("get_scan_summary", "lock poisoned");
    await scan.reply("get_scan_page_head", [group("a")]);
    await scan.reply("count_duplicates", 1);
    expect(error).not.toHaveBeenCalled();
    expect(screen.getByText("Select a disk and scan mode to begin")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Start Scan" })).toBeInTheDocument();
  });

  it("logs a failed stop and stays in the scanning state", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    renderScanView();
    await startScan(scan);
    await userEvent.setup().click(screen.getByRole("button", { name: "Stop Scan" }));
    await scan.fail("cancel_scan", "channel closed");
    expect(error).toHaveBeenCalledWith("Failed to cancel scan:", "channel closed");
    expect(screen.getByRole("button", { name: "Stop Scan" })).toBeInTheDocument();
  });

  it("shows a failed page above the results until a page loads again", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    renderScanView();
    await startScan(scan);
    await scan.emit("scan_progress");
    await scan.reply("get_scan_summary", summaryOf(1));
    await scan.fail("get_scan_page_head", "No such page");

    expect(error).toHaveBeenCalledWith("Failed to fetch page", "No such page");
    expect(screen.getByText("Failed to fetch page: No such page")).toBeInTheDocument();

    await scan.emit("scan_progress");
    await scan.reply("get_scan_summary", summaryOf(1));
    await scan.reply("get_scan_page_head", [group("a")]);
    expect(screen.queryByText(/Failed to fetch page/)).not.toBeInTheDocument();
  });

  it("logs a failed select-all and keeps the selection", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    renderScanView();
    await startScan(scan);
    await scan.emit("scan_complete");
    await scan.reply("get_scan_summary", summaryOf(1));
    await scan.reply("get_scan_page_head", [group("a", 3)]);
    await scan.fail("count_duplicates", "out of memory");
    expect(error).toHaveBeenCalledWith("Failed to fetch all duplicates:", "out of memory");
    expect(checkedPaths()).toEqual(["/data/a/copy2.jpg", "/data/a/copy3.jpg"]);
  });
});
