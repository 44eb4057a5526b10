import { useEffect, useState, type ComponentType, type CSSProperties } from "react";
import { Activity, FileText, Heart, Pill, TriangleAlert } from "lucide-react";
import { runCommand } from "../../store/run-command";
import { usePageStore } from "../../store/page-store";
import { formatNumber } from "../../lib/numbers";
import type { FamilyMember, HealthSummary } from "../../types";
import { chooseCurrentMember } from "../../lib/members";
import { SelectField } from "../../components/SelectField";
import { latestVitalItems } from "./summaryItems";

interface SummaryCard {
  label: string;
  field: "member_count" | "total_vitals" | "total_records" | "allergies_count";
  icon: ComponentType<{ size?: number; color?: string }>;
  color: string;
}

/** The member selector in the header row, smaller than an editor's fields. */
const memberSelectStyle: CSSProperties = {
  padding: "6px 12px",
  borderRadius: 8,
  border: "1px solid var(--border)",
  background: "var(--bg-secondary)",
  color: "var(--text-primary)",
  fontSize: 13,
};

const cards: readonly SummaryCard[] = [
  { label: "家庭成员", field: "member_count", icon: Heart, color: "#ff6b6b" },
  { label: "体征记录", field: "total_vitals", icon: Activity, color: "#4ecdc4" },
  { label: "健康档案", field: "total_records", icon: FileText, color: "#45b7d1" },
  { label: "过敏项", field: "allergies_count", icon: TriangleAlert, color: "#f9ca24" },
];

/**
 * The overview of the current member. Chooses the current member on the
 * first visit (the default member, else the first) and offers a selector
 * when there are several members.
 */
export function Dashboard() {
  const currentMemberId = usePageStore((s) => s.currentMemberId);
  const setCurrentMemberId = usePageStore((s) => s.setCurrentMemberId);
  const [members, setMembers] = useState<FamilyMember[]>([]);
  const [summary, setSummary] = useState<HealthSummary | null>(null);

  useEffect(() => {
    runCommand<FamilyMember[]>("get_all_members")
      .then((list) => {
        setMembers(list);
        // The choice is the store's, so it holds even if this page was left meanwhile.
        const store = usePageStore.getState();
        const first = chooseCurrentMember(list);
        if (store.currentMemberId === "" && first) store.setCurrentMemberId(first.id);
      })
      .catch(() => {});
  }, []);

  useEffect(() => {
    if (currentMemberId === "") return;
    // Cleared when another member becomes current: only that member's summary may be shown.
    let stillCurrent = true;
    runCommand<HealthSummary>("get_summary", { memberId: currentMemberId })
      .then((answer) => {
        if (stillCurrent) setSummary(answer);
      })
      .catch(() => {});
    return () => {
      stillCurrent = false;
    };
  }, [currentMemberId]);

  const latest = summary?.latest_vitals ?? null;
  return (
    <div style={{ padding: 24 }}>
      <div
        style={{ display: "flex", justifyContent: "space-between", alignItems: "center", marginBottom: 20 }}
      >
        <h2 style={{ fontSize: 20, fontWeight: 700 }}>健康总览</h2>
        {members.length > 1 && (
          <SelectField
            label="成员"
            options={members.map((member) => ({ value: member.id, label: member.name }))}
            value={currentMemberId}
            onChange={setCurrentMemberId}
            style={memberSelectStyle}
          />
        )}
      </div>
      {summary === null ? (
        <div style={{ color: "var(--text-secondary)", textAlign: "center", marginTop: 60 }}>
          暂无数据，请先添加家庭成员
        </div>
      ) : (
        <>
          <div style={{ display: "grid", gridTemplateColumns: "repeat(4, 1fr)", gap: 12, marginBottom: 24 }}>
            {cards.map(({ label, field, icon: Icon, color }) => (
              <div
                key={field}
                style={{
                  padding: 16,
                  borderRadius: 12,
                  background: "var(--bg-secondary)",
                  border: "1px solid var(--border)",
                }}
              >
                <Icon size={20} color={color} />
                <div style={{ fontSize: 24, fontWeight: 700, marginTop: 8 }}>{formatNumber(summary[field])}</div>
                <div style={{ fontSize: 12, color: "var(--text-secondary)" }}>{label}</div>
              </div>
            ))}
          </div>
          {latest && (
            <div
              style={{
                padding: 20,
                borderRadius: 12,
                background: "var(--bg-secondary)",
                border: "1px solid var(--border)",
              }}
            >
              <h3 style={{ fontSize: 14, fontWeight: 600, marginBottom: 12 }}>最近体征 ({latest.date})</h3>
              <div style={{ display: "grid", gridTemplateColumns: "repeat(3, 1fr)", gap: 12 }}>
                {latestVitalItems(latest).map((item) => (
                  <div key={item.label}>
                    <div style={{ fontSize: 12, color: "var(--text-secondary)" }}>{item.label}</div>
                    <div style={{ fontSize: 18, fontWeight: 600 }}>{item.value}</div>
                  </div>
                ))}
              </div>
            </div>
          )}
          {summary.medications_count > 0 && (
            <div
              style={{
                marginTop: 16,
                padding: 14,
                borderRadius: 10,
                background: "var(--accent-bg)",
                border: "1px solid var(--accent)",
                fontSize: 13,
                display: "flex",
                alignItems: "center",
                gap: 8,
              }}
            >
              <Pill size={16} color="var(--accent)" />
              <span>当前有</span>
              <strong>{formatNumber(summary.medications_count)}</strong>
              <span>种常用药记录</span>
            </div>
          )}
        </>
      )}
    </div>
  );
}
