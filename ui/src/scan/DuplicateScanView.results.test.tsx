import { act, fireEvent, renderHook, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { removeHost } from "../test/fakeHost";
import { freshPerTest } from "../test/freshPerTest";
import {
  answerResults,
  checkbox,
  checkedPaths,
  disk,
  finishScan,
  group,
  groupCountLine,
  groupsNamed,
  installScanHost,
  renderScanView,
  summaryOf,
} from "./scanTestHost";
import { cardGap, headerPitch, rowPitch } from "./resultsLayout";
import { useScanSession } from "./useScanSession";

const scan = freshPerTest(installScanHost, removeHost);

const card = (title: string) => screen.getByRole("region", { name: title });
const removeButton = () => screen.getByRole("button", { name: /^(Remove|Processing\.\.\.)$/ });

async function chooseAction(name: "Move to Bin" | "Move to Folder" | "Permanent Delete") {
  const user = userEvent.setup();
  await user.click(screen.getByRole("button", { name: /^(Move to Bin|Move to Folder|Permanent Delete)$/ }));
  await user.click(screen.getByRole("menuitemradio", { name }));
}

describe("the results", () => {
  it("draws every card's outline, header band and row lines under the cards, so a long jump of the view shows empty rows", async () => {
    renderScanView();
    await finishScan(scan, [group("huge", 3000), group("b", 3)]);
    await scrollTo(headerPitch + 2000 * rowPitch);
    expect(screen.queryByRole("region", { name: "Group 2" })).not.toBeInTheDocument();
    const outlines = screen.getAllByTestId("card-outline");
    expect(outlines.map((outline) => [outline.style.top, outline.style.height])).toEqual([
      ["0px", `${headerPitch + 3000 * rowPitch}px`],
      [`${headerPitch + 3000 * rowPitch + cardGap}px`, `${headerPitch + 3 * rowPitch}px`],
    ]);
  });

  it("sets every number apart from the words that give way in a narrow window", async () => {
    renderScanView();
    await finishScan(scan, [group("a", 3)], 120);
    expect(screen.getByText("120.0 KB")).toBeInTheDocument();
    expect(screen.getByText("120")).toBeInTheDocument();
    const header = within(card("Group 1")).getByRole("banner");
    expect(within(header).getByText("Group 1")).toBeInTheDocument();
    expect(within(header).getByText("3")).toBeInTheDocument();
    expect(within(header).getByText("2.0 KB")).toBeInTheDocument();
    expect(screen.getByText("Page 1 of 3")).toBeInTheDocument();
  });

  it("gives way in a long path's folders, never in its name, and keeps the whole path in the tooltip", async () => {
    renderScanView();
    const folder = `/data/${Array.from({ length: 40 }, (_, i) => `d${i}`).join("/")}/`;
    const paths = [`${folder}holiday-2024-final.jpg`, "/holiday.jpg"];
    await finishScan(scan, [{ ...group("a"), files: paths }]);

    for (const path of paths) {
      const shown = screen.getByTitle(path);
      const cut = path.lastIndexOf("/") + 1;
      // The folders and the name are apart: only the folders' part is cut short in a narrow row.
      expect(within(shown).getByText(path.slice(cut))).toBeInTheDocument();
      expect(shown.firstElementChild).toHaveTextContent(path.slice(0, cut));
      expect(shown).toHaveTextContent(path);
    }
  });

  it("draws the header, one card per group with its files, and numbers cards across pages", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a", 3), group("b")], 120);

    expect(screen.getByText(/of Wasted Space/).parentElement).toHaveTextContent("Found 120.0 KB of Wasted Space");
    expect(groupCountLine()).toBe("120 duplicate groups identified.");
    const first = card("Group 1");
    expect(within(first).getByRole("banner")).toHaveTextContent(/^Group 13 files2\.0 KB wasted/);
    expect(within(first).getAllByRole("checkbox").map((box) => box.closest("label")!.textContent)).toEqual([
      "/data/a/copy1.jpg",
      "/data/a/copy2.jpg",
      "/data/a/copy3.jpg",
    ]);
    expect(screen.getByText("Page 1 of 3")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Next" }));
    await scan.reply("get_scan_page_head", [group("c")]);
    await user.click(screen.getByRole("button", { name: "Next" }));
    expect(await scan.reply("get_scan_page_head", [group("d"), group("e")])).toMatchObject({ page: 3 });
    expect(screen.getByRole("heading", { name: "Group 101" })).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Group 102" })).toBeInTheDocument();
  });

  it("says so when no duplicates were found, with no actions and no pager", async () => {
    renderScanView();
    await finishScan(scan, [], 0);
    expect(screen.getByText("No duplicates found!")).toBeInTheDocument();
    expect(groupCountLine()).toBe("0 duplicate groups identified.");
    expect(screen.queryByRole("button", { name: "Remove" })).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Select All" })).not.toBeInTheDocument();
    expect(screen.queryByRole("navigation")).not.toBeInTheDocument();
  });

  it("reveals a file and shows its properties", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a")]);
    const row = screen.getByTitle("/data/a/copy2.jpg").closest("li")!;

    await user.click(within(row).getByRole("button", { name: "Open File Location" }));
    expect(scan.host.request("opener.revealItemInDir").args).toEqual({ path: "/data/a/copy2.jpg" });
    await scan.fail("opener.revealItemInDir", "No file manager");
    expect(error).toHaveBeenCalledWith("No file manager");

    await user.click(within(row).getByRole("button", { name: "View Properties" }));
    const dialog = screen.getByRole("dialog", { name: "File Properties" });
    expect(await scan.reply("get_file_properties", {
      name: "copy2.jpg",
      path: "/data/a/copy2.jpg",
      size_str: "1.0 KB",
      size_bytes: 1024,
      created_secs: 0,
      modified_secs: 0,
    })).toEqual({ path: "/data/a/copy2.jpg" });
    expect(within(dialog).getByText("/data/a/copy2.jpg")).toBeInTheDocument();
    await user.click(within(dialog).getAllByRole("button", { name: "Close" })[0]);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });
});

