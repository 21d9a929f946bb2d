import type { ReactNode } from "react";

interface ToolbarButtonProps {
  icon: ReactNode;
  label: string;
  onClick: () => void;
}

/** One tool: an icon over a small label. */
export function ToolbarButton({ icon, label, onClick }: ToolbarButtonProps) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="flex flex-col items-center justify-center rounded px-3 py-1 transition-colors hover:bg-black/5 active:bg-black/10"
    >
      <span className="mb-1 text-mac-text">{icon}</span>
      <span className="text-[10px] font-medium text-mac-text">{label}</span>
    </button>
  );
}
