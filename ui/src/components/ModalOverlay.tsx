import type { ReactNode } from "react";

interface ModalOverlayProps {
  /** Stacking and tint classes, e.g. "z-50 bg-black/40". */
  className?: string;
  /** The accessible name of the dialog: its title. */
  label: string;
  children: ReactNode;
}

/**
 * A layer over the whole window that centres one panel. Presses on the layer
 * itself do nothing and no key closes it: only the panel's own buttons do.
 */
export function ModalOverlay({ className = "z-50 bg-black/40", label, children }: ModalOverlayProps) {
  return (
    <div
      role="dialog"
      aria-modal="true"
      aria-label={label}
      className={`fixed inset-0 flex items-center justify-center ${className}`}
    >
      {children}
    </div>
  );
}