// The result list: the scrolling element around the cards (the sidebar scrolls too).
const scroller = () =>
  [...document.querySelectorAll<HTMLElement>(".overflow-y-auto")].find((element) => element.querySelector("section[aria-label]"))!;
const drawnPaths = () => [...document.querySelectorAll("li span[title]")].map((path) => path.getAttribute("title"));

async function scrollTo(top: number) {
  await act(async () => {
    scroller().scrollTop = top;
    fireEvent.scroll(scroller());
    await new Promise((resolve) => requestAnimationFrame(resolve));
  });
}

describe("drawing only what is in view", () => {
  it("draws the rows near the view across the whole page and follows the scrolling", async () => {
    renderScanView();
    await finishScan(scan, groupsNamed("g", 50, 40));
    expect(card("Group 1")).toBeInTheDocument();
    expect(screen.queryByRole("region", { name: "Group 50" })).not.toBeInTheDocument();
    expect(drawnPaths().length).toBeLessThan(100);

    // Group 30's fifth row, 29 cards and 8 gaps down.
    await scrollTo(29 * (headerPitch + 40 * rowPitch + 8) + headerPitch + 4 * rowPitch);
    expect(drawnPaths()).toContain("/data/g30/copy5.jpg");
    expect(drawnPaths()).not.toContain("/data/g1/copy1.jpg");
    expect(drawnPaths().length).toBeLessThan(100);
    // A card cut at the top keeps its name and its actions act on all of it.
    await userEvent.setup().click(within(card("Group 30")).getByRole("checkbox", { name: "/data/g30/copy5.jpg" }));
    expect(within(card("Group 30")).getByRole("checkbox", { name: "/data/g30/copy5.jpg" })).not.toBeChecked();
  });

  it("draws a few rows of a group of thousands, fetching the rest as they come into view, and still acts on every file", async () => {
    const user = userEvent.setup();
    renderScanView();
    const huge = group("huge", 3000);
    await finishScan(scan, [huge, group("small")]);
    const hugeCard = card("Group 1");
    expect(hugeCard).toHaveTextContent("3000 files");
    expect(drawnPaths()[0]).toBe("/data/huge/copy1.jpg");
    expect(drawnPaths().length).toBeLessThan(100);
    expect(scan.waiting("get_group_rows")).toBe(0); // the page brought the rows in view

    // Rows not fetched yet hold their place, empty, until their block comes.
    await scrollTo(headerPitch + 2000 * rowPitch);
    const height = scroller().firstElementChild!.getAttribute("style");
    expect(drawnPaths()).toEqual([]);
    expect(scan.argsOf("get_group_rows")).toEqual({
      generation: 1,
      hashOrName: "huge",
      fileSize: 1024,
      fileCount: 3000,
      from: 1792,
      count: 256,
    });
    await scan.reply("get_group_rows", huge.files.slice(1792, 2048));
    expect(drawnPaths()).toContain("/data/huge/copy2001.jpg");
    expect(drawnPaths()).toContain("/data/huge/copy2020.jpg");
    expect(drawnPaths()).not.toContain("/data/huge/copy1.jpg");
    expect(scroller().firstElementChild!.getAttribute("style")).toBe(height);

    const row = within(card("Group 1")).getByTitle("/data/huge/copy2001.jpg").closest("label")!;
    await user.click(row);
    expect(within(row).getByRole("checkbox")).not.toBeChecked();
    await scrollTo(0);
    // A whole-group action waits for the group's files, then acts on every one of them.
    await user.click(within(card("Group 1")).getByRole("button", { name: "Clear" }));
    expect(scan.argsOf("get_group_rows")).toMatchObject({ from: 0, count: 3000 });
    expect(checkbox("/data/huge/copy2.jpg")).toBeChecked();
    await scan.reply("get_group_rows", huge.files);
    expect(checkbox("/data/huge/copy2.jpg")).not.toBeChecked();
    await user.click(within(card("Group 1")).getByRole("button", { name: "Keep Only First" }));
    expect(scan.waiting("get_group_rows")).toBe(0); // all here now
    await chooseAction("Permanent Delete");
    await user.click(removeButton());
    expect(screen.getByRole("alertdialog")).toHaveTextContent("delete 3000 files"); // 2999 here, 1 in the small group
  });

  it("names a page's groups to the host rather than listing their files, and drops rows of a group that changed", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a")], 60);
    await user.click(screen.getByRole("button", { name: "Next" }));
    const huge = group("huge", 500);
    await scan.reply("get_scan_page_head", [huge, group("b", 3)]);

    // The host no longer holds the group as the page showed it: its rows stay empty.
    await scrollTo(headerPitch + 300 * rowPitch);
    await scan.reply("get_group_rows", null);
    expect(drawnPaths()).toEqual([]);
    await scrollTo(0);
    await user.click(within(card("Group 51")).getByRole("button", { name: "Clear" }));
    await scan.reply("get_group_rows", null);
    expect(checkbox("/data/huge/copy2.jpg")).toBeChecked();
    await user.click(checkbox("/data/huge/copy2.jpg"));
    await user.click(checkbox("/data/huge/copy1.jpg"));
    await chooseAction("Permanent Delete");
    await user.click(removeButton());
    expect(screen.getByRole("alertdialog")).toHaveTextContent("delete 501 files"); // 498 + the first, 2 in b
    await user.click(screen.getByRole("button", { name: "Yes, Delete" }));
    expect(scan.argsOf("handle_duplicates")).toMatchObject({
      selection: {
        generation: 1,
        fileTypes: ["all"],
        groups: [
          { hashOrName: "huge", fileSize: 1024 },
          { hashOrName: "b", fileSize: 1024 },
        ],
        except: ["/data/huge/copy2.jpg"],
        plus: ["/data/huge/copy1.jpg"],
      },
    });
  });

  it("starts a new page or filter at its top once it arrives, and keeps the place when the same page reloads", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, groupsNamed("a", 50, 4), 120);
    await scrollTo(2000);

    await user.click(screen.getByRole("button", { name: "Next" }));
    expect(scroller().scrollTop).toBe(2000); // the old page until the new one comes
    await scan.reply("get_scan_page_head", groupsNamed("b", 50, 4));
    expect(scroller().scrollTop).toBe(0);
    expect(card("Group 51")).toBeInTheDocument();

    await scrollTo(1500);
    await user.click(screen.getByRole("button", { name: "Images" }));
    await answerResults(scan, summaryOf(120), groupsNamed("c", 50, 4), 150);
    expect(scroller().scrollTop).toBe(0);

    await scrollTo(1500);
    await user.click(checkbox("/data/c10/copy2.jpg"));
    await user.click(removeButton());
    await scan.reply("handle_duplicates", summaryOf(119));
    await scan.reply("get_scan_page_head", groupsNamed("d", 50, 4));
    expect(scroller().scrollTop).toBe(1500);
  });
});

