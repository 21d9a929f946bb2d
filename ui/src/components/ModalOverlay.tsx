import { useRef, type ReactNode } from "react";
import { useEscapeToClose, useModalFocus, type ModalScope } from "./modalFocus";

interface ModalOverlayProps {
  /** Stacking and tint classes, e.g. "z-50 bg-black/40". */
  className?: string;
  /** "window" covers the whole window; "parent" only the element the overlay is drawn in. */
  scope?: ModalScope;
  role?: "dialog" | "alertdialog";
  /** The accessible name of the dialog: its title, or the id of the element that holds it. */
  label?: string;
  labelledBy?: string;
  describedBy?: string;
  /** What Escape does: the dialog's close or Cancel button. None while nothing may close it. */
  onEscape?: () => void;
  children: ReactNode;
}

/**
 * A layer that centres one panel and holds the keyboard while it is open.
 * Presses on the layer itself do nothing; Escape does what the panel's close
 * or Cancel button does, when it is given one.
 */
export function ModalOverlay({
  className = "z-50 bg-black/40",
  scope = "window",
  role = "dialog",
  label,
  labelledBy,
  describedBy,
  onEscape,
  children,
}: ModalOverlayProps) {
  const overlay = useRef<HTMLDivElement>(null);
  useModalFocus(overlay, scope);
  useEscapeToClose(onEscape);
  return (
    <div
      ref={overlay}
      role={role}
      aria-modal="true"
      aria-label={label}
      aria-labelledby={labelledBy}
      aria-describedby={describedBy}
      // Focus rests on the layer when the panel has no control of its own.
      tabIndex={-1}
      className={`${scope === "window" ? "fixed" : "absolute"} inset-0 flex items-center justify-center outline-none ${className}`}
    >
      {children}
    </div>
  );
}
