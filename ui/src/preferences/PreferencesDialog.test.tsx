import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { expect, it, vi } from "vitest";
import { fakeHostPerTest } from "../test/fakeHostPerTest";
import { refuse, reply } from "../test/hostReplies";
import { defaultExclusions, exclusionsStorageKey } from "../settings/exclusions";
import { PreferencesDialog } from "./PreferencesDialog";

const host = fakeHostPerTest();

const shownFolders = () =>
  within(screen.getByRole("list", { name: "Excluded folders" }))
    .queryAllByRole("listitem")
    .map((row) => row.textContent);
const storedFolders = () => JSON.parse(localStorage.getItem(exclusionsStorageKey) ?? "null");

function openWith(folders: string[]) {
  localStorage.setItem(exclusionsStorageKey, JSON.stringify(folders));
  const view = render(<PreferencesDialog isOpen onClose={() => undefined} />);
  return view;
}

async function pick(folder: string | null) {
  await userEvent.click(screen.getByRole("button", { name: "Add Folder" }));
  expect(host.request("dialog.open").args).toEqual({
    directory: true,
    multiple: false,
    title: "Select Folder to Exclude",
  });
  await reply(host, "dialog.open", folder);
}

it("first opening shows and stores the defaults, in order", () => {
  render(<PreferencesDialog isOpen onClose={() => undefined} />);

  // Which folders they are is the exclusion module's to test.
  const expected = [...defaultExclusions];
  expect(screen.getByRole("dialog", { name: "Preferences" })).toBeInTheDocument();
  expect(shownFolders()).toEqual(expected);
  expect(localStorage.getItem(exclusionsStorageKey)).toBe(JSON.stringify(expected));
  // Beside the defaults, the one rule no list changes.
  expect(screen.getByText("Trash folders are never searched for duplicates.")).toBeVisible();
});

it("adds a picked folder at the end and stores the list", async () => {
  openWith(["/home/ann/cache"]);
  await pick("/srv/media");
  expect(shownFolders()).toEqual(["/home/ann/cache", "/srv/media"]);
  expect(storedFolders()).toEqual(["/home/ann/cache", "/srv/media"]);
});

it.each([
  ["a folder already in the list", "/srv/media"],
  ["a cancelled picker", null],
  ["an empty answer", ""],
])("changes nothing for %s", async (_case, answer) => {
  openWith(["/srv/media"]);
  await pick(answer);
  expect(shownFolders()).toEqual(["/srv/media"]);
  expect(storedFolders()).toEqual(["/srv/media"]);
});

it("brings a folder just added into view, however long the list", async () => {
  const scrolled: string[] = [];
  const scrollIntoView = vi
    .spyOn(Element.prototype, "scrollIntoView")
    .mockImplementation(function (this: Element) {
      scrolled.push(this.textContent ?? "");
    });
  openWith(defaultExclusions.slice());
  expect(scrollIntoView).not.toHaveBeenCalled();
  await pick("/srv/media");
  expect(scrolled).toEqual(["/srv/media"]);
  await pick("/srv/media");
  expect(scrolled).toEqual(["/srv/media"]); // nothing added, nothing moves
});

it("takes the same folder in another letter case as a new entry", async () => {
  openWith(["C:\\Games"]);
  await pick("c:\\games");
  expect(storedFolders()).toEqual(["C:\\Games", "c:\\games"]);
});

it("logs a picker that fails and keeps the list", async () => {
  const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
  openWith(["/srv/media"]);
  await userEvent.click(screen.getByRole("button", { name: "Add Folder" }));
  await refuse(host, "dialog.open", "dialog.open not allowed");
  expect(error).toHaveBeenCalledWith("Failed to open dialog", "dialog.open not allowed");
  expect(shownFolders()).toEqual(["/srv/media"]);
});

it("removing the last folder stores an empty list; the next opening brings the defaults back", async () => {
  const view = openWith(["/srv/media", "/home/ann/cache"]);
  await userEvent.click(screen.getByRole("button", { name: "Remove /srv/media" }));
  expect(storedFolders()).toEqual(["/home/ann/cache"]);
  await userEvent.click(screen.getByRole("button", { name: "Remove /home/ann/cache" }));

  expect(screen.getByText("No folders excluded.")).toBeInTheDocument();
  expect(storedFolders()).toEqual([]);

  view.rerender(<PreferencesDialog isOpen={false} onClose={() => undefined} />);
  expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  view.rerender(<PreferencesDialog isOpen onClose={() => undefined} />);
  expect(shownFolders()).toEqual(defaultExclusions);
  expect(storedFolders()).toEqual(defaultExclusions);
});

it("reads the store again on each opening and closes through its close button, or Escape", async () => {
  const onClose = vi.fn();
  const view = render(<PreferencesDialog isOpen={false} onClose={onClose} />);
  localStorage.setItem(exclusionsStorageKey, JSON.stringify(["/a"]));
  view.rerender(<PreferencesDialog isOpen onClose={onClose} />);
  expect(shownFolders()).toEqual(["/a"]);

  await userEvent.click(screen.getByRole("dialog"));
  expect(onClose).not.toHaveBeenCalled();
  await userEvent.click(screen.getByRole("button", { name: "Close" }));
  expect(onClose).toHaveBeenCalledOnce();
  await userEvent.keyboard("{Escape}");
  expect(onClose).toHaveBeenCalledTimes(2);
});
