import type { ReactNode } from "react";
import { ModalOverlay } from "./ModalOverlay";
import { SheetHeader } from "./SheetHeader";

interface SheetFrameProps {
  title: string;
  /** Width class of the panel, e.g. "w-125". */
  widthClass: string;
  onClose: () => void;
  children: ReactNode;
}

/** A modal sheet: grey panel, gradient header with a centred title and a close glyph, white body. */
export function SheetFrame({ title, widthClass, onClose, children }: SheetFrameProps) {
  return (
    <ModalOverlay label={title} onEscape={onClose}>
      <div
        className={`${widthClass} overflow-hidden rounded-lg border border-mac-gray-border bg-[#ececec] shadow-xl`}
      >
        <SheetHeader title={title} onClose={onClose} />
        <div className="bg-white">{children}</div>
      </div>
    </ModalOverlay>
  );
}
