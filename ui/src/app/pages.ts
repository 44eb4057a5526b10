// The pages of the main layout, in the sidebar's order: one list for both
// the sidebar's entries and the choice of the page shown.
import type { ComponentType } from "react";
import {
  Activity,
  CalendarCheck,
  FileText,
  FlaskConical,
  LayoutDashboard,
  Pill,
  Settings,
  Users,
  type LucideProps,
} from "lucide-react";
import { Dashboard } from "../features/dashboard/Dashboard";
import { VitalsPage } from "../features/vitals/VitalsPage";
import { RecordsPage } from "../features/records/RecordsPage";
import { MedicationsPage } from "../features/medications/MedicationsPage";
import { DuePage } from "../features/due/DuePage";
import { LabsPage } from "../features/labs/LabsPage";
import { MembersPage } from "../features/members/MembersPage";
import { SettingsPage } from "../features/settings/SettingsPage";

export interface PageEntry {
  key: string;
  label: string;
  icon: ComponentType<LucideProps>;
  view: ComponentType;
}

export const pages: readonly PageEntry[] = [
  { key: "dashboard", label: "总览", icon: LayoutDashboard, view: Dashboard },
  { key: "vitals", label: "体征记录", icon: Activity, view: VitalsPage },
  { key: "records", label: "健康档案", icon: FileText, view: RecordsPage },
  { key: "medications", label: "用药", icon: Pill, view: MedicationsPage },
  { key: "due", label: "待办事项", icon: CalendarCheck, view: DuePage },
  { key: "labs", label: "化验", icon: FlaskConical, view: LabsPage },
  { key: "members", label: "家庭成员", icon: Users, view: MembersPage },
  { key: "settings", label: "设置", icon: Settings, view: SettingsPage },
];

/** The entry of page `key`; a key outside the list gives the dashboard. */
export function pageEntry(key: string): PageEntry {
  return pages.find((entry) => entry.key === key) ?? pages[0];
}
