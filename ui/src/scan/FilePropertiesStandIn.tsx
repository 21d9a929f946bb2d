// Stands in for the shared file properties dialog until it is available.
interface FilePropertiesStandInProps {
  isOpen: boolean;
  filePath: string;
  onClose(): void;
}

export function FilePropertiesDialog({ isOpen, filePath, onClose }: FilePropertiesStandInProps) {
  if (!isOpen) return null;
  return (
    <div className="fixed inset-0 z-60 flex items-center justify-center bg-black/30">
      <div role="dialog" aria-modal="true" aria-label="File Properties" className="w-96 rounded-lg bg-white p-4">
        <p className="text-xs break-all">{filePath}</p>
        <button type="button" onClick={onClose} className="mt-2 text-xs text-mac-blue">
          Close
        </button>
      </div>
    </div>
  );
}
