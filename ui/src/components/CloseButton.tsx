import type { ReactNode } from "react";
import { CloseGlyph } from "./CloseGlyph";

interface CloseButtonProps {
  onClose: () => void;
  /** Colour and placement classes; each dialog header keeps its own. */
  className?: string;
  /** The cross to draw; the headers' own glyph unless a frame draws another. */
  children?: ReactNode;
}

/** The cross button at the end of a dialog header. */
export function CloseButton({
  onClose,
  className = "text-gray-400 transition-colors hover:text-gray-600",
  children = <CloseGlyph />,
}: CloseButtonProps) {
  return (
    <button type="button" aria-label="Close" onClick={onClose} className={className}>
      {children}
    </button>
  );
}
