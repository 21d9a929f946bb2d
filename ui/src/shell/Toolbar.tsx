import { CircleQuestionMark, Info } from "lucide-react";
import { ToolbarButton } from "./ToolbarButton";

interface ToolbarProps {
  onOpenSettings: () => void;
  onOpenJunkCleaner: () => void;
  onOpenHelp: () => void;
  onOpenAbout: () => void;
}

/** The bar of tools under the title bar; it opens the dialogs. */
export function Toolbar({ onOpenSettings, onOpenJunkCleaner, onOpenHelp, onOpenAbout }: ToolbarProps) {
  return (
    <nav className="flex h-14 shrink-0 items-center justify-between border-b border-mac-gray-border bg-mac-gray-bg px-4">
      <div className="flex items-center gap-1">
        <ToolbarButton
          icon={<img src="/junk.svg" alt="Zap" className="h-6 w-6" draggable={false} />}
          label="Clean Junk Files"
          onClick={onOpenJunkCleaner}
        />
      </div>
      <div className="flex items-center gap-1">
        <ToolbarButton icon={<CircleQuestionMark size={16} />} label="Help" onClick={onOpenHelp} />
        <ToolbarButton icon={<Info size={16} />} label="About" onClick={onOpenAbout} />
        <div className="mx-1 h-6 w-px bg-gray-300" />
        <ToolbarButton
          icon={<img src="/settings.svg" alt="Settings" className="h-6 w-6" draggable={false} />}
          label="Preferences"
          onClick={onOpenSettings}
        />
      </div>
    </nav>
  );
}
