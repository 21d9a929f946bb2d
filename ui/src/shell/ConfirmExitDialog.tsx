import { CardFrame } from "../components/CardFrame";
import { ModalOverlay } from "../components/ModalOverlay";

interface ConfirmExitDialogProps {
  isOpen: boolean;
  onClose: () => void;
  onConfirm: () => void;
}

/** Asks before the window closes; it covers everything else. */
export function ConfirmExitDialog({ isOpen, onClose, onConfirm }: ConfirmExitDialogProps) {
  if (!isOpen) return null;
  return (
    <ModalOverlay label="Confirm Exit" className="z-200 bg-black/40" onEscape={onClose}>
      <CardFrame title="Confirm Exit" widthClass="w-87.5" onClose={onClose}>
        <div className="p-5 text-center">
          <p className="mb-6 text-sm text-gray-600">
            Are you sure you want to exit the application? Any scan in progress will be stopped.
          </p>
          <div className="flex justify-center gap-3">
            <button
              type="button"
              onClick={onClose}
              className="rounded-md border border-gray-300 px-4 py-1.5 text-xs font-medium text-gray-600 transition-colors hover:bg-gray-50"
            >
              Cancel
            </button>
            <button
              type="button"
              onClick={onConfirm}
              className="rounded-md bg-red-500 px-4 py-1.5 text-xs font-medium text-white transition-colors hover:bg-red-600 disabled:opacity-50"
            >
              Exit
            </button>
          </div>
        </div>
      </CardFrame>
    </ModalOverlay>
  );
}
