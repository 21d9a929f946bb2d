import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { expect, it, vi } from "vitest";
import { AboutDialog } from "./AboutDialog";

it("shows the name, the fixed version and the description, and closes through its glyph", async () => {
  const onClose = vi.fn();
  const view = render(<AboutDialog isOpen onClose={onClose} />);
  const dialog = screen.getByRole("dialog", { name: "About" });
  expect(dialog).toHaveTextContent("QV Loomscope");
  expect(dialog).toHaveTextContent("Version 25.8.0");
  expect(dialog).toHaveTextContent(
    "A powerful, native-like disk management tool designed to clean up your drive and recover wasted space.",
  );
  await userEvent.click(screen.getByRole("button", { name: "Close" }));
  expect(onClose).toHaveBeenCalledOnce();

  view.rerender(<AboutDialog isOpen={false} onClose={onClose} />);
  expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
});
