import type { ReactNode } from "react";

interface ScanViewBackdropProps {
  /** Stacking class: the progress cover sits above the dialogs. */
  layer: "z-60" | "z-70";
  children: ReactNode;
}

/** Dims the scan view, not the whole window, behind one centred panel. */
export function ScanViewBackdrop({ layer, children }: ScanViewBackdropProps) {
  return <div className={`absolute inset-0 ${layer} flex items-center justify-center bg-black/40`}>{children}</div>;
}
