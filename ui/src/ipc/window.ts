// Controls of the page's own window. The window has no system frame, so the
// page draws its title bar and marks the parts that move the window.
import { invoke } from "./channel";

/** Elements carrying this attribute move the window when pressed directly. */
export const DRAG_REGION_ATTRIBUTE = "data-drag-region";

export function minimizeWindow(): Promise<void> {
  return invoke<void>("window.minimize");
}

export function toggleMaximizeWindow(): Promise<void> {
  return invoke<void>("window.toggleMaximize");
}

export function closeWindow(): Promise<void> {
  return invoke<void>("window.close");
}

export function startDragging(): Promise<void> {
  return invoke<void>("window.startDragging");
}

/** The maximise toggle of a double press on a drag region. */
export function internalToggleMaximize(): Promise<void> {
  return invoke<void>("window.internalToggleMaximize");
}

function onPress(event: MouseEvent): void {
  if (event.button !== 0) return;
  // Only the marked element itself: a button inside a marked bar must stay a button.
  const target = event.target;
  if (!(target instanceof Element) || !target.hasAttribute(DRAG_REGION_ATTRIBUTE)) return;
  event.preventDefault(); // no text cursor, no focus change
  const move = event.detail === 2 ? internalToggleMaximize() : startDragging();
  move.catch((error: unknown) => console.error("Window move failed:", error));
}

let installed = false;

/** Makes drag-region presses move the window. Safe to call more than once. */
export function installDragRegions(): void {
  if (installed) return;
  installed = true;
  document.addEventListener("mousedown", onPress);
}
