import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import type { DuplicateGroup } from "../ipc";
import { removeHost } from "../test/fakeHost";
import { freshPerTest } from "../test/freshPerTest";
import { checkedPaths, finishScan, installScanHost, renderScanView } from "./scanTestHost";

const scan = freshPerTest(installScanHost, removeHost);

const sameFile = /^Same file as the row above/;
const row = (path: string) => screen.getByTitle(path).closest("li")!;
// A further name's box is labelled with its mark before its path.
const checkbox = (path: string) => within(row(path)).getByRole("checkbox");

// One file under two names and a copy of it, the file with two names listed second
// ("h") and first ("k"). The page's head also counts the group's further names.
function linkedGroup(key: string, files: string[], sameFileAsAbove: number[]): DuplicateGroup {
  return { hash_or_name: key, file_size: 1024, total_wasted_size: 1024, sizeStr: "1.0 KB", files, sameFileAsAbove, furtherNames: 1 } as DuplicateGroup;
}
const copyLinked = linkedGroup("h", ["/data/h/F.txt", "/data/h/b/P2.txt", "/data/h/a/P.txt"], [2]);
const firstLinked = linkedGroup("k", ["/data/k/a/P.txt", "/data/k/b/P2.txt", "/data/k/F.txt"], [1]);

describe("a file with several names", () => {
  it("lists each name as a row, marks the further ones, and selects the names of a file together", async () => {
    const user = userEvent.setup();
    renderScanView();
    await finishScan(scan, [copyLinked, firstLinked], 2, 3);

    const marked = (path: string) => within(row(path)).queryByRole("img", { name: sameFile });
    expect(marked("/data/h/a/P.txt")).toHaveAttribute("title", expect.stringMatching(sameFile));
    expect(marked("/data/h/b/P2.txt")).toBeNull();
    expect(marked("/data/k/b/P2.txt")).not.toBeNull();
    expect(marked("/data/k/F.txt")).toBeNull();
    // The count stands in an element of its own, so that a narrow window cuts the words first.
    const counts = within(screen.getByRole("region", { name: "Group 1" })).getByText(/files, 3 names/).parentElement;
    expect(counts).toHaveTextContent(/^2 files, 3 names$/);
    // The copy is every name of the file that is not the first; the first file's names stay.
    expect(checkedPaths()).toEqual(["/data/h/b/P2.txt", "/data/h/a/P.txt", "/data/k/F.txt"]);

    await user.click(checkbox("/data/h/a/P.txt"));
    expect(checkedPaths()).toEqual(["/data/k/F.txt"]);
    await user.click(checkbox("/data/h/b/P2.txt"));
    expect(checkedPaths()).toEqual(["/data/h/b/P2.txt", "/data/h/a/P.txt", "/data/k/F.txt"]);
    await user.click(checkbox("/data/k/b/P2.txt"));
    expect(checkedPaths()).toEqual(["/data/h/b/P2.txt", "/data/h/a/P.txt", "/data/k/a/P.txt", "/data/k/b/P2.txt", "/data/k/F.txt"]);

    await user.click(within(screen.getByRole("region", { name: "Group 2" })).getByRole("button", { name: "Keep Only First" }));
    expect(checkedPaths()).toEqual(["/data/h/b/P2.txt", "/data/h/a/P.txt", "/data/k/F.txt"]);
    // Unchecked, both names leave the selection that the host expands.
    await user.click(checkbox("/data/h/a/P.txt"));
    await user.click(screen.getByRole("button", { name: "Remove" }));
    const { selection } = scan.argsOf("handle_duplicates") as { selection: { except: string[]; plus: string[] } };
    expect(selection.except.sort()).toEqual(["/data/h/a/P.txt", "/data/h/b/P2.txt"]);
    expect(selection.plus).toEqual([]);
  });
});
