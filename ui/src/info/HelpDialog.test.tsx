import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { expect, it, vi } from "vitest";
import { HelpDialog } from "./HelpDialog";

const topicButtons = () => within(screen.getByRole("navigation", { name: "Help topics" })).getAllByRole("button");
const shownTopic = () => screen.getByRole("article");

it("lists the five topics and opens on the introduction", () => {
  render(<HelpDialog isOpen onClose={() => undefined} />);
  expect(screen.getByRole("dialog", { name: "Help & Documentation" })).toBeInTheDocument();
  expect(topicButtons().map((b) => b.textContent)).toEqual([
    "Introduction",
    "Remove Duplicates",
    "Clean Junk Files",
    "Preferences",
    "Disk Analysis",
  ]);
  expect(screen.getByRole("button", { name: "Introduction" })).toHaveAttribute("aria-current", "page");
  expect(shownTopic()).toHaveTextContent(
    "Welcome to QV LoomscopeHere is a step-by-step guide to all the features.Please select a topic",
  );
});

it("keeps the topic last shown across closing and reopening", async () => {
  const onClose = vi.fn();
  const view = render(<HelpDialog isOpen onClose={onClose} />);
  await userEvent.click(screen.getByRole("button", { name: "Clean Junk Files" }));
  expect(shownTopic()).toHaveTextContent(
    "System Caches: Scans the Caches folder for temporary application data that is safe to remove.",
  );

  await userEvent.click(screen.getByRole("button", { name: "Close" }));
  expect(onClose).toHaveBeenCalledOnce();
  view.rerender(<HelpDialog isOpen={false} onClose={onClose} />);
  expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  view.rerender(<HelpDialog isOpen onClose={onClose} />);

  expect(screen.getByRole("button", { name: "Clean Junk Files" })).toHaveAttribute("aria-current", "page");
  expect(shownTopic()).toHaveTextContent("Free up space by removing unnecessary system clutter.");
});

it("writes code runs in the code font inside the preferences topic", async () => {
  render(<HelpDialog isOpen onClose={() => undefined} />);
  await userEvent.click(screen.getByRole("button", { name: "Preferences" }));
  expect(shownTopic()).toHaveTextContent(
    "System directories (like /System or C:\\Windows) or large development folders (like node_modules) can slow down scanning and contain files that shouldn't be touched.",
  );
  expect([...shownTopic().querySelectorAll("code")].map((c) => c.textContent)).toEqual([
    "/System",
    "C:\\Windows",
    "node_modules",
  ]);
});