describe("the selection", () => {
  it("follows the checkboxes, Keep Only First, Clear and Deselect All", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a", 3), group("b", 3)]);
    expect(checkedPaths()).toEqual([
      "/data/a/copy2.jpg",
      "/data/a/copy3.jpg",
      "/data/b/copy2.jpg",
      "/data/b/copy3.jpg",
    ]);

    // The label toggles its box; the first file can be checked like any other.
    await user.click(screen.getByTitle("/data/a/copy1.jpg"));
    await user.click(checkbox("/data/a/copy2.jpg"));
    await user.click(checkbox("/data/a/copy3.jpg"));
    expect(checkedPaths()).toEqual(["/data/a/copy1.jpg", "/data/b/copy2.jpg", "/data/b/copy3.jpg"]);

    await user.click(within(card("Group 1")).getByRole("button", { name: "Keep Only First" }));
    expect(checkedPaths()).toEqual([
      "/data/a/copy2.jpg",
      "/data/a/copy3.jpg",
      "/data/b/copy2.jpg",
      "/data/b/copy3.jpg",
    ]);

    await user.click(within(card("Group 2")).getByRole("button", { name: "Clear" }));
    expect(checkedPaths()).toEqual(["/data/a/copy2.jpg", "/data/a/copy3.jpg"]);

    await user.click(screen.getByRole("button", { name: "Deselect All" }));
    expect(checkedPaths()).toEqual([]);
    expect(removeButton()).toBeDisabled();
    expect(removeButton()).toHaveAttribute("title", "Select files to remove");

    await user.click(checkbox("/data/b/copy1.jpg"));
    expect(removeButton()).toBeEnabled();
    expect(removeButton()).toHaveAttribute("title", "");
  });

  it("Select All takes every duplicate of every page, and Remove sends them all", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a")], 60);
    await user.click(screen.getByRole("button", { name: "Deselect All" }));

    await user.click(screen.getByRole("button", { name: "Select All" }));
    // Three copies in all, two of them on other pages.
    expect(await scan.reply("count_duplicates", 3)).toEqual({ fileTypes: ["all"] });
    expect(checkedPaths()).toEqual(["/data/a/copy2.jpg"]);

    await chooseAction("Permanent Delete");
    await user.click(removeButton());
    expect(screen.getByRole("alertdialog", { name: "Permanently Delete Files?" })).toHaveTextContent(
      "You are about to permanently delete 3 files. This action cannot be undone and files will not be sent to the Bin.",
    );
    // The host expands the selection of every copy, less what was unchecked, plus what was checked.
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    await user.click(checkbox("/data/a/copy2.jpg"));
    await user.click(checkbox("/data/a/copy1.jpg"));
    await user.click(removeButton());
    expect(screen.getByRole("alertdialog")).toHaveTextContent("delete 3 files");
    await user.click(screen.getByRole("button", { name: "Yes, Delete" }));
    expect(scan.argsOf("handle_duplicates")).toEqual({
      selection: { generation: 1, fileTypes: ["all"], except: ["/data/a/copy2.jpg"], plus: ["/data/a/copy1.jpg"] },
      action: "delete",
      destDir: null,
      fileTypes: ["all"],
    });
  });

  it("keeps the old page whole until the new one arrives, then shows its number, groups and checks together", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a", 3)], 60, 3);
    await user.click(checkbox("/data/a/copy3.jpg"));

    await user.click(screen.getByRole("button", { name: "Next" }));
    // Nothing of the new page shows before it has come: not its number, not its checks.
    expect(screen.getByText("Page 1 of 2")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Group 1" })).toBeInTheDocument();
    expect(screen.queryByRole("heading", { name: "Group 51" })).not.toBeInTheDocument();
    expect(checkedPaths()).toEqual(["/data/a/copy2.jpg"]);
    expect(removeButton()).toBeEnabled();

    await scan.reply("get_scan_page_head", [group("b", 3)]);
    expect(screen.getByText("Page 2 of 2")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Group 51" })).toBeInTheDocument();
    expect(screen.queryByTitle("/data/a/copy1.jpg")).not.toBeInTheDocument();
    expect(checkedPaths()).toEqual(["/data/b/copy2.jpg", "/data/b/copy3.jpg"]);

    await chooseAction("Permanent Delete");
    await user.click(removeButton());
    expect(screen.getByRole("alertdialog")).toHaveTextContent("delete 2 files");
  });

  it("shows only the last page asked for when Next is pressed again before a page arrives", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a")], 101);
    await user.click(screen.getByRole("button", { name: "Next" }));
    await user.click(screen.getByRole("button", { name: "Next" }));
    await scan.reply("get_scan_page_head", [group("late")]);
    expect(screen.getByText("Page 1 of 3")).toBeInTheDocument();
    await scan.reply("get_scan_page_head", [group("b")]);
    expect(screen.getByText("Page 2 of 3")).toBeInTheDocument();
    expect(screen.getByTitle("/data/b/copy1.jpg")).toBeInTheDocument();
    expect(screen.queryByTitle("/data/late/copy1.jpg")).not.toBeInTheDocument();
  });

  it("stays on the old page with its checks, and says why, when the new page fails", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a")], 60);
    await user.click(screen.getByRole("button", { name: "Next" }));
    await scan.fail("get_scan_page_head", "The page is gone");

    expect(error).toHaveBeenCalledWith("Failed to fetch page", "The page is gone");
    expect(screen.getByText("Failed to fetch page: The page is gone")).toBeInTheDocument();
    expect(screen.getByText("Page 1 of 2")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Group 1" })).toBeInTheDocument();
    expect(checkedPaths()).toEqual(["/data/a/copy2.jpg"]);
  });
});

