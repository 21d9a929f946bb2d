import { Check } from "lucide-react";
import { CloseButton } from "../components/CloseButton";
import type { ScanMode } from "../ipc";
import { ScanViewBackdrop } from "./ScanViewBackdrop";

interface ScanModeDialogProps {
  scanMode: ScanMode;
  onModeChange(mode: ScanMode): void;
  onClose(): void;
  onStart(mode: ScanMode): void;
}

const modes: readonly { mode: ScanMode; title: string; text: string }[] = [
  {
    mode: "fast",
    title: "Fast Scan",
    text: "Quickly compares file names and sizes. Best for everyday cleaning, but may miss renamed files.",
  },
  {
    mode: "deep",
    title: "Deep Scan",
    text: "Looks inside files to find exact content matches. 100% accurate even if file names differ, but takes more time.",
  },
];

export function ScanModeDialog({ scanMode, onModeChange, onClose, onStart }: ScanModeDialogProps) {
  return (
    <ScanViewBackdrop layer="z-60" labelledBy="scan-mode-title" onEscape={onClose}>
      <div className="w-[450px] overflow-hidden rounded-xl bg-white shadow-2xl">
        <header className="flex items-center justify-between border-b border-gray-100 bg-gray-50/50 px-4 py-2">
          <h2 id="scan-mode-title" className="text-sm font-bold text-gray-800">
            Select Scan Mode
          </h2>
          <CloseButton onClose={onClose} />
        </header>
        <div className="flex gap-4 p-6">
          {modes.map(({ mode, title, text }) => {
            const selected = mode === scanMode;
            return (
              <button
                key={mode}
                type="button"
                aria-pressed={selected}
                onClick={() => onModeChange(mode)}
                // A button centres its content vertically; a column keeps both titles at the top
                // when one card's text runs a line longer.
                className={`relative flex flex-1 flex-col justify-start rounded-xl border-2 p-4 text-left transition-colors ${
                  selected ? "border-mac-blue shadow-sm" : "border-gray-100 hover:border-gray-200 hover:bg-gray-50"
                }`}
              >
                {selected && (
                  <span className="absolute top-2 right-2 flex h-4 w-4 items-center justify-center rounded-full bg-mac-blue">
                    <Check size={10} className="text-white" aria-hidden="true" />
                  </span>
                )}
                <span className={`mb-1 block text-sm font-bold ${selected ? "text-mac-blue" : "text-gray-700"}`}>
                  {title}
                </span>
                <span className="block text-[10px] leading-relaxed text-gray-500">{text}</span>
              </button>
            );
          })}
        </div>
        <footer className="flex justify-end gap-3 border-t border-gray-100 bg-gray-50 px-4 py-3">
          <button type="button" onClick={onClose} className="px-2 text-xs text-gray-600">
            Cancel
          </button>
          <button
            type="button"
            onClick={() => onStart(scanMode)}
            className="rounded bg-mac-blue px-4 py-1.5 text-xs font-bold text-white transition-colors hover:bg-blue-600"
          >
            Start Scanning
          </button>
        </footer>
      </div>
    </ScanViewBackdrop>
  );
}
