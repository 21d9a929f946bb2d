import { Check } from "lucide-react";
import { ScanSpinner } from "./ScanSpinner";
import { ScanViewBackdrop } from "./ScanViewBackdrop";
import type { ActionProgressState } from "./useScanSession";

interface ActionProgressOverlayProps {
  progress: ActionProgressState;
  onDone(): void;
}

export function ActionProgressOverlay({ progress, onDone }: ActionProgressOverlayProps) {
  return (
    <ScanViewBackdrop layer="z-70">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="action-progress-title"
        className="flex w-[350px] flex-col items-center rounded-xl bg-white p-8 text-center shadow-2xl"
      >
        {progress.status === "success" ? (
          <>
            <div className="flex h-14 w-14 items-center justify-center rounded-full bg-green-100">
              <Check size={28} className="text-green-500" aria-hidden="true" />
            </div>
            <h2 id="action-progress-title" className="mt-4 text-lg font-bold text-gray-800">
              Hooray!
            </h2>
            <p className="mt-1 mb-6 text-center text-xs text-gray-500">{progress.message}</p>
            <button
              type="button"
              onClick={onDone}
              className="w-full rounded bg-mac-blue py-2 text-xs font-bold text-white shadow-sm transition-colors hover:bg-blue-600"
            >
              Done
            </button>
          </>
        ) : (
          <>
            <ScanSpinner className="h-12 w-12 border-4 border-mac-blue" />
            <h2 id="action-progress-title" className="mt-4 text-sm font-bold text-gray-800">
              {progress.message}
            </h2>
            <p className="mt-1 text-xs text-gray-500">Please wait while files are being processed...</p>
          </>
        )}
      </div>
    </ScanViewBackdrop>
  );
}
