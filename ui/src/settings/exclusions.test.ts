import { afterEach, describe, expect, it, vi } from "vitest";
import {
  defaultExclusionsFor,
  exclusionsStorageKey,
  loadExclusionsForEditing,
  readRequestExclusions,
  readScanExclusions,
} from "./exclusions";

const windowsDefaults = [
  "C:\\Windows",
  "C:\\Program Files",
  "C:\\Program Files (x86)",
  "C:\\ProgramData",
  "C:\\$Recycle.Bin",
  "System Volume Information",
];
const linuxDefaults = [
  "/bin/",
  "/boot/",
  "/etc/",
  "/lib/",
  "/lib32/",
  "/lib64/",
  "/libx32/",
  "/opt/",
  "/sbin/",
  "/usr/",
  "/var/",
];
// The tests run in jsdom on Linux.
const defaults = linuxDefaults;
const list = ["D:\\Games", "/home/ann/cache"];

afterEach(() => localStorage.clear());

type Outcome = string[] | "fails";

interface Case {
  stored: string | null;
  /** What Preferences shows, and whether it logs "Failed to parse exclusions". */
  preferences: string[];
  logs: boolean;
  /** What the disk analysis and the junk commands send. */
  request: Outcome;
  /** What a duplicate scan sends. */
  scan: Outcome;
}

const cases: Record<string, Case> = {
  "nothing stored": { stored: null, preferences: defaults, logs: false, request: [], scan: defaults },
  "text that is not JSON": { stored: "[C:\\Users", preferences: defaults, logs: true, request: "fails", scan: defaults },
  "an empty text": { stored: "", preferences: defaults, logs: true, request: "fails", scan: defaults },
  "an empty array": { stored: "[]", preferences: defaults, logs: false, request: [], scan: defaults },
  "a list": { stored: JSON.stringify(list), preferences: list, logs: false, request: list, scan: list },
  "JSON that is not a list of paths": {
    stored: '{"a":1}',
    preferences: defaults,
    logs: false,
    request: "fails",
    scan: "fails",
  },
};

function expectOutcome(read: () => string[], outcome: Outcome) {
  if (outcome === "fails") expect(read).toThrow();
  else expect(read()).toEqual(outcome);
}

describe("the stored exclusion list, as each reader takes it", () => {
  it.each(Object.entries(cases))("%s", (_name, { stored, preferences, logs, request, scan }) => {
    if (stored !== null) localStorage.setItem(exclusionsStorageKey, stored);
    expectOutcome(readRequestExclusions, request);
    expectOutcome(readScanExclusions, scan);

    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(loadExclusionsForEditing()).toEqual(preferences);
    expect(error.mock.calls).toEqual(logs ? [["Failed to parse exclusions"]] : []);
    // Preferences seeds the store whenever it shows the defaults, and leaves a real list alone.
    expect(localStorage.getItem(exclusionsStorageKey)).toBe(
      preferences === defaults ? JSON.stringify(defaults) : stored,
    );
  });
});

describe("the default exclusions", () => {
  const webView2 = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120.0";
  const webKitGtk = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)";
  it.each([
    ["WebView2 on Windows", "Win32", webView2, windowsDefaults],
    ["a Windows user agent alone", "", webView2, windowsDefaults],
    ["WebKitGTK on Linux", "Linux x86_64", webKitGtk, linuxDefaults],
    ["jsdom", "", navigator.userAgent, linuxDefaults],
  ])("are the system folders of the host: %s", (_host, platform, userAgent, expected) => {
    expect(defaultExclusionsFor({ platform, userAgent })).toEqual(expected);
  });

  it("never replace a list the user stored, not even the other platform's defaults", () => {
    localStorage.setItem(exclusionsStorageKey, JSON.stringify(windowsDefaults));
    expect(loadExclusionsForEditing()).toEqual(windowsDefaults);
    expect(readScanExclusions()).toEqual(windowsDefaults);
    expect(localStorage.getItem(exclusionsStorageKey)).toBe(JSON.stringify(windowsDefaults));
  });
});
