// The view's menus and dialogs: the target and action menus, the file whose properties show,
// the scan mode dialog, the confirmation of a permanent delete and the overlay that follows an
// action to its outcome.
import { useState } from "react";
import type { ActionProgress, FileFailure } from "../ipc";

export interface ActionProgressState {
  isOpen: boolean;
  /** "partial": some files could not be handled; "failed": the command itself failed. */
  status: "idle" | "processing" | "success" | "partial" | "failed";
  message: string;
  /** After a partial action: every file left where it was, in the order of the request. */
  failures?: readonly FileFailure[];
  /** While it runs, once the host has told: how many of how many files are done. */
  counts?: ActionProgress;
}

export const closedProgress: ActionProgressState = { isOpen: false, status: "idle", message: "" };

export function useScanDialogs() {
  const [targetMenuOpen, setTargetMenuOpen] = useState(false);
  const [actionMenuOpen, setActionMenuOpen] = useState(false);
  const [modeDialogOpen, setModeDialogOpen] = useState(false);
  const [deleteConfirmOpen, setDeleteConfirmOpen] = useState(false);
  const [propertiesPath, setPropertiesPath] = useState<string | null>(null);
  const [actionProgress, setActionProgress] = useState(closedProgress);

  return {
    targetMenuOpen,
    setTargetMenuOpen,
    actionMenuOpen,
    setActionMenuOpen,
    modeDialogOpen,
    setModeDialogOpen,
    deleteConfirmOpen,
    setDeleteConfirmOpen,
    propertiesPath,
    setPropertiesPath,
    actionProgress,
    setActionProgress,
    isProcessing: actionProgress.status === "processing",
  };
}

export type ScanDialogs = ReturnType<typeof useScanDialogs>;
