import type { ReactNode } from "react";
import { X } from "lucide-react";
import { CloseButton } from "./CloseButton";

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
        <CloseButton onClose={onClose}>
          <X size={14} />
        </CloseButton>
      </div>
      {children}
    </div>
  );
}
