import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach, expect, vi } from "vitest";
import { takeUnknownCommands } from "./fakeHost";

afterEach(() => {
  cleanup();
  expect(takeUnknownCommands(), "commands the host does not have").toEqual([]);
});

// jsdom lays nothing out, so it has nothing to scroll into view either.
Element.prototype.scrollIntoView ??= function scrollIntoView() {};

// jsdom draws no frames: what the page waits to see drawn is there at once.
vi.mock("../scan/afterPaint", () => ({ afterNextPaint: () => Promise.resolve() }));
