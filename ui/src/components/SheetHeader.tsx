import { CloseButton } from "./CloseButton";

interface SheetHeaderProps {
  title: string;
  onClose: () => void;
  /** Colour of the line under the header. */
  borderClass?: string;
  /** Size and colour of the title. */
  titleClass?: string;
}

/** The gradient title bar of a sheet: centred title, close cross on the right. */
export function SheetHeader({
  title,
  onClose,
  borderClass = "border-mac-gray-border",
  titleClass = "text-sm font-semibold text-mac-text",
}: SheetHeaderProps) {
  return (
    <div
      className={`relative flex h-10 items-center justify-center border-b ${borderClass} bg-linear-to-b from-[#f5f5f5] to-[#e8e8e8]`}
    >
      <h2 className={titleClass}>{title}</h2>
      <CloseButton onClose={onClose} className="absolute right-3 text-gray-400 transition-colors hover:text-gray-600" />
    </div>
  );
}
