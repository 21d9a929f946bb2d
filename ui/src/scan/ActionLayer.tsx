import { ActionProgressPanel } from "./ActionProgressPanel";
import { DeleteConfirmPanel } from "./DeleteConfirmPanel";
import { ScanViewBackdrop } from "./ScanViewBackdrop";
import type { ActionProgressState } from "./useScanDialogs";

interface ActionLayerProps {
  /** While a permanent delete waits for its confirmation: the number of files it removes. */
  confirming: number | null;
  progress: ActionProgressState;
  onCancel(): void;
  onConfirm(): void;
  onDone(): void;
}

/**
 * The confirmation of a permanent delete and the progress of an action, on one layer: "Yes,
 * Delete" swaps the panel and keeps the layer. Closing one dialog and opening another would
 * take the marks off everything behind and put them back, restyling the whole view twice
 * before the progress could show.
 */
export function ActionLayer({ confirming, progress, onCancel, onConfirm, onDone }: ActionLayerProps) {
  if (progress.isOpen) {
    return (
      // An action under way cannot be called back: Escape waits for its outcome, then is Done.
      <ScanViewBackdrop
        layer="z-70"
        labelledBy="action-progress-title"
        onEscape={progress.status === "processing" ? undefined : onDone}
      >
        <ActionProgressPanel progress={progress} onDone={onDone} />
      </ScanViewBackdrop>
    );
  }
  if (confirming === null) return null;
  return (
    <ScanViewBackdrop
      layer="z-60"
      role="alertdialog"
      labelledBy="delete-confirm-title"
      describedBy="delete-confirm-text"
      onEscape={onCancel}
    >
      <DeleteConfirmPanel selectedCount={confirming} onCancel={onCancel} onConfirm={onConfirm} />
    </ScanViewBackdrop>
  );
}
