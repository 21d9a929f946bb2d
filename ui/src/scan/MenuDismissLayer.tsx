import { useEscapeToClose } from "../components/modalFocus";

/** Covers the window behind an open drop-down menu; a click on it, or Escape, closes the menu. */
export function MenuDismissLayer({ onDismiss }: { onDismiss: () => void }) {
  useEscapeToClose(onDismiss);
  return <div data-testid="menu-dismiss" aria-hidden="true" className="fixed inset-0 z-40" onClick={onDismiss} />;
}
