import { afterEach, describe, expect, it, vi } from "vitest";
import {
  EXCLUSIONS_KEY,
  loadExclusionsForEditing,
  readRequestExclusions,
  readScanExclusions,
} from "./exclusions";

const defaults = [
  "C:\\Windows",
  "C:\\Program Files",
  "C:\\Program Files (x86)",
  "C:\\ProgramData",
  "C:\\$Recycle.Bin",
  "System Volume Information",
];

afterEach(() => localStorage.clear());

function stored(text: string | null) {
  if (text === null) localStorage.removeItem(EXCLUSIONS_KEY);
  else localStorage.setItem(EXCLUSIONS_KEY, text);
}

describe("the stored exclusion list, as each reader takes it", () => {
  // [case, stored text, Preferences shows, analysis and junk send, a duplicate scan sends]
  const table: [string, string | null, string[], string[] | "fails", string[]][] = [
    ["nothing stored", null, defaults, [], defaults],
    ["text that is not JSON", "[C:\\Users", defaults, "fails", defaults],
    ["an empty array", "[]", defaults, [], defaults],
    ["a list", '["D:\\\\Games","/home/ann/cache"]', ["D:\\Games", "/home/ann/cache"], ["D:\\Games", "/home/ann/cache"], ["D:\\Games", "/home/ann/cache"]],
    ["JSON that is not a list", '{"a":1}', defaults, "fails", defaults],
  ];

  it.each(table)("%s", (_case, text, preferences, request, scan) => {
    stored(text);
    expect(readScanExclusions()).toEqual(scan);
    if (request === "fails") expect(() => readRequestExclusions()).toThrow();
    else expect(readRequestExclusions()).toEqual(request);

    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(loadExclusionsForEditing()).toEqual(preferences);
    expect(error.mock.calls).toEqual(text === "[C:\\Users" ? [["Failed to parse exclusions"]] : []);
    // Preferences seeds the store whenever it shows the defaults, and leaves a real list alone.
    expect(localStorage.getItem(EXCLUSIONS_KEY)).toBe(
      preferences === defaults ? JSON.stringify(defaults) : text,
    );
  });

});
