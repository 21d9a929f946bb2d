import { afterEach, describe, expect, it } from "vitest";
import { modalityAttribute, trackInputModality } from "./inputModality";

describe("the input modality", () => {
  let stop = () => {};
  afterEach(() => {
    stop();
    document.documentElement.removeAttribute(modalityAttribute);
  });

  it("follows the last key or pointer press, ignoring shortcuts", () => {
    stop = trackInputModality();
    const modality = () => document.documentElement.getAttribute(modalityAttribute);
    const key = (init: KeyboardEventInit) =>
      document.body.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, ...init }));
    const pointer = () => document.body.dispatchEvent(new Event("pointerdown", { bubbles: true }));

    expect(modality()).toBeNull();
    key({ key: "Tab" });
    expect(modality()).toBe("keyboard");
    pointer();
    expect(modality()).toBe("pointer");
    key({ key: "c", ctrlKey: true });
    expect(modality()).toBe("pointer");
    key({ key: "Enter" });
    expect(modality()).toBe("keyboard");
    // A handler that stops the press on its way down still leaves the modality known.
    const stopper = (event: Event) => event.stopPropagation();
    document.addEventListener("pointerdown", stopper, true);
    pointer();
    document.removeEventListener("pointerdown", stopper, true);
    expect(modality()).toBe("pointer");
  });
});
