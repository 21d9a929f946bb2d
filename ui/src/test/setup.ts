import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach, vi } from "vitest";

afterEach(() => {
  cleanup();
});

// jsdom lays nothing out, so it has nothing to scroll into view either.
Element.prototype.scrollIntoView ??= function scrollIntoView() {};

// jsdom draws no frames: what the page waits to see drawn is there at once.
vi.mock("../scan/afterPaint", () => ({ afterNextPaint: () => Promise.resolve() }));
