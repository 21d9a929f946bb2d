import type { ReactNode } from "react";
import { ModalOverlay } from "../components/ModalOverlay";

interface ScanViewBackdropProps {
  /** Stacking class: the progress cover sits above the dialogs. */
  layer: "z-60" | "z-70";
  role?: "dialog" | "alertdialog";
  labelledBy: string;
  describedBy?: string;
  onEscape?: () => void;
  children: ReactNode;
}

/** Dims the scan view, not the whole window, behind one centred panel. */
export function ScanViewBackdrop({ layer, ...dialog }: ScanViewBackdropProps) {
  return <ModalOverlay className={`${layer} bg-black/40`} scope="parent" {...dialog} />;
}
