import type { ReactNode } from "react";

/** The small grey capitals above each block of the sidebar. */
export function Caption({ children, className = "mb-2" }: { children: ReactNode; className?: string }) {
  return (
    <h3 className={`flex items-center gap-1 text-[10px] font-bold tracking-wider text-gray-400 uppercase ${className}`}>
      {children}
    </h3>
  );
}
