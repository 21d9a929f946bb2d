import type { ReactNode } from "react";
import { CloseGlyph } from "./CloseGlyph";
import { ModalOverlay } from "./ModalOverlay";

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
    <ModalOverlay label={title}>
      <div
        className={`${widthClass} overflow-hidden rounded-lg border border-mac-gray-border bg-[#ececec] shadow-xl`}
      >
        <div className="relative flex h-10 items-center justify-center border-b border-mac-gray-border bg-linear-to-b from-[#f5f5f5] to-[#e8e8e8]">
          <h2 className="text-sm font-semibold text-mac-text">{title}</h2>
          <button
            type="button"
            aria-label="Close"
            onClick={onClose}
            className="absolute right-3 text-gray-400 transition-colors hover:text-gray-600"
          >
            <CloseGlyph />
          </button>
        </div>
        <div className="bg-white">{children}</div>
      </div>
    </ModalOverlay>
  );
}
