import type { ReactNode } from "react";
import { X } from "lucide-react";

interface CardFrameProps {
  title: string;
  /** Width class of the card, e.g. "w-87.5". */
  widthClass: string;
  onClose: () => void;
  children: ReactNode;
}

/** A white card with a light header: title on the left, a close button on the right. */
export function CardFrame({ title, widthClass, onClose, children }: CardFrameProps) {
  return (
    <div className={`${widthClass} overflow-hidden rounded-xl bg-white shadow-2xl`}>
      <div className="flex items-center justify-between border-b border-gray-100 bg-gray-50/50 px-4 py-3">
        <h2 className="text-sm font-bold text-gray-800">{title}</h2>
        <button
          type="button"
          aria-label="Close"
          onClick={onClose}
          className="text-gray-400 transition-colors hover:text-gray-600"
        >
          <X size={14} />
        </button>
      </div>
      {children}
    </div>
  );
}
