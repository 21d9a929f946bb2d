import { useState, type ReactNode } from "react";
import { Minus, Plus, X } from "lucide-react";
import { DRAG_REGION_ATTRIBUTE, closeWindow, minimizeWindow, toggleMaximizeWindow } from "../ipc";
import { ConfirmExitDialog } from "./ConfirmExitDialog";

const dragRegion = { [DRAG_REGION_ATTRIBUTE]: "" };

function runWindowControl(control: () => Promise<void>) {
  control().catch((error: unknown) => console.error("Window control failed:", error));
}

/** The square of the Windows maximise button. */
function MaximizeGlyph() {
  return (
    <svg width="12" height="12" viewBox="0 0 12 12" fill="none" stroke="currentColor" strokeWidth="1.5" aria-hidden="true">
      <rect x="1.5" y="1.5" width="9" height="9" />
    </svg>
  );
}

interface RoundButtonProps {
  label: string;
  colors: string;
  glyphColor: string;
  Glyph: typeof X;
  onClick: () => void;
}

function RoundButton({ label, colors, glyphColor, Glyph, onClick }: RoundButtonProps) {
  return (
    <button
      type="button"
      aria-label={label}
      onClick={onClick}
      className={`flex h-3 w-3 items-center justify-center rounded-full border opacity-90 hover:opacity-100 ${colors}`}
    >
      <Glyph size={8} strokeWidth={3} color={glyphColor} className="opacity-0 transition-opacity group-hover:opacity-100" />
    </button>
  );
}

interface StripButtonProps {
  label: string;
  hover: string;
  onClick: () => void;
  children: ReactNode;
}

function StripButton({ label, hover, onClick, children }: StripButtonProps) {
  return (
    <button
      type="button"
      aria-label={label}
      onClick={onClick}
      className={`rounded p-1.5 text-gray-600 transition-colors ${hover}`}
    >
      {children}
    </button>
  );
}

/** The window's own title bar: window buttons where the platform puts them, and the product name. */
export function TitleBar() {
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [onWindows] = useState(() => navigator.userAgent.toLowerCase().includes("win"));

  const askToClose = () => setConfirmOpen(true);
  const minimize = () => runWindowControl(minimizeWindow);
  const toggleMaximize = () => runWindowControl(toggleMaximizeWindow);

  return (
    <header
      {...dragRegion}
      className="flex h-8 shrink-0 items-center justify-between border-b border-mac-gray-border bg-mac-gray-bg px-3 select-none"
    >
      <div hidden={onWindows} className="group z-10 flex w-1/3 items-center gap-2">
        <RoundButton
          label="Close"
          colors="border-[#e0443e] bg-[#ff5f56]"
          glyphColor="#990000"
          Glyph={X}
          onClick={askToClose}
        />
        <RoundButton
          label="Minimize"
          colors="border-[#dea123] bg-[#ffbd2e]"
          glyphColor="#995500"
          Glyph={Minus}
          onClick={minimize}
        />
        <RoundButton
          label="Maximize"
          colors="border-[#1aab29] bg-[#27c93f]"
          glyphColor="#006500"
          Glyph={Plus}
          onClick={toggleMaximize}
        />
      </div>

      <div
        {...dragRegion}
        className={`flex items-center ${onWindows ? "w-2/3 justify-start" : "w-1/3 justify-center"}`}
      >
        <img {...dragRegion} src="/icon.png" alt="" className="mr-2 h-5 w-5" draggable={false} />
        <span {...dragRegion} className="text-sm font-semibold whitespace-nowrap text-mac-text">
          Pairloom
        </span>
      </div>

      <div className="z-10 flex h-full w-1/3 items-center justify-end gap-3">
        {onWindows && (
          <div className="-mr-2 flex h-full items-center border-l border-mac-gray-border pl-2">
            <StripButton label="Minimize" hover="hover:bg-gray-200" onClick={minimize}>
              <Minus size={14} />
            </StripButton>
            <StripButton label="Maximize" hover="hover:bg-gray-200" onClick={toggleMaximize}>
              <MaximizeGlyph />
            </StripButton>
            <StripButton label="Close" hover="hover:bg-red-500 hover:text-white" onClick={askToClose}>
              <X size={14} />
            </StripButton>
          </div>
        )}
      </div>

      <ConfirmExitDialog
        isOpen={confirmOpen}
        onClose={() => setConfirmOpen(false)}
        onConfirm={() => runWindowControl(closeWindow)}
      />
    </header>
  );
}
