// The file-type chips and the rule by which pressing one changes the filter.
import { Archive, Code, Database, FileText, Film, Image, Mail, Music, Package, Terminal } from "lucide-react";
import type { LucideIcon } from "lucide-react";
import type { FileCategory, FileTypeFilter } from "../ipc";

export interface FileTypeChip {
  id: FileCategory;
  icon: LucideIcon;
  /** Text colour class of the icon. */
  iconColour: string;
}

export const fileTypeChips: readonly FileTypeChip[] = [
  { id: "Documents", icon: FileText, iconColour: "text-blue-500" },
  { id: "Images", icon: Image, iconColour: "text-green-500" },
  { id: "Videos", icon: Film, iconColour: "text-red-500" },
  { id: "Audio", icon: Music, iconColour: "text-pink-500" },
  { id: "Archives", icon: Archive, iconColour: "text-yellow-600" },
  { id: "Databases", icon: Database, iconColour: "text-indigo-500" },
  { id: "Executables", icon: Terminal, iconColour: "text-orange-500" },
  { id: "Emails", icon: Mail, iconColour: "text-blue-400" },
  { id: "Developer", icon: Code, iconColour: "text-teal-500" },
  { id: "Other", icon: Package, iconColour: "text-gray-500" },
];

/** A fresh "every type" filter; each press makes a new list so the refresh always runs. */
export function allFilesFilter(): FileTypeFilter {
  return ["all"];
}

export function includesAll(filter: FileTypeFilter): boolean {
  return filter.includes("all");
}

/** The filter after pressing the chip `id`; never an empty list. */
export function toggleChip(filter: FileTypeFilter, id: FileCategory): FileTypeFilter {
  if (includesAll(filter)) return [id];
  if (filter.includes(id)) {
    const rest = filter.filter((entry) => entry !== id);
    return rest.length > 0 ? rest : allFilesFilter();
  }
  return [...filter, id];
}