describe("paging", () => {
  it("offers Previous and Next only within the pages", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a")], 101);
    expect(screen.getByRole("button", { name: "Previous" })).toBeDisabled();

    await user.click(screen.getByRole("button", { name: "Next" }));
    await scan.reply("get_scan_page_head", [group("b")]);
    await user.click(screen.getByRole("button", { name: "Next" }));
    await scan.reply("get_scan_page_head", [group("c")]);
    expect(screen.getByText("Page 3 of 3")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Next" })).toBeDisabled();
    await user.click(screen.getByRole("button", { name: "Previous" }));
    await scan.reply("get_scan_page_head", [group("b")]);
    expect(screen.getByText("Page 2 of 3")).toBeInTheDocument();
    expect(scan.host.sent.filter((r) => r.cmd === "get_scan_page_head").map((r) => r.args.page)).toEqual([1, 2, 3, 2]);
  });

  it("goToPage ignores pages outside 1 to the page count", async () => {
    const { result } = renderHook(() => useScanSession({ isOpen: true, disks: [disk("/")], initialPath: "/" }).pages);
    await act(async () => result.current.applySummary(summaryOf(120)));
    const before = scan.host.sent.length;

    for (const page of [0, -1, 4]) act(() => result.current.goToPage(page));
    expect(result.current.currentPage).toBe(1);
    expect(scan.host.sent).toHaveLength(before);

    act(() => result.current.goToPage(3));
    expect(scan.host.request("get_scan_page_head").args).toMatchObject({ page: 3 });
    await scan.reply("get_scan_page_head", [group("c")]);
    expect(result.current.currentPage).toBe(3);
    expect(result.current.currentPageRef.current).toBe(3);
  });
});

