import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { DiskAnalysis } from "../ipc";
import { exclusionsStorageKey } from "../settings/exclusions";
import { fakeHostPerTest } from "../test/fakeHostPerTest";
import { disk, sentCount } from "../test/hostReplies";
import { DiskAnalysisPanel } from "./DiskAnalysisPanel";

const host = fakeHostPerTest();

const analysis: DiskAnalysis = {
  folders: [
    { path: "/home", sizeStr: "1.5 GB", percentage: 100, size_bytes: 3 },
    { path: "/var/a-very-long-folder-name", sizeStr: "12.0 KB", percentage: 0, size_bytes: 1 },
  ],
  extensions: [
    { label: "Videos (.mkv)", sizeStr: "1.2 GB", size_bytes: 3 },
    { label: "Images (.jpg)", sizeStr: "10.0 MB", size_bytes: 2 },
    { label: "Archives (.gz)", sizeStr: "2.0 MB", size_bytes: 2 },
    { label: "Documents (.pdf)", sizeStr: "1.0 MB", size_bytes: 2 },
    { label: "Others", sizeStr: "5.0 KB", size_bytes: 1 },
    { label: "Files (.tif)", sizeStr: "1.0 KB", size_bytes: 1 },
  ],
  totalScannedBytes: 9,
};

const requests = () => host.sent.filter((r) => r.cmd === "analyze_disk");
const cover = () => screen.queryByText(/^Scanning /);

async function answer(index: number, value: DiskAnalysis) {
  await act(async () => host.answer(requests()[index].id, value));
}

describe("the analysis request", () => {
  it.each([
    ["nothing stored: an empty list, not the defaults", null, []],
    ["a stored list: that list unchanged", '["/home/ann/.cache","D:\\\\Games"]', ["/home/ann/.cache", "D:\\Games"]],
    ["a stored empty list", "[]", []],
  ])("sends the disk's id and the exclusions; %s", (_case, stored, sent) => {
    if (stored !== null) localStorage.setItem(exclusionsStorageKey, stored);
    render(<DiskAnalysisPanel disk={disk("/data", { name: "Data" })} />);
    expect(requests().map((r) => r.args)).toEqual([{ path: "/data", exclusions: sent }]);
  });

  it("unreadable stored exclusions: no command, a console error, bare headings", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    localStorage.setItem(exclusionsStorageKey, "{not json");
    render(<DiskAnalysisPanel disk={disk("/data")} />);
    await vi.waitFor(() => expect(cover()).not.toBeInTheDocument());

    expect(sentCount(host, "analyze_disk")).toBe(0);
    expect(error).toHaveBeenCalledWith("Failed to analyze disk:", expect.anything());
    expect(screen.getByText("Largest Folders")).toBeInTheDocument();
    expect(screen.queryByText("No files found.")).not.toBeInTheDocument();
  });

  it("a failed command leaves both headings empty, without the empty texts", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    render(<DiskAnalysisPanel disk={disk("/data")} />);
    await act(async () => host.fail(requests()[0].id, "boom"));
    expect(error).toHaveBeenCalledWith("Failed to analyze disk:", "boom");
    expect(cover()).not.toBeInTheDocument();
    expect(screen.queryByText("No folders found or permission denied.")).not.toBeInTheDocument();
  });
});

describe("what the panel shows", () => {
  it("covers the lists while busy, then shows the rows in reply order with their bars and icons", async () => {
    const { container } = render(<DiskAnalysisPanel disk={disk("/data", { name: "Data" })} />);
    expect(cover()).toHaveTextContent("Scanning Data...");

    await answer(0, analysis);

    expect(cover()).not.toBeInTheDocument();
    const bars = screen.getAllByRole("meter");
    expect(bars.map((bar) => bar.style.width)).toEqual(["100%", "0%"]);
    expect(screen.getByTitle("/var/a-very-long-folder-name")).toHaveClass("truncate");

    const typeRows = within(screen.getByText("File Types Breakdown").parentElement!).getAllByRole("listitem");
    const iconOf = (row: HTMLElement) => row.querySelector("svg")!.getAttribute("class")!.split(" ")[1];
    expect(typeRows.map((row) => [row.textContent, iconOf(row)])).toEqual([
      ["Videos (.mkv)1.2 GB", "lucide-film"],
      ["Images (.jpg)10.0 MB", "lucide-image"],
      ["Archives (.gz)2.0 MB", "lucide-box"],
      ["Documents (.pdf)1.0 MB", "lucide-file-text"],
      ["Others5.0 KB", "lucide-file-question-mark"],
      ["Files (.tif)1.0 KB", "lucide-file-question-mark"],
    ]);
    expect(container).toHaveTextContent("1.5 GB");
  });

  it("shows the empty texts only for an empty reply", async () => {
    render(<DiskAnalysisPanel disk={disk("/data")} />);
    expect(screen.queryByText("No files found.")).not.toBeInTheDocument();
    await answer(0, { folders: [], extensions: [], totalScannedBytes: 0 });
    expect(screen.getByText("No folders found or permission denied.")).toBeInTheDocument();
    expect(screen.getByText("No files found.")).toBeInTheDocument();
  });

  it("the total sits in the ring's centre; Scan Duplicates is drawn only when asked for", async () => {
    const onScan = vi.fn();
    const view = render(<DiskAnalysisPanel disk={disk("/", { totalSpace: 0, freeSpace: 0 })} />);
    expect(screen.getByText("0")).toBeInTheDocument();
    expect(screen.getByText("GB Total")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Scan Duplicates" })).not.toBeInTheDocument();

    view.rerender(<DiskAnalysisPanel disk={disk("/", { totalSpace: 500 })} onScanDuplicates={onScan} />);
    expect(screen.getByText("500")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Scan Duplicates" }));
    expect(onScan).toHaveBeenCalledOnce();
  });
});

describe("replies of earlier requests", () => {
  const empty: DiskAnalysis = { folders: [], extensions: [], totalScannedBytes: 0 };

  it("a new disk asks again; a reply for the old disk, before the new one, neither fills the lists nor lifts the cover", async () => {
    const view = render(<DiskAnalysisPanel disk={disk("/", { name: "System" })} />);
    view.rerender(<DiskAnalysisPanel disk={disk("/data", { name: "Data" })} />);
    expect(requests().map((r) => r.args.path)).toEqual(["/", "/data"]);
    expect(cover()).toHaveTextContent("Scanning Data...");

    await answer(0, analysis);
    expect(cover()).toHaveTextContent("Scanning Data...");
    expect(screen.queryByText("/home")).not.toBeInTheDocument();

    await answer(1, empty);
    expect(cover()).not.toBeInTheDocument();
    expect(screen.getByText("No files found.")).toBeInTheDocument();
  });

  it("a reply for the old disk after the new one's changes nothing", async () => {
    const view = render(<DiskAnalysisPanel disk={disk("/")} />);
    view.rerender(<DiskAnalysisPanel disk={disk("/data")} />);
    await answer(1, empty);
    await answer(0, analysis);
    expect(screen.queryByText("/home")).not.toBeInTheDocument();
    expect(screen.getByText("No files found.")).toBeInTheDocument();
  });

  it("the same disk from a fresh disk list counts as a new disk", () => {
    const view = render(<DiskAnalysisPanel disk={disk("/")} />);
    view.rerender(<DiskAnalysisPanel disk={disk("/")} />);
    expect(sentCount(host, "analyze_disk")).toBe(2);
  });
});
