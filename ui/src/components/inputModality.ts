// Whether the user is working the page with the keyboard or the pointer, kept on the
// root element for the style sheet's focus ring. Engines decide by themselves when a
// focused control "matches :focus-visible", and WebKitGTK does not count the focus that
// a dialog's script moves (on opening, or on Tab inside its focus trap) even when a key
// caused it: the page decides instead, the way browsers do for their own focus moves.

export const modalityAttribute = "data-input";

/** Marks the root element "keyboard" after a key press and "pointer" after a press of the pointer. */
export function trackInputModality(target: Document = document): () => void {
  const root = target.documentElement;
  const onKey = (event: KeyboardEvent) => {
    // Shortcuts with a modifier do not move focus from the keyboard.
    if (event.metaKey || event.ctrlKey || event.altKey) return;
    root.setAttribute(modalityAttribute, "keyboard");
  };
  const onPointer = () => root.setAttribute(modalityAttribute, "pointer");
  // Capturing on the window runs before any handler of the page can stop the event.
  const view = target.defaultView ?? window;
  view.addEventListener("keydown", onKey, true);
  view.addEventListener("pointerdown", onPointer, true);
  return () => {
    view.removeEventListener("keydown", onKey, true);
    view.removeEventListener("pointerdown", onPointer, true);
  };
}
