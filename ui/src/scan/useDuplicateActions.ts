// The action the Remove button carries out, and carrying it out on the selected files: the
// folder picker for a move, the confirmation for a permanent delete, the command with its
// progress overlay, and handing the outcome back to the session.
import { useState } from "react";
import { handleDuplicates, onActionProgress, pickFolder, type DuplicateAction, type SelectedFiles } from "../ipc";
import { actionChoice, unhandledFiles, unhandledText } from "./actions";
import { afterNextPaint } from "./afterPaint";
import { errorText } from "./errorText";
import type { ScanSession } from "./useScanSession";

export const successMessage = "Hooray! Action completed successfully.";

export function useDuplicateActions({ selection, scan, filter, dialogs, applyOutcome }: ScanSession) {
  const [chosenAction, setChosenAction] = useState<DuplicateAction>("trash");
  const { setActionProgress, setDeleteConfirmOpen } = dialogs;

  const performAction = async (action: DuplicateAction, files: SelectedFiles) => {
    let destination: string | null = null;
    if (action === "move") {
      try {
        destination = await pickFolder("Select Destination Folder", scan.targetPath);
      } catch (error) {
        console.error("Failed to open dialog", error);
        return;
      }
      // An empty answer names no folder; moving "into" it would scatter the files.
      if (!destination) return;
    }

    setActionProgress({ isOpen: true, status: "processing", message: actionChoice(action).progressText });
    // Heard from as soon as it is asked for, before the command goes: the host's reports
    // of this action follow its request on the channel.
    const listening = onActionProgress((counts) =>
      setActionProgress((shown) => (shown.status === "processing" ? { ...shown, counts } : shown)),
    ).catch((error: unknown) => {
      console.error("Failed to listen for action progress:", error);
      return null;
    });
    // The host sets every core to work on the files at once, which would hold back the
    // overlay's first frame: the overlay goes up first.
    await afterNextPaint();
    let summary;
    try {
      summary = await handleDuplicates(files, action, destination, filter.ref.current);
    } catch (error) {
      console.error("Action failed:", error);
      setActionProgress({ isOpen: true, status: "failed", message: errorText(error) });
      return;
    } finally {
      void listening.then((stop) => stop?.());
    }

    const failures = unhandledFiles(summary);
    await applyOutcome(summary, failures.map((failure) => failure.path));
    setActionProgress(
      failures.length === 0
        ? { isOpen: true, status: "success", message: successMessage }
        : { isOpen: true, status: "partial", message: unhandledText(action, failures.length), failures },
    );
  };

  const removeSelected = () => {
    if (selection.count === 0) return;
    if (chosenAction === "delete") {
      setDeleteConfirmOpen(true);
      return;
    }
    void performAction(chosenAction, selection.checked.files());
  };

  const confirmDelete = () => {
    setDeleteConfirmOpen(false);
    void performAction("delete", selection.checked.files());
  };

  return { chosenAction, setChosenAction, removeSelected, confirmDelete };
}

export type DuplicateActions = ReturnType<typeof useDuplicateActions>;