describe("removing the selected files", () => {
  it("moves them to the Bin at once, reloads the page, and reports success with nothing selected", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a", 3), group("b")], 2);
    await user.click(removeButton());

    const overlay = screen.getByRole("dialog", { name: "Moving to Bin..." });
    expect(overlay).toHaveTextContent("Please wait while files are being processed...");
    expect(removeButton()).toHaveTextContent("Processing...");
    expect(removeButton()).toBeDisabled();
    expect(await scan.reply("handle_duplicates", summaryOf(1))).toEqual({
      selection: { generation: 1, fileTypes: ["all"], except: [], plus: [] },
      action: "trash",
      destDir: null,
      fileTypes: ["all"],
    });
    // The page comes back with its preselection, which the finished action then clears.
    expect(await scan.reply("get_scan_page_head", [group("c")])).toMatchObject({ page: 1 });

    const done = screen.getByRole("dialog", { name: "Hooray!" });
    expect(done).toHaveTextContent("Hooray! Action completed successfully.");
    expect(checkedPaths()).toEqual([]);
    expect(groupCountLine()).toBe("1 duplicate groups identified.");
    await user.click(within(done).getByRole("button", { name: "Done" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(removeButton()).toBeDisabled();
  });

  it("counts the files done of all selected while the action runs", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a", 3), group("b")], 2);
    await user.click(removeButton());

    const overlay = screen.getByRole("dialog", { name: "Moving to Bin..." });
    expect(overlay).not.toHaveTextContent(/ of [\d,]+ files/);
    await scan.emit("action_progress", { done: 12345, total: 240000 });
    expect(overlay).toHaveTextContent("12,345 of 240,000 files");
    await scan.emit("action_progress", { done: 240000, total: 240000 });
    expect(overlay).toHaveTextContent("240,000 of 240,000 files");

    await scan.reply("handle_duplicates", summaryOf(1));
    await scan.reply("get_scan_page_head", [group("c")]);
    // A report that comes late changes nothing once the outcome shows.
    await scan.emit("action_progress", { done: 7, total: 240000 });
    const done = screen.getByRole("dialog", { name: "Hooray!" });
    expect(done).not.toHaveTextContent(/ of [\d,]+ files/);
  });

  it("asks for a destination before moving, and does nothing when the picker is cancelled", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a")]);
    await chooseAction("Move to Folder");

    await user.click(removeButton());
    expect(await scan.reply("dialog.open", null)).toEqual({
      directory: true,
      multiple: false,
      title: "Select Destination Folder",
      defaultPath: "/data",
    });
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(scan.commands()).not.toContain("handle_duplicates");
    expect(checkedPaths()).toEqual(["/data/a/copy2.jpg"]);

    await user.click(removeButton());
    await scan.reply("dialog.open", "/backup");
    expect(screen.getByRole("dialog", { name: "Moving to Folder..." })).toBeInTheDocument();
    expect(await scan.reply("handle_duplicates", summaryOf(0))).toEqual({
      selection: { generation: 1, fileTypes: ["all"], except: [], plus: [] },
      action: "move",
      destDir: "/backup",
      fileTypes: ["all"],
    });
  });

  it("logs a folder picker that fails and sends nothing", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    renderScanView();
    await finishScan(scan, [group("a")]);
    await chooseAction("Move to Folder");
    await userEvent.setup().click(removeButton());
    await scan.fail("dialog.open", "dialog.open not allowed");

    expect(error).toHaveBeenCalledWith("Failed to open dialog", "dialog.open not allowed");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(scan.commands()).not.toContain("handle_duplicates");
  });

  it("deletes permanently only after confirmation, sending every checked file", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a", 3)]);
    await user.click(checkbox("/data/a/copy1.jpg"));
    await chooseAction("Permanent Delete");

    await user.click(removeButton());
    const confirm = screen.getByRole("alertdialog", { name: "Permanently Delete Files?" });
    expect(confirm).toHaveTextContent("You are about to permanently delete 3 files.");
    await user.click(within(confirm).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
    expect(scan.commands()).not.toContain("handle_duplicates");
    expect(checkedPaths()).toHaveLength(3);

    await user.click(removeButton());
    await user.click(screen.getByRole("button", { name: "Yes, Delete" }));
    expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
    expect(screen.getByRole("dialog", { name: "Permanently Deleting..." })).toBeInTheDocument();
    expect(scan.argsOf("handle_duplicates")).toEqual({
      selection: { generation: 1, fileTypes: ["all"], except: [], plus: ["/data/a/copy1.jpg"] },
      action: "delete",
      destDir: null,
      fileTypes: ["all"],
    });
  });

  it("shows the error text when the command fails, keeping everything for another try", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a", 3)]);
    await user.click(removeButton());
    await scan.fail("handle_duplicates", "No active scan state");

    expect(error).toHaveBeenCalledWith("Action failed:", "No active scan state");
    const failed = screen.getByRole("dialog", { name: "Action failed" });
    expect(failed).toHaveTextContent("No active scan state");
    expect(failed).not.toHaveTextContent("Hooray");
    await user.click(within(failed).getByRole("button", { name: "Done" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(checkedPaths()).toEqual(["/data/a/copy2.jpg", "/data/a/copy3.jpg"]);
    expect(scan.commands().filter((cmd) => cmd === "get_scan_page_head")).toHaveLength(1); // only the scan's own
    expect(removeButton()).toBeEnabled();
  });

  it.each([
    ["Move to Bin", ["/data/a/copy2.jpg", "/data/a/copy3.jpg"], "2 files could not be moved to the Bin. They are still listed."],
    ["Move to Folder", ["/data/a/copy2.jpg"], "1 file could not be moved to the folder. It is still listed."],
    ["Permanent Delete", ["/data/a/copy2.jpg", "/data/a/copy3.jpg"], "2 files could not be deleted. They are still listed."],
  ] as const)("says how many files %s could not handle", async (action, failedPaths, text) => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a", 3)]);
    await chooseAction(action);
    await user.click(removeButton());
    if (action === "Move to Folder") await scan.reply("dialog.open", "/backup");
    if (action === "Permanent Delete") await user.click(screen.getByRole("button", { name: "Yes, Delete" }));
    await scan.reply("handle_duplicates", { ...summaryOf(1), failedPaths });
    await scan.reply("get_scan_page_head", [group("a", 3)]);

    const report = screen.getByRole("dialog", { name: "Not quite everything" });
    expect(report).toHaveTextContent(text);
    expect(report).not.toHaveTextContent("Hooray");
  });

  it("names the first files left in place with their reasons, counts the rest, and keeps only them selected", async () => {
    const user = userEvent.setup();
    renderScanView();
    const groups = [group("a", 3), group("b", 3), group("c", 3)];
    await finishScan(scan, groups);
    await user.click(removeButton());
    const left = ["/data/a/copy2.jpg", "/data/b/copy2.jpg", "/data/b/copy3.jpg", "/data/c/copy3.jpg"];
    const reasons = ["Operation not permitted", "The file changed since the scan", "Permission denied", "Busy"];
    await scan.reply("handle_duplicates", {
      ...summaryOf(3),
      failedPaths: left,
      failures: left.map((path, i) => ({ path, reason: reasons[i] })),
    });
    await scan.reply("get_scan_page_head", groups);

    const report = screen.getByRole("dialog", { name: "Not quite everything" });
    expect(report).toHaveTextContent("4 files could not be moved to the Bin. They are still listed.");
    const named = within(within(report).getByRole("list", { name: "Files left in place" })).getAllByRole("listitem");
    expect(named.map((item) => item.textContent)).toEqual(
      left.slice(0, 3).map((path, i) => path + reasons[i]),
    );
    expect(report).toHaveTextContent("and 1 more file");
    await user.click(within(report).getByRole("button", { name: "Done" }));
    // The loaded page checks its duplicates; the report leaves only the files left behind checked.
    expect(checkedPaths()).toEqual(left);
    expect(removeButton()).toBeEnabled();
  });

  it("names the files left in place without reasons when the host gives none", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a", 3)]);
    await user.click(removeButton());
    await scan.reply("handle_duplicates", { ...summaryOf(1), failedPaths: ["/data/a/copy3.jpg"] });
    await scan.reply("get_scan_page_head", [group("a", 3)]);

    const report = screen.getByRole("dialog", { name: "Not quite everything" });
    expect(within(report).getByRole("listitem")).toHaveTextContent(/^\/data\/a\/copy3\.jpg$/);
    expect(report).not.toHaveTextContent("more file");
    expect(checkedPaths()).toEqual(["/data/a/copy3.jpg"]);
  });

  it("reports success when no path failed, also from a host that does not list them", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a", 3)], 3);
    await user.click(removeButton());
    await scan.reply("handle_duplicates", { ...summaryOf(2), failedPaths: [] });
    await scan.reply("get_scan_page_head", [group("b")]);
    await user.click(within(screen.getByRole("dialog", { name: "Hooray!" })).getByRole("button", { name: "Done" }));
    await user.click(checkbox("/data/b/copy2.jpg"));
    await user.click(removeButton());
    await scan.reply("handle_duplicates", summaryOf(1));
    await scan.reply("get_scan_page_head", [group("c")]);
    expect(screen.getByRole("dialog", { name: "Hooray!" })).toHaveTextContent("Hooray! Action completed successfully.");
  });

  it("holds the keyboard in the confirmation and then in the progress overlay, over the scan view only", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a", 3)]);
    await chooseAction("Permanent Delete");
    await user.click(removeButton());

    const confirm = screen.getByRole("alertdialog");
    const view = confirm.parentElement!;
    const behind = [...view.children].filter((child) => child !== confirm);
    expect(behind.length).toBeGreaterThan(0);
    for (const element of behind) expect(element).toHaveAttribute("inert");
    expect(view).not.toHaveAttribute("inert");
    expect(within(confirm).getByRole("button", { name: "Cancel" })).toHaveFocus();
    await user.tab();
    expect(within(confirm).getByRole("button", { name: "Yes, Delete" })).toHaveFocus();
    await user.tab();
    expect(within(confirm).getByRole("button", { name: "Cancel" })).toHaveFocus();

    await user.tab({ shift: true });
    await user.keyboard("{Enter}");
    const overlay = screen.getByRole("dialog", { name: "Permanently Deleting..." });
    expect(overlay).toHaveFocus();
    for (const element of behind) expect(element).toHaveAttribute("inert");
    await user.tab();
    await user.keyboard("{Enter}");
    expect(overlay).toHaveFocus();
    expect(scan.commands().filter((cmd) => cmd === "handle_duplicates")).toHaveLength(1);

    await scan.reply("handle_duplicates", summaryOf(0));
    await scan.reply("get_scan_page_head", []);
    expect(within(overlay).getByRole("button", { name: "Done" })).toHaveFocus();
    await user.keyboard("{Enter}");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(view.querySelector("[inert]")).toBeNull();
  });

  it("lands on the new last page when the list shrinks, and on an empty list when nothing is left", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a")], 120);
    await user.click(screen.getByRole("button", { name: "Next" }));
    await scan.reply("get_scan_page_head", [group("b")]);
    await user.click(screen.getByRole("button", { name: "Next" }));
    await scan.reply("get_scan_page_head", [group("c")]);

    await user.click(removeButton());
    await scan.reply("handle_duplicates", summaryOf(70));
    expect(await scan.reply("get_scan_page_head", [group("b")])).toMatchObject({ page: 2 });
    expect(screen.getByText("Page 2 of 2")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Done" }));

    await user.click(screen.getByRole("button", { name: "Select All" }));
    await scan.reply("count_duplicates", 1);
    await user.click(removeButton());
    await scan.reply("handle_duplicates", summaryOf(0));
    expect(await scan.reply("get_scan_page_head", [])).toMatchObject({ page: 1 });
    expect(screen.getByText("No duplicates found!")).toBeInTheDocument();
    expect(groupCountLine()).toBe("0 duplicate groups identified.");
    expect(screen.queryByRole("navigation")).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Remove" })).not.toBeInTheDocument();
    expect(screen.getByRole("dialog", { name: "Hooray!" })).toBeInTheDocument();
  });

  it("still reaches success with nothing selected when the reload after an action fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    renderScanView();
    await finishScan(scan, [group("a", 3), group("b")]);
    await userEvent.setup().click(removeButton());
    await scan.reply("handle_duplicates", summaryOf(1));
    await scan.fail("get_scan_page_head", "store busy");

    expect(screen.getByText("Failed to fetch page: store busy")).toBeInTheDocument();
    expect(screen.getByRole("dialog", { name: "Hooray!" })).toBeInTheDocument();
    expect(checkedPaths()).toEqual([]);
  });

  it("sends the filter in force and keeps the chosen action across scans", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a")]);
    await user.click(screen.getByRole("button", { name: "Images" }));
    await answerResults(scan, summaryOf(1), [group("a")], 1);
    await chooseAction("Move to Folder");
    expect(screen.getByRole("button", { name: "Move to Folder" })).toBeInTheDocument();

    await finishScan(scan, [group("b")]);
    expect(screen.getByRole("button", { name: "Move to Folder" })).toBeInTheDocument();
    await user.click(removeButton());
    await scan.reply("dialog.open", "/backup");
    expect(scan.argsOf("handle_duplicates")).toMatchObject({ fileTypes: ["Images"] });
  });

  it("closes the action menu from outside without changing the action", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [group("a")]);
    await user.click(screen.getByRole("button", { name: "Move to Bin" }));
    const entries = screen.getAllByRole("menuitemradio");
    expect(entries.map((item) => [item.textContent, item.getAttribute("aria-checked")])).toEqual([
      [" Move to Bin", "true"],
      [" Move to Folder", "false"],
      [" Permanent Delete", "false"],
    ]);
    await user.click(screen.getByTestId("menu-dismiss"));
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Move to Bin" })).toBeInTheDocument();
  });
});
