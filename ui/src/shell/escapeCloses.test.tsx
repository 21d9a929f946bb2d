import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactElement } from "react";
import { describe, expect, it, vi } from "vitest";
import { AboutDialog } from "../info/AboutDialog";
import { FilePropertiesDialog } from "../scan/FilePropertiesDialog";
import { HelpDialog } from "../info/HelpDialog";
import { JunkCleanerDialog } from "../junk/JunkCleanerDialog";
import { PreferencesDialog } from "../preferences/PreferencesDialog";
import { ActionLayer } from "../scan/ActionLayer";
import { ActionPicker } from "../scan/ActionPicker";
import { ScanModeDialog } from "../scan/ScanModeDialog";
import { ConfirmExitDialog } from "../shell/ConfirmExitDialog";
import { fakeHostPerTest } from "../test/fakeHostPerTest";
import type { ActionProgressState } from "../scan/useScanDialogs";

fakeHostPerTest();

const progress = (status: ActionProgressState["status"]): ActionProgressState => ({
  isOpen: true,
  status,
  message: status === "processing" ? "Moving to Bin..." : "Done.",
});

/** Each layer, what Escape must call, and what it must never call. */
const layers: [string, (close: () => void, other: () => void) => ReactElement, "close" | "nothing"][] = [
  ["About", (close) => <AboutDialog isOpen onClose={close} />, "close"],
  ["Preferences", (close) => <PreferencesDialog isOpen onClose={close} />, "close"],
  ["Junk Cleaner", (close) => <JunkCleanerDialog isOpen onClose={close} />, "close"],
  ["Help", (close) => <HelpDialog isOpen onClose={close} />, "close"],
  ["File Properties", (close) => <FilePropertiesDialog isOpen filePath="/a" onClose={close} />, "close"],
  ["Confirm Exit, not Exit", (close, other) => <ConfirmExitDialog isOpen onClose={close} onConfirm={other} />, "close"],
  [
    "Select Scan Mode, not Start Scanning",
    (close, other) => <ScanModeDialog scanMode="fast" onModeChange={other} onClose={close} onStart={other} />,
    "close",
  ],
  [
    "the delete confirmation, as Cancel and never as Yes, Delete",
    (close, other) => (
      <ActionLayer
        confirming={3}
        progress={{ isOpen: false, status: "idle", message: "" }}
        onCancel={close}
        onConfirm={other}
        onDone={other}
      />
    ),
    "close",
  ],
  [
    "an action's outcome, as Done",
    (close, other) => (
      <ActionLayer confirming={null} progress={progress("success")} onCancel={other} onConfirm={other} onDone={close} />
    ),
    "close",
  ],
  [
    "an action under way: nothing",
    (close, other) => (
      <ActionLayer confirming={null} progress={progress("processing")} onCancel={close} onConfirm={other} onDone={close} />
    ),
    "nothing",
  ],
  [
    "the action menu",
    (close, other) => (
      <ActionPicker chosenAction="trash" menuOpen onMenuOpenChange={(open) => (open ? other() : close())} onChoose={other} />
    ),
    "close",
  ],
];

describe("Escape", () => {
  it.each(layers)("closes the top layer: %s", async (_name, draw, expected) => {
    const close = vi.fn();
    const other = vi.fn();
    render(draw(close, other));
    await userEvent.setup().keyboard("{Escape}");
    expect(close).toHaveBeenCalledTimes(expected === "close" ? 1 : 0);
    expect(other).not.toHaveBeenCalled();
  });

  it("closes only the top one of two stacked dialogs, then the one under it", async () => {
    const user = userEvent.setup();
    const closeHelp = vi.fn();
    const closeExit = vi.fn();
    const { rerender } = render(
      <>
        <HelpDialog isOpen onClose={closeHelp} />
        <ConfirmExitDialog isOpen onClose={closeExit} onConfirm={() => undefined} />
      </>,
    );
    await user.keyboard("{Escape}");
    expect(closeExit).toHaveBeenCalledOnce();
    expect(closeHelp).not.toHaveBeenCalled();

    rerender(<HelpDialog isOpen onClose={closeHelp} />);
    await user.keyboard("{Escape}");
    expect(closeHelp).toHaveBeenCalledOnce();
    expect(screen.getByRole("dialog", { name: "Help & Documentation" })).toBeInTheDocument();
  });
});
