import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { JunkReport } from "../ipc";
import { exclusionsStorageKey } from "../settings/exclusions";
import { fakeHostPerTest } from "../test/fakeHostPerTest";
import { refuse, reply, sentCount } from "../test/hostReplies";
import { JunkCleanerDialog } from "./JunkCleanerDialog";

const host = fakeHostPerTest();

function report(bytes: number, text: string): JunkReport {
  return { totalSizeStr: text, categories: [{ name: "Temporary Files", sizeStr: text, size_bytes: bytes }] };
}

const press = (name: string) => userEvent.click(screen.getByRole("button", { name }));
const onIntro = () => screen.queryByText("Clean System Junk") !== null;

function openDialog(onClose = vi.fn()) {
  const view = render(<JunkCleanerDialog isOpen onClose={onClose} />);
  return {
    onClose,
    close: () => view.rerender(<JunkCleanerDialog isOpen={false} onClose={onClose} />),
    reopen: () => view.rerender(<JunkCleanerDialog isOpen onClose={onClose} />),
  };
}

async function scanTo(found: JunkReport) {
  await press("Scan for Junk");
  await reply(host, "scan_junk", found);
}

describe("screens", () => {
  it("intro, scanning, report, cleaning, done", async () => {
    const { onClose } = openDialog();
    expect(screen.getByRole("dialog", { name: "Junk Cleaner" })).toBeInTheDocument();
    expect(screen.getByText("Find and safely remove old temporary files to free up space.")).toBeInTheDocument();

    await press("Scan for Junk");
    expect(screen.getByText("Scanning for junk files...")).toBeInTheDocument();
    expect(host.request("scan_junk").args).toEqual({ exclusions: [] });
    await reply(host, "scan_junk", report(3 * 1024 * 1024, "3.0 MB"));

    // Junk found is a warning; nothing found is not (below).
    expect(screen.getByText("3.0 MB of Junk Found").parentElement).toHaveClass("text-orange-500");
    expect(screen.getByRole("listitem")).toHaveTextContent("Temporary Files3.0 MB");

    await press("Clean Now");
    expect(screen.getByText("Cleaning junk files...")).toBeInTheDocument();
    expect(host.request("clean_junk_files").args).toEqual({ exclusions: [] });
    await reply(host, "clean_junk_files", "Successfully freed 2.5 MB of space.");

    expect(screen.getByText("Clean Complete")).toBeInTheDocument();
    expect(screen.getByText("Successfully freed 2.5 MB of space.")).toBeInTheDocument();
    await press("Done");
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("a report of 0 bytes is no warning and cannot be cleaned; Rescan goes back to the intro without scanning", async () => {
    openDialog();
    await scanTo(report(0, "0.0 KB"));
    const found = screen.getByText("0.0 KB of Junk Found").parentElement;
    expect(found).toHaveClass("text-gray-500");
    expect(found).not.toHaveClass("text-orange-500");
    expect(screen.getByRole("button", { name: "Clean Now" })).toBeDisabled();

    await press("Rescan");
    expect(onIntro()).toBe(true);
    expect(sentCount(host, "scan_junk")).toBe(1);
  });

  it("the exclusions are read again before each command", async () => {
    localStorage.setItem(exclusionsStorageKey, '["/tmp/keep"]');
    openDialog();
    await scanTo(report(10, "1.0 KB"));
    localStorage.setItem(exclusionsStorageKey, '["/tmp/keep","/tmp/also"]');
    await press("Clean Now");
    expect(host.request("scan_junk").args).toEqual({ exclusions: ["/tmp/keep"] });
    expect(host.request("clean_junk_files").args).toEqual({ exclusions: ["/tmp/keep", "/tmp/also"] });
  });
});

describe("failures", () => {
  it("a failed scan returns to the intro and logs", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    openDialog();
    await press("Scan for Junk");
    await refuse(host, "scan_junk", "boom");
    expect(onIntro()).toBe(true);
    expect(error).toHaveBeenCalledWith("Scan failed:", "boom");
  });

  it("unreadable stored exclusions fail the scan before any command", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    localStorage.setItem(exclusionsStorageKey, "not json");
    openDialog();
    await press("Scan for Junk");
    await vi.waitFor(() => expect(onIntro()).toBe(true));
    expect(sentCount(host, "scan_junk")).toBe(0);
    expect(error).toHaveBeenCalledWith("Scan failed:", expect.anything());
  });

  it.each([
    ["the command fails", "command"],
    ["the stored exclusions became unreadable", "storage"],
  ])("a clean ends on the done screen with the failure text when %s", async (_case, cause) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    openDialog();
    await scanTo(report(10, "1.0 KB"));
    if (cause === "storage") localStorage.setItem(exclusionsStorageKey, "not json");
    await press("Clean Now");
    if (cause === "command") await refuse(host, "clean_junk_files", "boom");

    await screen.findByText("Failed to clean junk files.");
    expect(screen.getByText("Clean Complete")).toBeInTheDocument();
    expect(error).toHaveBeenCalledWith("Failed to clean junk:", cause === "command" ? "boom" : expect.anything());
    expect(sentCount(host, "clean_junk_files")).toBe(cause === "command" ? 1 : 0);
  });
});

describe("openings", () => {
  it("every opening starts on the intro, and a reply begun in an earlier opening changes nothing", async () => {
    const dialog = openDialog();
    await press("Scan for Junk");
    dialog.close();
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();

    dialog.reopen();
    expect(onIntro()).toBe(true);
    await reply(host, "scan_junk", report(10, "1.0 KB"));
    expect(onIntro()).toBe(true);
  });

  it("a clean that answers after a reopening does not show its message", async () => {
    const dialog = openDialog();
    await scanTo(report(10, "1.0 KB"));
    await press("Clean Now");
    dialog.close();
    dialog.reopen();
    await press("Scan for Junk");
    await reply(host, "clean_junk_files", "Successfully freed 1.0 KB of space.");
    expect(screen.getByText("Scanning for junk files...")).toBeInTheDocument();
    expect(screen.queryByText("Clean Complete")).not.toBeInTheDocument();
  });

  it("the close glyph closes at any time", async () => {
    const { onClose } = openDialog();
    await press("Scan for Junk");
    await press("Close");
    expect(onClose).toHaveBeenCalledOnce();
  });
});

describe("keyboard", () => {
  it("each screen hands the focus to its first control; while busy the dialog itself keeps it", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const user = userEvent.setup();
    openDialog();
    const dialog = screen.getByRole("dialog", { name: "Junk Cleaner" });
    const button = (name: string) => screen.getByRole("button", { name });
    expect(button("Scan for Junk")).toHaveFocus();

    await user.keyboard("{Enter}");
    expect(dialog).toHaveFocus();
    await reply(host, "scan_junk", report(10, "1.0 KB"));
    expect(button("Rescan")).toHaveFocus();

    await user.keyboard("{Enter}");
    expect(button("Scan for Junk")).toHaveFocus();
    await user.keyboard("{Enter}");
    await refuse(host, "scan_junk", "boom");
    expect(button("Scan for Junk")).toHaveFocus();

    await user.keyboard("{Enter}");
    await reply(host, "scan_junk", report(10, "1.0 KB"));
    await user.tab();
    await user.keyboard("{Enter}");
    expect(dialog).toHaveFocus();
    await reply(host, "clean_junk_files", "Successfully freed 1.0 KB of space.");
    expect(button("Done")).toHaveFocus();
  });
});
