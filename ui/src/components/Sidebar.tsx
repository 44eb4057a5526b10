import type { ComponentType } from "react";
import { Activity, FileText, LayoutDashboard, Settings, Users } from "lucide-react";
import { usePageStore } from "../store/page-store";

interface NavigationEntry {
  key: string;
  label: string;
  icon: ComponentType<{ size?: number }>;
}

/** The sidebar's entries, in the order shown. */
export const navigation: readonly NavigationEntry[] = [
  { key: "dashboard", label: "总览", icon: LayoutDashboard },
  { key: "vitals", label: "体征记录", icon: Activity },
  { key: "records", label: "健康档案", icon: FileText },
  { key: "members", label: "家庭成员", icon: Users },
  { key: "settings", label: "设置", icon: Settings },
];

export function Sidebar() {
  const page = usePageStore((s) => s.page);
  const setPage = usePageStore((s) => s.setPage);
  return (
    <nav
      style={{
        width: 180,
        flexShrink: 0,
        borderRight: "1px solid var(--border)",
        padding: "16px 8px",
        background: "var(--bg-secondary)",
        display: "flex",
        flexDirection: "column",
      }}
    >
      <div
        style={{ fontSize: 15, fontWeight: 700, padding: "8px 12px", marginBottom: 12, color: "var(--accent)" }}
      >
        🏥 健康档案
      </div>
      <div style={{ display: "flex", flexDirection: "column", gap: 2 }}>
        {navigation.map(({ key, label, icon: Icon }) => {
          const active = key === page;
          return (
            <button
              key={key}
              type="button"
              aria-current={active ? "page" : undefined}
              onClick={() => setPage(key)}
              style={{
                display: "flex",
                alignItems: "center",
                gap: 8,
                fontSize: 13,
                textAlign: "left",
                padding: "10px 12px",
                borderRadius: 8,
                border: "none",
                background: active ? "var(--accent)" : "transparent",
                color: active ? "#fff" : "var(--text-secondary)",
                fontWeight: active ? 600 : 400,
              }}
            >
              <Icon size={16} />
              {label}
            </button>
          );
        })}
      </div>
    </nav>
  );
}
