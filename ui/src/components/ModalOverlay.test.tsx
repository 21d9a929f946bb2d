import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { ModalOverlay } from "./ModalOverlay";

// WebKitGTK gives Shift+Tab the key "Unidentified" and the code "Tab".
const webKitGtkKeys = [
  { code: "ShiftLeft", key: "Shift" },
  { code: "Tab", key: "Unidentified" },
];

function renderDialog() {
  render(
    <>
      <button type="button">Preferences</button>
      <ModalOverlay label="Dialog">
        <button type="button">Close</button>
        <button type="button">Cancel</button>
        <button type="button">Start</button>
      </ModalOverlay>
    </>,
  );
  return (name: string) => screen.getByRole("button", { name });
}

describe("the keyboard in a modal dialog", () => {
  it.each([
    ["as browsers report Shift+Tab", {}],
    ["as WebKitGTK reports Shift+Tab", { keyboardMap: webKitGtkKeys }],
  ])("Tab and Shift+Tab go round the dialog's controls both ways, %s", async (_case, options) => {
    const user = userEvent.setup(options);
    const button = renderDialog();
    expect(button("Close")).toHaveFocus();

    await user.keyboard("{Shift>}[Tab]{/Shift}");
    expect(button("Start")).toHaveFocus();
    await user.keyboard("{Shift>}[Tab]{/Shift}");
    expect(button("Cancel")).toHaveFocus();
    await user.keyboard("{Shift>}[Tab][Tab]{/Shift}");
    expect(button("Start")).toHaveFocus();
    await user.keyboard("{Tab}");
    expect(button("Close")).toHaveFocus();
  });
});
