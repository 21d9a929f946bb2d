import { Trash2 } from "lucide-react";

interface DeleteConfirmPanelProps {
  selectedCount: number;
  onCancel(): void;
  onConfirm(): void;
}

/** The confirmation of a permanent delete; its layer (ActionLayer) names it by its title and text. */
export function DeleteConfirmPanel({ selectedCount, onCancel, onConfirm }: DeleteConfirmPanelProps) {
  return (
    <div className="w-[400px] overflow-hidden rounded-xl bg-white shadow-2xl">
      <div className="p-6 text-center">
        <div className="mx-auto mb-4 flex h-12 w-12 items-center justify-center rounded-full bg-red-100">
          <Trash2 size={24} className="text-red-500" aria-hidden="true" />
        </div>
        <h2 id="delete-confirm-title" className="text-lg font-bold text-gray-800">
          Permanently Delete Files?
        </h2>
        <p id="delete-confirm-text" className="mt-2 text-xs leading-relaxed text-gray-500">
          {`You are about to permanently delete ${selectedCount} files. This action cannot be undone and files will not be sent to the Bin.`}
        </p>
      </div>
      <footer className="flex justify-end gap-3 border-t border-gray-100 bg-gray-50 px-6 py-3">
        <button type="button" onClick={onCancel} className="px-2 text-xs text-gray-600">
          Cancel
        </button>
        <button
          type="button"
          onClick={onConfirm}
          className="rounded bg-red-500 px-4 py-1.5 text-xs font-bold text-white shadow-sm transition-colors hover:bg-red-600"
        >
          Yes, Delete
        </button>
      </footer>
    </div>
  );
}
