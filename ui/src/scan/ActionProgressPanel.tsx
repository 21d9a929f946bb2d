import { Check, TriangleAlert, X } from "lucide-react";
import type { ReactNode } from "react";
import { countText } from "./countText";
import { ScanSpinner } from "./ScanSpinner";
import { UnhandledFiles } from "./UnhandledFiles";
import type { ActionProgressState } from "./useScanDialogs";

interface ActionProgressPanelProps {
  progress: ActionProgressState;
  onDone(): void;
}

type Outcome = Exclude<ActionProgressState["status"], "idle" | "processing">;

const outcomes: Record<Outcome, { title: string; badge: string; icon: ReactNode }> = {
  success: { title: "Hooray!", badge: "bg-green-100", icon: <Check size={28} className="text-green-500" /> },
  partial: {
    title: "Not quite everything",
    badge: "bg-orange-100",
    icon: <TriangleAlert size={26} className="text-orange-500" />,
  },
  failed: { title: "Action failed", badge: "bg-red-100", icon: <X size={28} className="text-red-500" /> },
};

/** An action's progress, then its outcome; its layer (ActionLayer) names it by its title. */
export function ActionProgressPanel({ progress, onDone }: ActionProgressPanelProps) {
  const outcome = progress.status === "processing" || progress.status === "idle" ? null : outcomes[progress.status];
  return (
    <div className="flex w-[350px] flex-col items-center rounded-xl bg-white p-8 text-center shadow-2xl">
      {outcome ? (
        <>
          <div
            className={`flex h-14 w-14 items-center justify-center rounded-full ${outcome.badge}`}
            aria-hidden="true"
          >
            {outcome.icon}
          </div>
          <h2 id="action-progress-title" className="mt-4 text-lg font-bold text-gray-800">
            {outcome.title}
          </h2>
          <p className={`mt-1 text-center text-xs break-words text-gray-500 ${progress.failures ? "mb-3" : "mb-6"}`}>
            {progress.message}
          </p>
          {progress.failures && <UnhandledFiles failures={progress.failures} />}
          <button
            type="button"
            // The panel held focus while the action ran; the one button takes it now.
            autoFocus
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
          {progress.counts && (
            <p className="mt-2 text-xs font-medium text-gray-700 tabular-nums">
              {countText(progress.counts.done)} of {countText(progress.counts.total)} files
            </p>
          )}
        </>
      )}
    </div>
  );
}
