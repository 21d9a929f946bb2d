import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, removeHost, type FakeHost } from "../test/fakeHost";
import { TitleBar } from "./TitleBar";

let host: FakeHost;
beforeEach(() => {
  host = installFakeHost();
});
afterEach(removeHost);

function withUserAgent(agent: string) {
  vi.spyOn(navigator, "userAgent", "get").mockReturnValue(agent);
}

const commands = () => host.sent.map((request) => request.cmd);
const windowButtons = () =>
  screen.getAllByRole("button").filter((button) => button.closest("[role=dialog]") === null);

describe("window buttons", () => {
  it.each([
    ["Windows", "Mozilla/5.0 (Windows NT 10.0; Win64; x64)"],
    ["any agent containing win", "SomeBrowser/1.0 (DarWIN)"],
  ])("%s gets the button strip on the right", (_case, agent) => {
    withUserAgent(agent);
    render(<TitleBar />);
    const buttons = windowButtons();
    expect(buttons.map((b) => b.getAttribute("aria-label"))).toEqual(["Minimize", "Maximize", "Close"]);
  });

  it("other platforms get three round buttons on the left", () => {
    withUserAgent("Mozilla/5.0 (X11; Linux x86_64)");
    render(<TitleBar />);
    expect(windowButtons().map((b) => b.getAttribute("aria-label"))).toEqual(["Close", "Minimize", "Maximize"]);
  });

  it("minimise and maximise go to the window; the name and the bar move it, the buttons do not", async () => {
    withUserAgent("Windows");
    render(<TitleBar />);
    await userEvent.click(screen.getByRole("button", { name: "Minimize" }));
    await userEvent.click(screen.getByRole("button", { name: "Maximize" }));
    expect(commands()).toEqual(["window.minimize", "window.toggleMaximize"]);
    const bar = screen.getByRole("banner");
    expect(bar).toHaveAttribute("data-drag-region");
    expect(screen.getByText("Pairloom")).toHaveAttribute("data-drag-region");
    // No marked element between a button and the bar: pressing a button never drags.
    for (const button of screen.getAllByRole("button")) expect(button.closest("[data-drag-region]")).toBe(bar);
  });
});

describe("exit confirmation", () => {
  async function askToExit() {
    withUserAgent("Linux");
    render(<TitleBar />);
    await userEvent.click(screen.getByRole("button", { name: "Close" }));
    return screen.getByRole("dialog", { name: "Confirm Exit" });
  }

  it("the close button asks first; Exit closes the window and sends nothing else", async () => {
    const dialog = await askToExit();
    expect(dialog).toHaveTextContent(
      "Are you sure you want to exit the application? Any scan in progress will be stopped.",
    );
    expect(commands()).toEqual([]);

    await userEvent.click(within(dialog).getByRole("button", { name: "Exit" }));
    expect(commands()).toEqual(["window.close"]);
  });

  it.each(["Cancel", "Close"])("%s leaves everything as it was", async (button) => {
    const dialog = await askToExit();
    await userEvent.click(within(dialog).getByRole("button", { name: button }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(commands()).toEqual([]);
  });
});
