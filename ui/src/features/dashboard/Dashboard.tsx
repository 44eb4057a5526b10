import { useEffect, useState, type ComponentType } from "react";
import { Activity, FileText, Heart, Pill, TriangleAlert } from "lucide-react";
import { runCommand } from "../../lib/api/run-command";
import { usePageStore } from "../../store/page-store";
import { formatNumber } from "../../lib/numbers";
import type { FamilyMember, HealthSummary } from "../../types";
import { chooseCurrentMember } from "../../lib/members";
import { SelectField } from "../../components/SelectField";
import { LatestVitalsPanel } from "../trends/LatestVitalsPanel";
import { ReportButtons } from "../report/ReportButtons";
import { ActionRow } from "../report/ActionRow";
import styles from "./Dashboard.module.css";

interface SummaryCard {
  label: string;
  field: "member_count" | "total_vitals" | "total_records" | "allergies_count";
  icon: ComponentType<{ size?: number; className?: string }>;
}

const cards: readonly SummaryCard[] = [
  { label: "家庭成员", field: "member_count", icon: Heart },
  { label: "体征记录", field: "total_vitals", icon: Activity },
  { label: "健康档案", field: "total_records", icon: FileText },
  { label: "过敏项", field: "allergies_count", icon: TriangleAlert },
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
    runCommand("get_all_members")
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
    runCommand("get_summary", { memberId: currentMemberId })
      .then((answer) => {
        if (stillCurrent) setSummary(answer);
      })
      .catch(() => {});
    return () => {
      stillCurrent = false;
    };
  }, [currentMemberId]);

  return (
    <div className={styles.page}>
      <div className={styles.header}>
        <h2 className={styles.heading}>健康总览</h2>
        <ActionRow>
          <ReportButtons memberId={currentMemberId} />
          {members.length > 1 && (
            <SelectField
              label="成员"
              options={members.map((member) => ({ value: member.id, label: member.name }))}
              value={currentMemberId}
              onChange={setCurrentMemberId}
              className={styles.memberSelect}
            />
          )}
        </ActionRow>
      </div>
      {summary === null ? (
        <div className={styles.noData}>暂无数据，请先添加家庭成员</div>
      ) : (
        <>
          <div className={styles.cards}>
            {cards.map(({ label, field, icon: Icon }) => (
              <div key={field} className={styles.card} data-card={field}>
                <Icon size={20} className={styles.cardIcon} />
                <div className={styles.cardValue}>{formatNumber(summary[field])}</div>
                <div className={styles.cardLabel}>{label}</div>
              </div>
            ))}
          </div>
          <LatestVitalsPanel memberId={currentMemberId} />
          {summary.medications_count > 0 && (
            <div className={styles.banner}>
              <Pill size={16} className={styles.bannerIcon} />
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
