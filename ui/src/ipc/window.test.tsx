import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installDragRegions } from "./window";
import { installFakeHost, removeHost } from "../test/fakeHost";

function TitleStrip() {
  return (
    <header data-drag-region="" aria-label="title bar">
      <span data-drag-region="">Pairloom</span>
      <button type="button">Minimise</button>
      <span>not marked</span>
    </header>
  );
}

describe("drag regions", () => {
  beforeEach(() => {
    // Installed twice on purpose: a second install must not double the requests.
    installDragRegions();
    installDragRegions();
  });
  afterEach(removeHost);

  const commands = (host: ReturnType<typeof installFakeHost>) => host.sent.map((r) => r.cmd);

  it("a primary press on a marked element starts dragging, once", async () => {
    const host = installFakeHost();
    render(<TitleStrip />);

    await userEvent.pointer({ keys: "[MouseLeft>]", target: screen.getByText("Pairloom") });
    await userEvent.pointer({ keys: "[/MouseLeft]" });
    await userEvent.pointer({ keys: "[MouseLeft]", target: screen.getByLabelText("title bar") });

    expect(commands(host)).toEqual(["window.startDragging", "window.startDragging"]);
  });

  it("a double press starts dragging and then toggles maximise", async () => {
    const host = installFakeHost();
    render(<TitleStrip />);

    await userEvent.dblClick(screen.getByText("Pairloom"));

    expect(commands(host)).toEqual(["window.startDragging", "window.internalToggleMaximize"]);
  });

  it.each([
    ["a secondary press on a marked element", "[MouseRight]", () => screen.getByText("Pairloom")],
    ["a button inside a marked bar", "[MouseLeft]", () => screen.getByRole("button", { name: "Minimise" })],
    ["an unmarked child of a marked bar", "[MouseLeft]", () => screen.getByText("not marked")],
  ])("%s does not move the window", async (_name, keys, target) => {
    const host = installFakeHost();
    render(<TitleStrip />);

    await userEvent.pointer({ keys, target: target() });

    expect(commands(host)).toEqual([]);
  });

  it("reports a failed move to the console without breaking the page", async () => {
    removeHost();
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    render(<TitleStrip />);

    await userEvent.pointer({ keys: "[MouseLeft]", target: screen.getByText("Pairloom") });

    await vi.waitFor(() =>
      expect(error).toHaveBeenCalledWith("Window move failed:", expect.stringMatching(/not available/)),
    );
  });
});
