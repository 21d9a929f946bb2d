import { SheetFrame } from "../components/SheetFrame";

interface AboutDialogProps {
  isOpen: boolean;
  onClose: () => void;
}

/** The application's icon, name, version and what it is for. */
export function AboutDialog({ isOpen, onClose }: AboutDialogProps) {
  if (!isOpen) return null;
  return (
    <SheetFrame title="About" widthClass="w-87.5" onClose={onClose}>
      <div className="flex flex-col items-center p-8 text-center">
        <img src="/icon.png" alt="" className="mb-2 h-16 w-16" draggable={false} />
        <h3 className="mb-1 text-xl font-bold text-mac-text">QV Loomscope</h3>
        <p className="mb-6 text-xs text-gray-500">Version 25.8.0</p>
        <p className="text-[11px] text-gray-600">
          A powerful, native-like disk management tool designed to clean up your drive and recover wasted
          space.
        </p>
      </div>
    </SheetFrame>
  );
}
