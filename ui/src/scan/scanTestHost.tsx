// Test helpers for the scan view: a fake host that answers requests in the
// order a test chooses, and shortcuts to reach the states the tests start from.
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { DiskInfo, DuplicateGroup, ScanSummary } from "../ipc";
import { installFakeHost, type SentRequest } from "../test/fakeHost";
import { headOf, rowsOf } from "../test/foldedPages";
import { DuplicateScanView, type DuplicateScanViewProps } from "./DuplicateScanView";

export function disk(id: string, name = id): DiskInfo {
  return { id, name, type: "SSD", totalSpace: 100, freeSpace: 50, duplicateSpace: 0, isRemovable: false };
}

/** A group of `count` files named after `key`, wasting one kilobyte per extra copy. */
export function group(key: string, count = 2): DuplicateGroup {
  const files = Array.from({ length: count }, (_, i) => `/data/${key}/copy${i + 1}.jpg`);
  return {
    hash_or_name: key,
    file_size: 1024,
    total_wasted_size: 1024 * (count - 1),
    sizeStr: `${count - 1}.0 KB`,
    files,
  };
}

export function summaryOf(totalGroups: number, totalWastedStr = `${totalGroups}.0 KB`): ScanSummary {
  return { totalWastedBytes: totalGroups * 1024, totalWastedStr, totalGroups };
}

/** Every path but the first of each group, as the host's select-all expands it. */
export function duplicatesOf(groups: readonly DuplicateGroup[]): string[] {
  return groups.flatMap((g) => g.files.slice(1));
}

export type ScanHost = ReturnType<typeof installScanHost>;

// The host sends the heads of pages, and further rows, folder by folder; tests answer them with
// whole groups and with paths.
function replyAs(cmd: string, value: unknown, args: Record<string, unknown>): unknown {
  if (cmd === "get_scan_page_head") return headOf(value as DuplicateGroup[], args.rows as number);
  if (cmd === "get_group_rows") return rowsOf(value as string[] | null);
  return value;
}

export function installScanHost() {
  const host = installFakeHost();
  const answered = new Set<number>();
  const open = (cmd: string) => host.sent.filter((r) => r.cmd === cmd && !answered.has(r.id));
  const oldest = (cmd: string): SentRequest => {
    const request = open(cmd)[0];
    if (!request) throw new Error(`no unanswered ${cmd} request`);
    answered.add(request.id);
    return request;
  };
  return {
    host,
    /** Program commands sent so far, in order (listen requests left out). */
    commands: () => host.sent.filter((r) => !r.cmd.startsWith("event.")).map((r) => r.cmd),
    /** Arguments of the oldest unanswered request for `cmd`, without answering it. */
    argsOf(cmd: string) {
      const request = open(cmd)[0];
      if (!request) throw new Error(`no unanswered ${cmd} request`);
      return request.args;
    },
    waiting: (cmd: string) => open(cmd).length,
    async reply(cmd: string, value: unknown) {
      const request = oldest(cmd);
      await act(async () => host.answer(request.id, replyAs(cmd, value, request.args)));
      return request.args;
    },
    async fail(cmd: string, error: string) {
      const request = oldest(cmd);
      await act(async () => host.fail(request.id, error));
      return request.args;
    },
    async emit(event: "scan_progress" | "scan_complete" | "action_progress", payload: unknown = null) {
      await act(async () => host.emit(event, payload));
    },
  };
}

export function renderScanView(props: Partial<DuplicateScanViewProps> = {}) {
  const all: DuplicateScanViewProps = {
    isOpen: true,
    onClose: () => undefined,
    disks: [disk("/"), disk("/media/usb", "USB Stick")],
    initialPath: "/data",
    ...props,
  };
  const view = render(<DuplicateScanView {...all} />);
  const rerenderWith = (next: Partial<DuplicateScanViewProps>) => view.rerender(<DuplicateScanView {...all} {...next} />);
  return { ...view, rerenderWith };
}

/** The header's line that counts the groups, as it reads. */
export const groupCountLine = () => screen.getByText(/duplicate groups identified/).parentElement!.textContent;

export const checkbox = (path: string) => screen.getByRole("checkbox", { name: path });

/** The labels of the ticked file rows, top to bottom. */
export const checkedPaths = () =>
  screen
    .queryAllByRole("checkbox")
    .filter((box) => (box as HTMLInputElement).checked)
    .map((box) => box.closest("label")!.textContent);

/** Opens the mode dialog and starts a scan; the host has answered advanced_scan. */
export async function startScan(scan: ScanHost, mode: "Fast Scan" | "Deep Scan" = "Fast Scan") {
  const user = userEvent.setup();
  await user.click(screen.getByRole("button", { name: "Start Scan" }));
  await user.click(screen.getByRole("button", { name: new RegExp(`^${mode}`) }));
  await user.click(screen.getByRole("button", { name: "Start Scanning" }));
  await scan.reply("advanced_scan", null);
}

/**
 * Runs a whole scan to its end with `groups` as the first page of `totalGroups`, of which
 * `copies` are copies (every path but the first of each group).
 */
export async function finishScan(
  scan: ScanHost,
  groups: DuplicateGroup[],
  totalGroups = groups.length,
  copies = duplicatesOf(groups).length,
) {
  await startScan(scan);
  await scan.emit("scan_complete");
  await answerResults(scan, summaryOf(totalGroups), groups, copies);
}

/** Answers the summary, the page and the count of copies that the view asks for together. */
export async function answerResults(scan: ScanHost, summary: ScanSummary, groups: DuplicateGroup[], copies: number) {
  await scan.reply("get_scan_summary", summary);
  await scan.reply("get_scan_page_head", groups);
  await scan.reply("count_duplicates", copies);
}

export function groupsNamed(prefix: string, count: number, files = 2): DuplicateGroup[] {
  return Array.from({ length: count }, (_, i) => group(`${prefix}${i + 1}`, files));
}
